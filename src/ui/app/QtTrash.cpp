#include "ui/app/QtTrash.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <sys/stat.h>

namespace mirsand {

namespace {

// Makes the directory with owner-only access when it is missing; whether it is a directory now
// (a link to one does not count: the trash must not lead elsewhere).
bool EnsurePrivateDirectory(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    mkdir(name.constData(), 0700);
    struct stat status
    {
    };
    return lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The user's own trash ($XDG_DATA_HOME/Trash with its "files" and "info"), made when missing.
// Qt falls back to it whenever a trash on the item's own volume cannot be used, and when it
// cannot make it either, Qt 6.4 moves the item into "files" below the current directory and
// reports success. So it must exist before the item is handed over.
bool EnsureHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome) || !QDir().mkpath(dataHome))
        return false;
    const QString trash = dataHome + "/Trash";
    return EnsurePrivateDirectory(trash) && EnsurePrivateDirectory(trash + "/files") &&
           EnsurePrivateDirectory(trash + "/info");
}

} // namespace

bool QtTrash::MoveToTrash(const std::string &path)
{
    if (!EnsureHomeTrash())
        return false;
    // Local names are bytes: decode them as the file system does, so the name reaches the
    // same entry even when it is not valid UTF-8.
    QString placeInTrash;
    return QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)), &placeInTrash) &&
           !placeInTrash.isEmpty();
}

} // namespace mirsand
