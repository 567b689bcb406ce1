#include "engine/project/ProjectFileReader.h"

#include "base/TextHelpers.h"
#include "engine/common/CaseFolding.h"
#include "engine/common/KeywordTables.h"
#include "engine/common/PasswordScrambling.h"
#include "engine/common/PathHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/project/ProjectTexts.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirsand {

namespace {

// Far above any real project file; stops a wrong path (a disk image, say) from being read whole.
constexpr off_t kMaxProjectFileSize = 64 * 1024 * 1024;

// The file's bytes; the XML library is never handed the path.
std::string ReadProjectFileBytes(const std::string &path)
{
    // O_NONBLOCK: a FIFO in place of the file must not hang the reader; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw ProjectReadFileReadErrorException();
    std::string bytes;
    struct stat info
    {
    };
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxProjectFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t filled = 0;
        while (ok) {
            if (filled == bytes.size())
                bytes.resize(bytes.size() + 4096); // the file grew since fstat
            const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            filled += static_cast<size_t>(got);
            ok = filled <= static_cast<size_t>(kMaxProjectFileSize);
        }
        bytes.resize(filled);
    }
    close(fd);
    if (!ok)
        throw ProjectReadFileReadErrorException();
    return bytes;
}

uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high)
{
    return std::clamp(value, low, high);
}

bool IsPortNumber(uint32_t value)
{
    return value >= 1 && value <= kMaxPort;
}

// Reading one layout's settings through its lookup.
class SettingReader
{
public:
    SettingReader(const SettingLookup &lookup, ProjectReadWarnings *warnings)
        : m_lookup(lookup)
        , m_warnings(warnings)
    {}

    std::string Text(std::string_view name) const { return m_lookup(name).value_or(""); }
    uint32_t Unsigned(std::string_view name, uint32_t current) const
    {
        const auto text = m_lookup(name);
        return text ? ConvertToUnsigned(*text).value_or(current) : current;
    }
    int32_t Signed(std::string_view name, int32_t current) const
    {
        const auto text = m_lookup(name);
        return text ? ConvertToSigned(*text).value_or(current) : current;
    }
    bool Flag(std::string_view name, bool current) const
    {
        return Unsigned(name, current ? 1 : 0) != 0;
    }
    void HostName(std::string_view name, std::string &field) const
    {
        std::string text = Text(name);
        if (IsValidHostName(text))
            field = std::move(text);
    }
    // The server's host, which the front end must name when it is not used for being an IPv6
    // address: "FTP server is not defined" would send the user looking for a missing setting.
    void ServerHostName(std::string_view name, std::string &field) const
    {
        HostName(name, field);
        std::string text = Text(name);
        if (m_warnings && IsIpv6Address(text)) {
            m_warnings->push_back(
                {ProjectReadWarning::Kind::Ipv6ServerHost, std::string(name), std::move(text), {}});
        }
    }
    void Port(std::string_view name, uint32_t &field) const
    {
        const uint32_t value = Unsigned(name, field);
        if (IsPortNumber(value))
            field = value;
    }

    // Notes a setting whose word no row holds (known is false), read as used. A setting that is
    // not there is no mistake: it keeps its default without a word.
    void CheckWord(std::string_view name, bool known, std::string_view used) const
    {
        if (known || !m_warnings)
            return;
        if (std::optional<std::string> text = m_lookup(name)) {
            m_warnings->push_back({ProjectReadWarning::Kind::UnknownValue, std::string(name),
                                   std::move(*text), std::string(used)});
        }
    }

private:
    const SettingLookup &m_lookup;
    ProjectReadWarnings *m_warnings; // may be null
};

// The names of the current layout's Setting elements.
constexpr std::string_view kLocalRootSettingName = "localRoot";
constexpr std::string_view kEncryptionSettingName = "encryption";
constexpr ConnectionSettingNames kConnectionSettingNames = {"hostName",
                                                            "remoteRoot",
                                                            "anonymous",
                                                            "userName",
                                                            "password",
                                                            "connectionCount",
                                                            "port",
                                                            "transferMode",
                                                            "answerTimeout",
                                                            "reconnectionCount",
                                                            "reconnectionTimeout",
                                                            "encoding",
                                                            "utf8Feature",
                                                            "clientInfo",
                                                            "timeZoneDetect",
                                                            "timeZone",
                                                            "timeCorrection",
                                                            "copyFileTime"};
constexpr ProxySettingNames kProxySettingNames = {"proxyType", "proxyHostName", "proxyPort",
                                                  "proxyUserName", "proxyPassword"};

std::vector<std::string_view> CurrentLayoutSettingNames()
{
    std::vector<std::string_view> names = {kLocalRootSettingName, kEncryptionSettingName};
    const std::vector<std::string_view> connection = NameList(kConnectionSettingNames);
    const std::vector<std::string_view> proxy = NameList(kProxySettingNames);
    names.insert(names.end(), connection.begin(), connection.end());
    names.insert(names.end(), proxy.begin(), proxy.end());
    return names;
}

// The known name that differs from name only in letter case; empty when there is none.
std::string_view NameDifferingInCase(std::string_view name,
                                     const std::vector<std::string_view> &known)
{
    for (const std::string_view candidate : known) {
        if (EqualsNoCase(candidate, name))
            return candidate;
    }
    return {};
}

bool IsKnownName(std::string_view name, const std::vector<std::string_view> &known)
{
    return std::find(known.begin(), known.end(), name) != known.end();
}

// A Setting of a name the layout does not know is ignored and noted once (a newer program's
// setting); one whose name differs from a known one only in letter case is a slip that would
// drop that setting (a server root left out), and so is one given twice with two values: the
// file is refused.
void CheckSettingNames(const XmlElement &root, ProjectReadWarnings *warnings)
{
    const std::vector<std::string_view> known = CurrentLayoutSettingNames();
    std::vector<std::pair<std::string, std::string>> seen; // name, value of the first
    for (const XmlElement &setting : root.SelectElements("Settings/Setting")) {
        std::string name = setting.Attribute("name").value_or("");
        std::string value = setting.Attribute("value").value_or("");
        const auto earlier = std::find_if(seen.begin(), seen.end(),
                                          [&](const auto &entry) { return entry.first == name; });
        if (earlier != seen.end()) {
            if (IsKnownName(name, known) && earlier->second != value) {
                throw ProjectReadFileParseErrorException(
                    FormatString(ProjectText::kSettingGivenTwice, name.c_str()));
            }
            continue;
        }
        seen.emplace_back(name, value);
        if (IsKnownName(name, known))
            continue;
        if (const std::string_view meant = NameDifferingInCase(name, known); !meant.empty()) {
            throw ProjectReadFileParseErrorException(FormatString(
                ProjectText::kSettingNameCase, name.c_str(), std::string(meant).c_str()));
        }
        if (warnings)
            warnings->push_back(
                {ProjectReadWarning::Kind::UnknownSetting, std::move(name), {}, {}});
    }
}

// A sync word without its blanks and hyphens: "No-Sync", "no sync" and "nosync" all spell
// no-sync once letter case is set aside too.
std::string WithoutBlanksAndHyphens(std::string_view word)
{
    std::string kept;
    for (const char c : word) {
        if (c != ' ' && c != '\t' && c != '-')
            kept += c;
    }
    return kept;
}

// The sync mode of a Dir or File element. A word that differs from a row only in letter case,
// blanks and hyphens reads as that row; any other word, or none, refuses the file: read as
// inherit it would put a folder the user meant to protect under its parent's mode, which under
// full deletes what only the server holds.
SyncMode ReadSyncMode(const XmlElement &element, const std::string &path, bool directory)
{
    const std::optional<std::string> word = element.Attribute("sync");
    if (!word) {
        throw ProjectReadFileParseErrorException(FormatString(
            directory ? ProjectText::kMissingDirectoryMode : ProjectText::kMissingFileMode,
            path.c_str()));
    }
    const std::string spelt = WithoutBlanksAndHyphens(*word);
    for (const KeywordRow &row : SyncModeNames) {
        if (EqualsNoCase(WithoutBlanksAndHyphens(row.word), spelt))
            return static_cast<SyncMode>(row.value);
    }
    throw ProjectReadFileParseErrorException(
        FormatString(directory ? ProjectText::kUnknownDirectoryMode : ProjectText::kUnknownFileMode,
                     word->c_str(), path.c_str()));
}

SettingLookup SettingElementLookup(const XmlElement &root)
{
    return [root](std::string_view name) -> std::optional<std::string> {
        const XmlElement setting = FindSettingElement(root, name);
        if (!setting)
            return std::nullopt;
        return setting.Attribute("value");
    };
}

void ReadCurrentLayoutSettings(const XmlElement &root, const std::string &path,
                               ProjectSettings &settings, ProjectReadWarnings *warnings)
{
    CheckSettingNames(root, warnings);
    const SettingLookup lookup = SettingElementLookup(root);
    const SettingReader read(lookup, warnings);
    settings.localRoot = LocalRootOfProjectFile(path, read.Text(kLocalRootSettingName));
    const std::string encryption = read.Text(kEncryptionSettingName);
    settings.encryption = EncryptionFromText(encryption);
    read.CheckWord(kEncryptionSettingName, IsKeywordWord(EncryptionNames, encryption),
                   EncryptionToText(settings.encryption));
    ReadConnectionSettings(settings, lookup, kConnectionSettingNames, warnings);
    ReadProxySettings(settings, lookup, kProxySettingNames, warnings);
}

} // namespace

uint32_t ParseVersion(std::string_view text)
{
    if (text.empty())
        return 0;
    uint32_t parts[4] = {};
    size_t index = 0;
    uint32_t value = 0;
    for (const char c : text) {
        if (c == '.') {
            if (index == 3)
                return 0;
            parts[index++] = value;
            value = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > 255)
            return 0;
    }
    parts[index] = value;
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

XmlElement FindSettingElement(const XmlElement &root, std::string_view name)
{
    for (const XmlElement &setting : root.SelectElements("Settings/Setting")) {
        if (setting.Attribute("name") == name)
            return setting;
    }
    return {};
}

bool TextDiffers(std::string_view text, std::string_view literal)
{
    return text != literal;
}

void ReadConnectionSettings(ProjectSettings &s, const SettingLookup &lookup,
                            const ConnectionSettingNames &names, ProjectReadWarnings *warnings)
{
    const SettingReader read(lookup, warnings);
    read.ServerHostName(names.hostName, s.hostName);
    // An empty server root stays empty (a project without a server yet); only a text that
    // says something is normalised.
    const std::string remoteRoot = read.Text(names.remoteRoot);
    s.remoteRoot = remoteRoot.empty() ? std::string() : NormalizeServerPath(remoteRoot);
    s.anonymous = read.Flag(names.anonymous, s.anonymous);
    s.userName = read.Text(names.userName);
    s.password = UnscramblePassword(read.Text(names.password));
    s.connectionCount = Clamp(read.Unsigned(names.connectionCount, s.connectionCount),
                              kMinConnectionCount, kMaxConnectionCount);
    read.Port(names.port, s.port);
    const std::string transferMode = read.Text(names.transferMode);
    s.transferMode = TransferModeFromText(transferMode);
    read.CheckWord(names.transferMode, IsKeywordWord(TransferModeNames, transferMode),
                   TransferModeToText(s.transferMode));
    s.answerTimeout = Clamp(read.Unsigned(names.answerTimeout, s.answerTimeout), kMinAnswerTimeout,
                            kMaxAnswerTimeout);
    s.reconnectionCount = std::min(read.Unsigned(names.reconnectionCount, s.reconnectionCount),
                                   kMaxReconnectionCount);
    s.reconnectionTimeout = Clamp(read.Unsigned(names.reconnectionTimeout, s.reconnectionTimeout),
                                  kMinReconnectionTimeout, kMaxReconnectionTimeout);
    const std::string encoding = read.Text(names.encoding);
    s.encoding = EncodingFromText(encoding, s.encoding).id;
    read.CheckWord(names.encoding, IsEncodingKey(encoding), EncodingById(s.encoding).key);
    s.utf8Feature = read.Flag(names.utf8Feature, s.utf8Feature);
    s.clientInfo = read.Flag(names.clientInfo, s.clientInfo);
    const std::string timeZoneDetect = read.Text(names.timeZoneDetect);
    s.timeZoneDetect = TimeZoneDetectFromText(timeZoneDetect, s.timeZoneDetect);
    read.CheckWord(names.timeZoneDetect, IsKeywordWord(TimeZoneModeNames, timeZoneDetect),
                   TimeZoneDetectToText(s.timeZoneDetect));
    s.timeZone = std::clamp(read.Signed(names.timeZone, s.timeZone), kMinTimeZoneMinutes,
                            kMaxTimeZoneMinutes);
    s.timeCorrection = std::clamp(read.Signed(names.timeCorrection, s.timeCorrection),
                                  kMinTimeCorrectionMinutes, kMaxTimeCorrectionMinutes);
    s.copyFileTime = read.Flag(names.copyFileTime, s.copyFileTime);
}

void ReadProxySettings(ProjectSettings &s, const SettingLookup &lookup,
                       const ProxySettingNames &names, ProjectReadWarnings *warnings)
{
    const SettingReader read(lookup, warnings);
    const std::string proxyType = read.Text(names.type);
    s.proxyType = ProxyTypeFromText(proxyType);
    read.CheckWord(names.type, IsKeywordWord(ProxyTypeNames, proxyType),
                   ProxyTypeToText(s.proxyType));
    read.HostName(names.hostName, s.proxyHostName);
    read.Port(names.port, s.proxyPort);
    s.proxyUserName = read.Text(names.userName);
    s.proxyPassword = UnscramblePassword(read.Text(names.password));
}

std::vector<std::string_view> NameList(const ConnectionSettingNames &n)
{
    return {n.hostName,
            n.remoteRoot,
            n.anonymous,
            n.userName,
            n.password,
            n.connectionCount,
            n.port,
            n.transferMode,
            n.answerTimeout,
            n.reconnectionCount,
            n.reconnectionTimeout,
            n.encoding,
            n.utf8Feature,
            n.clientInfo,
            n.timeZoneDetect,
            n.timeZone,
            n.timeCorrection,
            n.copyFileTime};
}

std::vector<std::string_view> NameList(const ProxySettingNames &n)
{
    return {n.type, n.hostName, n.port, n.userName, n.password};
}

void CheckAttributeNames(const XmlElement &element, const std::vector<std::string_view> &known)
{
    for (const std::string &name : element.AttributeNames()) {
        if (IsKnownName(name, known))
            continue;
        if (const std::string_view meant = NameDifferingInCase(name, known); !meant.empty()) {
            throw ProjectReadFileParseErrorException(
                FormatString(ProjectText::kAttributeNameCase, name.c_str(), element.Name().c_str(),
                             std::string(meant).c_str()));
        }
    }
}

std::string LocalRootOfProjectFile(const std::string &projectPath, std::string_view text)
{
    const std::string localRoot = NormalizePath(text);
    // A Windows path with a drive letter ("C:/Users/Ann/site") is absolute where it was written
    // and stays as it is: it names no folder here either way.
    const bool driveLetter = localRoot.size() >= 2 && localRoot[1] == ':' &&
                             ((localRoot[0] >= 'A' && localRoot[0] <= 'Z') ||
                              (localRoot[0] >= 'a' && localRoot[0] <= 'z'));
    if (localRoot.empty() || driveLetter)
        return localRoot;
    // Relative to the project file, never to the working folder: a run from cron starts in the
    // home folder, where a folder of the same name would be taken for the site. From the folder
    // as the system finds it, so that ".." climbs where the system would: a project opened
    // through a linked folder ("~/sites" leading to /srv/sites) with "../www" means /srv/www,
    // not ~/www.
    const std::string folder = RemoveFileSpec(projectPath);
    const std::string real = RealPath(folder);
    return CombinePath(real.empty() ? folder : real, localRoot);
}

void ReadProjectLists(const XmlElement &root, Project &project)
{
    for (const XmlElement &exclude : root.SelectElements("FileExcludes/Exclude")) {
        std::string pattern = XmlGetAttributeText(exclude, "pattern", "");
        if (!pattern.empty())
            project.excludePatterns.push_back(std::move(pattern));
    }
    for (const XmlElement &rename : root.SelectElements("FileRename/Rename")) {
        std::string pattern = XmlGetAttributeText(rename, "pattern", "");
        std::string newName = XmlGetAttributeText(rename, "name", "");
        if (pattern.empty() || newName.empty())
            throw ProjectReadFileParseErrorException();
        project.renameRules.push_back({std::move(pattern), std::move(newName)});
    }
    for (const XmlElement &dir : root.SelectElements("Properties/Dir")) {
        const std::string path = XmlGetAttributeText(dir, "path", "");
        if (!IsValidServerRelativePath(path))
            throw ProjectReadFileParseErrorException();
        const SyncMode mode = ReadSyncMode(dir, path, true);
        // "inherit" for the root changes nothing: the root stays as it is.
        if (!path.empty() || mode != SyncMode::Inherit)
            project.syncProperties.SetDirectoryMode(path, mode);
    }
    for (const XmlElement &file : root.SelectElements("Properties/File")) {
        const std::string path = XmlGetAttributeText(file, "path", "");
        if (path.empty() || !IsValidServerRelativePath(path))
            throw ProjectReadFileParseErrorException();
        const SyncMode mode = ReadSyncMode(file, path, false);
        project.syncProperties.SetFileMode(path, mode);
    }
}

std::shared_ptr<Project> LoadProject(ProjectReadCallback *callback, const std::string &path,
                                     ProjectReadWarnings *warnings)
{
    const std::string bytes = ReadProjectFileBytes(path);
    bool libraryFailure = false;
    const auto doc = XmlDocument::Parse(bytes, nullptr, &libraryFailure);
    if (libraryFailure)
        throw ProjectReadMSXMLParserErrorException();
    if (!doc)
        throw ProjectReadFileReadErrorException();

    const XmlElement root = doc->DocumentElement();
    if (!root || TextDiffers(XmlNodeName(root), "Mirsand"))
        throw ProjectReadFileParseErrorException();
    const uint32_t version = ParseVersion(XmlGetAttributeText(root, "version", ""));
    const uint32_t compatible = ParseVersion(XmlGetAttributeText(root, "compatible", ""));
    const uint32_t program = ParseVersion(XmlGetAttributeText(root, "program", ""));
    if (version == 0 || compatible == 0 || program == 0)
        throw ProjectReadFileParseErrorException();

    // Warnings are handed over with the project only: a file that fails says nothing more.
    ProjectReadWarnings noted;
    if (version < ProjectFormatVersion) {
        auto project = ReadOldLayoutProject(root, path, &noted);
        if (warnings)
            *warnings = std::move(noted);
        return project;
    }

    auto project = MakeProject();
    if (version > ProjectFormatVersion) {
        if (compatible > ProjectFormatVersion || callback == nullptr)
            throw ProjectReadVersionErrorException(program);
        if (!callback->ConfirmNewerVersion(program))
            return nullptr;
    }
    ReadCurrentLayoutSettings(root, path, project->settings, &noted);
    ReadProjectLists(root, *project);
    project->filePath = path;
    if (warnings)
        *warnings = std::move(noted);
    return project;
}

std::string ProjectReadMSXMLParserErrorException::Describe() const
{
    return ProjectText::kParserError;
}

std::string ProjectReadFileReadErrorException::Describe() const
{
    return "Project file read error (missing, unreadable or not well-formed XML)";
}

std::string ProjectReadFileParseErrorException::Describe() const
{
    if (!detail.empty())
        return "Project file parse error: " + detail;
    return "Project file parse error (not the layout of a project)";
}

std::string FileParseErrorText(const std::string &shownPath,
                               const ProjectReadFileParseErrorException &error)
{
    std::string text = FormatString(ProjectText::kFileParseError, shownPath.c_str());
    if (!error.detail.empty())
        text += ": " + error.detail;
    return text;
}

std::string ProjectReadVersionErrorException::Describe() const
{
    return "Project file of a newer format, written by version " + FormatVersion(version) +
           " of the program";
}

} // namespace mirsand
