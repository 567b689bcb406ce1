#pragma once

// A directory panel's frame: a 20-px caption across the top (title and reload button) and one
// content part below it, the panel's tree or its message page. Exactly one content is shown;
// the frame holds it and the panels keep both parts, so a hidden part keeps its state. A press
// anywhere in the panel reaches the frame's parent first as a PanelActivationEvent, so the
// panel becomes the active one before the press does anything else.

#include "ui/model/commands/CommandRouter.h"
#include "ui/panels/PanelPart.h"

#include <QFont>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <memory>

namespace mirsand {

class ImageButton;

inline constexpr int kPanelCaptionHeight = 20;

class PanelCaption : public QWidget
{
    Q_OBJECT

public:
    PanelCaption();

    // Puts the caption in the frame with the reload button at (2, 2).
    void Create(QWidget *frame, std::shared_ptr<CommandRouter> router, int action,
                const QString &tooltip);

    void SetTitle(const QString &title);
    const QString &Title() const { return m_title; }
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    ImageButton *Button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_title;
    ImageButton *m_button = nullptr; // child
    QFont m_titleFont;
    bool m_active = false;
};

// A sunken 1-px edge goes round the panel; the caption and the content lie inside it.
class PanelFrame : public QFrame
{
    Q_OBJECT

public:
    PanelFrame();
    ~PanelFrame() override;

    // Puts the frame in its parent with the caption and its reload button, then lays out.
    void Create(QWidget *parent, std::shared_ptr<CommandRouter> router, int reloadAction,
                const QString &reloadTooltip);
    void Layout();

    // Hides the old content, then shows the new one, active as the frame is and with the
    // focus when the frame is active. Nothing when the part is already the content.
    void SetContent(std::shared_ptr<PanelPart> part);
    const std::shared_ptr<PanelPart> &Content() const { return m_content; }

    // A key press of the panel, before the focused widget handles it; true when consumed. The
    // frame passes it to the content; the directory panels first take F5.
    virtual bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers);

    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // The focus to the content, or to the frame without one.
    void TakeFocus();
    // The wheel over the panel: to the content.
    void ScrollByWheel(int delta);

    PanelCaption *Caption() const { return m_caption; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    PanelCaption *m_caption = nullptr; // child
    std::shared_ptr<PanelPart> m_content;
    bool m_active = false;
};

} // namespace mirsand
