/*
 * Reads a widget's text according to its kind (edit text, combo text or window title), converts it
 * to a std::string and optionally trims it.
 */
#include "ui/controls/WindowText.h"

#include "base/TextHelpers.h"

#include <QComboBox>
#include <QLineEdit>

namespace mirsand {

std::string GetWindowTextString(const QWidget *window, bool trim)
{
    if (!window)
        return {};
    QString text;
    if (const auto *edit = qobject_cast<const QLineEdit *>(window))
        text = edit->text();
    else if (const auto *combo = qobject_cast<const QComboBox *>(window))
        text = combo->currentText();
    else
        text = window->windowTitle();
    // QString::toStdString gives UTF-8, so TrimWString works on UTF-8 bytes here.
    const std::string value = text.toStdString();
    return trim ? TrimWString(value) : value;
}

} // namespace mirsand
