#pragma once

// "Program Setup": edits a copy of the program settings (display formats, default transfer
// mode, default proxy). OK checks the proxy host, writes the settings to the store and tells
// every instance, this one included, through the broadcast; the instances reload them when it
// arrives. The dialog itself never changes what this instance runs with. Controls carry their
// ids as object names ("1022" ...).

#include "engine/settings/ProgramSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace mirsand {

class InstanceBroadcast;

class SetupDialog final : public QDialog
{
    Q_OBJECT

public:
    SetupDialog(QWidget *owner, InstanceBroadcast &broadcast);

    void UpdateProxyEnables();
    void accept() override; // OK

private:
    InstanceBroadcast &m_broadcast;
    ProgramSettings m_settings;
    QComboBox *m_dateFormat;
    QComboBox *m_timeFormat;
    QComboBox *m_transferMode;
    QComboBox *m_proxyType;
    QLineEdit *m_proxyHost;
    QSpinBox *m_proxyPort;
    QLineEdit *m_proxyUser;
    QLineEdit *m_proxyPassword;
};

// Runs the dialog modally over owner.
void ShowSetupDialog(QWidget *owner, InstanceBroadcast &broadcast);

} // namespace mirsand
