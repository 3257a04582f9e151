/*
 * Checks the TLS files named in the options by loading them with OpenSSL and dropping them again;
 * what is handed back is only a line of text. The CA comes first, then the client certificate,
 * then its key, and last whether those two belong together. A shared problem string carries the
 * first reason found and ends the check, so later files are not looked at.
 */
#include "publish/tls_files.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "publish/certificate_time.h"

namespace vx {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
using Certificate = std::unique_ptr<X509, CertificateFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

File open_file(const char* option, const std::string& path, std::string& problem) {
    // The e in the mode asks for close-on-exec, so a program started meanwhile does not inherit
    // the open file.
    File file(std::fopen(path.c_str(), "re"));
    if (!file) problem = std::string(option) + ": " + path + ": " + std::strerror(errno);
    return file;
}

// Expired or not yet valid: the broker would refuse it with no reason the client hears.
std::string validity_problem(const char* option, const std::string& path, X509* certificate) {
    if (X509_cmp_current_time(X509_get0_notAfter(certificate)) < 0)
        return std::string(option) + ": " + path + ": the certificate expired on " +
               certificate_time_text(X509_get0_notAfter(certificate));
    if (X509_cmp_current_time(X509_get0_notBefore(certificate)) > 0)
        return std::string(option) + ": " + path + ": the certificate is valid only from " +
               certificate_time_text(X509_get0_notBefore(certificate));
    return {};
}

// The problem text must be empty on entry: the return tests it, not the pointer, so an old reason
// would discard a good certificate.
Certificate read_certificate(const char* option, const std::string& path, std::string& problem) {
    const File file = open_file(option, path, problem);
    if (!file) return nullptr;
    Certificate certificate(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
    // OpenSSL keeps errors in a queue for each thread; a leftover of a failed read could be taken
    // for the error of a later TLS call.
    ERR_clear_error();
    if (!certificate) problem = std::string(option) + ": " + path + ": holds no PEM certificate";
    else problem = validity_problem(option, path, certificate.get());
    return problem.empty() ? std::move(certificate) : nullptr;
}

Key read_key(const std::string& path, std::string& problem) {
    constexpr const char* option = "--publish-key";
    struct stat info {};
    // Any group or other permission bit refuses the key, not just reading: 0640 and 0610 fail,
    // 0600 and 0400 pass. When stat itself fails, the code goes on to open_file, which gives the
    // system's reason.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO))) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        problem = std::string(option) + ": " + path + ": others than its owner can read it (mode " + mode +
                  "); chmod 600 it first";
        return nullptr;
    }
    const File file = open_file(option, path, problem);
    if (!file) return nullptr;
    // A key with a passphrase would ask for it on the terminal: an empty one refuses it instead.
    char empty[] = "";
    Key key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, empty));
    ERR_clear_error();
    if (!key) problem = std::string(option) + ": " + path + ": holds no PEM private key without a passphrase";
    return key;
}

}  // namespace

std::string tls_files_problem(const PublishOptions& o) {
    std::string problem;
    // The returned certificate is dropped at once; the outcome is read from the problem text in
    // the next line. Without a client certificate the check ends there and the key option is not
    // looked at.
    if (!o.caFile.empty()) read_certificate("--publish-ca", o.caFile, problem);
    if (!problem.empty() || o.certFile.empty()) return problem;
    const Certificate certificate = read_certificate("--publish-cert", o.certFile, problem);
    if (!certificate) return problem;
    const Key key = read_key(o.keyFile, problem);
    if (!key) return problem;
    // Compares the public key in the certificate with that of the private key, which catches two
    // files that are each valid but come from different pairs.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        return "--publish-key: " + o.keyFile + ": not the key of the certificate " + o.certFile;
    }
    return {};
}

}  // namespace vx
