#include "support/FtpServerFixture.h"

#include "support/RunProgram.h"
#include "support/TestPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include <map>
#include <stdexcept>

namespace mirsand::test {

namespace {

constexpr const char *kAccountFile = "/etc/mirsand-tests/ftp-account";

std::string UnescapeRecordLine(const std::string &text)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            line += text[i];
            continue;
        }
        const char next = text[++i];
        line += next == 'r' ? '\r' : next == 'n' ? '\n' : next == '0' ? '\0' : next;
    }
    return line;
}

} // namespace

std::vector<std::string> FtpServerFixture::ReceivedCommands() const
{
    std::vector<std::string> lines;
    for (ReceivedCommand &command : ReceivedCommandRecord())
        lines.push_back(std::move(command.line));
    return lines;
}

const std::string &FtpServerFixture::PrepareFolders(const std::string &prefix, unsigned uid,
                                                    unsigned gid)
{
    folder_ = std::make_unique<TemporaryFolder>(prefix);
    root_ = folder_->Path() + "/root";
    logPath_ = folder_->Path() + "/output.log";
    std::filesystem::create_directory(root_);
    if (chown(root_.c_str(), uid, gid) != 0)
        throw std::runtime_error("cannot give " + root_ + " to uid " + std::to_string(uid));
    return folder_->Path();
}

std::string FtpServerFixture::Log() const
{
    return ReadTextFile(logPath_);
}

std::vector<ReceivedCommand> ReadCommandRecord(const std::string &path)
{
    std::vector<ReceivedCommand> record;
    const std::string text = ReadTextFile(path);
    size_t start = 0;
    // A record is complete once its "\n" is written; a partial last one is left for later.
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string entry = text.substr(start, end - start);
        const size_t blank = entry.find(' ');
        if (blank == std::string::npos)
            throw std::runtime_error("malformed command record line: " + entry);
        record.push_back(
            {std::stoi(entry.substr(0, blank)), UnescapeRecordLine(entry.substr(blank + 1))});
    }
    return record;
}

std::vector<ReceivedCommand>
NumberConnections(const std::vector<std::pair<std::string, std::string>> &processAndLine)
{
    std::map<std::string, int> numbers;
    std::vector<ReceivedCommand> record;
    for (const auto &[process, line] : processAndLine) {
        const auto [it, added] = numbers.try_emplace(process, static_cast<int>(numbers.size()) + 1);
        record.push_back({it->second, line});
    }
    return record;
}

const SystemTestAccount &GetSystemTestAccount()
{
    static const SystemTestAccount account = [] {
        const std::string text = ReadTextFile(kAccountFile);
        const size_t newline = text.find('\n');
        if (newline == std::string::npos)
            throw std::runtime_error(std::string("the test account file ") + kAccountFile +
                                     " is missing or unreadable: run scripts/setup.sh as root");
        SystemTestAccount result;
        result.user = text.substr(0, newline);
        result.password = text.substr(newline + 1, text.find('\n', newline + 1) - newline - 1);
        const passwd *entry = getpwnam(result.user.c_str());
        if (entry == nullptr)
            throw std::runtime_error("the test account " + result.user +
                                     " does not exist: run scripts/setup.sh as root");
        result.uid = entry->pw_uid;
        result.gid = entry->pw_gid;
        return result;
    }();
    return account;
}

std::string Sha512CryptHash(const std::string &password)
{
    const ProgramResult result =
        RunProgram("/usr/bin/openssl", {"passwd", "-6", "-salt", RandomSecret(16), password});
    if (result.exitCode != 0 || result.output.rfind("$6$", 0) != 0)
        throw std::runtime_error("openssl passwd failed: " + result.errors);
    return result.output.substr(0, result.output.find('\n'));
}

std::string UnpackedServerPath(const std::string &relative)
{
    return std::string(kServersDir) + "/root/" + relative;
}

std::unique_ptr<ServerProcess>
StartPerConnectionServer(const std::vector<std::string> &program, const std::string &folder,
                         const std::string &outputPath, int &port,
                         const std::vector<std::string> &extraEnvironment)
{
    RequireExecutable(program.at(0));
    std::vector<std::string> arguments = {
        "/usr/bin/python3", std::string(kSourceDir) + "/tests/servers/inetd.py", folder + "/ready"};
    arguments.insert(arguments.end(), program.begin(), program.end());
    auto process = std::make_unique<ServerProcess>(arguments, outputPath, extraEnvironment);
    port = WaitForPortFile(*process, folder + "/ready");
    return process;
}

std::unique_ptr<ServerProcess>
StartListeningServer(const std::function<std::vector<std::string>(int port)> &program,
                     const std::string &outputPath, int &port,
                     const std::vector<std::string> &extraEnvironment)
{
    constexpr int kPortAttempts = 8;
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        const int candidate = FreeLoopbackPort();
        const std::vector<std::string> arguments = program(candidate);
        RequireExecutable(arguments.at(0));
        auto process = std::make_unique<ServerProcess>(arguments, outputPath, extraEnvironment);
        if (WaitForListening(*process, candidate)) {
            port = candidate;
            return process;
        }
    }
    throw std::runtime_error("server did not come up after " + std::to_string(kPortAttempts) +
                             " attempts:\n" + ReadTextFile(outputPath));
}

} // namespace mirsand::test
