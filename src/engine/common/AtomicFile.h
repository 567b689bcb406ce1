#pragma once

// Replacing a file so that a reader (or a crash) sees either the old content or the new one,
// never a mixture or a truncated file: the bytes go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the target.

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace mirsand {

// The points of a write at which a test can make it fail as if the system had.
enum class AtomicWriteStep
{
    TemporaryWritten, // all bytes are in the temporary file, not yet synced
    TemporarySynced,  // synced and closed, not yet renamed
};
// Called at each step; returning true fails the write there (the temporary file is removed).
using AtomicWriteFault = std::function<bool(AtomicWriteStep)>;

// Writes contents to path, replacing what is there. A new file gets newFileMode; an existing
// one keeps its permission bits. When path is a symbolic link, the file it points to is
// replaced and the link stays. Returns false with errno-style errorCode set on failure; the
// previous file is then as it was and no temporary file is left behind.
bool WriteFileAtomically(const std::string &path, std::string_view contents, mode_t newFileMode,
                         int *errorCode = nullptr, const AtomicWriteFault &fault = {});

} // namespace mirsand
