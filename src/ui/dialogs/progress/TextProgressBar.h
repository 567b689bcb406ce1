#pragma once

// One status line of the progress dialog: a text over a thin bar whose colours tell the kind of
// step. The owner sets text, colours, range and position; the control repaints only when one of
// them changed.

#include "ui/model/dialogs/progress/ConnectionStatusRows.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace mirsand {

class TextProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit TextProgressBar(QWidget *parent = nullptr);

    void SetText(const QString &text);
    void SetColors(const StepColorScheme &scheme);
    void SetMeasure(uint32_t range, uint32_t position);

    const QString &Text() const { return m_text; }
    const StepColorScheme &Colors() const { return m_colors; }
    uint32_t Range() const { return m_range; }
    uint32_t Position() const { return m_position; }

    static constexpr int kBarHeight = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    uint32_t m_range = 0;
    uint32_t m_position = 0;
    StepColorScheme m_colors;
    QFont m_font;
};

} // namespace mirsand
