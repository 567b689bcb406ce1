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

} // namespace mirsand
