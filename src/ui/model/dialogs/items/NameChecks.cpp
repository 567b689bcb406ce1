/*
 * Checks a typed name for a new directory or a renamed item, and gives the message for each
 * outcome. Both checks trim the text first and test its form in a fixed order. Only for an
 * accepted form do they ask the caller's exists function, so an empty function skips the duplicate
 * check.
 */
#include "ui/model/dialogs/items/NameChecks.h"

#include "base/TextHelpers.h"
#include "engine/common/PathHelpers.h"

namespace mirsand {
namespace {

constexpr const char *kAlreadyExists = "An item (directory or file) with this name already exists";

NameCheck CheckForm(const std::string &name)
{
    if (name.empty()) {
        return NameCheck::Empty;
    }
    // The view has an explicit length of 5 so that the NUL is part of the set; a plain literal
    // would end at it.
    if (name.find_first_of(std::string_view("/\\\0\r\n", 5)) != std::string::npos) {
        return NameCheck::InadmissibleCharacters;
    }
    if (name == "." || name == "..") {
        return NameCheck::NotValid;
    }
    // The one rule every name joined to a path must pass; the checks above are its parts, in
    // the order the user is told of them.
    return IsUsableItemName(name) ? NameCheck::Accepted : NameCheck::InadmissibleCharacters;
}

} // namespace

NameCheckResult CheckNewDirectoryName(std::string_view typed, const NameExistsFunction &exists)
{
    // The trimmed name is returned with the verdict, so the caller uses exactly what was checked.
    NameCheckResult result{NameCheck::Accepted, TrimWString(typed)};
    result.check = CheckForm(result.name);
    if (result.check == NameCheck::Accepted && exists && exists(result.name)) {
        result.check = NameCheck::AlreadyExists;
    }
    return result;
}

NameCheckResult CheckNewItemName(std::string_view typed, std::string_view currentName,
                                 const NameExistsFunction &exists)
{
    NameCheckResult result{NameCheck::Accepted, TrimWString(typed)};
    result.check = CheckForm(result.name);
    // Keeping the current name, compared exactly, is never reported as existing.
    if (result.check == NameCheck::Accepted && result.name != currentName && exists &&
        exists(result.name)) {
        result.check = NameCheck::AlreadyExists;
    }
    return result;
}

std::string NewDirectoryNameMessage(NameCheck check)
{
    switch (check) {
    case NameCheck::Accepted:
        break;
    case NameCheck::Empty:
        return "The directory name is empty";
    case NameCheck::InadmissibleCharacters:
        return "The directory name contains inadmissible characters";
    case NameCheck::NotValid:
        return "The directory name isn't valid";
    case NameCheck::AlreadyExists:
        return kAlreadyExists;
    }
    // Accepted has no message and gives an empty text.
    return {};
}

std::string NewItemNameMessage(NameCheck check)
{
    switch (check) {
    case NameCheck::Accepted:
        break;
    case NameCheck::Empty:
        return "The name is empty";
    case NameCheck::InadmissibleCharacters:
        return "The name contains inadmissible characters";
    case NameCheck::NotValid:
        return "The name isn't valid";
    case NameCheck::AlreadyExists:
        return kAlreadyExists;
    }
    return {};
}

} // namespace mirsand
