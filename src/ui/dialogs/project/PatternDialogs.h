#pragma once

// The two small editors of the file rules dialog: one exclude pattern ("File Exclude Pattern")
// and one rename rule ("File Rename"). OK checks what was typed and keeps the dialog open with
// a message when it is refused.

#include "engine/project/FileRules.h"

#include <string>

class QWidget;

namespace mirsand {

class PatternExistsChecker;

namespace PatternDialogId {
inline constexpr int kExcludeDialog = 220;
inline constexpr int kRenameDialog = 221;
inline constexpr int kPattern = 1017;
inline constexpr int kName = 1018;
} // namespace PatternDialogId

// True on OK with pattern set (trimmed); false on Cancel with pattern unchanged.
bool EditExcludePattern(QWidget *owner, const PatternExistsChecker &checker, std::string &pattern);
// True on OK with both fields set (trimmed); false on Cancel with rule unchanged.
bool EditRenameRule(QWidget *owner, const PatternExistsChecker &checker, RenameRule &rule);

} // namespace mirsand
