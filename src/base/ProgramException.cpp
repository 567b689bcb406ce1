#include "base/ProgramException.h"

namespace mirsand {

const char *ProgramException::what() const noexcept
{
    try {
        // Kept when unchanged, so that a text handed out before stays valid.
        std::string text = Describe();
        if (text != text_)
            text_ = std::move(text);
        return text_.c_str();
    } catch (...) {
        return "program exception (its text could not be made)";
    }
}

std::string CurrentExceptionText(std::string_view none)
{
    try {
        throw;
    } catch (const ProgramException &) {
        return std::string(none);
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return std::string(none);
    }
}

} // namespace mirsand
