/*
 * Supplies the Qt-backed defaults for message boxes, file and folder pickers, URL opening and the
 * update address, and keeps one process-wide table of which implementation is in force. Each
 * Current accessor dereferences the table's pointer, and each Set function replaces it or, given
 * null, points it back at the built-in default. ShowMessageBox and OpenUrl go through the current
 * implementation, so a replaced seam catches every caller.
 */
#include "ui/app/Seams.h"

#include "ui/controls/FocusReturn.h"
#include "ui/dialogs/common/FileDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

namespace mirsand {
namespace {

// The return after the switch covers a value outside the listed enumerators.
QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

class QtMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer Show(QWidget *owner, const QString &text, const QString &caption,
                       MessageIcon icon, MessageButtons buttons, const QString &detail) override
    {
        // For plain Ok the single button is also the escape; each case below picks Cancel as the
        // escape when it is shown, else No.
        QMessageBox::StandardButtons shown = QMessageBox::Ok;
        QMessageBox::StandardButton escape = QMessageBox::Ok;
        switch (buttons) {
        case MessageButtons::Ok:
            break;
        case MessageButtons::OkCancel:
            shown = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo:
            shown = QMessageBox::Yes | QMessageBox::No;
            escape = QMessageBox::No;
            break;
        case MessageButtons::YesNoCancel:
            shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        }
        // The box lives on the stack and runs modally with exec, so it is gone when Show returns.
        QMessageBox box(ToQtIcon(icon), caption, text, shown, owner);
        box.setEscapeButton(escape);
        // Paths and server texts are shown as they are, never as markup.
        box.setTextFormat(Qt::PlainText);
        SetMessageBoxDetail(box, detail);
        const FocusReturn focusReturn(owner);
        switch (box.exec()) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        // Any other result, such as closing the box, is read through escape: with YesNo it becomes
        // No, and with OkCancel it becomes Cancel.
        default:
            return escape == QMessageBox::No   ? MessageAnswer::No
                   : escape == QMessageBox::Ok ? MessageAnswer::Ok
                                               : MessageAnswer::Cancel;
        }
    }
};

class QtFilePickers final : public FilePickers
{
public:
    bool OpenFile(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                  const QString &defaultExtension, QString &path) override
    {
        // Opening passes true for confirmOverwrite; overwrite confirmation only matters in a save
        // dialog.
        return Run(owner, title, filters, defaultExtension, true, path, QFileDialog::AcceptOpen);
    }

    bool SaveFile(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                  const QString &defaultExtension, bool confirmOverwrite, QString &path) override
    {
        return Run(owner, title, filters, defaultExtension, confirmOverwrite, path,
                   QFileDialog::AcceptSave);
    }

    bool PickFolder(QWidget *owner, const QString &title, QString &path) override
    {
        // The incoming path is used as the folder the dialog shows first.
        QFileDialog dialog(owner, title, path);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        const FocusReturn focusReturn(owner);
        // Cancel or an empty selection returns false and leaves path as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return false;
        }
        // The folder is returned with native separators, while Run returns file paths as the
        // dialog gives them.
        path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
        return true;
    }

private:
    static bool Run(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                    const QString &defaultExtension, bool confirmOverwrite, QString &path,
                    QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(owner, title);
        // The option is the negation: confirmOverwrite true clears DontConfirmOverwrite, so Qt
        // asks.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
        dialog.setAcceptMode(mode);
        // Open requires an existing file; save accepts any name.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        dialog.setNameFilter(FilterText(filters));
        // Qt appends this suffix to a typed name without one; an empty extension adds nothing.
        dialog.setDefaultSuffix(defaultExtension);
        // A suggested path opens in its folder with its name preselected: /tmp/plan.dat shows /tmp
        // with plan.dat selected.
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
        const FocusReturn focusReturn(owner);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return false;
        }
        path = dialog.selectedFiles().constFirst();
        return true;
    }
};

class DesktopUrlOpener final : public UrlOpener
{
public:
    bool Open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

class ConfiguredUpdateEndpoint final : public UpdateEndpoint
{
public:
    QUrl Address() const override
    {
        // A non-empty environment variable, decoded as UTF-8, replaces the built-in address; it is
        // read on every call, so a change counts from the next Address.
        const QByteArray override = qgetenv(kUpdateEndpointVariable);
        return QUrl(override.isEmpty() ? BuiltInUpdateEndpoint() : QString::fromUtf8(override));
    }
};

struct Seams
{
    QtMessageBoxes defaultBoxes;
    QtFilePickers defaultPickers;
    DesktopUrlOpener defaultOpener;
    ConfiguredUpdateEndpoint defaultEndpoint;
    // Each pointer starts at the default in the same struct, and the Set functions put it back
    // there when given null, so the accessors never dereference null.
    MessageBoxes *boxes = &defaultBoxes;
    FilePickers *pickers = &defaultPickers;
    UrlOpener *opener = &defaultOpener;
    const UpdateEndpoint *endpoint = &defaultEndpoint;
};

Seams &TheSeams()
{
    // A function-local static, built on first use and kept for the rest of the program.
    static Seams seams;
    return seams;
}

} // namespace

MessageBoxes &CurrentMessageBoxes()
{
    return *TheSeams().boxes;
}
FilePickers &CurrentFilePickers()
{
    return *TheSeams().pickers;
}
UrlOpener &CurrentUrlOpener()
{
    return *TheSeams().opener;
}
const UpdateEndpoint &CurrentUpdateEndpoint()
{
    return *TheSeams().endpoint;
}

void SetMessageBoxes(MessageBoxes *boxes)
{
    TheSeams().boxes = boxes ? boxes : &TheSeams().defaultBoxes;
}

void SetFilePickers(FilePickers *pickers)
{
    TheSeams().pickers = pickers ? pickers : &TheSeams().defaultPickers;
}

void SetUrlOpener(UrlOpener *opener)
{
    TheSeams().opener = opener ? opener : &TheSeams().defaultOpener;
}

void SetUpdateEndpoint(const UpdateEndpoint *endpoint)
{
    TheSeams().endpoint = endpoint ? endpoint : &TheSeams().defaultEndpoint;
}

MessageAnswer ShowMessageBox(QWidget *owner, const QString &text, const QString &caption,
                             MessageIcon icon, MessageButtons buttons, const QString &detail)
{
    return CurrentMessageBoxes().Show(owner, text, caption, icon, buttons, detail);
}

void SetMessageBoxDetail(QMessageBox &box, const QString &detail)
{
    // An empty detail leaves the box without an informative line.
    if (detail.isEmpty())
        return;
    // The label is found by the object name Qt gives it; when it is not found, the detail keeps
    // Qt's default text format.
    box.setInformativeText(detail);
    // A server's reply is shown as it is, never as markup.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

bool OpenUrl(const QUrl &url)
{
    return CurrentUrlOpener().Open(url);
}

QString BuiltInUpdateEndpoint()
{
    // The address comes from a build-time macro; the environment variable read in Address takes
    // precedence over it.
    return QStringLiteral(MIRSAND_UPDATE_ENDPOINT);
}

QString HomePageAddress()
{
    return QStringLiteral(MIRSAND_HOME_PAGE);
}

} // namespace mirsand
