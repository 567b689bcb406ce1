#pragma once

// "About": the program's name and version and a link to its home page, which opens in the
// desktop's browser (an https address only).

#include <QDialog>

namespace mirsand {

class HyperLink;

class AboutDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *owner);
    HyperLink *Link() const { return m_link; }

private:
    HyperLink *m_link;
};

// "Corvame Mirsand v1.6.0" for the program's version.
QString AboutVersionText();

// Opens the home page when its address is https; false when it is not or nothing took it.
bool OpenHomePage();

void ShowAboutDialog(QWidget *owner);

} // namespace mirsand
