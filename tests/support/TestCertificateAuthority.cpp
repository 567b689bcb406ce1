/*
 * Builds a small certificate hierarchy in memory with OpenSSL and writes it as PEM files into a
 * temporary folder. There are two self-signed CAs and four server certificates, and all four share
 * one RSA key. Get creates a single authority per process on first use. Files maps a
 * ServerCertificate value to the paths of that certificate. TrustTestCertificateAuthority points
 * SSL_CERT_FILE at the trusted CA, so that OpenSSL's default verify paths accept the "Trusted"
 * server files.
 */
#include "support/TestCertificateAuthority.h"

#include "support/ServerProcess.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace mirsand::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Each failing OpenSSL step becomes a std::runtime_error that names the step, for example "test
// CA: X509_sign failed".
void Check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test CA: ") + what + " failed");
}

KeyPtr NewKey()
{
    // A new 2048-bit RSA key on each call. The unique_ptr frees it when the key goes out of scope.
    KeyPtr key(EVP_RSA_gen(2048), EVP_PKEY_free);
    Check(key != nullptr, "RSA key generation");
    return key;
}

void AddExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Giving both the issuer and the subject lets "keyid:always" and "hash" be taken from the
    // right certificates.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "certificate extension");
    Check(X509_add_ext(cert, extension, -1) == 1, "X509_add_ext");
    X509_EXTENSION_free(extension);
}

constexpr long kDaySeconds = 24 * 3600;

// issuer == nullptr makes a self-signed CA certificate. Valid from notBeforeDays to
// notAfterDays from now.
CertPtr MakeCertificate(const std::string &commonName, EVP_PKEY *key, X509 *issuer,
                        EVP_PKEY *issuerKey, const char *subjectAltName, long notBeforeDays = -1,
                        long notAfterDays = 30)
{
    CertPtr cert(X509_new(), X509_free);
    Check(cert != nullptr, "X509_new");
    // Version value 2 means an X.509 v3 certificate, which the extensions below require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "RAND_bytes");
    // Clearing the top bit keeps the DER integer positive. A first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F; // a positive serial number
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Offsets in seconds from now. The default of -1 day starts validity 86400 seconds in the
    // past. The expired certificate uses -60 and -30 days, so it ended 2592000 seconds ago.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBeforeDays * kDaySeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfterDays * kDaySeconds);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Mirsand tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName.c_str()), -1, -1,
                               0);
    // A self-signed certificate takes its own subject as issuer. The subject entries are added
    // first, so the issuer name is complete.
    X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), key);
    X509 *signer = issuer != nullptr ? issuer : cert.get();
    // The subject key identifier is added before the authority key identifier, so a self-signed
    // certificate has one to refer to.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (issuer == nullptr) {
        // The CA branch adds no subjectAltName, which is why callers pass nullptr for CAs.
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Leaves are marked not-a-CA and limited to server authentication, with the given names as
        // subjectAltName.
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage,
                     "critical,digitalSignature,keyEncipherment");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
    }
    // Signed with the issuer's key when there is one, otherwise with the certificate's own key.
    Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0,
          "X509_sign");
    return cert;
}

std::string PemOf(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's buffer, so it is copied before BIO_free releases it.
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
}

std::string PemOf(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
}

CertificateFiles WriteServerFiles(const std::string &folder, const std::string &stem, X509 *cert,
                                  EVP_PKEY *key)
{
    // Three files: the certificate, the key, and the two joined for servers that read one file.
    CertificateFiles files{folder + "/" + stem + ".crt", folder + "/" + stem + ".key",
                           folder + "/" + stem + ".pem"};
    WriteTextFile(files.certificate, PemOf(cert));
    // Throw-away test keys; readable so that servers that drop privileges can load them.
    WriteTextFile(files.key, PemOf(key), 0644);
    WriteTextFile(files.combined, PemOf(cert) + PemOf(key), 0644);
    return files;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority()
{
    const KeyPtr caKey = NewKey();
    const KeyPtr otherCaKey = NewKey();
    // One key for every server certificate, so the variants differ only in their issuer, names and
    // dates.
    const KeyPtr serverKey = NewKey();
    const CertPtr ca = MakeCertificate("Mirsand Test CA", caKey.get(), nullptr, nullptr, nullptr);
    const CertPtr otherCa =
        MakeCertificate("Untrusted Test CA", otherCaKey.get(), nullptr, nullptr, nullptr);
    const char *names = "DNS:localhost,IP:127.0.0.1";
    const CertPtr trusted =
        MakeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), names);
    // The same names and key as the trusted one, but signed by the second CA, which is written
    // only to untrusted-ca.crt.
    const CertPtr untrusted =
        MakeCertificate("localhost", serverKey.get(), otherCa.get(), otherCaKey.get(), names);
    // Signed by the trusted CA but naming only wrong-host.invalid, so only the host name check
    // fails.
    const CertPtr wrongHost = MakeCertificate("wrong-host.invalid", serverKey.get(), ca.get(),
                                              caKey.get(), "DNS:wrong-host.invalid");
    const CertPtr expired =
        MakeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), names, -60, -30);

    caFile_ = folder_.Path() + "/ca.crt";
    untrustedCaFile_ = folder_.Path() + "/untrusted-ca.crt";
    WriteTextFile(caFile_, PemOf(ca.get()));
    WriteTextFile(untrustedCaFile_, PemOf(otherCa.get()));
    trusted_ = WriteServerFiles(folder_.Path(), "server", trusted.get(), serverKey.get());
    untrusted_ = WriteServerFiles(folder_.Path(), "untrusted", untrusted.get(), serverKey.get());
    wrongHost_ = WriteServerFiles(folder_.Path(), "wrong-host", wrongHost.get(), serverKey.get());
    expired_ = WriteServerFiles(folder_.Path(), "expired", expired.get(), serverKey.get());
}

const TestCertificateAuthority &TestCertificateAuthority::Get()
{
    // A function-local static: built once, on the first call, and the language makes that first
    // build thread-safe.
    static const TestCertificateAuthority authority;
    return authority;
}

const CertificateFiles &TestCertificateAuthority::Files(ServerCertificate which) const
{
    switch (which) {
    case ServerCertificate::Untrusted:
        return untrusted_;
    case ServerCertificate::WrongHost:
        return wrongHost_;
    case ServerCertificate::Expired:
        return expired_;
    case ServerCertificate::Trusted:
        break;
    }
    // Trusted, and any value outside the enum, yield the trusted server files.
    return trusted_;
}

void TrustTestCertificateAuthority()
{
    // Overwrites any existing SSL_CERT_FILE for the rest of the process.
    setenv("SSL_CERT_FILE", TestCertificateAuthority::Get().CaFile().c_str(), 1);
}

} // namespace mirsand::test
