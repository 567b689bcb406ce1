/*
 * Draws the small pictures of the panels' trees and caches each one the first time it is asked
 * for. PanelPicture checks the index against PictureCount, looks up the cache by set, index and
 * device pixel ratio, and on a miss paints a transparent pixmap with the set's Draw function. Each
 * Draw function works in logical coordinates of the set's size (16 by 16, SyncMode 12 by 16) and
 * picks its variant from the index. The cache is one program-wide PanelPictureCache, so every
 * caller shares the same pixmaps.
 */
#include "ui/panels/PanelPictures.h"

#include "ui/controls/ProgramWideHolders.h"

#include <QPainter>
#include <QPainterPath>

#include <map>
#include <tuple>

namespace mirsand {

namespace {

int PictureCount(PanelPictureSet set)
{
    switch (set) {
    case PanelPictureSet::Expander:
    case PanelPictureSet::Folder:
    case PanelPictureSet::AccessMarker:
        return 3;
    case PanelPictureSet::SyncMode:
        return 7;
    case PanelPictureSet::RuleMarker:
        return 2;
    }
    // A set with no case here counts as empty, so every index of it gets the null pixmap.
    return 0;
}

void DrawExpander(QPainter &p, int index)
{
    // Index 2 is a bare grey dash; 0 is a box with a plus (both strokes) and 1 the same box with
    // only the horizontal stroke. The .5 coordinates put 1-px lines on pixel centres, so
    // antialiasing keeps them sharp.
    if (index == 2) {
        p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 1));
        p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        return;
    }
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 3.5, 9, 9));
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    if (index == 0)
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
}

void DrawSyncMode(QPainter &p, int index)
{
    // Full: a green disc; merge: a blue half disc; no-sync: a grey ring; inherited: lighter,
    // with a dot; excluded: a red bar across.
    const bool inherited = index % 2 == 1 && index < 6;
    const QRectF disc(1.5, 3.5, 9, 9);
    QColor color;
    switch (index / 2) {
    case 0:
        color = QColor(0x22, 0x99, 0x22);
        break;
    case 1:
        color = QColor(0x22, 0x55, 0xDD);
        break;
    default:
        color = QColor(0x88, 0x88, 0x88);
        break;
    }
    if (inherited)
        color.setAlpha(110);
    p.setPen(QPen(color, 1.5));
    if (index == 6) {
        p.setPen(QPen(QColor(0xBB, 0x00, 0x00), 1.5));
        p.drawEllipse(disc);
        p.drawLine(QPointF(3, 11), QPointF(9, 5));
        return;
    }
    if (index / 2 == 2) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
    } else if (index / 2 == 1) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
        QPainterPath half;
        half.moveTo(disc.center());
        // The arc starts at the top and sweeps 180 degrees anticlockwise, so the left half of the
        // disc is filled.
        half.arcTo(disc, 90, 180);
        half.closeSubpath();
        p.fillPath(half, color);
    } else {
        p.setBrush(color);
        p.drawEllipse(disc);
    }
}

void DrawFolder(QPainter &p, int index)
{
    const QColor edge(0xB0, 0x8A, 0x20);
    const QColor fill(0xF5, 0xD0, 0x60);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(8, 5.5);
    back.lineTo(14.5, 5.5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    // Index 0 is the back shape alone, index 1 adds a lighter front flap over it, and index 2 adds
    // the link square.
    if (index == 1) {
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.5, 13.5);
        front.closeSubpath();
        p.setBrush(QColor(0xFB, 0xE4, 0x90));
        p.drawPath(front);
    }
    if (index == 2) {
        // A link: a white square with a bent arrow in the lower left corner.
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 8.5, 7, 7));
        p.setPen(QPen(QColor(0x10, 0x40, 0xA0), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath arrow;
        arrow.moveTo(2.5, 14);
        arrow.quadTo(2.5, 11, 6, 11);
        p.drawPath(arrow);
        const QPointF head[] = {{4.5, 9.5}, {6.2, 11}, {4.5, 12.5}};
        p.drawPolyline(head, 3);
    }
}

void DrawAccessMarker(QPainter &p, int index)
{
    if (index == 2) { // not listed yet: a hollow question of grey dots
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x99, 0x99, 0x99));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(2.5 + i * 4, 7, 3, 3));
        return;
    }
    // A padlock; "below" is a smaller, lighter one.
    const qreal scale = index == 0 ? 1.0 : 0.75;
    // The smaller padlock is shifted by 4 px and scaled to 0.75, so its body rectangle (3, 7, 10,
    // 7) lands at (6.25, 9.25) with size 7.5 by 5.25, still inside the 16-px picture.
    p.translate(index == 0 ? 0 : 4, index == 0 ? 0 : 4);
    p.scale(scale, scale);
    const QColor color = index == 0 ? QColor(0xBB, 0x22, 0x22) : QColor(0xCC, 0x77, 0x55);
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the ellipse
    // as the shackle.
    p.drawArc(QRectF(4.5, 2, 7, 8), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(3, 7, 10, 7), 1.5, 1.5);
}

void DrawRuleMarker(QPainter &p, int index)
{
    // Index 0 is red; any other index in range is orange.
    const QColor color = index == 0 ? QColor(0xBB, 0x00, 0x00) : QColor(0xDD, 0x88, 0x00);
    QPainterPath triangle;
    triangle.moveTo(8, 2);
    triangle.lineTo(14.5, 14);
    triangle.lineTo(1.5, 14);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(triangle, color);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(8, 6), QPointF(8, 10));
    p.drawPoint(QPointF(8, 12.2));
}

// Every picture drawn so far, by set, index and pixel ratio; released with the program's other
// pictures before the application goes.
struct PanelPictureCache
{
    std::map<std::tuple<int, int, qreal>, QPixmap> pictures;
    // The null pixmap returned for an index out of range, kept here so a reference can be
    // returned.
    QPixmap none;
};

} // namespace

QSize PanelPictureSize(PanelPictureSet set)
{
    return set == PanelPictureSet::SyncMode ? QSize(12, 16) : QSize(16, 16);
}

const QPixmap &PanelPicture(PanelPictureSet set, int index, qreal devicePixelRatio)
{
    PanelPictureCache &cache = ProgramWide<PanelPictureCache>();
    if (index < 0 || index >= PictureCount(set))
        return cache.none;
    // operator[] adds a null pixmap on a miss, and a null entry means not drawn yet; std::map
    // keeps the entry in place on later inserts, so the returned reference stays valid.
    QPixmap &picture = cache.pictures[{static_cast<int>(set), index, devicePixelRatio}];
    if (!picture.isNull())
        return picture;
    const QSize size = PanelPictureSize(set);
    // The pixmap has the logical size times the ratio, rounded: SyncMode at ratio 1.5 is 18 by 24
    // device pixels, and setting the ratio lets the Draw functions keep using 12 by 16
    // coordinates.
    picture =
        QPixmap(qRound(size.width() * devicePixelRatio), qRound(size.height() * devicePixelRatio));
    picture.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap's pixels are undefined, so the background is cleared before drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (set) {
    case PanelPictureSet::Expander:
        DrawExpander(painter, index);
        break;
    case PanelPictureSet::SyncMode:
        DrawSyncMode(painter, index);
        break;
    case PanelPictureSet::Folder:
        DrawFolder(painter, index);
        break;
    case PanelPictureSet::AccessMarker:
        DrawAccessMarker(painter, index);
        break;
    case PanelPictureSet::RuleMarker:
        DrawRuleMarker(painter, index);
        break;
    }
    return picture;
}

} // namespace mirsand
