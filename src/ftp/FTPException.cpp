/*
 * Builds an FTPException's text from the SessionErrorTable entry for its code, then ": " and the
 * cause when there is one.
 */
#include "ftp/FTPException.h"

#include "ftp/SessionErrorTable.h"

namespace mirsand {

std::string FTPException::Describe() const
{
    const auto &table = SessionErrorTable();
    const auto entry = table.find(code_);
    // A code missing from the table still gets a text, e.g. code 42 reads "session error 42".
    std::string text =
        entry != table.end() ? entry->second.text : "session error " + std::to_string(code_);
    if (!cause_.empty())
        text += ": " + cause_;
    return text;
}

} // namespace mirsand
