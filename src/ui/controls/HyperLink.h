#pragma once

// A one-line link text of a dialog: blue, underlined while the pointer is over it, grey when
// disabled, with the hand cursor; a press of the left or right button emits clicked(). At
// most 255 characters of the text are drawn.

#include <QFont>
#include <QString>
#include <QWidget>

namespace mirsand {

class HyperLink : public QWidget
{
    Q_OBJECT

public:
    explicit HyperLink(const QString &text = QString(), QWidget *parent = nullptr);

    void SetText(const QString &text);
    const QString &Text() const { return m_text; }
    // The text as drawn: cut after 255 characters (never inside a surrogate pair).
    QString ShownText() const;
    void SetCentered(bool centered);

    bool Hovering() const { return m_hovering; }
    // The font the text is drawn in now: the control's font, underlined while hovering.
    QFont CurrentFont() const;

    QSize sizeHint() const override;

    static constexpr int kLongestShownText = 255;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetHovering(bool hovering);

    QString m_text;
    bool m_hovering = false;
    bool m_centered = false;
};

} // namespace mirsand
