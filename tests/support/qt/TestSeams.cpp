/*
 * Implements the recording seams. Each call first appends its request to a public vector. Message
 * boxes and pickers then take answers in order from the deques the test fills, and fall back to a
 * fixed default when the deque is empty.
 */
#include "support/qt/TestSeams.h"

namespace mirsand::test {

MessageAnswer RecordingMessageBoxes::Show(QWidget *, const QString &text, const QString &caption,
                                          MessageIcon icon, MessageButtons buttons,
                                          const QString &detail)
{
    // The box is recorded before whileShown runs, so the callback finds it in shown.
    shown.push_back({text, caption, icon, buttons, detail});
    if (whileShown) {
        whileShown(shown.back());
    }
    if (!answers.empty()) {
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // When no answer is queued, Ok gives Ok, YesNo gives No, and OkCancel or YesNoCancel give
    // Cancel. A queued answer is returned without checking it against buttons.
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

bool RecordingFilePickers::OpenFile(QWidget *, const QString &title,
                                    const std::vector<FileFilter> &filters,
                                    const QString &defaultExtension, QString &path)
{
    return Answer({PickerKind::OpenFile, title, filters, defaultExtension, path}, path);
}

bool RecordingFilePickers::SaveFile(QWidget *, const QString &title,
                                    const std::vector<FileFilter> &filters,
                                    const QString &defaultExtension, bool confirmOverwrite,
                                    QString &path)
{
    return Answer({PickerKind::SaveFile, title, filters, defaultExtension, path, confirmOverwrite},
                  path);
}

bool RecordingFilePickers::PickFolder(QWidget *, const QString &title, QString &path)
{
    return Answer({PickerKind::Folder, title, {}, {}, path}, path);
}

bool RecordingFilePickers::Answer(PickerRequest request, QString &path)
{
    requests.push_back(std::move(request));
    // Both an empty deque and a nullopt at the front return false and leave path as given, and a
    // nullopt is used up. With answers {nullopt, "/tmp/a"}, the first call returns false and the
    // second sets path to "/tmp/a".
    if (answers.empty() || !answers.front()) {
        if (!answers.empty()) {
            answers.pop_front();
        }
        return false;
    }
    path = *answers.front();
    answers.pop_front();
    return true;
}

bool RecordingUrlOpener::Open(const QUrl &url)
{
    // Every URL counts as opened.
    opened.push_back(url);
    return true;
}

} // namespace mirsand::test
