#pragma once

#include "base/TextHelpers.h"

#include <cstdint>
#include <string>

namespace mirsand {

// What one session needs to reach and log in to its server; each session keeps its own copy.
struct ConnectionSettings
{
    std::string host;                      // host name or dotted address
    int32_t port = 21;                     // control port
    std::string user;                      // "anonymous" for anonymous logins
    std::string password;                  // never logged
    TextEncoding encoding = kEncodingAnsi; // start encoding of commands, replies and names
    uint32_t answerTimeout = 10000; // milliseconds, the limit of every control-connection wait
};

} // namespace mirsand
