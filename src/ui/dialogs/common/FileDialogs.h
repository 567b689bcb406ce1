#pragma once

// The file and folder pickers the commands share. They go through the desktop seams
// (ui/app/Seams.h), so tests answer them; these functions add what every caller needs on top.

#include "ui/app/Seams.h"

#include <QString>

#include <vector>

class QWidget;

namespace mirsand {

// Whether a save dialog asks before an existing file is chosen. Callers whose operation
// refuses to replace a file anyway may leave the question out.
enum class OverwritePrompt
{
    Ask,
    DoNotAsk,
};

// path: the suggested file on entry, the chosen one on OK; unchanged when cancelled.
// defaultExtension (no dot, may be empty) is added to a name typed without one. Opening offers
// only existing files.
bool OpenFileDialog(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                    const QString &defaultExtension, QString &path);
bool SaveFileDialog(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                    const QString &defaultExtension, QString &path,
                    OverwritePrompt prompt = OverwritePrompt::Ask);

// The folder picker: set the folder shown first, Run, and read Path after Accepted. Only an
// existing local folder counts as chosen: anything else (a remote location, a path that is
// not a folder) counts as cancelled.
class FolderPicker
{
public:
    FolderPicker(QWidget *owner, QString title);

    void SetInitialFolder(const QString &path) { m_initialFolder = path; }
    // QDialog::Accepted or QDialog::Rejected; owner replaces the one given at construction
    // when not null.
    int Run(QWidget *owner = nullptr);
    // The chosen folder, absolute; empty until a Run was accepted.
    const QString &Path() const { return m_path; }

private:
    QWidget *m_owner;
    QString m_title;
    QString m_initialFolder;
    QString m_path;
};

// The type list as the Qt dialogs take it (ui/model/dialogs/common/FileFilterText.h).
QString FilterText(const std::vector<FileFilter> &filters);

} // namespace mirsand
