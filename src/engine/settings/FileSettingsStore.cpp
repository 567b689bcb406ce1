/*
 * Keeps a settings tree in one text file and serves it through Read and Modify, each of which
 * loads the file anew. Read hands whatever parsed to the callback and turns any load trouble into
 * a warning status. Modify goes in a fixed order: make the folder if needed, take an exclusive
 * lock on the folder, reload the file, apply the change, then write the serialized tree
 * atomically. LoadFile returns a failure status for damaged or non-regular files, and that status
 * stops Modify before it can overwrite them. SerializeSettings and ParseSettings convert between
 * the tree and the line format, escaping bytes so tabs and newlines inside names or data cannot
 * split a line.
 */
#include "engine/settings/FileSettingsStore.h"

#include "engine/common/AtomicFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mirsand {
namespace {

// ParseSettings requires the first line to match this exactly; any other first line rejects the
// whole text with nothing read.
constexpr std::string_view kHeader = "MirsandSettings 1";
constexpr const char *kFileName = "settings";

// Writes each byte below 0x20, DEL and '%' as '%' plus two uppercase hex digits, and copies every
// other byte unchanged, including bytes from 0x80 up; a tab becomes "%09" and '%' becomes "%25".
// Because tabs and newlines never appear unescaped, a field can never contain a separator.
std::string Escape(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Only uppercase hex digits are accepted, matching what Escape writes, so "%0a" is rejected.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two more characters in the field; "%4" at its end fails the whole field.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Plain decimal only: no sign, spaces or hex digits; leading zeros are accepted.
bool ParseNumber(std::string_view text, uint32_t &value)
{
    // Ten digits at most keep the uint64_t sum far from overflow, so one range check after the
    // loop is enough; "4294967296" passes this test and is rejected there.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

// An empty line gives one empty field and "a\t\tb" gives three with an empty middle one, so the
// result is never empty and callers may read fields[0] directly.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (true) {
        const size_t tab = line.find('\t', pos);
        fields.push_back(line.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
        if (tab == std::string_view::npos)
            return fields;
        pos = tab + 1;
    }
}

// Writes the key's own line, then one line per value, then recurses into each subkey with its path
// joined by a backslash; the root path is empty, so its children's paths have no leading
// separator. Every key gets a line, so keys that hold no values survive a round trip.
void SerializeKey(const SettingsNode &node, const std::string &path, std::string &out)
{
    out += "K\t" + Escape(path) + "\n";
    for (const std::string &name : node.ValueNames()) {
        const SettingsValue &value = *node.FindValue(name);
        out += "V\t" + Escape(name) + "\t" + std::to_string(value.type) + "\t";
        // Only dwords are written as decimal numbers; every other type number stores its bytes
        // escaped, and ParseSettings reads them back the same way.
        out += value.type == kSettingsDword ? std::to_string(value.number) : Escape(value.bytes);
        out += "\n";
    }
    for (const std::string &name : node.SubKeyNames())
        SerializeKey(*node.FindKey(name), path.empty() ? name : path + "\\" + name, out);
}

std::string SystemError(const std::string &what, const std::string &path, int error)
{
    return what + " \"" + path + "\": " + std::strerror(error);
}

// What a reader is told about a settings file it could not read whole: the settings it could
// not read have their defaults.
std::string ReadWarning(const std::string &path, const std::string &what)
{
    return "Settings file " + path + ": " + what;
}

std::string CannotReadWarning(const std::string &path, int error)
{
    return ReadWarning(path, std::string("cannot be read (") + std::strerror(error) +
                                 "), using the default settings");
}

// The stored tree, read afresh. Gives a failure status (and what could be read) when the file
// exists but cannot be read whole or understood; a missing file is an empty tree. The status
// says why the file may not be written over; readWarning (may be null) receives what a reader
// is told.
SettingsStatus LoadFile(const std::string &path, SettingsNode &root, std::string *readWarning)
{
    // The tree is cleared first, so on every return root holds only what this call read, and an
    // early return leaves it empty.
    root = SettingsNode();
    std::string ignored;
    std::string &warning = readWarning ? *readWarning : ignored;
    // Non-blocking, so that a FIFO put in the file's place cannot hold the program at start.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file, or a missing folder on the path, is not an error: the result is an empty
        // tree with a success status, which lets Modify go on to create the file.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        warning = CannotReadWarning(path, errno);
        return {SettingsError::Unreadable,
                SystemError("Cannot read the settings file", path, errno)};
    }
    struct stat info
    {
    };
    // A directory, device or FIFO at the path is refused, and because Modify stops on this status,
    // such an entry is never replaced.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        warning = ReadWarning(path, "not a regular file, using the default settings");
        return {SettingsError::Unreadable,
                "The settings file \"" + path + "\" is not a regular file; it is left as it is"};
    }
    std::string text;
    char buffer[16384];
    while (true) {
        // Reads to end of file; an interrupted read is retried, and any other error returns with
        // root still empty.
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            warning = CannotReadWarning(path, error);
            return {SettingsError::Unreadable,
                    SystemError("Cannot read the settings file", path, error)};
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    // root keeps every line that did parse, so Read still sees those settings while Modify refuses
    // to write.
    if (!ParseSettings(text, root)) {
        warning = ReadWarning(path, "holds text this program does not understand, using the "
                                    "default for each setting it could not read");
        return {SettingsError::Unreadable,
                "The settings file \"" + path +
                    "\" holds text this program does not understand; it is left as it is "
                    "(remove it to start with default settings)"};
    }
    return {};
}

// Makes the folder and the missing folders above it, private to the user.
bool MakeFolders(const std::string &folder)
{
    // Calls mkdir on each prefix that ends just before a '/' and on the whole path; for "/a/b/c"
    // that is "/a", "/a/b", then "/a/b/c". Starting at 1 skips the lone root "/".
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        // EEXIST is accepted even when the existing entry is not a directory; the final stat
        // catches that case.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Holds an exclusive flock on an open folder for as long as it lives.
class FolderLock
{
public:
    // The lock is on the folder, not the file, because every write replaces the file by a rename
    // and a lock on the file would stay with the replaced one.
    explicit FolderLock(const std::string &folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        // Blocks until the lock is free; a signal retries, and any other failure leaves the object
        // unlocked.
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Modify checks this before reading, so no change is applied without the lock.
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

std::string SerializeSettings(const SettingsNode &root)
{
    std::string out(kHeader);
    out += "\n";
    SerializeKey(root, "", out);
    return out;
}

// Keeps a current key set by each "K" line and stores "V" lines into it. A malformed line, a "V"
// before any valid "K", or a dword whose data is not decimal marks the text as not understood, but
// parsing continues so later lines still load. Empty text parses as an empty tree and returns
// true.
bool ParseSettings(std::string_view text, SettingsNode &root)
{
    bool understood = true;
    SettingsNode *key = nullptr;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // With no final newline, end equals the size and pos passes it, ending the loop; a
        // trailing newline adds no extra empty line.
        pos = end + 1;
        if (first) {
            first = false;
            if (line != kHeader)
                return false;
            continue;
        }
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = SplitFields(line);
        std::string name;
        // CreatePath makes the key and any missing ancestors; a null result leaves key null, so
        // the "V" lines after it are refused until the next good "K".
        if (fields[0] == "K" && fields.size() == 2 && Unescape(fields[1], name)) {
            key = root.CreatePath(name);
            understood = understood && key != nullptr;
            continue;
        }
        std::string data;
        uint32_t type = 0;
        if (fields[0] == "V" && fields.size() == 4 && key && Unescape(fields[1], name) &&
            ParseNumber(fields[2], type) && Unescape(fields[3], data)) {
            // Non-dword values keep their decoded bytes, with the number part zero.
            if (type != kSettingsDword) {
                key->SetValue(name, {type, std::move(data), 0});
                continue;
            }
            uint32_t number = 0;
            if (ParseNumber(data, number)) {
                key->SetValue(name, SettingsValue::Dword(number));
                continue;
            }
        }
        understood = false;
    }
    return understood;
}

FileSettingsStore::FileSettingsStore(std::string folder)
    : m_folder(std::move(folder))
{}

// Empty when no folder is known, so there is no path to read or write.
std::string FileSettingsStore::FilePath() const
{
    return m_folder.empty() ? std::string() : m_folder + "/" + kFileName;
}

SettingsStatus
FileSettingsStore::Read(const std::function<void(const SettingsNode &root)> &read) const
{
    SettingsNode root;
    SettingsStatus status;
    // Without a folder the callback still runs, on an empty tree, and the status is success.
    if (!m_folder.empty()) {
        // What could be read counts, even from a damaged file.
        std::string warning;
        // The reader's warning text, not the system message, becomes the status message here.
        if (!LoadFile(FilePath(), root, &warning))
            status = {SettingsError::Unreadable, std::move(warning)};
    }
    read(root);
    return status;
}

SettingsStatus
FileSettingsStore::Modify(const std::function<SettingsStatus(SettingsNode &root)> &change)
{
    if (m_folder.empty()) {
        return {SettingsError::WriteFailed,
                "The settings cannot be stored: no home directory is known"};
    }
    // A change that does nothing (deleting a value that was never stored) must not make the
    // folder; try it on the empty tree first when there is no folder yet.
    struct stat info
    {
    };
    // When the folder is missing, change runs twice: once on an empty tree to see whether it
    // fails, then again on the loaded tree, so it must give the same answer each time.
    if (stat(m_folder.c_str(), &info) != 0) {
        SettingsNode empty;
        // A failing change returns here, before any folder is made.
        if (SettingsStatus status = change(empty); !status)
            return status;
        if (!MakeFolders(m_folder))
            return {SettingsError::WriteFailed,
                    SystemError("Cannot make the settings folder", m_folder, errno)};
    }

    const FolderLock lock(m_folder);
    if (!lock.Locked())
        return {SettingsError::WriteFailed,
                SystemError("Cannot lock the settings folder", m_folder, errno)};

    SettingsNode root;
    // The file is loaded again under the lock, so changes another process wrote since the caller
    // last read are kept; a damaged file stops the write here.
    if (SettingsStatus status = LoadFile(FilePath(), root, nullptr); !status)
        return status;
    if (SettingsStatus status = change(root); !status)
        return status;
    int error = 0;
    // The new file gets mode 0600, and m_writeFault is passed straight through to
    // WriteFileAtomically.
    if (!WriteFileAtomically(FilePath(), SerializeSettings(root), 0600, &error, m_writeFault))
        return {SettingsError::WriteFailed,
                SystemError("Cannot write the settings file", FilePath(), error)};
    return {};
}

// Uses an absolute XDG_CONFIG_HOME, else ".config" under an absolute HOME, else under the home
// directory of the password database entry for this user; relative values are ignored. Returns
// empty when no absolute home is found.
std::string DefaultSettingsFolder()
{
    std::string base;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        std::string homeDir = home && home[0] == '/' ? home : "";
        if (homeDir.empty()) {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd *result = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
                result && result->pw_dir && result->pw_dir[0] == '/')
                homeDir = result->pw_dir;
        }
        if (homeDir.empty())
            return {};
        base = homeDir + "/.config";
    }
    // Trailing slashes are trimmed, keeping a lone "/", so "/home/u/.config//" becomes
    // "/home/u/.config" before the subfolder is appended.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Corvame/Mirsand";
}

} // namespace mirsand
