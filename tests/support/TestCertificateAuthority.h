#pragma once

// A certificate authority made at test time, once per test process, in a temporary folder that
// is removed when the process ends. It issues the server certificates the server fixtures use:
//   Trusted     "localhost" and 127.0.0.1 (subject alternative names), signed by the test CA
//   Untrusted   the same names, signed by a second CA that nobody trusts
//   WrongHost   "wrong-host.invalid" only, signed by the test CA
//   Expired     like Trusted, but its validity ended a month ago
// All keys are RSA 2048 (every test server accepts RSA; EC keys need other server directives).
//
// The client finds trusted roots through SSL_CTX_set_default_verify_paths, which honours the
// standard SSL_CERT_FILE variable: TrustTestCertificateAuthority() points it at the test CA.
// Call it before the first TLS use in the process (OpenSSL reads the variable per context).

#include "support/ServerProcess.h"

#include <string>

namespace mirsand::test {

enum class ServerCertificate
{
    Trusted,
    Untrusted,
    WrongHost,
    Expired,
};

struct CertificateFiles
{
    std::string certificate; // PEM: the server certificate
    std::string key;         // PEM: its private key (unencrypted)
    std::string combined;    // PEM: certificate followed by key (for servers wanting one file)
};

class TestCertificateAuthority
{
public:
    // The process's authority, made on first use (thread-safe).
    static const TestCertificateAuthority &Get();

    const std::string &CaFile() const { return caFile_; }                   // trusted root, PEM
    const std::string &UntrustedCaFile() const { return untrustedCaFile_; } // the other root
    const CertificateFiles &Files(ServerCertificate which) const;
    const std::string &Folder() const { return folder_.Path(); }

    TestCertificateAuthority(const TestCertificateAuthority &) = delete;
    TestCertificateAuthority &operator=(const TestCertificateAuthority &) = delete;

private:
    TestCertificateAuthority();

    TemporaryFolder folder_{"mirsand-test-ca"};
    std::string caFile_;
    std::string untrustedCaFile_;
    CertificateFiles trusted_;
    CertificateFiles untrusted_;
    CertificateFiles wrongHost_;
    CertificateFiles expired_;
};

// setenv("SSL_CERT_FILE", <test CA>) for this process (and the programs it starts).
void TrustTestCertificateAuthority();

} // namespace mirsand::test
