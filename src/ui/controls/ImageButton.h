#pragma once

// The small picture button in every panel caption (the panel's reload): four 16 x 16 pictures
// of our own for its normal, disabled, hot and hot-and-pressed looks, a tooltip, the hand
// cursor. Mouse only: it never takes the keyboard focus. A click posts its action to the
// command router; the button shows the router's enable flag.

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/controls/ButtonInput.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

namespace mirsand {

// The four pictures side by side, in ImageButtonLook order; drawn once for the whole program.
struct ImageButtonPictures
{
    ImageButtonPictures();
    static constexpr int kSize = 16;
    QPixmap strip;
};

class ImageButton : public QWidget, public ActionStateListener
{
    Q_OBJECT

public:
    ImageButton();
    ~ImageButton() override;

    // Puts the button at (2, 2) in the parent, enabled by the router's flag, with its tooltip,
    // and registers it with the router.
    void Create(QWidget *parent, std::shared_ptr<CommandRouter> router, int action,
                const QString &tooltip);
    void UpdateEnabled() override;

    int Action() const { return m_action; }
    ImageButtonLook Look() const { return m_input.Look(isEnabled()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Apply(ButtonReaction reaction);

    std::shared_ptr<CommandRouter> m_router;
    int m_action = kNoAction;
    ImageButtonInput m_input;
    bool m_registered = false;
};

} // namespace mirsand
