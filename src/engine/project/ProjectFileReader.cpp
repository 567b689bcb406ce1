#include "engine/project/ProjectFileReader.h"

#include "engine/common/KeywordTables.h"
#include "engine/common/PasswordScrambling.h"
#include "engine/common/PathHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"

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
    explicit SettingReader(const SettingLookup &lookup)
        : m_lookup(lookup)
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
    void Port(std::string_view name, uint32_t &field) const
    {
        const uint32_t value = Unsigned(name, field);
        if (IsPortNumber(value))
            field = value;
    }

private:
    const SettingLookup &m_lookup;
};

SettingLookup SettingElementLookup(const XmlElement &root)
{
    return [root](std::string_view name) -> std::optional<std::string> {
        const XmlElement setting = FindSettingElement(root, name);
        if (!setting)
            return std::nullopt;
        return setting.Attribute("value");
    };
}

void ReadCurrentLayoutSettings(const XmlElement &root, ProjectSettings &settings)
{
    const SettingLookup lookup = SettingElementLookup(root);
    const SettingReader read(lookup);
    settings.localRoot = NormalizePath(read.Text("localRoot"));
    settings.encryption = EncryptionFromText(read.Text("encryption"));
    ReadConnectionSettings(settings, lookup,
                           {"hostName", "remoteRoot", "anonymous", "userName", "password",
                            "connectionCount", "port", "transferMode", "answerTimeout",
                            "reconnectionCount", "reconnectionTimeout", "encoding", "utf8Feature",
                            "clientInfo", "timeZoneDetect", "timeZone", "timeCorrection",
                            "copyFileTime"});
    ReadProxySettings(
        settings, lookup,
        {"proxyType", "proxyHostName", "proxyPort", "proxyUserName", "proxyPassword"});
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
                            const ConnectionSettingNames &names)
{
    const SettingReader read(lookup);
    read.HostName(names.hostName, s.hostName);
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
    s.transferMode = TransferModeFromText(read.Text(names.transferMode));
    s.answerTimeout = Clamp(read.Unsigned(names.answerTimeout, s.answerTimeout), kMinAnswerTimeout,
                            kMaxAnswerTimeout);
    s.reconnectionCount = std::min(read.Unsigned(names.reconnectionCount, s.reconnectionCount),
                                   kMaxReconnectionCount);
    s.reconnectionTimeout = Clamp(read.Unsigned(names.reconnectionTimeout, s.reconnectionTimeout),
                                  kMinReconnectionTimeout, kMaxReconnectionTimeout);
    s.encoding = EncodingFromText(read.Text(names.encoding), s.encoding).id;
    s.utf8Feature = read.Flag(names.utf8Feature, s.utf8Feature);
    s.clientInfo = read.Flag(names.clientInfo, s.clientInfo);
    s.timeZoneDetect = TimeZoneDetectFromText(read.Text(names.timeZoneDetect), s.timeZoneDetect);
    s.timeZone = std::clamp(read.Signed(names.timeZone, s.timeZone), kMinTimeZoneMinutes,
                            kMaxTimeZoneMinutes);
    s.timeCorrection = std::clamp(read.Signed(names.timeCorrection, s.timeCorrection),
                                  kMinTimeZoneMinutes, kMaxTimeZoneMinutes);
    s.copyFileTime = read.Flag(names.copyFileTime, s.copyFileTime);
}

void ReadProxySettings(ProjectSettings &s, const SettingLookup &lookup,
                       const ProxySettingNames &names)
{
    const SettingReader read(lookup);
    s.proxyType = ProxyTypeFromText(read.Text(names.type));
    read.HostName(names.hostName, s.proxyHostName);
    read.Port(names.port, s.proxyPort);
    s.proxyUserName = read.Text(names.userName);
    s.proxyPassword = UnscramblePassword(read.Text(names.password));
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
        const SyncMode mode =
            SyncModeFromText(XmlGetAttributeText(dir, "sync", ""), SyncMode::Inherit);
        // "inherit" or an unknown word for the root changes nothing: the root stays as it is.
        if (!path.empty() || mode != SyncMode::Inherit)
            project.syncProperties.SetDirectoryMode(path, mode);
    }
    for (const XmlElement &file : root.SelectElements("Properties/File")) {
        const std::string path = XmlGetAttributeText(file, "path", "");
        if (path.empty() || !IsValidServerRelativePath(path))
            throw ProjectReadFileParseErrorException();
        const SyncMode mode =
            SyncModeFromText(XmlGetAttributeText(file, "sync", ""), SyncMode::Inherit);
        project.syncProperties.SetFileMode(path, mode);
    }
}

std::shared_ptr<Project> LoadProject(ProjectReadCallback *callback, const std::string &path)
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

    if (version < ProjectFormatVersion)
        return ReadOldLayoutProject(root, path);

    auto project = MakeProject();
    if (version > ProjectFormatVersion) {
        if (compatible > ProjectFormatVersion || callback == nullptr)
            throw ProjectReadVersionErrorException(program);
        if (!callback->ConfirmNewerVersion(program))
            return nullptr;
    }
    ReadCurrentLayoutSettings(root, project->settings);
    ReadProjectLists(root, *project);
    project->filePath = path;
    return project;
}

} // namespace mirsand
