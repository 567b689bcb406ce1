/*
 * Turns font descriptors into QFonts: it falls back to a bundled face when the named face is
 * missing. It then finds the largest pixel size whose line height fits the descriptor's height,
 * remembering the answer per face, height and weight.
 */
#include "ui/controls/FontSpec.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <map>
#include <tuple>

namespace mirsand {

QString InstalledFontFace(const std::string &face)
{
    const QString name = QString::fromStdString(face);
    return QFontDatabase::hasFamily(name) ? name : QString(kFallbackFontFace);
}

QFont CreateFontFromSpec(const FontSpec &spec)
{
    QFont font(InstalledFontFace(spec.face));
    font.setWeight(spec.bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    // The metrics of a face do not change while the program runs: each size is searched once.
    using Key = std::tuple<QString, int, bool>;
    static std::map<Key, int> pixelSizes;
    // The key uses the face actually chosen, so a descriptor and its fallback never share a cached
    // size.
    const Key key{font.family(), spec.height, spec.bold};
    auto found = pixelSizes.find(key);
    if (found == pixelSizes.end()) {
        int best = 1;
        // Example: height 14. If size 12 gives a metric height of 14 and size 13 gives 15, the
        // loop breaks at 13 and keeps 12. A height below 1 skips the loop and keeps 1.
        for (int size = 1; size <= spec.height; ++size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).height() > spec.height)
                break;
            best = size;
        }
        found = pixelSizes.emplace(key, best).first;
    }
    font.setPixelSize(found->second);
    return font;
}

} // namespace mirsand
