/*
 * Turns PyFtpOptions into a JSON configuration, starts python3 on the pyftpd.py script with it as
 * a ServerProcess, and waits for the script to report its port. Small helpers render lists,
 * booleans, enum names, reply rules and data faults as JSON fragments, and every string goes
 * through JsonString for escaping. After Start, the test controls the running server only through
 * files in the server folder. ReleaseHeldReplies creates the release file and HoldRepliesAgain
 * deletes it. ReceivedCommandRecord reads back the command log, which Start creates empty.
 */
#include "support/PyFtpServer.h"

#include "support/TestPaths.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <sstream>
#include <stdexcept>

namespace mirsand::test {

namespace {

// Joins the strings into a JSON array, so {"a", "b"} becomes ["a", "b"] with each item escaped. An
// empty vector gives "[]".
std::string JsonLines(const std::vector<std::string> &lines)
{
    std::string out = "[";
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i > 0 ? ", " : "") + JsonString(lines[i]);
    return out + "]";
}

std::string JsonBool(bool value)
{
    return value ? "true" : "false";
}

// None leaves the switch and reaches the return after it, so any value outside the listed
// enumerators also maps to "none".
std::string TlsName(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Explicit:
        return "explicit";
    case TlsMode::Implicit:
        return "implicit";
    case TlsMode::None:
        break;
    }
    return "none";
}

// Drop falls through to the final return in the same way, so "drop" is also the name for any
// unlisted value.
std::string DataFaultName(DataFaultKind kind)
{
    switch (kind) {
    case DataFaultKind::Stall:
        return "stall";
    case DataFaultKind::Truncate:
        return "truncate";
    case DataFaultKind::Throttle:
        return "throttle";
    case DataFaultKind::Drop:
        break;
    }
    return "drop";
}

// The argument and reply keys are written only when set or non-empty. Every other field is always
// written, with numbers in the stream's default format, so a delay of 0.5 prints as 0.5.
std::string ReplyRuleJson(const ScriptedReply &rule)
{
    std::ostringstream out;
    out << "{\"command\": " << JsonString(rule.command);
    if (rule.argument)
        out << ", \"argument\": " << JsonString(*rule.argument);
    if (!rule.reply.empty())
        out << ", \"reply\": " << JsonLines(rule.reply);
    out << ", \"times\": " << rule.times << ", \"skip\": " << rule.skip
        << ", \"delay\": " << rule.delaySeconds << ", \"hold\": " << JsonBool(rule.held)
        << ", \"drop\": " << JsonBool(rule.drop)
        << ", \"close\": " << JsonBool(rule.closeAfterReply)
        << ", \"in_order\": " << JsonBool(rule.inOrder) << ", \"ignore\": " << JsonBool(rule.ignore)
        << "}";
    return out.str();
}

std::string DataFaultJson(const DataFault &fault)
{
    std::ostringstream out;
    // The kind name is one of four fixed ASCII words, so it is quoted directly instead of going
    // through JsonString.
    out << "{\"kind\": \"" << DataFaultName(fault.kind) << "\"";
    if (!fault.command.empty())
        out << ", \"command\": " << JsonString(fault.command);
    if (!fault.reply.empty())
        out << ", \"reply\": " << JsonLines(fault.reply);
    out << ", \"times\": " << fault.times << ", \"skip\": " << fault.skip
        << ", \"bytes\": " << fault.bytes << ", \"seconds\": " << fault.seconds
        << ", \"rate\": " << fault.rate << ", \"no_reply\": " << JsonBool(fault.noReply) << "}";
    return out.str();
}

} // namespace

// The steps must run in this order. The folder and secret come first because the config names
// them, the config file must exist before the process reads it, and the port is only known once
// the script writes the ready file.
PyFtpServer PyFtpServer::Start(const PyFtpOptions &options)
{
    PyFtpServer server;
    const std::string &folder = server.PrepareFolders("mirsand-pyftpd", geteuid(), getegid());
    server.user_ = options.user;
    server.password_ = RandomSecret();
    server.recordPath_ = folder + "/commands.log";
    server.releasePath_ = folder + "/release";
    // The record file is created empty before the server starts, so ReceivedCommandRecord has
    // something to read before any command arrives.
    WriteTextFile(server.recordPath_, "");

    std::ostringstream config;
    config << "{\n\"root\": " << JsonString(server.root_)
           << ",\n\"ready_file\": " << JsonString(folder + "/ready")
           << ",\n\"command_log\": " << JsonString(server.recordPath_)
           << ",\n\"release_file\": " << JsonString(server.releasePath_)
           << ",\n\"user\": " << JsonString(server.user_)
           << ",\n\"password\": " << JsonString(server.password_)
           << ",\n\"anonymous\": " << JsonBool(options.anonymous) << ",\n\"tls\": \""
           << TlsName(options.tls) << "\"";
    // The certificate file is named only when TLS is on. Options.certificate selects which test
    // certificate's combined file is used.
    if (options.tls != TlsMode::None)
        config << ",\n\"certfile\": "
               << JsonString(TestCertificateAuthority::Get().Files(options.certificate).combined);
    if (!options.greeting.empty())
        config << ",\n\"greeting\": " << JsonLines(options.greeting);
    config << ",\n\"greeting_delay\": " << options.greetingDelaySeconds
           << ",\n\"close_after_greeting\": " << JsonBool(options.closeAfterGreeting);
    if (options.feat)
        config << ",\n\"feat\": " << JsonLines(*options.feat);
    config << ",\n\"replies\": [";
    for (size_t i = 0; i < options.replies.size(); ++i)
        config << (i > 0 ? ",\n  " : "\n  ") << ReplyRuleJson(options.replies[i]);
    config << "],\n\"data_faults\": [";
    for (size_t i = 0; i < options.dataFaults.size(); ++i)
        config << (i > 0 ? ",\n  " : "\n  ") << DataFaultJson(options.dataFaults[i]);
    config << "]";
    if (!options.pasvAddress.empty())
        config << ",\n\"pasv_address\": " << JsonString(options.pasvAddress);
    config << ",\n\"listing\": " << JsonString(options.listing);
    // When both are set, listingLines wins over listingLinesByPath. Both write the same key, as a
    // single array or as an object that maps each path to its lines.
    if (options.listingLines) {
        config << ",\n\"listing_lines\": " << JsonLines(*options.listingLines);
    } else if (!options.listingLinesByPath.empty()) {
        config << ",\n\"listing_lines\": {";
        bool first = true;
        for (const auto &[path, lines] : options.listingLinesByPath) {
            config << (first ? "" : ", ") << JsonString(path) << ": " << JsonLines(lines);
            first = false;
        }
        config << "}";
    }
    // list_local_times is true exactly when timeZone is non-empty. The zone itself reaches the
    // script through the TZ variable given to the process below, not through this file.
    config << ",\n\"list_times\": " << JsonString(options.listTimes)
           << ",\n\"list_zone_minutes\": " << options.listZoneMinutes
           << ",\n\"list_local_times\": " << JsonBool(!options.timeZone.empty())
           << ",\n\"mdtm\": " << JsonBool(options.mdtm) << ",\n\"mfmt\": " << JsonBool(options.mfmt)
           << ",\n\"mdtm_set\": " << JsonBool(options.mdtmSet)
           << ",\n\"clock_ahead_seconds\": " << options.clockAheadSeconds
           << ",\n\"name_bytes\": " << JsonBool(options.nameBytes) << "\n}\n";
    const std::string configPath = folder + "/config.json";
    // Mode 0600 because the file holds the generated password in clear text.
    WriteTextFile(configPath, config.str(), 0600);

    // TZ is added to the inherited environment only when a zone is given. Otherwise the child
    // keeps this process's TZ, if it has one.
    server.process_ = std::make_unique<ServerProcess>(
        "pyftpdlib",
        std::vector<std::string>{"/usr/bin/python3", "-W", "ignore::DeprecationWarning",
                                 std::string(kSourceDir) + "/tests/servers/pyftpd.py", configPath},
        server.logPath_,
        options.timeZone.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"TZ=" + options.timeZone});
    // WaitForPortFile throws if the script exits or the time limit passes before a newline-ended
    // port appears, so Start never returns a server without a port.
    server.port_ = WaitForPortFile(*server.process_, folder + "/ready");
    return server;
}

std::vector<ReceivedCommand> PyFtpServer::ReceivedCommandRecord() const
{
    return ReadCommandRecord(recordPath_);
}

void PyFtpServer::ReleaseHeldReplies() const
{
    // Only the file's existence matters, so the content written is empty.
    WriteTextFile(releasePath_, "");
}

void PyFtpServer::HoldRepliesAgain() const
{
    // The result of remove is not checked, so calling this when the file is already gone does
    // nothing.
    std::remove(releasePath_.c_str());
}

} // namespace mirsand::test
