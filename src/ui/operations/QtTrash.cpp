#include "ui/operations/QtTrash.h"

#include <QFile>
#include <QString>

namespace mirsand {

bool QtTrash::MoveToTrash(const std::string &path)
{
    // Local names are bytes: decode them as the file system does, so the name reaches the
    // same entry even when it is not valid UTF-8.
    return QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace mirsand
