#pragma once

// Recording stand-ins for the windowed program's seams (ui/app/Seams.h): message boxes and pickers
// answer from a queue the test fills (a safe default when it is empty: Cancel, or No, or Ok;
// a cancelled picker) and remember every request; the URL opener only remembers.

#include "ui/app/Seams.h"

#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace mirsand::test {

struct ShownMessageBox
{
    QString text;
    QString caption;
    MessageIcon icon;
    MessageButtons buttons;
    QString detail{};
};

class RecordingMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer Show(QWidget *owner, const QString &text, const QString &caption,
                       MessageIcon icon, MessageButtons buttons, const QString &detail) override;

    std::vector<ShownMessageBox> shown;
    std::deque<MessageAnswer> answers;
    // Called while the box is "open", before it answers (a real box runs a nested loop).
    std::function<void(const ShownMessageBox &)> whileShown;
};

enum class PickerKind
{
    OpenFile,
    SaveFile,
    Folder,
};

struct PickerRequest
{
    PickerKind kind;
    QString title;
    std::vector<FileFilter> filters;
    QString defaultExtension;
    QString path; // as given
    bool confirmOverwrite = false; // save dialogs: asks before taking an existing file
};

class RecordingFilePickers final : public FilePickers
{
public:
    bool OpenFile(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                  const QString &defaultExtension, QString &path) override;
    bool SaveFile(QWidget *owner, const QString &title, const std::vector<FileFilter> &filters,
                  const QString &defaultExtension, bool confirmOverwrite, QString &path) override;
    bool PickFolder(QWidget *owner, const QString &title, QString &path) override;

    std::vector<PickerRequest> requests;
    std::deque<std::optional<QString>> answers; // nullopt: cancelled

private:
    bool Answer(PickerRequest request, QString &path);
};

class RecordingUrlOpener final : public UrlOpener
{
public:
    bool Open(const QUrl &url) override;

    std::vector<QUrl> opened;
};

class TestUpdateEndpoint final : public UpdateEndpoint
{
public:
    QUrl Address() const override { return address; }

    QUrl address;
};

struct TestSeams
{
    RecordingMessageBoxes messageBoxes;
    RecordingFilePickers filePickers;
    RecordingUrlOpener urlOpener;
    TestUpdateEndpoint updateEndpoint;
};

// The seams the harness installed for the running test (emptied by ResetUiTestState).
TestSeams &Seams();

} // namespace mirsand::test
