#include "ui/app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <optional>

namespace mirsand {
namespace {

PixelRect ToPixelRect(const QRect &rect)
{
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QWidget *OwnerOf(QWidget *window)
{
    QWidget *parent = window->parentWidget();
    return parent ? parent->window() : nullptr;
}

QRect NormalGeometry(const QWidget *window)
{
    const QRect normal = window->normalGeometry();
    return window->isMaximized() && normal.isValid() ? normal : window->geometry();
}

// The point stored positions are relative to: the owner's normal top left, or where it sits
// when maximised; (0, 0) without owner.
PixelPoint OwnerPoint(QWidget *owner)
{
    if (!owner) {
        return {};
    }
    const QPoint point =
        owner->isMaximized() ? owner->geometry().topLeft() : NormalGeometry(owner).topLeft();
    return {point.x(), point.y()};
}

} // namespace

void SaveWindowPlacement(const RegistryKey &key, uint32_t mask, QWidget *window)
{
    const WindowState state{ToPixelRect(NormalGeometry(window)), window->isMaximized()};
    WriteWindowPlacement(key, mask, state, OwnerPoint(OwnerOf(window)));
}

void RestoreWindowPlacement(const RegistryKey &key, uint32_t mask, QWidget *window)
{
    QWidget *owner = OwnerOf(window);
    std::optional<PixelRect> ownerRect;
    if (owner) {
        ownerRect = ToPixelRect(owner->geometry());
    }
    std::vector<PixelRect> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        screens.push_back(ToPixelRect(screen->availableGeometry()));
    }
    // The primary screen first: a window that overlaps no screen goes there.
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        const PixelRect first = ToPixelRect(primary->availableGeometry());
        std::erase(screens, first);
        screens.insert(screens.begin(), first);
    }
    // The stored rectangle is the window's inside; what must fit on the screen is the window
    // with its frame (title bar included), as far as the platform knows the frame yet.
    window->winId();
    const QMargins frame =
        window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    std::vector<PixelRect> insides;
    for (const PixelRect &screen : screens) {
        insides.push_back({screen.left + frame.left(), screen.top + frame.top(),
                           std::max(1, screen.width - frame.left() - frame.right()),
                           std::max(1, screen.height - frame.top() - frame.bottom())});
    }
    const WindowState current{ToPixelRect(window->geometry()), false};
    const WindowState state =
        RestoredWindowState(key, mask, current, OwnerPoint(owner), ownerRect, insides);
    window->setGeometry(state.normal.left, state.normal.top, state.normal.width,
                        state.normal.height);
    if (state.maximised) {
        window->showMaximized();
    } else {
        window->show();
    }
}

} // namespace mirsand
