/*
 * Connects to the broker on its own socket, runs one TLS handshake with the host check switched
 * on, and turns the first verification fault into a sentence. broker_certificate_problem owns all
 * that one attempt needs: the socket, the context, the SSL object and a Fault, which
 * remember_first_fault fills while SSL_connect runs. fault_text reads that Fault only after the
 * handshake has returned. An empty result stands for several outcomes: no connection, no CA
 * certificates loaded, or no fault recorded.
 */
#include "publish/broker_certificate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "publish/certificate_time.h"

namespace vx {
namespace {

// A broker that answered a moment ago answers this soon, or not at all.
constexpr timeval kTimeout{5, 0};

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Tries the resolved addresses in turn until one connects, so a host with an unreachable IPv6
// address can still be reached over IPv4. Both timeouts are set before connect because on Linux
// the send timeout also bounds connect itself.
bool connect_to(const BrokerAddress& broker, Socket& socket) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(broker.host.c_str(), std::to_string(broker.port).c_str(), &hints, &found) != 0) return false;
    for (addrinfo* a = found; a && socket.fd < 0; a = a->ai_next) {
        socket.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (socket.fd < 0) continue;
        ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &kTimeout, sizeof kTimeout);
        ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &kTimeout, sizeof kTimeout);
        // The exchange puts -1 back before closing: the loop condition then lets the next address
        // be tried, and the destructor does not close the same descriptor twice.
        if (::connect(socket.fd, a->ai_addr, a->ai_addrlen) != 0) ::close(std::exchange(socket.fd, -1));
    }
    ::freeaddrinfo(found);
    return socket.fd >= 0;
}

// The first fault the check found, with the certificate it found it in.
struct Fault {
    int code = X509_V_OK;
    int depth = 0;
    X509* certificate = nullptr;
    ~Fault() { X509_free(certificate); }
};

// Goes on past every fault, remembering the first: it is the cause.
int remember_first_fault(int ok, X509_STORE_CTX* store) {
    if (ok) return 1;
    // OpenSSL gives the callback no argument of its own. The store context leads to its SSL
    // object, and that object's app data to the Fault set in broker_certificate_problem.
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* fault = static_cast<Fault*>(SSL_get_app_data(ssl));
    if (fault->code == X509_V_OK) {
        fault->code = X509_STORE_CTX_get_error(store);
        fault->depth = X509_STORE_CTX_get_error_depth(store);
        fault->certificate = X509_STORE_CTX_get_current_cert(store);
        // The store context only lends its current certificate. The extra reference keeps it alive
        // until fault_text has used it, and ~Fault gives it back.
        if (fault->certificate) X509_up_ref(fault->certificate);
    }
    return 1;
}

std::string name_text(const X509_NAME* name) {
    char text[256];
    return name ? X509_NAME_oneline(name, text, sizeof text) : "nobody";
}

// The host names and addresses the certificate is for; its subject when it lists none.
std::string names_of(X509* certificate) {
    std::string names;
    // Null when the certificate has no such extension. The stack's count is then -1, so the loop
    // is skipped and the subject name is used.
    auto* alternatives =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
        std::string one;
        if (name->type == GEN_DNS) {
            one.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                       static_cast<std::size_t>(ASN1_STRING_length(name->d.dNSName)));
        } else if (name->type == GEN_IPADD) {
            char text[INET6_ADDRSTRLEN] = "";
            const int length = ASN1_STRING_length(name->d.iPAddress);
            // An IP entry is raw bytes: 4 for IPv4, 16 for IPv6. Another length leaves the text
            // empty, and the entry is left out of the list.
            if (length == 4 || length == 16)
                ::inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(name->d.iPAddress), text,
                            sizeof text);
            one = text;
        }
        if (!one.empty()) names += (names.empty() ? "" : ", ") + one;
    }
    GENERAL_NAMES_free(alternatives);
    return names.empty() ? name_text(X509_get_subject_name(certificate)) : names;
}

std::string fault_text(const Fault& fault, const BrokerAddress& broker, const std::string& caFile) {
    X509* certificate = fault.certificate;
    // Depth 0 is the broker's own certificate; higher depths are the CAs above it.
    const std::string whose =
        fault.depth == 0 || !certificate
            ? "the broker's certificate"
            : "the certificate of its CA " + name_text(X509_get_subject_name(certificate));
    switch (fault.code) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "the broker's certificate is for " + names_of(certificate) + ", not " + broker.host;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return whose + " expired on " + certificate_time_text(X509_get0_notAfter(certificate));
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return whose + " is valid only from " + certificate_time_text(X509_get0_notBefore(certificate));
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "the broker's certificate is signed by " + name_text(X509_get_issuer_name(certificate)) + ", not by " +
               (caFile.empty() ? std::string("a CA this computer trusts") : "the CA in " + caFile);
    default:
        return whose + " failed the check: " + X509_verify_cert_error_string(fault.code);
    }
}

}  // namespace

std::string broker_certificate_problem(const BrokerAddress& broker, const std::string& caFile) {
    Socket socket;
    if (!connect_to(broker, socket)) return {};
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!context) return {};
    const bool trusted = caFile.empty() ? SSL_CTX_set_default_verify_paths(context.get()) == 1
                                        : SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr) == 1;
    // When the CA certificates could not be loaded this stays null, the handshake is skipped and
    // the result is empty.
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(trusted ? SSL_new(context.get()) : nullptr, SSL_free);
    Fault fault;
    std::string problem;
    if (ssl) {
        SSL_set_verify(ssl.get(), SSL_VERIFY_PEER, remember_first_fault);
        SSL_set_app_data(ssl.get(), &fault);
        // The host as the client library checks it: an address by its IP entries, a name by its DNS ones.
        in6_addr address;
        const bool numeric = ::inet_pton(AF_INET, broker.host.c_str(), &address) == 1 ||
                             ::inet_pton(AF_INET6, broker.host.c_str(), &address) == 1;
        X509_VERIFY_PARAM* check = SSL_get0_param(ssl.get());
        if (numeric) {
            X509_VERIFY_PARAM_set1_ip_asc(check, broker.host.c_str());
        } else {
            X509_VERIFY_PARAM_set1_host(check, broker.host.c_str(), 0);
            // The server name extension carries DNS names only, so it is sent for a name and not
            // for a numeric address.
            SSL_set_tlsext_host_name(ssl.get(), broker.host.c_str());
        }
        // SSL_set_fd does not take over the descriptor. Socket still closes it, after the SSL
        // object is freed, because it was declared first.
        SSL_set_fd(ssl.get(), socket.fd);
        // The broker may end the handshake for its own reasons once the check is done.
        SSL_connect(ssl.get());
        if (fault.code != X509_V_OK) problem = fault_text(fault, broker, caFile);
    }
    // The error queue belongs to the thread, so entries left by this handshake could be taken for
    // the failure of a later OpenSSL call.
    ERR_clear_error();
    return problem;
}

}  // namespace vx
