#pragma once

// The small pictures of the panel trees, drawn by us with alpha at the screen's pixel ratio:
// the expander (collapsed, expanded, nothing to expand), the seven sync-mode marks, the closed
// and open folder and the folder that is a link, the access markers and the rename-rule markers.

#include <QPixmap>

namespace mirsand {

enum class PanelPictureSet
{
    Expander,     // 16 x 16: 0 collapsed, 1 expanded, 2 nothing to expand
    SyncMode,     // 12 x 16: 0 full, 1 full inherited, 2 merge, 3 merge inherited, 4 no-sync,
                  // 5 no-sync inherited, 6 excluded by a file rule
    Folder,       // 16 x 16: 0 closed, 1 open, 2 closed and a link
    AccessMarker, // 16 x 16: 0 cannot be entered, 1 something below, 2 not listed yet
    RuleMarker,   // 16 x 16: 0 rule error here, 1 below
};

// The picture, cached per set, index and pixel ratio; a null pixmap for an index out of range.
const QPixmap &PanelPicture(PanelPictureSet set, int index, qreal devicePixelRatio);
QSize PanelPictureSize(PanelPictureSet set);

} // namespace mirsand
