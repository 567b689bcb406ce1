#pragma once

// The one exception of the FTP client. It carries only a session code; the text that goes with
// it lives in the SessionErrorTable, so the same failure reads the same in every log.

#include <cstdint>

namespace mirsand {

using SessionErrorCode = int32_t;

class FTPException
{
public:
    explicit FTPException(SessionErrorCode code)
        : code_(code)
    {}
    SessionErrorCode Code() const { return code_; }

private:
    SessionErrorCode code_;
};

} // namespace mirsand
