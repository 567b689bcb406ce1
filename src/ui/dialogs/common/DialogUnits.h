#pragma once

// Dialog layouts measured in dialog units: a horizontal unit is a quarter of the dialog font's
// average character width, a vertical unit an eighth of its character height.

#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRect>

class QWidget;

namespace mirsand {

class DialogUnits
{
public:
    explicit DialogUnits(const QFont &font)
    {
        const QFontMetrics metrics(font);
        m_width = metrics.averageCharWidth();
        m_height = metrics.height();
    }
    int X(int units) const { return units * m_width / 4; }
    int Y(int units) const { return units * m_height / 8; }
    QRect Rect(int x, int y, int width, int height) const
    {
        return QRect(X(x), Y(y), X(width), Y(height));
    }

private:
    int m_width = 0;
    int m_height = 0;
};

// Moves the window so that it is centred over the owner's window (the screen without one),
// kept inside the available area of the screen it lands on.
void CentreOverOwner(QWidget *window, QWidget *owner);

} // namespace mirsand
