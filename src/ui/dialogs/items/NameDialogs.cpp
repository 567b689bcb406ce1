/*
 * Builds the create-directory and rename dialogs from labels, one line edit and OK/Cancel buttons.
 * Each accept() override checks the typed name; on failure it shows an error and leaves the dialog
 * open, and on success it stores the checked name and closes. AskNewDirectoryName and
 * RunNameDialog make a dialog on the stack and run it modally with a FocusReturn for the owner.
 * They read the stored name only when exec returns Accepted.
 */
#include "ui/dialogs/items/NameDialogs.h"

#include "ui/app/Seams.h"
#include "ui/controls/FocusReturn.h"
#include "ui/model/dialogs/items/NameChecks.h"
#include "ui/model/dialogs/items/NameEditText.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string_view>

namespace mirsand {
namespace {

// The edit refuses to take more than this many characters, before any name check sees the text.
constexpr int kNameLimit = 256;

NameExistsFunction ExistsFunction(const NameExistsChecker *checker)
{
    // Null gives an empty std::function, which the name checks receive in place of an existence
    // test.
    if (!checker) {
        return {};
    }
    // The lambda keeps the raw pointer, so the checker must outlive the dialog; checks run only
    // inside accept().
    return [checker](const std::string &name) { return checker->Exists(name); };
}

// The name's bytes as edit text, bytes that are not UTF-8 kept as escapes.
QString EditText(const std::string &name)
{
    // NameToEditText yields UTF-16 code units and QChar is one such unit, so the buffer is
    // reinterpreted and copied by length with no conversion.
    const std::u16string text = NameToEditText(name);
    return QString(reinterpret_cast<const QChar *>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

QLineEdit *MakeNameEdit(const char *id, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setMaxLength(kNameLimit);
    edit->setMinimumWidth(320);
    return edit;
}

QDialogButtonBox *AddButtons(QDialog *dialog, QVBoxLayout *layout)
{
    // The object names "1" and "2" give OK and Cancel numeric ids. accepted is connected to the
    // virtual QDialog::accept, so the subclass's check runs before the dialog closes.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace

CreateDirectoryDialog::CreateDirectoryDialog(QWidget *owner, const QString &title,
                                             const NameExistsChecker *checker,
                                             const QString &parentPath)
    : QDialog(owner)
    , m_checker(checker)
    , m_edit(MakeNameEdit("1072", this))
{
    setObjectName("createDirectoryDialog");
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Parent directory", this));
    // The leading space pads the path inside the sunken frame, and PlainText keeps a path
    // containing markup characters from being shown as rich text.
    auto *parent = new QLabel(" " + parentPath, this);
    parent->setObjectName("1073");
    parent->setTextFormat(Qt::PlainText);
    parent->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    layout->addWidget(parent);
    auto *label = new QLabel("New directory name", this);
    label->setBuddy(m_edit);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    AddButtons(this, layout);
}

void CreateDirectoryDialog::accept()
{
    // The check returns the name to keep in result.name, and this may differ from the typed text.
    // That value, not the raw edit text, becomes the dialog's result.
    const NameCheckResult result =
        CheckNewDirectoryName(m_edit->text().toStdString(), ExistsFunction(m_checker));
    if (result.check != NameCheck::Accepted) {
        ShowMessageBox(this, QString::fromStdString(NewDirectoryNameMessage(result.check)), "Error",
                       MessageIcon::Error);
        // Returning without QDialog::accept keeps the dialog open with the text as typed, and
        // focus goes back to the edit for correcting.
        m_edit->setFocus();
        return;
    }
    m_name = QString::fromStdString(result.name);
    QDialog::accept();
}

NameDialog::NameDialog(QWidget *owner, const QString &title, const std::string &name,
                       const NameExistsChecker *checker)
    : QDialog(owner)
    , m_checker(checker)
    , m_edit(MakeNameEdit("1018", this))
    , m_name(name)
{
    setObjectName("nameDialog");
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel("New name", this);
    label->setBuddy(m_edit);
    layout->addWidget(label);
    // The edit starts with the current name, while m_name keeps its original bytes for
    // CheckNewItemName to compare against.
    m_edit->setText(EditText(name));
    layout->addWidget(m_edit);
    AddButtons(this, layout);
}

void NameDialog::accept()
{
    const QString text = m_edit->text();
    // utf16() with size() views the edit's UTF-16 units without copying. EditTextToName returns no
    // value when no name can be made of them.
    const std::optional<std::string> typed = EditTextToName(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), text.size()));
    // Text that no name can be made of (a lone surrogate pasted in) is refused as a character
    // a name cannot hold.
    const NameCheckResult result = typed
                                       ? CheckNewItemName(*typed, m_name, ExistsFunction(m_checker))
                                       : NameCheckResult{NameCheck::InadmissibleCharacters, {}};
    if (result.check != NameCheck::Accepted) {
        ShowMessageBox(this, QString::fromStdString(NewItemNameMessage(result.check)), "Error",
                       MessageIcon::Error);
        m_edit->setFocus();
        return;
    }
    // m_name changes only on success, so after an error the next attempt is still checked against
    // the original name.
    m_name = result.name;
    QDialog::accept();
}

QString AskNewDirectoryName(QWidget *owner, const QString &title, const NameExistsChecker *checker,
                            const QString &parentPath)
{
    const FocusReturn focusReturn(owner);
    CreateDirectoryDialog dialog(owner, title, checker, parentPath);
    // A rejected dialog yields an empty QString, which is how callers tell a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.Name() : QString();
}

bool RunNameDialog(QWidget *owner, const QString &title, std::string &name,
                   const NameExistsChecker *checker)
{
    const FocusReturn focusReturn(owner);
    NameDialog dialog(owner, title, name, checker);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // name is written only after Accepted.
    name = dialog.Name();
    return true;
}

} // namespace mirsand
