#pragma once

// Font descriptors and the one routine that turns them into fonts. Every descriptor names the
// face "Tahoma"; where that face is not installed the fonts use DejaVu Sans, which the
// program's packages bring.

#include <QFont>
#include <QString>

#include <string>

namespace mirsand {

struct FontSpec
{
    std::string face;
    int height = 0; // the character cell height in pixels (ascent plus descent)
    bool bold = false;
};

// One descriptor per use.
inline const FontSpec kInfoBarButtonFont{"Tahoma", 16, false};
inline const FontSpec kPanelInfoBarCaptionFont{"Tahoma", 16, true};
inline const FontSpec kPanelInfoBarSubCaptionFont{"Tahoma", 12, true};
inline const FontSpec kPanelCaptionFont{"Tahoma", 14, true};
inline const FontSpec kPanelTreeViewFont{"Tahoma", 14, true};
inline const FontSpec kPanelTreeViewErrorFont{"Tahoma", 14, false};
inline const FontSpec kTextProgressBarFont{"Tahoma", 14, false};
inline const FontSpec kUploadTreeViewFont{"Tahoma", 14, true};
inline const FontSpec kUploadChangesWindowFont{"Tahoma", 18, true};

// The face used when a descriptor's face is not installed.
inline constexpr const char *kFallbackFontFace = "DejaVu Sans";

// The descriptor's face when installed, else the fallback face.
QString InstalledFontFace(const std::string &face);

// A font of the descriptor's face and weight whose cell (ascent plus descent) is as tall as
// the descriptor's height allows: the largest pixel size that fits.
QFont CreateFontFromSpec(const FontSpec &spec);

} // namespace mirsand
