#include "ui/dialogs/common/FileDialogs.h"

#include "base/TextHelpers.h"
#include "ui/model/dialogs/common/FileFilterText.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace mirsand {

QString FilterText(const std::vector<FileFilter> &filters)
{
    std::vector<FilterEntry> entries;
    entries.reserve(filters.size());
    for (const FileFilter &filter : filters) {
        entries.push_back({filter.extension.toStdString(), filter.description.toStdString()});
    }
    return QString::fromStdString(BuildFilterString(entries));
}

bool OpenFileDialog(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                    const QString &defaultExtension, QString &path)
{
    QString chosen = path;
    if (!CurrentFilePickers().OpenFile(owner, title, filters, defaultExtension, chosen) ||
        chosen.isEmpty()) {
        return false;
    }
    path = chosen;
    return true;
}

bool SaveFileDialog(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                    const QString &defaultExtension, QString &path, OverwritePrompt prompt)
{
    QString chosen = path;
    if (!CurrentFilePickers().SaveFile(owner, title, filters, defaultExtension,
                                       prompt == OverwritePrompt::Ask, chosen) ||
        chosen.isEmpty()) {
        return false;
    }
    // A dialog that hands back the name as typed ("mysite") leaves the extension to its
    // caller; the file it would have asked about is then the one with the extension.
    const QString extended = QString::fromStdString(
        WithDefaultExtension(chosen.toStdString(), defaultExtension.toStdString()));
    if (extended != chosen && prompt == OverwritePrompt::Ask && QFileInfo::exists(extended) &&
        ShowMessageBox(owner,
                       QString::fromStdString(
                           FormatString(SaveDialogText::kReplace, extended.toStdString().c_str())),
                       SaveDialogText::kReplaceCaption, MessageIcon::Warning,
                       MessageButtons::YesNo) != MessageAnswer::Yes) {
        return false;
    }
    path = extended;
    return true;
}

FolderPicker::FolderPicker(QWidget *owner, QString title)
    : m_owner(owner)
    , m_title(std::move(title))
{}

int FolderPicker::Run(QWidget *owner)
{
    if (owner) {
        m_owner = owner;
    }
    m_path.clear();
    QString chosen = m_initialFolder;
    if (!CurrentFilePickers().PickFolder(m_owner, m_title, chosen)) {
        return QDialog::Rejected;
    }
    // A dialog may hand back a location of another kind (a network place given as an
    // address): only a folder of the local file system is a choice.
    const QUrl url(chosen);
    if (!url.scheme().isEmpty() && !url.isLocalFile()) {
        return QDialog::Rejected;
    }
    const QString local = url.isLocalFile() ? url.toLocalFile() : chosen;
    const QFileInfo info(local);
    if (local.isEmpty() || !QDir::isAbsolutePath(local) || !info.isDir()) {
        return QDialog::Rejected;
    }
    m_path = QDir::cleanPath(info.absoluteFilePath());
    return QDialog::Accepted;
}

} // namespace mirsand
