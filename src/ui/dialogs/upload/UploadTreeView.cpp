/*
 * Draws and drives the review list. Rows come from BuildUploadRows over the plan, columns are laid
 * out from measured sample widths whenever the width changes, and each row is painted cell by
 * cell. Check-box pictures are drawn once for the whole program, and file icons are looked up
 * lazily per row and cached per icon. Every toggle goes through ToggleUploadRow on the plan root
 * and then repaints the whole list, since one change can alter the skip flags of other rows.
 */
#include "ui/dialogs/upload/UploadTreeView.h"

#include "engine/common/KeywordTables.h"
#include "engine/settings/ProgramSettings.h"
#include "ui/controls/FontSpec.h"
#include "ui/model/controls/DisplayTexts.h"
#include "ui/panels/FileIconProvider.h"
#include "ui/panels/PanelPictures.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace mirsand {
namespace {

const QColor kSelectedFocused(0x55, 0x77, 0xFF);
const QColor kSelectedUnfocused(0xAA, 0xBB, 0xFF);
const QColor kRowLine(0xEE, 0xEE, 0xEE);
const QColor kHeaderFill(0x88, 0x88, 0x88);
constexpr int kPictureSize = 16;

// A check box in the colour of what the item does: green create, blue upload, red delete;
// grey with a bar when the item is left out because of a directory above it.
QPixmap DrawCheckBox(int image)
{
    // Indexed by image / 2, so every image other than kCheckSkipped must map below 3.
    static const QColor actionColours[] = {QColor(0x00, 0x9A, 0x00), QColor(0x02, 0x6E, 0xC8),
                                           QColor(0xD0, 0x10, 0x10)};
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1.5, 1.5, 13, 13);
    if (image == kCheckSkipped) {
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
        painter.setBrush(QColor(0xDD, 0xDD, 0xDD));
        painter.drawRoundedRect(box, 2, 2);
        painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 2));
        painter.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        return picture;
    }
    // Example: image 3 takes colour 1 and, being odd, gets the tick; image 2 takes the same colour
    // unchecked.
    const QColor colour = actionColours[image / 2];
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 2, 2);
    if (image % 2 == 1) {
        painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{4.2, 8.2}, {6.8, 10.8}, {11.8, 5.0}};
        painter.drawPolyline(tick, 3);
    } else {
        // An unchecked box keeps a faint sign of its action so the three stay apart.
        QColor faint = colour;
        faint.setAlpha(60);
        painter.fillRect(QRectF(3, 3, 10, 10), faint);
    }
    return picture;
}

constexpr int kNotAsked = -1;

} // namespace

const std::array<QPixmap, kCheckBoxImageCount> &UploadTreeView::CheckBoxPictures()
{
    // Built on the first call and shared by every view; they are fixed 16-px pixmaps, not made per
    // pixel ratio.
    static const std::array<QPixmap, kCheckBoxImageCount> pictures = [] {
        std::array<QPixmap, kCheckBoxImageCount> made;
        for (int i = 0; i < kCheckBoxImageCount; ++i)
            made[static_cast<size_t>(i)] = DrawCheckBox(i);
        return made;
    }();
    return pictures;
}

UploadTreeView::UploadTreeView(std::string serverRoot, std::shared_ptr<DirectoryPlanItem> planRoot,
                               QWidget *parent, FileIconProvider *icons)
    : ScrollingRowView(parent)
    , m_serverRoot(std::move(serverRoot))
    , m_planRoot(std::move(planRoot))
    , m_font(CreateFontFromSpec(kUploadTreeViewFont))
    , m_icons(icons ? *icons : FileIconProvider::Shared())
{
    setObjectName("UploadTreeView");
    // Without a plan root the list stays empty and ToggleRow does nothing.
    if (m_planRoot)
        BuildUploadRows(m_rows, m_planRoot);
    const ProgramSettings settings = CurrentProgramSettings();
    // Read once, so a later change of the program's date or time format reaches only a view built
    // afterwards.
    m_dateFormat = settings.dateFormat;
    m_timeFormat = settings.timeFormat;
    const QFontMetrics metrics(m_font);
    const auto width = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    };
    // Each width is the measured advance of a sample string in this view's font, so the columns
    // fit the text they will hold.
    m_specs = UploadColumnSpecs(width(kNameWidthSample), width(kSizeWidthSample),
                                width(DateFormatById(m_dateFormat).sample),
                                width(TimeFormatById(m_timeFormat).sample));
    // One entry per row, none asked yet; FilePicture fills them as rows are painted.
    m_iconIndex.assign(m_rows.size(), kNotAsked);
    SetRowMetrics({kRowHeight, 9});
    SetRowCount(static_cast<int>(m_rows.size()));
    setFocusPolicy(Qt::StrongFocus);
}

void UploadTreeView::ToggleRow(int row)
{
    // Out-of-range rows, including -1 for no selection, are ignored.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_planRoot)
        return;
    // False means the item did not change, so nothing is repainted.
    if (!ToggleUploadRow(m_rows[static_cast<size_t>(row)], *m_planRoot))
        return;
    // Skip flags anywhere in the plan may have changed: every row is repainted.
    RepaintRows(0, static_cast<int>(m_rows.size()) * kRowHeight);
    update();
}

void UploadTreeView::OnWidthChanged()
{
    // Until the first width change m_columns is empty, and PaintRow then draws no item cells.
    m_columns = LayoutColumns(m_specs, ClientWidth());
}

void UploadTreeView::PaintBackground(QPainter &painter, int top, int bottom)
{
    painter.fillRect(QRect(0, top, ClientWidth(), bottom - top), Qt::white);
}

void UploadTreeView::PaintRow(QPainter &painter, int y, int row)
{
    const UploadRow &entry = m_rows[static_cast<size_t>(row)];
    const QRect rowRect(0, y, ClientWidth(), kRowHeight);
    // The selection fill comes first so the row line and the text are drawn over it.
    if (row == SelectedRow())
        painter.fillRect(rowRect, HasFocusLook() ? kSelectedFocused : kSelectedUnfocused);
    // The row line is the last pixel of the 19-px row, at y + 18.
    painter.fillRect(QRect(0, y + kRowHeight - 1, ClientWidth(), 1), kRowLine);
    painter.setFont(m_font);

    if (entry.header) {
        // A header covers the whole row, selection and line included; header rows are never
        // selectable anyway.
        painter.fillRect(rowRect, kHeaderFill);
        const QRect textRect = rowRect.adjusted(2, 0, -2, 0);
        // The cast relies on header rows referring to directory items.
        const QString text = QString::fromStdString(
            UploadHeaderText(m_serverRoot, static_cast<const DirectoryPlanItem &>(*entry.item)));
        painter.setPen(Qt::white);
        // Elided at the right to the row width less 2 px on each side.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        return;
    }
    for (const LaidOutColumn &column : m_columns)
        PaintItemCell(painter, column, y, row);
}

// The file's icon: the provider is asked once per row, its picture made once per icon.
const QPixmap &UploadTreeView::FilePicture(int row, qreal devicePixelRatio)
{
    // A reference into the per-row cache, so the provider's answer is stored for that row.
    int &index = m_iconIndex[static_cast<size_t>(row)];
    if (index == kNotAsked)
        index = m_icons.IconIndexOf(m_rows[static_cast<size_t>(row)].item->modelNode->serverName);
    static const QPixmap none;
    // A negative index means the provider has no icon, and an empty pixmap draws nothing.
    if (index < 0)
        return none;
    // The cache grows to index + 1: index 7 on a cache of 3 makes 8 slots, the new ones null until
    // made.
    if (static_cast<size_t>(index) >= m_iconPictures.size())
        m_iconPictures.resize(static_cast<size_t>(index) + 1);
    QPixmap &picture = m_iconPictures[static_cast<size_t>(index)];
    // A picture made at another pixel ratio, as after the window moves to a screen of ratio 2, is
    // made again.
    if (picture.isNull() || picture.devicePixelRatio() != devicePixelRatio)
        picture = m_icons.Icon(index).pixmap(QSize(kPictureSize, kPictureSize), devicePixelRatio);
    // The reference stays valid only until the cache next grows; callers draw it at once.
    return picture;
}

void UploadTreeView::PaintItemCell(QPainter &painter, const LaidOutColumn &column, int y, int row)
{
    const PlanItem &item = *m_rows[static_cast<size_t>(row)].item;
    const QRect cell(column.x, y, column.width, kRowHeight);
    const auto centred = [&](const QPixmap &picture) {
        // The device-independent size centres a 32-px picture at ratio 2 as if it were 16 px.
        const QSize size = picture.deviceIndependentSize().toSize();
        painter.drawPixmap(cell.x() + (cell.width() - size.width()) / 2,
                           cell.y() + (cell.height() - size.height()) / 2, picture);
    };
    const bool directory = item.IsDirectory();
    switch (static_cast<UploadColumnKind>(column.kind)) {
    case UploadColumnKind::CheckBox:
        centred(CheckBoxPictures()[static_cast<size_t>(CheckBoxImageOf(item))]);
        break;
    case UploadColumnKind::Icon: {
        const qreal ratio = painter.device()->devicePixelRatioF();
        if (directory) {
            // The closed folder, or the folder that is a link on the server.
            const int image = UploadDirectoryImageOf(static_cast<const DirectoryPlanItem &>(item));
            centred(PanelPicture(PanelPictureSet::Folder, image == 2 ? 2 : 0, ratio));
        } else {
            centred(FilePicture(row, ratio));
        }
        break;
    }
    case UploadColumnKind::Name: {
        // 4 px are kept free before the next column.
        const QRect textRect = cell.adjusted(0, 0, -4, 0);
        painter.setPen(Qt::black);
        painter.drawText(
            textRect, Qt::AlignVCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(QString::fromStdString(item.modelNode->serverName),
                                             Qt::ElideRight, textRect.width()));
        break;
    }
    case UploadColumnKind::Size:
    case UploadColumnKind::Date:
    case UploadColumnKind::Time: {
        // Directories, and files whose facts are unknown, leave these cells blank.
        if (directory)
            break;
        const UploadFileFacts facts = UploadFileFactsOf(static_cast<const FilePlanItem &>(item));
        if (!facts.known)
            break;
        painter.setPen(Qt::black);
        const QFontMetrics metrics = painter.fontMetrics();
        if (column.kind == static_cast<int>(UploadColumnKind::Size)) {
            const QRect inner = cell.adjusted(4, 0, -4, 0);
            // FormatSizeText gets a measuring function and the inner width, so it can choose a
            // text that fits.
            const std::string text = FormatSizeText(
                facts.size,
                [&metrics](std::string_view part) {
                    return metrics.horizontalAdvance(
                        QString::fromUtf8(part.data(), qsizetype(part.size())));
                },
                inner.width());
            painter.drawText(
                inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                QString::fromStdString(text));
        } else {
            // The formats are the ones read at construction.
            const std::string text = column.kind == static_cast<int>(UploadColumnKind::Date)
                                         ? FormatLocalDate(facts.time, m_dateFormat)
                                         : FormatLocalTime(facts.time, m_timeFormat);
            painter.drawText(cell.adjusted(4, 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                                 Qt::TextDontClip,
                             QString::fromStdString(text));
        }
        break;
    }
    case UploadColumnKind::Margin:
        break;
    }
}

bool UploadTreeView::IsRowSelectable(int row) const
{
    // Headers can't be selected, so neither the selection nor the keys land on them.
    return row >= 0 && row < static_cast<int>(m_rows.size()) &&
           !m_rows[static_cast<size_t>(row)].header;
}

void UploadTreeView::OnRowClick(int row, int x, int)
{
    // hit is -1 outside every column, and only a click in the check-box column toggles.
    const int hit = HitTestParts(m_columns, x);
    if (hit >= 0 &&
        m_columns[static_cast<size_t>(hit)].kind == static_cast<int>(UploadColumnKind::CheckBox))
        ToggleRow(row);
}

void UploadTreeView::OnRowDoubleClick(int row, int, int)
{
    // A double click toggles whichever column it hits.
    ToggleRow(row);
}

void UploadTreeView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no selected row the key still counts as handled.
        if (SelectedRow() >= 0)
            ToggleRow(SelectedRow());
        // Accepting the key keeps it from reaching the dialog, where Return or Enter could press a
        // button.
        event->accept();
        return;
    default:
        // All other keys are left to ScrollingRowView.
        ScrollingRowView::keyPressEvent(event);
    }
}

} // namespace mirsand
