#pragma once

// The windowed program's ways out to the desktop: message boxes, the file and folder pickers,
// opening an address in the browser, and the address of the update service. Every window
// reaches them through these small interfaces, so the Qt tests answer the boxes and pickers and
// record what would have been opened, instead of blocking on a real dialog or starting a
// browser. The defaults are the Qt dialogs and QDesktopServices.

#include <QString>
#include <QUrl>

#include <vector>

class QMessageBox;
class QWidget;

namespace mirsand {

enum class MessageIcon
{
    None, // a plain question, no picture
    Information,
    Warning,
    Error,
    Question,
};

enum class MessageButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

enum class MessageAnswer
{
    Ok,
    Cancel,
    Yes,
    No,
};

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box over owner (none: application-modal) and returns the button chosen;
    // closing the box counts as Cancel where there is one, else as No, else as Ok. A detail
    // that is not empty stands below the text, in the box's smaller informative line.
    virtual MessageAnswer Show(QWidget *owner, const QString &text, const QString &caption,
                               MessageIcon icon, MessageButtons buttons, const QString &detail) = 0;
};

// One entry of a file dialog's type list: "mirsand", "Project files" shows as
// "Project files (*.mirsand)".
struct FileFilter
{
    QString extension; // without the dot
    QString description;
};

class FilePickers
{
public:
    virtual ~FilePickers() = default;
    // path: the suggested file (or folder) on entry, the chosen one on OK. False: cancelled,
    // path unchanged. defaultExtension (no dot, may be empty) is added to a name typed without
    // one.
    virtual bool OpenFile(QWidget *owner, const QString &title,
                          const std::vector<FileFilter> &filters, const QString &defaultExtension,
                          QString &path) = 0;
    // confirmOverwrite: ask before an existing file is taken.
    virtual bool SaveFile(QWidget *owner, const QString &title,
                          const std::vector<FileFilter> &filters, const QString &defaultExtension,
                          bool confirmOverwrite, QString &path) = 0;
    // path: the folder shown first on entry, the chosen existing folder on OK.
    virtual bool PickFolder(QWidget *owner, const QString &title, QString &path) = 0;
};

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the desktop's browser; false when nothing could take it.
    virtual bool Open(const QUrl &url) = 0;
};

class UpdateEndpoint
{
public:
    virtual ~UpdateEndpoint() = default;
    // The update service's address, as configured: callers check it (https only) before use.
    virtual QUrl Address() const = 0;
};

// The seams in force; the defaults until a test replaces them. The pointers are not owned;
// a null pointer puts the default back. UI thread only.
MessageBoxes &CurrentMessageBoxes();
FilePickers &CurrentFilePickers();
UrlOpener &CurrentUrlOpener();
const UpdateEndpoint &CurrentUpdateEndpoint();
void SetMessageBoxes(MessageBoxes *boxes);
void SetFilePickers(FilePickers *pickers);
void SetUrlOpener(UrlOpener *opener);
void SetUpdateEndpoint(const UpdateEndpoint *endpoint);

// Shorthands for the callers.
MessageAnswer ShowMessageBox(QWidget *owner, const QString &text, const QString &caption,
                             MessageIcon icon, MessageButtons buttons = MessageButtons::Ok,
                             const QString &detail = QString());
bool OpenUrl(const QUrl &url);
// The detail of a box below its text, as plain text (no detail: nothing changes).
void SetMessageBoxDetail(QMessageBox &box, const QString &detail);

// The variable that points a build's update check elsewhere, for tests with their own HTTPS
// server; its address is checked like the built-in one.
inline constexpr const char *kUpdateEndpointVariable = "MIRSAND_UPDATE_ENDPOINT";
// The build's update address (MIRSAND_UPDATE_ENDPOINT in CMake) and home page.
QString BuiltInUpdateEndpoint();
QString HomePageAddress();

} // namespace mirsand
