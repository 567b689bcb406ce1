#pragma once

// What a pool learned about its server when it opened: the SYST text and the FEAT list.

#include "ftp/ServerFeatures.h"

#include <string>

namespace mirsand {

struct ServerInfo
{
    std::string system; // SYST reply text; empty until read
    ServerFeatures features;

    bool operator==(const ServerInfo &) const = default;
};

} // namespace mirsand
