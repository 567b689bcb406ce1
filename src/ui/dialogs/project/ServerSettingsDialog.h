#pragma once

// "Select FTP Server": the project's connection settings on three pages (General, Advanced,
// Proxy). It edits a copy of the settings; OK checks the two host names, then copies the whole
// record back; Cancel leaves the project as it was.

#include "engine/project/Project.h"
#include "ui/dialogs/common/TabbedDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace mirsand {

// Control ids.
namespace ServerSettingsId {
inline constexpr int kDialog = 231;
inline constexpr int kGeneralPage = 232, kAdvancedPage = 233, kProxyPage = 270;
inline constexpr int kHost = 1034, kRoot = 1035, kEncryption = 1077, kAnonymous = 1037,
                     kUser = 1039, kPassword = 1030, kConnectionCount = 1033,
                     kConnectionCountUpDown = 1036;
inline constexpr int kDefaultPort = 1085, kPort = 1031, kPortUpDown = 1032, kTransferMode = 1070,
                     kAnswerTimeout = 1038, kAnswerTimeoutUpDown = 1040, kReconnectionCount = 1043,
                     kReconnectionCountUpDown = 1045, kReconnectionTimeout = 1046,
                     kReconnectionTimeoutUpDown = 1047, kStartEncoding = 1044, kUtf8 = 1041,
                     kClientInfo = 1042, kZoneAutoFull = 1059, kZoneAutoImperfect = 1060,
                     kZoneFixed = 1061, kTimeZone = 1058, kTimeCorrection = 1062,
                     kCopyFileTimes = 1075;
inline constexpr int kProxyType = 1027, kProxyHost = 1080, kProxyPort = 1081,
                     kProxyPortUpDown = 1084, kProxyUser = 1082, kProxyPassword = 1083;
} // namespace ServerSettingsId

class ServerSettingsDialog final : public TabbedDialog
{
    Q_OBJECT

public:
    ServerSettingsDialog(std::shared_ptr<Project> project, QWidget *owner);

    // The working copy (what OK would store once it passes).
    const ProjectSettings &Settings() const { return m_settings; }

    void UpdateEnables();
    // Reads the controls in order into the copy; a refused host name shows its message,
    // brings its page forward and focuses it, and the dialog stays open.
    void OnOK();

protected:
    void InitPages() override;

private:
    void BuildGeneralPage(QWidget *page);
    void BuildAdvancedPage(QWidget *page);
    void BuildProxyPage(QWidget *page);
    void FillControls();
    bool RefuseHost(QLineEdit *edit, const std::string &message);

    std::shared_ptr<Project> m_project;
    ProjectSettings m_settings;

    QLineEdit *m_host = nullptr;
    QLineEdit *m_root = nullptr;
    QComboBox *m_encryption = nullptr;
    QCheckBox *m_anonymous = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QSpinBox *m_connectionCount = nullptr;
    QCheckBox *m_defaultPort = nullptr;
    QSpinBox *m_port = nullptr;
    QComboBox *m_transferMode = nullptr;
    QSpinBox *m_answerTimeout = nullptr;
    QSpinBox *m_reconnectionCount = nullptr;
    QSpinBox *m_reconnectionTimeout = nullptr;
    QComboBox *m_startEncoding = nullptr;
    QCheckBox *m_utf8 = nullptr;
    QCheckBox *m_clientInfo = nullptr;
    QRadioButton *m_zoneAutoFull = nullptr;
    QRadioButton *m_zoneAutoImperfect = nullptr;
    QRadioButton *m_zoneFixed = nullptr;
    QComboBox *m_timeZone = nullptr;
    QComboBox *m_timeCorrection = nullptr;
    QCheckBox *m_copyFileTimes = nullptr;
    QComboBox *m_proxyType = nullptr;
    QLineEdit *m_proxyHost = nullptr;
    QSpinBox *m_proxyPort = nullptr;
    QLineEdit *m_proxyUser = nullptr;
    QLineEdit *m_proxyPassword = nullptr;
};

} // namespace mirsand
