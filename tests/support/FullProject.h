#pragma once

// A project with every setting away from its default and a value in every list, for the tests
// that carry a whole project somewhere and check that all of it arrived: the project file's
// writer (its fixture full-1.3.mirsand holds this project), the server settings dialog's
// controls, the pool's settings. The texts hold characters XML must escape, letters beyond
// ASCII and a tab; the time correction is off the dialog's list of steps.

#include "engine/project/Project.h"

#include <memory>

namespace mirsand::test {

inline std::shared_ptr<Project> FullProject()
{
    auto project = MakeProject();
    ProjectSettings &s = project->settings;
    s.localRoot = "/home/ann/web site/J\xC3\xBCrgen & \"Co\" <1>";
    s.hostName = "ftp.example-1.com";
    s.remoteRoot = "/public_html/www";
    s.encryption = Encryption::Explicit;
    s.anonymous = false;
    s.userName = "ann o'neil & \"co\" <x>\tTab";
    s.password = "p\xC3\xA4sswort \xF0\x9F\x98\x80 & <";
    s.connectionCount = 7;
    s.port = 2121;
    s.transferMode = TransferMode::Passive;
    s.answerTimeout = 45;
    s.reconnectionCount = 12;
    s.reconnectionTimeout = 9;
    s.encoding = ServerEncoding::Utf8;
    s.utf8Feature = false;
    s.clientInfo = true;
    s.timeZoneDetect = TimeZoneDetection::Fixed;
    s.timeZone = 120;
    s.timeCorrection = -90;
    s.copyFileTime = true;
    s.proxyType = ProxyType::Socks5;
    s.proxyHostName = "proxy.local";
    s.proxyPort = 1081;
    s.proxyUserName = "pr\xC3\xB6xy user";
    s.proxyPassword = "proxy pass";
    project->excludePatterns = {"*.tmp", "Thumbs.db", "a&b <c>.bak"};
    project->renameRules = {{"*.htm", "*.html"}, {"?\?-*.jpg", "*-??.jpg"}};
    project->syncProperties.SetDirectoryMode("cgi-bin", SyncMode::NoSync);
    project->syncProperties.SetDirectoryMode("b/\xC3\xA4", SyncMode::Merge);
    project->syncProperties.SetDirectoryMode("a", SyncMode::Merge);
    project->syncProperties.SetFileMode("z.txt", SyncMode::NoSync);
    project->syncProperties.SetFileMode("a/readme.txt", SyncMode::Full);
    return project;
}

} // namespace mirsand::test
