/*
 * Builds the About box from a version line, a link to the home page and an OK button, plus the
 * function that opens that page after checking its address. ShowAboutDialog runs the box modally
 * and gives focus back to the owner when the box closes.
 */
#include "ui/dialogs/program/AboutDialog.h"

#include "ui/app/Seams.h"
#include "ui/controls/FocusReturn.h"
#include "ui/controls/HyperLink.h"

#include "base/TextHelpers.h"
#include "engine/project/ProjectFile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mirsand {

QString AboutVersionText()
{
    return "Corvame Mirsand v" + QString::fromStdString(FormatVersion(ProjectProgramVersion));
}

bool OpenHomePage()
{
    const QUrl address(HomePageAddress());
    // The parsed address is refused unless it is valid, uses https and names a host, so a
    // malformed or plain-http value never reaches OpenUrl.
    if (!address.isValid() || address.scheme() != "https" || address.host().isEmpty()) {
        return false;
    }
    return OpenUrl(address);
}

AboutDialog::AboutDialog(QWidget *owner)
    : QDialog(owner)
    , m_link(new HyperLink(HomePageAddress(), this))
{
    setObjectName("aboutDialog");
    setWindowTitle("About");

    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(":/pictures/mirsand.svg").pixmap(48, 48));
    auto *version = new QLabel(AboutVersionText(), this);
    // Object names carry the control ids, as in the other program dialogs.
    version->setObjectName("1076");
    version->setTextFormat(Qt::PlainText);
    m_link->setObjectName("1000");
    // The result of OpenHomePage is dropped, so a refused address or a failed open leaves the box
    // as it was.
    connect(m_link, &HyperLink::clicked, this, [] { OpenHomePage(); });

    auto *texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(m_link);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

void ShowAboutDialog(QWidget *owner)
{
    const FocusReturn focusReturn(owner);
    AboutDialog dialog(owner);
    dialog.exec();
}

} // namespace mirsand
