#include "ui/panels/PanelTreeView.h"

#include "engine/common/KeywordTables.h"
#include "engine/settings/ProgramSettings.h"
#include "ui/commands/CommandRouting.h"
#include "ui/controls/FontSpec.h"
#include "ui/controls/PanelActivation.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/model/controls/DisplayTexts.h"
#include "ui/model/panels/PanelTexts.h"
#include "ui/panels/FileIconProvider.h"
#include "ui/panels/PanelFrame.h"
#include "ui/panels/PanelPictures.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace mirsand {

namespace {

QColor FromColorRef(ColorRef color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

const QColor kActiveHighlight = FromColorRef(0xFF7755);
const QColor kInactiveHighlight = FromColorRef(0xFFBBAA);
const QColor kRowLine = FromColorRef(0xEEEEEE);

QString ToQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The back buffer's side: the next multiple of 128 above the size (128 for none).
int BufferSide(int size)
{
    return size <= 0 ? 128 : size - size % 128 + 128;
}

Qt::KeyboardModifiers ShiftCtrlAlt(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// A point on no screen moves across into the nearest screen's work area.
QPoint ClampToScreen(QPoint point)
{
    if (QGuiApplication::screenAt(point))
        return point;
    QScreen *nearest = nullptr;
    long long best = LLONG_MAX;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const long long dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
        const long long dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    if (nearest) {
        const QRect work = nearest->availableGeometry();
        point.setX(std::clamp(point.x(), work.left(), work.right()));
    }
    return point;
}

// The trees' scroll bar. A list of a million rows moves its thumb by a fraction of a pixel per
// row scrolled: a new value repaints the bar only when the thumb moves or the value reaches or
// leaves an end (where a style may draw the arrow disabled). Every other change repaints as
// usual.
class RowScrollBar final : public QScrollBar
{
public:
    RowScrollBar(Qt::Orientation orientation, QWidget *parent)
        : QScrollBar(orientation, parent)
    {}

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderValueChange && m_painted && *m_painted == Picture())
            return;
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_painted = Picture();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look
    {
        QRect thumb;
        bool atMinimum;
        bool atMaximum;
        bool operator==(const Look &) const = default;
    };

    Look Picture() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    std::optional<Look> m_painted;
};

} // namespace

PanelTreeView::PanelTreeView(std::shared_ptr<CommandRouter> router,
                             std::shared_ptr<RowListController> controller, PanelSide side,
                             FileIconProvider *icons)
    : m_router(std::move(router))
    , m_controller(std::move(controller))
    , m_side(side)
    , m_icons(icons ? *icons : FileIconProvider::Shared())
    , m_rowFont(CreateFontFromSpec(kPanelTreeViewFont))
    , m_errorFont(CreateFontFromSpec(kPanelTreeViewErrorFont))
{
    setObjectName(side == PanelSide::Local ? QStringLiteral("localTree")
                                           : QStringLiteral("serverTree"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    m_scrollBar = new RowScrollBar(Qt::Vertical, this);
    m_scrollBar->hide();
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->installEventFilter(this);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(action); });
    m_runMenu = [](QMenu &menu, const QPoint &position) { return menu.exec(position); };
}

PanelTreeView::~PanelTreeView()
{
    if (m_shown) {
        m_controller->RemoveView(this);
        m_controller->RepaintViews();
    }
}

std::shared_ptr<PanelTreeView> MakePanelTreeView(std::shared_ptr<CommandRouter> router,
                                                 std::shared_ptr<RowListController> controller,
                                                 PanelSide side)
{
    return MakeSharedChild(new PanelTreeView(std::move(router), std::move(controller), side));
}

void PanelTreeView::Create(QWidget *parent)
{
    setParent(parent);
    hide();
    MeasureColumns();
}

int PanelTreeView::ClientWidth() const
{
    return std::max(width() - (m_scrollBar->isVisibleTo(this) ? m_scrollBar->width() : 0), 0);
}

void PanelTreeView::MeasureColumns()
{
    const ProgramSettings settings = CurrentProgramSettings();
    m_dateFormat = DateFormatById(settings.dateFormat).id;
    m_timeFormat = TimeFormatById(settings.timeFormat).id;
    const QFontMetrics metrics(m_rowFont);
    auto widthOf = [&](std::string_view text) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    m_columnSpecs = PanelColumnSpecs(widthOf(kNameWidthSample), widthOf(kSizeWidthSample),
                                     widthOf(DateFormatById(m_dateFormat).sample),
                                     widthOf(TimeFormatById(m_timeFormat).sample));
    UpdateLayout();
    if (m_shown)
        RepaintAll();
}

void PanelTreeView::UpdateLayout()
{
    // The buffer grows in steps of 128 px and never shrinks; a new pixel ratio (the window
    // moved to another screen) makes a new one.
    const qreal ratio = devicePixelRatioF();
    const int needWidth = BufferSide(ClientWidth());
    const int needHeight = BufferSide(height());
    const qreal oldRatio = m_backBuffer.isNull() ? ratio : m_backBuffer.devicePixelRatio();
    const int haveWidth = m_backBuffer.isNull() ? 0 : qRound(m_backBuffer.width() / oldRatio);
    const int haveHeight = m_backBuffer.isNull() ? 0 : qRound(m_backBuffer.height() / oldRatio);
    if (needWidth > haveWidth || needHeight > haveHeight || oldRatio != ratio) {
        const int newWidth = oldRatio == ratio ? std::max(needWidth, haveWidth) : needWidth;
        const int newHeight = oldRatio == ratio ? std::max(needHeight, haveHeight) : needHeight;
        QPixmap buffer(qRound(newWidth * ratio), qRound(newHeight * ratio));
        buffer.setDevicePixelRatio(ratio);
        buffer.fill(Qt::white);
        m_backBuffer = buffer;
    }
    m_columns = LayoutColumns(m_columnSpecs, ClientWidth());
}

void PanelTreeView::RepaintPage()
{
    const int scroll = m_controller->Scroll();
    const int row = scroll / kRowHeight;
    PaintRows(row, row * kRowHeight - scroll, 0, height());
}

// The whole page of this tree, then every tree, then the scroll position checked again (the
// page height may have changed).
void PanelTreeView::RepaintAll()
{
    RepaintPage();
    m_controller->RepaintViews();
    m_controller->ScrollTo(m_controller->Scroll(), true);
}

void PanelTreeView::PlaceScrollBar()
{
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
}

// PanelPart

void PanelTreeView::Show(bool show)
{
    if (show == m_shown)
        return;
    m_shown = show;
    setVisible(show);
    if (show)
        m_controller->AddView(this);
    else
        m_controller->RemoveView(this);
}

void PanelTreeView::Move(const QRect &rect)
{
    setGeometry(rect);
}

void PanelTreeView::SetActive(bool active)
{
    m_active = active;
    RepaintAll();
}

void PanelTreeView::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

bool PanelTreeView::PreTranslateKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = ShiftCtrlAlt(modifiers);
    PanelKey panelKey;
    if (key == Qt::Key_N && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        panelKey = PanelKey::CreateDirectory;
    else if (key == Qt::Key_F2 && mods == Qt::NoModifier)
        panelKey = PanelKey::Rename;
    else if (key == Qt::Key_Delete && mods == Qt::NoModifier)
        panelKey = PanelKey::Delete;
    else
        return false;
    for (const PanelAccelerator &accelerator : PanelAccelerators(m_side)) {
        if (accelerator.key == panelKey) {
            PostCommand(accelerator.commandId);
            return true;
        }
    }
    return false;
}

void PanelTreeView::ScrollByWheel(int delta)
{
    // One notch (120) is 95 px, five rows; the division truncates toward zero.
    m_controller->ScrollTo(m_controller->Scroll() - delta * 95 / 120, true);
}

void PanelTreeView::PostCommand(int commandId)
{
    m_router->PostAction(m_router->ActionOfCommand(static_cast<CommandId>(commandId)));
}

// RowView

int PanelTreeView::PageHeight() const
{
    return height();
}

int PanelTreeView::ScreenLeft() const
{
    return mapToGlobal(QPoint(0, 0)).x();
}

void PanelTreeView::SetScrollBar(int position, int totalHeight, bool show)
{
    if (m_scrollBar->isVisibleTo(this) != show) {
        PlaceScrollBar();
        m_scrollBar->setVisible(show);
        // The client width changed: the columns and the page follow.
        UpdateLayout();
        RepaintPage();
    }
    if (show) {
        // The range and the value repaint the bar only when they change, the steps whenever
        // they are set: they are set only when they change.
        const QSignalBlocker quiet(m_scrollBar);
        m_scrollBar->setRange(0, std::max(totalHeight - height(), 0));
        const int pageStep = std::max(height(), 1);
        if (m_scrollBar->pageStep() != pageStep)
            m_scrollBar->setPageStep(pageStep);
        if (m_scrollBar->singleStep() != kRowHeight)
            m_scrollBar->setSingleStep(kRowHeight);
        m_scrollBar->setValue(position);
    }
}

void PanelTreeView::OnScrollBarAction(int action)
{
    const int scroll = m_controller->Scroll();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        m_controller->ScrollTo(scroll - kRowHeight, true);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        m_controller->ScrollTo(scroll + kRowHeight, true);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_controller->ScrollTo(scroll - height(), true);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_controller->ScrollTo(scroll + height(), true);
        break;
    case QAbstractSlider::SliderToMinimum:
        m_controller->ScrollTo(0, true);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_controller->ScrollToEnd();
        break;
    case QAbstractSlider::SliderMove:
        m_controller->ScrollTo(m_scrollBar->sliderPosition(), false);
        return; // the thumb stays where the mouse holds it
    default:
        return;
    }
    // The slider applies its own step after this signal: make it land where the controller is.
    m_scrollBar->setSliderPosition(m_controller->Scroll());
}

void PanelTreeView::PaintRows(int firstRow, int y, int top, int bottom)
{
    const int clientWidth = ClientWidth();
    if (bottom <= top || m_backBuffer.isNull())
        return;
    {
        QPainter painter(&m_backBuffer);
        const QRect strip(0, top, clientWidth, bottom - top);
        painter.setClipRect(strip);
        painter.fillRect(strip, Qt::white);
        if (IsProgramBusy()) {
            // A worker is changing the trees the rows show: the strip stays white, and the
            // rows are drawn again once the task window is gone.
            if (!m_repaintWhenNotBusy) {
                m_repaintWhenNotBusy = true;
                WhenNotBusy([self = QPointer<PanelTreeView>(this)] {
                    if (self == nullptr)
                        return;
                    self->m_repaintWhenNotBusy = false;
                    if (self->m_shown)
                        self->RepaintAll();
                });
            }
            m_unshown += strip;
            update(strip);
            return;
        }
        const int rows = m_controller->Model()->RowCount();
        for (int row = firstRow; y < bottom && row >= 0 && row < rows; ++row, y += kRowHeight)
            PaintRow(painter, y, row);
    }
    const QRect strip(0, top, clientWidth, bottom - top);
    m_unshown += strip;
    update(strip);
}

bool PanelTreeView::ScrollBy(int y, int dy)
{
    if (m_backBuffer.isNull() || dy == 0)
        return true;
    // With a pixel ratio that is not whole, rows lie at fractions of a device pixel while a
    // move goes by whole ones: moved rows would drift from where they are painted (and
    // clicked) a little more with every step. The caller repaints the part instead.
    const qreal ratio = m_backBuffer.devicePixelRatio();
    if (!IsWholeRatio(ratio))
        return false;
    // Only the part from y down changes: the pixels there move by dy inside it, in the back
    // buffer and in the window alike. The window keeps what it shows and is left to paint
    // only the strip the move uncovers (a window that cannot move its pixels repaints the
    // part); a strip painted into the back buffer but not shown yet moves with the pixels.
    const int clientWidth = ClientWidth();
    const QRect part(0, y, clientWidth, height() - y);
    if (part.isEmpty())
        return true;
    const int scale = static_cast<int>(ratio);
    m_backBuffer.scroll(0, dy * scale,
                        QRect(0, y * scale, clientWidth * scale, part.height() * scale));
    const QRegion moved = m_unshown.intersected(part).translated(0, dy).intersected(part);
    const QRegion uncovered = QRegion(part).subtracted(part.translated(0, dy));
    m_unshown = m_unshown.subtracted(part).united(moved).united(uncovered);
    scroll(0, dy, part);
    return true;
}

void PanelTreeView::Update()
{
    // Shows what was painted or moved since the last time, at once (an animation step does
    // not wait for the event loop); the rest of the window keeps its pixels.
    if (m_unshown.isEmpty())
        return;
    const QRegion unshown = std::exchange(m_unshown, QRegion());
    if (isVisible())
        repaint(unshown);
}

// Painting

void PanelTreeView::PaintRow(QPainter &painter, int y, int row)
{
    const int clientWidth = ClientWidth();
    painter.fillRect(QRect(0, y + kRowHeight - 1, clientWidth, 1), kRowLine);
    if (row == m_controller->SelectedIndex())
        painter.fillRect(QRect(0, y, clientWidth, kRowHeight),
                         m_active ? kActiveHighlight : kInactiveHighlight);
    const TreeRowModel &model = *m_controller->Model();
    const RowDisplayInfo info = model.GetRowDisplay(m_side, *model.RowAt(row), &m_icons);
    if (info.kind == RowKind::Nothing)
        return;
    painter.setPen(FromColorRef(info.textColor));
    painter.setFont(m_rowFont);
    const QFontMetrics metrics(m_rowFont);
    for (const LaidOutColumn &column : m_columns) {
        const QRect cell(column.x, y, column.width, kRowHeight);
        switch (static_cast<ColumnKind>(column.kind)) {
        case ColumnKind::Name:
            PaintName(painter, info, cell);
            break;
        case ColumnKind::Size: {
            const QRect inner = cell.adjusted(4, 0, -4, 0);
            if (info.kind == RowKind::Directory) {
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QStringLiteral("  <DIR>"));
            } else if (info.size != UINT64_MAX) {
                const std::string text = FormatSizeText(
                    info.size,
                    [&](std::string_view sample) {
                        return metrics.horizontalAdvance(QString::fromUtf8(
                            sample.data(), static_cast<qsizetype>(sample.size())));
                    },
                    inner.width());
                painter.drawText(inner,
                                 Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine |
                                     Qt::TextDontClip,
                                 ToQString(text));
            }
            break;
        }
        case ColumnKind::Date:
            if (info.fileTime != 0)
                painter.drawText(cell.adjusted(4, 0, 0, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                                     Qt::TextDontClip,
                                 ToQString(FormatLocalDate(info.fileTime, m_dateFormat)));
            break;
        case ColumnKind::Time:
            if (info.fileTime != 0)
                painter.drawText(cell.adjusted(4, 0, 0, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                                     Qt::TextDontClip,
                                 ToQString(FormatLocalTime(info.fileTime, m_timeFormat)));
            break;
        }
    }
}

void PanelTreeView::PaintName(QPainter &painter, const RowDisplayInfo &info, const QRect &cell)
{
    const qreal ratio = m_backBuffer.devicePixelRatio();
    auto drawCentred = [&](const QPixmap &picture, const LaidOutColumn &part) {
        if (picture.isNull())
            return;
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF(cell.x() + part.x + std::floor((part.width - size.width()) / 2),
                                   cell.y() + std::floor((kRowHeight - size.height()) / 2)),
                           picture);
    };
    for (const LaidOutColumn &part : LayoutNameParts(info, cell.width())) {
        switch (static_cast<NamePartKind>(part.kind)) {
        case NamePartKind::Indent:
            break;
        case NamePartKind::Expander:
            drawCentred(PanelPicture(PanelPictureSet::Expander, info.expander, ratio), part);
            break;
        case NamePartKind::SyncIcon:
            drawCentred(PanelPicture(PanelPictureSet::SyncMode, info.syncIcon, ratio), part);
            break;
        case NamePartKind::ItemIcon:
            if (info.imageList == RowImageList::Folder) {
                drawCentred(PanelPicture(PanelPictureSet::Folder, info.itemIcon, ratio), part);
            } else if (info.imageList == RowImageList::FileIcons) {
                const QIcon icon = m_icons.Icon(info.itemIcon);
                if (!icon.isNull())
                    drawCentred(icon.pixmap(QSize(16, 16), ratio), part);
            }
            break;
        case NamePartKind::AccessMarker:
            drawCentred(PanelPicture(PanelPictureSet::AccessMarker, info.accessMarker, ratio),
                        part);
            break;
        case NamePartKind::RuleMarker:
            drawCentred(PanelPicture(PanelPictureSet::RuleMarker, info.ruleMarker, ratio), part);
            break;
        case NamePartKind::Text: {
            // One line, no mnemonics; what does not fit ends in an ellipsis.
            const bool error = info.kind == RowKind::RuleError;
            const QFont &font = error ? m_errorFont : m_rowFont;
            painter.setFont(font);
            const QString text = ToQString(error ? info.errorText : DisplayLineOfName(info.name));
            const QRect box(cell.x() + part.x, cell.y(), part.width, kRowHeight);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
            painter.setFont(m_rowFont);
            break;
        }
        }
    }
}

void PanelTreeView::paintEvent(QPaintEvent *event)
{
    // Only what the window asks for: copied from the back buffer inside the rows' area, white
    // beside it (under a scroll bar that is not there).
    QPainter painter(this);
    const QRect client(0, 0, ClientWidth(), height());
    const QRegion asked = event->region();
    if (!m_backBuffer.isNull()) {
        const qreal ratio = m_backBuffer.devicePixelRatio();
        for (const QRect &rect : asked.intersected(client))
            painter.drawPixmap(rect, m_backBuffer,
                               QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                                      rect.height() * ratio));
    }
    for (const QRect &rect : asked.subtracted(QRegion(client)))
        painter.fillRect(rect, Qt::white);
}

void PanelTreeView::resizeEvent(QResizeEvent *)
{
    PlaceScrollBar();
    UpdateLayout();
    if (m_shown)
        RepaintAll();
}

// Input

int PanelTreeView::RowAtY(int y) const
{
    if (y < 0)
        return -1;
    const int row = (y + m_controller->Scroll()) / kRowHeight;
    return row < m_controller->Model()->RowCount() ? row : -1;
}

// Focus, activation of the panel, selection: the start of every press. The selected row stays
// under the pointer until the button is released.
void PanelTreeView::PressRow(const QPoint &point, bool secondOfDoubleClick)
{
    setFocus(Qt::MouseFocusReason);
    RequestPanelActivation(this);
    m_controller->PressPointer(RowAtY(point.y()), secondOfDoubleClick);
}

void PanelTreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    event->accept();
    switch (event->button()) {
    case Qt::LeftButton: {
        m_leftPressTime = event->timestamp();
        PressRow(point);
        const TreeRowModel &model = *m_controller->Model();
        const int selected = model.SelectedIndex();
        if (selected < 0 || !TreeRowModel::HasVisibleChildren(*model.RowAt(selected)))
            return;
        const RowDisplayInfo info = model.GetRowDisplay(m_side, *model.RowAt(selected), nullptr);
        for (const LaidOutColumn &column : m_columns) {
            if (static_cast<ColumnKind>(column.kind) != ColumnKind::Name)
                continue;
            const auto parts = LayoutNameParts(info, column.width);
            const int hit = HitTestParts(parts, point.x() - column.x);
            if (hit >= 0 && static_cast<NamePartKind>(parts[static_cast<size_t>(hit)].kind) ==
                                NamePartKind::Expander)
                m_router->PostAction(ActionId::ToggleServerDirectory);
        }
        return;
    }
    case Qt::MiddleButton:
        PressRow(point);
        return;
    case Qt::RightButton:
        PressRow(point);
        ShowContextMenu(point);
        // The menu took the release.
        m_controller->ReleasePointer();
        return;
    default:
        return;
    }
}

void PanelTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    // The window system makes a double click of a second press soon after the first; a press
    // of its own would not reach here that way.
    const bool second =
        event->timestamp() - m_leftPressTime <=
        static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    PressRow(event->position().toPoint(), second);
    m_router->PostAction(ActionId::ToggleServerDirectory);
    event->accept();
}

void PanelTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    // Now the pressed row may scroll into view with its margin.
    m_controller->ReleasePointer();
    event->accept();
}

void PanelTreeView::wheelEvent(QWheelEvent *event)
{
    // Qt delivers the wheel to the tree under the cursor; both trees scroll together.
    ScrollByWheel(event->angleDelta().y());
    event->accept();
}

// The wheel over the scroll bar scrolls as over the rows.
bool PanelTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollBar && event->type() == QEvent::Wheel) {
        ScrollByWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PanelTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button opens its menu on the press; the menu key and Shift+F10 come as keys.
    event->accept();
}

void PanelTreeView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // The panel first (its F5, then this tree's keys), as for every key of a panel.
    auto *frame = qobject_cast<PanelFrame *>(parentWidget());
    if (frame ? frame->PreTranslateKey(event->key(), event->modifiers())
              : PreTranslateKey(event->key(), event->modifiers()))
        return;
    const Qt::KeyboardModifiers mods = ShiftCtrlAlt(event->modifiers());
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (enter && mods == Qt::AltModifier)) {
        ShowContextMenuAtSelection();
        return;
    }
    if (mods != Qt::NoModifier) {
        event->ignore();
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_router->PostAction(ActionId::ToggleServerDirectory);
        return;
    case Qt::Key_PageUp:
        m_controller->PageUp();
        return;
    case Qt::Key_PageDown:
        m_controller->PageDown();
        return;
    case Qt::Key_End:
        m_controller->SelectLast();
        return;
    case Qt::Key_Home:
        m_controller->SelectFirst();
        return;
    case Qt::Key_Up:
        m_controller->SelectPrevious();
        return;
    case Qt::Key_Down:
        m_controller->SelectNext();
        return;
    case Qt::Key_Menu:
        ShowContextMenuAtSelection();
        return;
    default:
        event->ignore();
        return;
    }
}

void PanelTreeView::ShowContextMenu(const QPoint &position)
{
    const TreeRowModel &model = *m_controller->Model();
    const int selected = m_controller->SelectedIndex();
    const int checkedCommand =
        selected >= 0 ? SyncModeCommandId(model.RowAt(selected)->GetNode()->ownMode) : 0;
    QMenu menu(this);
    QMenu *current = &menu;
    for (const PanelMenuItem &item : PanelContextMenu(m_side, selected >= 0)) {
        switch (item.type) {
        case PanelMenuItem::SubmenuBegin:
            current = menu.addMenu(QString::fromUtf8(item.text));
            break;
        case PanelMenuItem::SubmenuEnd:
            current = &menu;
            break;
        case PanelMenuItem::Separator:
            current->addSeparator();
            break;
        case PanelMenuItem::Command: {
            // "Text\tKey": Qt shows the part after the tab as the key hint.
            QAction *action = current->addAction(QString::fromUtf8(item.text));
            action->setData(QVariant::fromValue(uint(item.commandId)));
            action->setObjectName(QStringLiteral("command%1").arg(item.commandId));
            if (item.commandId == checkedCommand) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            break;
        }
        }
    }
    // Items follow the router's enable flags while the menu is open.
    MenuStateListener listener;
    listener.Attach(m_router, &menu);
    QAction *chosen = m_runMenu(menu, ClampToScreen(mapToGlobal(position)));
    listener.Detach();
    PostCommand(chosen ? static_cast<int>(CommandOfQAction(chosen)) : 0);
}

void PanelTreeView::ShowContextMenuAtSelection()
{
    const int selected = m_controller->SelectedIndex();
    if (selected < 0)
        return;
    m_controller->EnsureVisible(selected * kRowHeight, selected * kRowHeight + kRowHeight);
    ShowContextMenu(QPoint(ClientWidth() / 2, selected * kRowHeight - m_controller->Scroll() + 9));
}

} // namespace mirsand
