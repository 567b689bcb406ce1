#pragma once

// The text push button of the panel info bars, drawn by us: white ground, a framed face in
// its normal, hot, pressed, focused or disabled look, the text centred on one line and cut
// with "..." when it does not fit. A click, Space or Enter posts the button's action to the
// command router, which runs it only while the action is enabled; the button shows the
// router's enable flag (it is one of the router's state listeners).

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/controls/ButtonInput.h"

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace mirsand {

// The font and background the info-bar buttons share.
struct InfoBarButtonResources
{
    InfoBarButtonResources();
    QColor background;
    QFont font;
};

class InfoBarButton : public QWidget, public ActionStateListener
{
    Q_OBJECT

public:
    InfoBarButton(const QString &text, std::shared_ptr<CommandRouter> router, int action);
    ~InfoBarButton() override;

    // Puts the button in its parent, enabled by the router's flag, and registers it with the
    // router. Position and size come from the parent's layout.
    void Create(QWidget *parent);
    void UpdateEnabled() override;

    const QString &Text() const { return m_text; }
    int Action() const { return m_action; }
    InfoBarButtonLook Look() const { return m_input.Look(isEnabled(), hasFocus()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Apply(ButtonReaction reaction);

    QString m_text;
    std::shared_ptr<CommandRouter> m_router;
    int m_action;
    InfoBarButtonInput m_input;
    QTimer m_enterTimer;
    bool m_registered = false;
};

} // namespace mirsand
