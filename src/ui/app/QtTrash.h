#pragma once

// The freedesktop trash of the user (under $XDG_DATA_HOME), as Qt moves items into it.

#include "engine/operations/Trash.h"

namespace mirsand {

class QtTrash : public Trash
{
public:
    // Never deletes for good: when the item cannot be moved into a trash, it stays where it was.
    bool MoveToTrash(const std::string &path) override;
};

} // namespace mirsand
