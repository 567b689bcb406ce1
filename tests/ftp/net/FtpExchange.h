#pragma once

// Just enough FTP over a NetConnection to drive the network layer against real servers: one
// reply (all its lines) at a time, the code of its last line returned. Not an FTP client.

#include "ftp/net/NetConnection.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace mirsand::test {

inline constexpr uint32_t kAnswerTimeout = 20000;

class FtpExchange
{
public:
    explicit FtpExchange(std::shared_ptr<NetConnection> connection)
        : m_connection(std::move(connection))
    {}

    NetConnection &Connection() { return *m_connection; }

    int ReadReply(std::string *text = nullptr)
    {
        std::string line;
        std::string all;
        for (;;) {
            line.clear();
            if (ReadLine(line) != kNetOk)
                return 0;
            all += line;
            // The last line of a reply: three digits and a space.
            if (line.size() >= 4 && line[3] == ' ' && isdigit(static_cast<unsigned char>(line[0])))
                break;
        }
        if (text != nullptr)
            *text = all;
        return std::atoi(line.substr(0, 3).c_str());
    }

    int Command(const std::string &command, std::string *text = nullptr)
    {
        const std::string line = command + "\r\n";
        TimeoutChecker checker(nullptr, kAnswerTimeout);
        if (SendAll(*m_connection, line.data(), line.size(), checker) != kNetOk)
            return 0;
        return ReadReply(text);
    }

private:
    NetResult ReadLine(std::string &line)
    {
        TimeoutChecker checker(nullptr, kAnswerTimeout);
        char byte = 0;
        while (byte != '\n') {
            size_t count = 0;
            if (const NetResult result = m_connection->Receive(&byte, 1, count, checker);
                result != kNetOk)
                return result;
            line += byte;
        }
        return kNetOk;
    }

    std::shared_ptr<NetConnection> m_connection;
};

// The port of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)."
inline uint32_t PassivePort(const std::string &reply)
{
    unsigned h1, h2, h3, h4, p1, p2;
    const size_t open = reply.find('(');
    if (open == std::string::npos ||
        std::sscanf(reply.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
        return 0;
    return p1 * 256 + p2;
}

} // namespace mirsand::test
