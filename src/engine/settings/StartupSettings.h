#pragma once

#include "engine/settings/SettingsStore.h"

namespace mirsand {

// What both programs read at start-up, never writing anything: the program settings and the
// login that anonymous projects use (values "AnonymousUserName" and "AnonymousPassword" of the
// program settings key; "anonymous" and "Wander@" when they are not set). The login is
// configuration rather than a secret, but it is not fixed in the program: a site that wants
// another address as its anonymous password sets it there. A settings file that cannot be read
// whole is used as far as it could be read, and the returned status says what went wrong, so
// that the program tells its user (a proxy it names may be bypassed).
SettingsStatus LoadStartupSettings();

} // namespace mirsand
