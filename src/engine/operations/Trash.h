#pragma once

// Where a local delete puts what it removes: the user's trash, so nothing is gone for good. The
// windowed program gives the freedesktop trash (src/ui/app/QtTrash.h); a trash that
// refuses makes the delete fail, and the item stays where it was.

#include <string>

namespace mirsand {

class Trash
{
public:
    virtual ~Trash() = default;
    // Moves the file or the whole directory to the trash. False when it could not: then nothing
    // of it was deleted.
    virtual bool MoveToTrash(const std::string &path) = 0;
};

} // namespace mirsand
