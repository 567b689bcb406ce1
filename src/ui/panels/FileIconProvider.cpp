#include "ui/panels/FileIconProvider.h"

#include "engine/common/CaseFolding.h"
#include "ui/controls/ProgramWideHolders.h"

#include <QMimeType>

namespace mirsand {

namespace {

constexpr int kGenericIcon = 0;

// The part of a name after its last dot, folded ("" for none, for a name that only starts with
// a dot, and for one that ends with it).
std::string ExtensionKey(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size())
        return std::string();
    return FoldText(fileName.substr(dot + 1));
}

} // namespace

FileIconProvider &FileIconProvider::Shared()
{
    // Released with the program's other pictures, before the application goes.
    return ProgramWide<ThemeFileIconProvider>();
}

ThemeFileIconProvider::ThemeFileIconProvider()
{
    m_icons.push_back(QIcon(QStringLiteral(":/pictures/file.svg")));
}

int ThemeFileIconProvider::IconIndexOf(std::string_view fileName)
{
    std::string key = ExtensionKey(fileName);
    if (key.empty())
        return kGenericIcon;
    if (const auto found = m_indexByExtension.find(key); found != m_indexByExtension.end())
        return found->second;
    // Only the extension decides (the rest of the name is not looked at), so every name with
    // it gets the same answer.
    const QString probe =
        QStringLiteral("file.") + QString::fromUtf8(key.data(), qsizetype(key.size()));
    const QMimeType type = m_mimeDatabase.mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
    int index = kGenericIcon;
    for (const QString &iconName : {type.iconName(), type.genericIconName()}) {
        if (iconName.isEmpty())
            continue;
        const std::string nameKey = iconName.toStdString();
        if (const auto known = m_indexByIconName.find(nameKey); known != m_indexByIconName.end()) {
            index = known->second;
            break;
        }
        QIcon icon = QIcon::fromTheme(iconName);
        if (icon.isNull() || icon.pixmap(16, 16).isNull())
            continue;
        index = static_cast<int>(m_icons.size());
        m_icons.push_back(std::move(icon));
        m_indexByIconName.emplace(nameKey, index);
        break;
    }
    m_indexByExtension.emplace(std::move(key), index);
    return index;
}

QIcon ThemeFileIconProvider::Icon(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_icons.size()))
        return QIcon();
    return m_icons[static_cast<size_t>(index)];
}

} // namespace mirsand
