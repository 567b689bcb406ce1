#pragma once

// The message page a directory panel shows instead of its tree: a dark red caption, a grey
// sub-caption (one line per "\n"-separated part, each cut to the width) and a column of buttons
// that post router actions, centred in the page. Up and
// Down move the focus round the buttons while the panel is active.

#include "ui/model/commands/CommandRouter.h"
#include "ui/panels/PanelPart.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace mirsand {

class InfoBarButton;

class PanelInfoBar : public QWidget, public PanelPart
{
    Q_OBJECT

public:
    explicit PanelInfoBar(std::shared_ptr<CommandRouter> router);
    ~PanelInfoBar() override;

    // Puts the page, hidden, in its panel.
    void Create(QWidget *parent);

    // New texts; the buttons of the previous message go.
    void SetCaption(const QString &caption, const QString &subCaption);
    // A button below the others; the first one after SetCaption holds the focus (and gets the
    // keyboard focus when the page is active).
    void AddButton(const QString &text, int action);
    void Layout();
    void MoveFocus(int delta);

    const QString &CaptionText() const { return m_caption; }
    const QString &SubCaptionText() const { return m_subCaption; }
    QRect CaptionRect() const { return m_captionRect; }
    QRect SubCaptionRect() const { return m_subCaptionRect; }
    const std::vector<QRect> &SubCaptionLineRects() const { return m_subCaptionLineRects; }
    std::vector<InfoBarButton *> Buttons() const;
    int FocusedIndex() const { return m_focused; }
    bool IsActive() const { return m_active; }

    // PanelPart
    void Show(bool show) override;
    void Move(const QRect &rect) override;
    void SetActive(bool active) override;
    void SetFocus() override;
    bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers) override;
    void ScrollByWheel(int delta) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void OnButtonActivated(QWidget *button);

    std::shared_ptr<CommandRouter> m_router;
    QString m_caption;
    QString m_subCaption;
    QStringList m_subCaptionLines;
    QRect m_captionRect;
    QRect m_subCaptionRect;
    std::vector<QRect> m_subCaptionLineRects; // one a line of m_subCaptionLines
    bool m_active = false;
    QFont m_captionFont;
    QFont m_subCaptionFont;
    std::vector<QPointer<InfoBarButton>> m_buttons; // children, in display order
    int m_focused = -1;
};

// The page with the shared pointer its panel keeps (Create gives it its parent).
std::shared_ptr<PanelInfoBar> MakePanelInfoBar(std::shared_ptr<CommandRouter> router);

} // namespace mirsand
