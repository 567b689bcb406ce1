#pragma once

// The one exception of the FTP client. Its code says what failed; the text that goes with it
// lives in the SessionErrorTable, so the same failure reads the same in every log. The cause,
// when there is one, says why in the other side's own words: the server's reply line that
// refused the command ("550 Permission denied"), or the TLS library's reason for refusing the
// server's certificate ("certificate has expired"). It is program text and may hold anything the
// server sent: whoever shows it makes it safe for its output. what() is the code's table text and
// the cause ("*** Directory is not accessed ***: 550 Permission denied"), for whatever reports a
// std::exception; the program shows its failures through the table and the cause, not what().

#include "base/ProgramException.h"

#include <cstdint>
#include <string>
#include <utility>

namespace mirsand {

using SessionErrorCode = int32_t;

class FTPException : public ProgramException
{
public:
    explicit FTPException(SessionErrorCode code, std::string cause = {})
        : code_(code)
        , cause_(std::move(cause))
    {}
    SessionErrorCode Code() const { return code_; }
    const std::string &Cause() const { return cause_; }

private:
    std::string Describe() const override;

    SessionErrorCode code_;
    std::string cause_;
};

} // namespace mirsand
