/*
 * Edits a project's ProjectSettings in a tabbed dialog with general, advanced and proxy pages.
 * InitPages copies the project's settings into m_settings and builds every control from that copy.
 * UpdateEnables and OnOK both read those controls, so they depend on InitPages having run.
 * UpdateEnables collects the check, radio and combo state into a ServerSettingsControlState, asks
 * ComputeServerSettingsEnables what to enable and applies the answer. OnOK reads every control
 * into a copy and checks the server and proxy hosts. It stores the result in m_settings and the
 * project only when both checks pass; otherwise it shows the error, focuses the field and keeps
 * the dialog open.
 */
#include "ui/dialogs/project/ServerSettingsDialog.h"

#include "base/TextHelpers.h"
#include "engine/common/PathHelpers.h"
#include "ui/app/Seams.h"
#include "ui/dialogs/project/MinuteCombo.h"
#include "ui/model/dialogs/project/ServerSettingsRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace mirsand {

namespace T = ServerSettingsText;
namespace Id = ServerSettingsId;

namespace {

// The limit is for typing: a longer text the project already holds is shown whole, never cut
// (OK would store the cut text).
QLineEdit *MakeEdit(QWidget *parent, int id, int maxLength, const std::string &text,
                    bool password = false)
{
    auto *edit = new QLineEdit(parent);
    SetControlId(edit, id);
    const QString shown = QString::fromStdString(text);
    edit->setMaxLength(std::max<int>(maxLength, static_cast<int>(shown.size())));
    edit->setText(shown);
    // Only the display is masked; text() still returns what was typed, and OnOK stores that.
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// A number edit with its up-down: one spin box named by the edit's id, the up-down's id kept
// beside it.
QSpinBox *MakeNumber(QWidget *parent, int id, int upDownId, int digits, int minimum, int maximum)
{
    auto *spin = new QSpinBox(parent);
    SetControlId(spin, id);
    // The spin box is named by the edit id, while the up-down's id is kept as the dynamic property
    // "upDownId".
    spin->setProperty("upDownId", upDownId);
    spin->setRange(minimum, maximum);
    // This limits how many characters can be typed into the spin box's inner line edit, for
    // example 5 for a port.
    spin->findChild<QLineEdit *>()->setMaxLength(digits);
    // Wide enough for its longest number beside the arrows.
    spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QString(digits + 1, '9')) + 32);
    return spin;
}

QComboBox *MakeChoices(QWidget *parent, int id, std::span<const ChoiceRow> rows, uint32_t value)
{
    auto *combo = new QComboBox(parent);
    SetControlId(combo, id);
    for (const ChoiceRow &row : rows)
        combo->addItem(row.text, row.value);
    // findData returns -1 when value is not among the rows, which leaves the combo with no current
    // item; SelectedChoice then falls back to the first row.
    combo->setCurrentIndex(combo->findData(value));
    return combo;
}

// The selected row's value, or the list's first value when nothing is selected.
uint32_t SelectedChoice(const QComboBox *combo, std::span<const ChoiceRow> rows)
{
    // rows.front() needs a non-empty table.
    if (combo->currentIndex() < 0)
        return rows.front().value;
    return combo->currentData().toUInt();
}

QCheckBox *MakeCheck(QWidget *parent, int id, const char *text, bool checked)
{
    auto *check = new QCheckBox(text, parent);
    SetControlId(check, id);
    check->setChecked(checked);
    return check;
}

std::string TextOf(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

} // namespace

// The constructor adds only the OK/Cancel box; the pages come from InitPages.
ServerSettingsDialog::ServerSettingsDialog(std::shared_ptr<Project> project, QWidget *owner)
    : TabbedDialog(owner, Id::kDialog, T::kTitle)
    , m_project(std::move(project))
{
    setObjectName(QString::number(Id::kDialog));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // OK goes to OnOK, which may refuse and keep the dialog open; Cancel closes without touching
    // the project.
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerSettingsDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    MainLayout()->addWidget(buttons);
}

void ServerSettingsDialog::InitPages()
{
    // The pages are built from this copy, and OnOK later starts from it, so any settings field
    // with no control here is kept unchanged.
    m_settings = m_project->settings;
    BuildGeneralPage(AddPage(T::kGeneralPage, Id::kGeneralPage));
    BuildAdvancedPage(AddPage(T::kAdvancedPage, Id::kAdvancedPage));
    BuildProxyPage(AddPage(T::kProxyPage, Id::kProxyPage));
    // UpdateEnables runs only after all three pages exist, because it touches controls on every
    // page.
    UpdateEnables();

    // The signals are connected only after the pages are filled, so setting the initial values
    // does not call UpdateEnables. clicked fires only for user clicks, not for setChecked.
    for (QCheckBox *check : {m_anonymous, m_defaultPort, m_copyFileTimes})
        connect(check, &QCheckBox::clicked, this, &ServerSettingsDialog::UpdateEnables);
    for (QRadioButton *radio : {m_zoneAutoFull, m_zoneAutoImperfect, m_zoneFixed})
        connect(radio, &QRadioButton::clicked, this, &ServerSettingsDialog::UpdateEnables);
    for (QComboBox *combo : {m_encryption, m_proxyType}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &ServerSettingsDialog::UpdateEnables);
    }
}

void ServerSettingsDialog::BuildGeneralPage(QWidget *page)
{
    const ProjectSettings &s = m_settings;
    m_host = MakeEdit(page, Id::kHost, kHostMaxLength, s.hostName);
    m_root = MakeEdit(page, Id::kRoot, kHostMaxLength, s.remoteRoot);
    m_encryption = MakeChoices(page, Id::kEncryption, EncryptionChoices(),
                               static_cast<uint32_t>(s.encryption));
    m_anonymous = MakeCheck(page, Id::kAnonymous, T::kAnonymous, s.anonymous);
    m_user = MakeEdit(page, Id::kUser, kHostMaxLength, s.userName);
    m_password = MakeEdit(page, Id::kPassword, kPasswordMaxLength, s.password, true);
    m_connectionCount = MakeNumber(page, Id::kConnectionCount, Id::kConnectionCountUpDown, 2,
                                   kMinConnectionCount, kMaxConnectionCount);
    // QSpinBox::setValue clamps to the range, so a stored count outside
    // kMinConnectionCount..kMaxConnectionCount shows as the nearest limit.
    m_connectionCount->setValue(static_cast<int>(s.connectionCount));

    auto *server = new QGroupBox(T::kServerGroup, page);
    auto *serverForm = new QFormLayout(server);
    serverForm->addRow(T::kHost, m_host);
    serverForm->addRow(T::kRoot, m_root);
    serverForm->addRow(T::kEncryption, m_encryption);

    auto *authorization = new QGroupBox(T::kAuthorizationGroup, page);
    auto *authorizationForm = new QFormLayout(authorization);
    authorizationForm->addRow(m_anonymous);
    authorizationForm->addRow(T::kUser, m_user);
    authorizationForm->addRow(T::kPassword, m_password);

    auto *connection = new QGroupBox(T::kConnectionGroup, page);
    auto *connectionForm = new QFormLayout(connection);
    connectionForm->addRow(T::kConnectionCount, m_connectionCount);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(server);
    layout->addWidget(authorization);
    layout->addWidget(connection);
    layout->addStretch();
}

void ServerSettingsDialog::BuildAdvancedPage(QWidget *page)
{
    const ProjectSettings &s = m_settings;
    // A port of 0 means the default port: the box is checked and OnOK stores 0 again.
    m_defaultPort = MakeCheck(page, Id::kDefaultPort, T::kDefaultPort, s.port == 0);
    m_port = MakeNumber(page, Id::kPort, Id::kPortUpDown, 5, 1, kMaxPort);
    // With a stored 0, the range 1..kMaxPort clamps the spin box to 1 until UpdateEnables shows
    // shownPort.
    m_port->setValue(static_cast<int>(s.port));
    m_transferMode = MakeChoices(page, Id::kTransferMode, TransferModeChoices(),
                                 static_cast<uint32_t>(s.transferMode));
    m_answerTimeout = MakeNumber(page, Id::kAnswerTimeout, Id::kAnswerTimeoutUpDown, 3,
                                 kMinAnswerTimeout, kMaxAnswerTimeout);
    m_answerTimeout->setValue(static_cast<int>(s.answerTimeout));
    m_reconnectionCount = MakeNumber(page, Id::kReconnectionCount, Id::kReconnectionCountUpDown, 2,
                                     0, kMaxReconnectionCount);
    m_reconnectionCount->setValue(static_cast<int>(s.reconnectionCount));
    m_reconnectionTimeout =
        MakeNumber(page, Id::kReconnectionTimeout, Id::kReconnectionTimeoutUpDown, 2,
                   kMinReconnectionTimeout, kMaxReconnectionTimeout);
    m_reconnectionTimeout->setValue(static_cast<int>(s.reconnectionTimeout));
    m_startEncoding = MakeChoices(page, Id::kStartEncoding, StartEncodingChoices(),
                                  static_cast<uint32_t>(s.encoding));
    m_utf8 = MakeCheck(page, Id::kUtf8, T::kUtf8, s.utf8Feature);
    m_clientInfo = MakeCheck(page, Id::kClientInfo, T::kClientInfo, s.clientInfo);
    m_zoneAutoFull = new QRadioButton(T::kZoneAutoFull, page);
    SetControlId(m_zoneAutoFull, Id::kZoneAutoFull);
    m_zoneAutoImperfect = new QRadioButton(T::kZoneAutoImperfect, page);
    SetControlId(m_zoneAutoImperfect, Id::kZoneAutoImperfect);
    m_zoneFixed = new QRadioButton(T::kZoneFixed, page);
    SetControlId(m_zoneFixed, Id::kZoneFixed);
    // Each detection mode checks its own radio button.
    switch (s.timeZoneDetect) {
    case TimeZoneDetection::AutoFullTime:
        m_zoneAutoFull->setChecked(true);
        break;
    case TimeZoneDetection::AutoImperfectTime:
        m_zoneAutoImperfect->setChecked(true);
        break;
    case TimeZoneDetection::Fixed:
        m_zoneFixed->setChecked(true);
        break;
    }
    m_timeZone = new QComboBox(page);
    SetControlId(m_timeZone, Id::kTimeZone);
    // FillTimeZoneCombo selects the row of the stored minutes.
    FillTimeZoneCombo(m_timeZone, s.timeZone);
    m_timeCorrection = new QComboBox(page);
    SetControlId(m_timeCorrection, Id::kTimeCorrection);
    FillTimeCorrectionCombo(m_timeCorrection, s.timeCorrection);
    m_copyFileTimes = MakeCheck(page, Id::kCopyFileTimes, T::kCopyFileTimes, s.copyFileTime);

    auto *connection = new QGroupBox(T::kConnectionGroup, page);
    auto *connectionForm = new QFormLayout(connection);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(m_defaultPort);
    portRow->addWidget(new QLabel(T::kPort, page));
    portRow->addWidget(m_port);
    portRow->addStretch();
    connectionForm->addRow(portRow);
    connectionForm->addRow(T::kTransferMode, m_transferMode);
    connectionForm->addRow(T::kAnswerTimeout, m_answerTimeout);
    connectionForm->addRow(T::kReconnectionCount, m_reconnectionCount);
    connectionForm->addRow(T::kReconnectionTimeout, m_reconnectionTimeout);

    auto *features = new QGroupBox(T::kFeaturesGroup, page);
    auto *featuresForm = new QFormLayout(features);
    featuresForm->addRow(T::kStartEncoding, m_startEncoding);
    featuresForm->addRow(m_utf8);
    featuresForm->addRow(m_clientInfo);

    auto *fileTimes = new QGroupBox(T::kFileTimesGroup, page);
    auto *timesGrid = new QGridLayout(fileTimes);
    timesGrid->addWidget(m_zoneAutoFull, 0, 0, 1, 2);
    timesGrid->addWidget(m_zoneAutoImperfect, 1, 0, 1, 2);
    // The fixed-zone radio button shares its row with the time-zone list that it enables.
    timesGrid->addWidget(m_zoneFixed, 2, 0);
    timesGrid->addWidget(m_timeZone, 2, 1);
    timesGrid->addWidget(new QLabel(T::kTimeCorrection, page), 3, 0);
    timesGrid->addWidget(m_timeCorrection, 3, 1);
    timesGrid->addWidget(m_copyFileTimes, 4, 0, 1, 2);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(connection);
    layout->addWidget(features);
    layout->addWidget(fileTimes);
    layout->addStretch();
}

void ServerSettingsDialog::BuildProxyPage(QWidget *page)
{
    const ProjectSettings &s = m_settings;
    m_proxyType =
        MakeChoices(page, Id::kProxyType, ProxyTypeChoices(), static_cast<uint32_t>(s.proxyType));
    m_proxyHost = MakeEdit(page, Id::kProxyHost, kHostMaxLength, s.proxyHostName);
    // The proxy port uses the same 1..kMaxPort range and five digits as the server port.
    m_proxyPort = MakeNumber(page, Id::kProxyPort, Id::kProxyPortUpDown, 5, 1, kMaxPort);
    m_proxyPort->setValue(static_cast<int>(s.proxyPort));
    m_proxyUser = MakeEdit(page, Id::kProxyUser, kHostMaxLength, s.proxyUserName);
    m_proxyPassword = MakeEdit(page, Id::kProxyPassword, kPasswordMaxLength, s.proxyPassword, true);

    auto *proxy = new QGroupBox(T::kProxyGroup, page);
    auto *form = new QFormLayout(proxy);
    form->addRow(T::kProxyTypeLabel, m_proxyType);
    form->addRow(T::kProxyHost, m_proxyHost);
    form->addRow(T::kPort, m_proxyPort);
    form->addRow(T::kUser, m_proxyUser);
    form->addRow(T::kPassword, m_proxyPassword);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(proxy);
    layout->addStretch();
}

// The control state is read the same way OnOK reads it: if neither automatic radio button is
// checked, the mode is Fixed.
void ServerSettingsDialog::UpdateEnables()
{
    ServerSettingsControlState state;
    state.anonymous = m_anonymous->isChecked();
    state.defaultPort = m_defaultPort->isChecked();
    state.encryption = static_cast<Encryption>(SelectedChoice(m_encryption, EncryptionChoices()));
    state.timeZoneDetect = m_zoneAutoFull->isChecked()        ? TimeZoneDetection::AutoFullTime
                           : m_zoneAutoImperfect->isChecked() ? TimeZoneDetection::AutoImperfectTime
                                                              : TimeZoneDetection::Fixed;
    state.proxyType = static_cast<ProxyType>(SelectedChoice(m_proxyType, ProxyTypeChoices()));
    const ServerSettingsEnables enables = ComputeServerSettingsEnables(state);

    m_user->setEnabled(enables.login);
    m_password->setEnabled(enables.login);
    // A non-zero shownPort overwrites the port box, while 0 leaves whatever is shown.
    if (enables.shownPort != 0)
        m_port->setValue(static_cast<int>(enables.shownPort));
    m_port->setEnabled(enables.port);
    m_timeZone->setEnabled(enables.fixedTimeZone);
    m_copyFileTimes->setEnabled(enables.copyFileTimes);
    for (QWidget *control :
         {static_cast<QWidget *>(m_proxyHost), static_cast<QWidget *>(m_proxyPort),
          static_cast<QWidget *>(m_proxyUser), static_cast<QWidget *>(m_proxyPassword)}) {
        control->setEnabled(enables.proxy);
    }
}

// Always returns false; the message box is parented to this dialog, and FocusControl gets the
// refused edit.
bool ServerSettingsDialog::RefuseHost(QLineEdit *edit, const std::string &message)
{
    ShowMessageBox(this, QString::fromStdString(message), T::kErrorCaption, MessageIcon::Error);
    FocusControl(edit);
    return false;
}

void ServerSettingsDialog::OnOK()
{
    // Works on a copy, so a refused host leaves m_settings and the project as they were.
    ProjectSettings s = m_settings;

    const HostCheck host = CheckServerHost(TextOf(m_host));
    // The checked host text is written back before the error test, so even a refused host is shown
    // in its checked form.
    m_host->setText(QString::fromStdString(host.host));
    if (host.error) {
        RefuseHost(m_host, *host.error);
        return;
    }
    s.hostName = host.host;
    // The root is trimmed and normalized, then shown back in the form it is stored in.
    s.remoteRoot = NormalizeServerPath(TrimWString(TextOf(m_root)));
    m_root->setText(QString::fromStdString(s.remoteRoot));
    s.encryption = static_cast<Encryption>(SelectedChoice(m_encryption, EncryptionChoices()));
    s.anonymous = m_anonymous->isChecked();
    s.userName = TrimWString(TextOf(m_user));
    s.password = TextOf(m_password);
    s.connectionCount = static_cast<uint32_t>(m_connectionCount->value());
    // With the default-port box checked, 0 is stored whatever the spin box shows.
    s.port = m_defaultPort->isChecked() ? 0 : static_cast<uint32_t>(m_port->value());
    s.transferMode =
        static_cast<TransferMode>(SelectedChoice(m_transferMode, TransferModeChoices()));
    s.answerTimeout = static_cast<uint32_t>(m_answerTimeout->value());
    s.reconnectionCount = static_cast<uint32_t>(m_reconnectionCount->value());
    s.reconnectionTimeout = static_cast<uint32_t>(m_reconnectionTimeout->value());
    // With no row selected, the encoding keeps its earlier value instead of falling back to the
    // first row.
    if (m_startEncoding->currentIndex() >= 0)
        s.encoding = static_cast<ServerEncoding>(m_startEncoding->currentData().toUInt());
    s.utf8Feature = m_utf8->isChecked();
    s.clientInfo = m_clientInfo->isChecked();
    s.timeZoneDetect = m_zoneAutoFull->isChecked()        ? TimeZoneDetection::AutoFullTime
                       : m_zoneAutoImperfect->isChecked() ? TimeZoneDetection::AutoImperfectTime
                                                          : TimeZoneDetection::Fixed;
    // Each list gives its row's minutes, or whatever ComboMinutes returns when no row is selected.
    s.timeZone = GetComboMinutes(m_timeZone);
    s.timeCorrection = GetComboMinutes(m_timeCorrection);
    s.copyFileTime = m_copyFileTimes->isChecked();
    s.proxyType = static_cast<ProxyType>(SelectedChoice(m_proxyType, ProxyTypeChoices()));
    // The proxy check gets the chosen proxy type, and its text is written back only on refusal.
    const HostCheck proxyHost = CheckProxyHost(TextOf(m_proxyHost), s.proxyType);
    if (proxyHost.error) {
        m_proxyHost->setText(QString::fromStdString(proxyHost.host));
        RefuseHost(m_proxyHost, *proxyHost.error);
        return;
    }
    s.proxyHostName = proxyHost.host;
    s.proxyPort = static_cast<uint32_t>(m_proxyPort->value());
    s.proxyUserName = TrimWString(TextOf(m_proxyUser));
    s.proxyPassword = TextOf(m_proxyPassword);

    // Both checks have passed, so the copy becomes the dialog's settings and the project's
    // settings before the dialog closes.
    m_settings = s;
    m_project->settings = m_settings;
    accept();
}

} // namespace mirsand
