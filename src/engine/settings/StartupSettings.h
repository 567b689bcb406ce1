#pragma once

namespace mirsand {

// What both programs read at start-up, never writing anything: the program settings and the
// login that anonymous projects use (values "AnonymousUserName" and "AnonymousPassword" of the
// program settings key; "anonymous" and "Wander@" when they are not set). The login is
// configuration rather than a secret, but it is not fixed in the program: a site that wants
// another address as its anonymous password sets it there.
void LoadStartupSettings();

} // namespace mirsand
