/*
 * Centres the window's frame over the owner's top-level window, or over the first listed screen
 * when there is no owner, then fits it among the screens' available areas.
 */
#include "ui/dialogs/common/DialogUnits.h"

#include "ui/model/app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mirsand {

void CentreOverOwner(QWidget *window, QWidget *owner)
{
    const QRect frame = window->frameGeometry();
    PixelRect rect{frame.x(), frame.y(), frame.width(), frame.height()};
    std::vector<PixelRect> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        screens.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    if (owner) {
        // window() climbs to the top-level window, so a control given as owner still centres the
        // dialog over its whole window.
        const QRect over = owner->window()->frameGeometry();
        rect = CentreOn(rect, {over.x(), over.y(), over.width(), over.height()});
    } else if (!screens.empty()) {
        rect = CentreOn(rect, screens.front());
    }
    // With no screens listed, the centred rectangle is used as it is.
    if (!screens.empty())
        rect = FitOnScreens(rect, screens);
    window->move(rect.left, rect.top);
}

} // namespace mirsand
