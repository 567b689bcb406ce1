#pragma once

// One entry of a server directory listing, as the rest of the program sees it.

#include "base/FileTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

// The size of a directory, or of a file whose listing gave none.
inline constexpr uint64_t kUnknownSize = ~uint64_t{0};

struct ListEntry
{
    // Set for directories, and also for links and entries of an unknown type.
    bool directory = false;
    bool link = false;
    // A type the program does not know (MLSD "type=unknown" for a FIFO or a socket, a device):
    // all it knows of the entry is its name.
    bool unknownType = false;
    // Program text, converted from the listing bytes with the listing's encoding.
    std::string name;
    // All bits set when unknown (always so for directories).
    uint64_t size = kUnknownSize;
    // As listed (wall-clock time of the server stored as UTC); 0 = none (always for directories).
    FileTime time = 0;
    // 0 to the second or better, 1 to the minute, 2 the date only (also for directories).
    int32_t precision = 2;

    bool operator==(const ListEntry &) const = default;
};

// A listing, in the order of its lines.
using ListEntryList = std::vector<ListEntry>;
using SharedListEntryList = std::shared_ptr<ListEntryList>;

} // namespace mirsand
