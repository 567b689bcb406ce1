#pragma once

// Small file icons by name alone: the MIME type the name suggests, the icon theme's picture for
// it, else our own generic file picture. Nothing is opened or read. The panel trees and the
// upload review window draw file rows with it; an index stays valid for the provider's life.

#include "ui/model/panels/RowDisplayInfo.h"

#include <QIcon>
#include <QMimeDatabase>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirsand {

class FileIconProvider : public FileIconIndex
{
public:
    // The index of the icon for a file of that name (never -1).
    int IconIndexOf(std::string_view fileName) override = 0;
    // The icon of an index handed out by IconIndexOf; a null icon for any other index.
    virtual QIcon Icon(int index) const = 0;

    // The windowed program's provider (UI thread only; made on first use).
    static FileIconProvider &Shared();
};

// Looks each name extension up once: names with the same extension, in any case ("A.TXT",
// "b.txt"), share an index, so a list of a million files asks the MIME database once per
// extension. A name without an extension gets the generic picture.
class ThemeFileIconProvider final : public FileIconProvider
{
public:
    ThemeFileIconProvider();

    int IconIndexOf(std::string_view fileName) override;
    QIcon Icon(int index) const override;

    // How many extensions were looked up (for tests: each is looked up once).
    size_t LookupCount() const { return m_indexByExtension.size(); }

private:
    QMimeDatabase m_mimeDatabase;
    std::vector<QIcon> m_icons;                              // 0: the generic picture
    std::unordered_map<std::string, int> m_indexByExtension; // by folded extension
    std::unordered_map<std::string, int> m_indexByIconName;  // one entry per theme icon
};

} // namespace mirsand
