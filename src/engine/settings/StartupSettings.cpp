/*
 * Loads the program settings, then replaces each part of the anonymous login with its stored
 * string where one exists.
 */
#include "engine/settings/StartupSettings.h"

#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"
#include "ftp/FTPSessionPool.h"

namespace mirsand {

SettingsStatus LoadStartupSettings()
{
    const SettingsStatus status = LoadProgramSettings();

    const RegistryKey &key = ProgramRegistryKey();
    AnonymousLogin login = GetAnonymousLogin();
    login.userName = key.ReadString("AnonymousUserName", login.userName);
    login.password = key.ReadString("AnonymousPassword", login.password);
    SetAnonymousLogin(login);
    // Only the status of LoadProgramSettings is returned; the two login reads fall back silently.
    return status;
}

} // namespace mirsand
