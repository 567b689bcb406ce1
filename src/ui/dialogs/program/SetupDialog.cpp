/*
 * Builds Program Setup from a copy of the current program settings. On OK it turns the controls
 * back into settings, checks the proxy host, saves the settings and broadcasts the change. Each
 * combo row carries its stored value as item data, so loading selects a row by that data and
 * accepting reads the data back. The proxy fields are enabled only while a proxy type with
 * non-zero data is selected. A refusal or a failed save shows an error and keeps the dialog open.
 */
#include "ui/dialogs/program/SetupDialog.h"

#include "ui/app/InstanceBroadcast.h"
#include "ui/app/Seams.h"
#include "ui/controls/FocusReturn.h"

#include "base/TextHelpers.h"
#include "engine/common/KeywordTables.h"
#include "engine/project/Project.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mirsand {
namespace {

// A row of the local combo tables, holding the value stored in the settings and the text shown.
struct ComboRow
{
    uint32_t data;
    const char *text;
};

// The first row's value stands when nothing is selected.
constexpr ComboRow kTransferModes[] = {{0, "Passive"}, {1, "Active"}};
constexpr ComboRow kProxyTypes[] = {{0, "No Proxy - Direct Internet Access"}, {1, "Socks5"}};

constexpr int kHostLimit = 256;
constexpr int kUserLimit = 256;
constexpr int kPasswordLimit = 255;

QComboBox *MakeCombo(const char *id, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(id);
    return combo;
}

void SelectData(QComboBox *combo, uint32_t data)
{
    // findData gives -1 for a value that no row carries, so an unknown stored value leaves the
    // combo with nothing selected; accept then falls back as SelectedData and the index checks
    // allow.
    combo->setCurrentIndex(combo->findData(data));
}

// The selected row's data; fallback when nothing is selected.
uint32_t SelectedData(const QComboBox *combo, uint32_t fallback)
{
    // A combo with no selection reads as fallback, for example kProxyTypes[0].data, rather than
    // whatever an invalid current item would convert to.
    return combo->currentIndex() < 0 ? fallback : combo->currentData().toUInt();
}

QLineEdit *MakeEdit(const char *id, int limit, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setMaxLength(limit);
    return edit;
}

} // namespace

SetupDialog::SetupDialog(QWidget *owner, InstanceBroadcast &broadcast)
    : QDialog(owner)
    , m_broadcast(broadcast)
    , m_settings(CurrentProgramSettings())
{
    setObjectName("programSetup");
    setWindowTitle("Program Setup");

    m_dateFormat = MakeCombo("1022", this);
    for (const DateTimeFormatInfo &row : DateFormats) {
        m_dateFormat->addItem(QString::fromUtf8(row.label.data(), qsizetype(row.label.size())),
                              row.id);
    }
    // Date and time rows come from the engine's DateFormats and TimeFormats tables, each label
    // converted from UTF-8 and tagged with its id.
    SelectData(m_dateFormat, m_settings.dateFormat);
    m_timeFormat = MakeCombo("1023", this);
    for (const DateTimeFormatInfo &row : TimeFormats) {
        m_timeFormat->addItem(QString::fromUtf8(row.label.data(), qsizetype(row.label.size())),
                              row.id);
    }
    SelectData(m_timeFormat, m_settings.timeFormat);
    m_transferMode = MakeCombo("1070", this);
    for (const ComboRow &row : kTransferModes) {
        m_transferMode->addItem(row.text, row.data);
    }
    SelectData(m_transferMode, uint32_t(m_settings.transferMode));
    m_proxyType = MakeCombo("1027", this);
    for (const ComboRow &row : kProxyTypes) {
        m_proxyType->addItem(row.text, row.data);
    }
    SelectData(m_proxyType, uint32_t(m_settings.proxyType));

    m_proxyHost = MakeEdit("1080", kHostLimit, this);
    m_proxyHost->setText(QString::fromStdString(m_settings.proxyHostName));
    m_proxyPort = new QSpinBox(this);
    m_proxyPort->setObjectName("1081");
    // QSpinBox clamps setValue into this range, so a stored port of 0 is shown as 1 and saved as
    // 1.
    m_proxyPort->setRange(1, 65535);
    m_proxyPort->setValue(int(m_settings.proxyPort));
    m_proxyUser = MakeEdit("1082", kUserLimit, this);
    m_proxyUser->setText(QString::fromStdString(m_settings.proxyUserName));
    m_proxyPassword = MakeEdit("1083", kPasswordLimit, this);
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    m_proxyPassword->setText(QString::fromStdString(m_settings.proxyPassword));

    auto *formats = new QGroupBox("View Formats", this);
    auto *formatsLayout = new QFormLayout(formats);
    formatsLayout->addRow("Date format", m_dateFormat);
    formatsLayout->addRow("Time format", m_timeFormat);
    auto *defaults = new QGroupBox("FTP Server Defaults", this);
    auto *defaultsLayout = new QFormLayout(defaults);
    defaultsLayout->addRow("Transfer mode", m_transferMode);
    auto *proxy = new QGroupBox("Default Proxy", this);
    auto *proxyLayout = new QFormLayout(proxy);
    proxyLayout->addRow("Type", m_proxyType);
    proxyLayout->addRow("Host name", m_proxyHost);
    proxyLayout->addRow("Port", m_proxyPort);
    proxyLayout->addRow("User name", m_proxyUser);
    proxyLayout->addRow("Password", m_proxyPassword);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SetupDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(formats);
    layout->addWidget(defaults);
    layout->addWidget(proxy);
    layout->addWidget(buttons);

    // Follows every change of the proxy type; the direct call after it sets the enables for the
    // row selected at load.
    connect(m_proxyType, &QComboBox::currentIndexChanged, this, &SetupDialog::UpdateProxyEnables);
    UpdateProxyEnables();
}

void SetupDialog::UpdateProxyEnables()
{
    // Socks5 (data 1) enables the four proxy fields; the direct row, or no selection (fallback 0),
    // disables them.
    const bool proxy = SelectedData(m_proxyType, kProxyTypes[0].data) != 0;
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPassword}) {
        control->setEnabled(proxy);
    }
}

void SetupDialog::accept()
{
    // Starts from the copy loaded at construction, so fields the dialog does not show keep their
    // values.
    ProgramSettings settings = m_settings;
    // An unselected date or time combo keeps the loaded value instead of falling back to a row.
    if (m_dateFormat->currentIndex() >= 0) {
        settings.dateFormat = m_dateFormat->currentData().toUInt();
    }
    if (m_timeFormat->currentIndex() >= 0) {
        settings.timeFormat = m_timeFormat->currentData().toUInt();
    }
    // Any non-zero transfer row gives Active; row data 0 or no selection gives Passive.
    settings.transferMode = SelectedData(m_transferMode, kTransferModes[0].data) != 0
                                ? DataConnectionMode::Active
                                : DataConnectionMode::Passive;
    settings.proxyType = ProxyKind(SelectedData(m_proxyType, kProxyTypes[0].data));
    // The host is trimmed before the checks, so a name of only spaces becomes empty and is refused
    // as not defined.
    settings.proxyHostName = TrimWString(m_proxyHost->text().toStdString());
    // The host is checked only when a proxy is chosen; with the direct type any text is saved as
    // it stands.
    if (settings.proxyType != ProxyKind::Direct) {
        const char *refusal =
            settings.proxyHostName.empty()             ? "The proxy server host name is not defined"
            : !IsValidHostName(settings.proxyHostName) ? "The proxy server host name is not valid"
                                                       : nullptr;
        if (refusal) {
            ShowMessageBox(this, refusal, "Error", MessageIcon::Error);
            // After a refusal, focus goes to the host field and the dialog stays open with nothing
            // saved or broadcast.
            m_proxyHost->setFocus();
            return;
        }
    }
    settings.proxyPort = uint32_t(m_proxyPort->value());
    settings.proxyUserName = TrimWString(m_proxyUser->text().toStdString());
    // The user name is trimmed, but the password is kept as typed, spaces included.
    settings.proxyPassword = m_proxyPassword->text().toStdString();

    if (const SettingsStatus status = SaveProgramSettings(settings); !status) {
        // Nothing reached the store: the other instances are not told, and the user may
        // correct the cause and try again.
        ShowMessageBox(this, QString::fromStdString(status.message), "Error", MessageIcon::Error);
        return;
    }
    // Sent only once the store has taken the settings, and before the dialog closes.
    m_broadcast.Send(BroadcastMessage::ProgramSettingsChanged);
    QDialog::accept();
}

void ShowSetupDialog(QWidget *owner, InstanceBroadcast &broadcast)
{
    const FocusReturn focusReturn(owner);
    SetupDialog dialog(owner, broadcast);
    dialog.exec();
}

} // namespace mirsand
