// The exchanges that learn what the server offers and set up the connection around the login:
// AUTH, FEAT, CLNT, OPTS UTF8, SYST, PBSZ, PROT and OPTS MLST.

#include "ftp/FTPSession.h"
#include "ftp/NetResultMapping.h"
#include "ftp/SessionErrorTable.h"

namespace mirsand {

bool FTPSession::StartTls(const std::string &mechanism)
{
    if (tlsActive_) {
        return true;
    }
    Execute([&] {
        SendCommand("AUTH " + mechanism, true);
        const int reply = ReadReply(nullptr, false);
        if (reply == 421) {
            throw ReplyFailure(kSessionServiceNotAvailable);
        }
        if (reply != 234) {
            return; // the caller decides whether plain text will do
        }
        // Nothing may follow 234 before the handshake: bytes already received in the clear
        // would otherwise be read as if the server had sent them under TLS.
        if (HasControlInput()) {
            throw FTPException(MapDataConnectionError(kNetTlsHandshakeFailed, false));
        }
        TimeoutChecker checker(stop_, settings_.answerTimeout);
        const NetResult result = control_->StartTls(checker, nullptr);
        if (result != kNetOk) {
            throw TlsFailure(result, *control_, false);
        }
        tlsActive_ = true;
        LogEvent("*** SSL enabled ***");
    });
    return tlsActive_;
}

ServerFeatures FTPSession::QueryFeatures()
{
    return Execute([&] {
        SendCommand("FEAT", true);
        std::vector<std::string> lines;
        const int reply = ReadReply(&lines, false);
        if (reply == 421) {
            throw ReplyFailure(kSessionServiceNotAvailable);
        }
        return reply == 211 ? ParseFeatureLines(lines) : ServerFeatures{};
    });
}

void FTPSession::SendClientInfo()
{
    if (clientInfoSent_) {
        return;
    }
    Execute([&] {
        // Always in the ANSI code page, whatever the session speaks; always with " (UTF-8)".
        SendCommand(ToMultiByte("CLNT Corvame Mirsand " + FormatVersion(MIRSAND_VERSION_PACKED) +
                                    " (UTF-8)",
                                kEncodingAnsi),
                    true);
        if (ReadReply(nullptr, false) == 421) {
            throw ReplyFailure(kSessionServiceNotAvailable);
        }
        clientInfoSent_ = true;
    });
}

bool FTPSession::EnableUtf8()
{
    if (encoding_ == kEncodingUtf8 || utf8Refused_) {
        return false;
    }
    return Execute([&] {
        SendCommand("OPTS UTF8 ON", true);
        const int reply = ReadReply(nullptr, false);
        if (reply == 421) {
            throw ReplyFailure(kSessionServiceNotAvailable);
        }
        // 501 too: some servers always speak UTF-8 and refuse to be told so. Any other answer
        // (pure-ftpd's 504, pyftpdlib's 530 before the login) keeps the start encoding; failing
        // here would make every operation against such a server fail.
        if (reply == 200 || reply == 202 || reply == 501) {
            encoding_ = kEncodingUtf8;
            return false;
        }
        if (!loggedIn_) {
            return true;
        }
        // The connection asks before every operation: asked again, pure-ftpd's 504 cost a
        // round trip per listing and per uploaded file (two where the file's time is set).
        utf8Refused_ = true;
        return false;
    });
}

std::string FTPSession::QuerySystem()
{
    return Execute([&] {
        SendCommand("SYST", true);
        std::vector<std::string> lines;
        const int reply = ReadReply(&lines, false);
        if (reply == 421) {
            throw ReplyFailure(kSessionServiceNotAvailable);
        }
        if (reply != 215) {
            return std::string();
        }
        // "215 UNIX Type: L8": the text after the code and its blank.
        return ToWide(lines.back().substr(4), encoding_);
    });
}

void FTPSession::SetProtectionBufferSize()
{
    if (pbszDone_) {
        return;
    }
    SimpleCommand("PBSZ 0", {{200, kReplySucceeds}, {502, kSessionCommandNotImplemented}});
    pbszDone_ = true;
}

void FTPSession::SetPrivateProtection()
{
    if (protDone_) {
        return;
    }
    SimpleCommand("PROT P", {{200, kReplySucceeds}, {502, kSessionCommandNotImplemented}});
    protDone_ = true;
}

void FTPSession::SetMlstFacts(uint32_t mask)
{
    if (mlstFacts_ == mask) {
        return;
    }
    SimpleCommand("OPTS MLST " + MlstFactsArgument(mask),
                  {{200, kReplySucceeds}, {502, kSessionCommandNotImplemented}});
    mlstFacts_ = mask;
}

} // namespace mirsand
