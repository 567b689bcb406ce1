#pragma once

// The text of a dialog's edit field as program text, optionally trimmed of white space at both
// ends (the Unicode white space set, as everywhere in the program).

#include <string>

class QWidget;

namespace mirsand {

// A QLineEdit's text, an editable QComboBox's current text, or else the widget's window title;
// empty for no widget.
std::string GetWindowTextString(const QWidget *window, bool trim);

} // namespace mirsand
