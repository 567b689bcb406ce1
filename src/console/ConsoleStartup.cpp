#include "console/ConsoleStartup.h"

#include "console/ConsoleOutput.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"
#include "ftp/FTPSessionPool.h"

namespace mirsand {

void LoadConsoleSettings()
{
    // A damaged settings file is read as far as it can be; the user hears of it, since a proxy
    // it names may be bypassed.
    if (const SettingsStatus status = LoadProgramSettings(); !status)
        PrintWarning(status.message);

    const RegistryKey &key = ProgramRegistryKey();
    AnonymousLogin login = GetAnonymousLogin();
    login.userName = key.ReadString("AnonymousUserName", login.userName);
    login.password = key.ReadString("AnonymousPassword", login.password);
    SetAnonymousLogin(login);
}

} // namespace mirsand
