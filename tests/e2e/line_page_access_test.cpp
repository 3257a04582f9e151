// Who may read the line's page: the real collector serving it over TLS with
// a certificate the test makes, asking for the user name and password of a
// credentials file or for a client certificate of the test's own CA, and
// refusing to serve off loopback without an access rule.
#include <httplib.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/page_collector.h"
#include "tests/e2e/test_certificates.h"

namespace vx::e2e {
namespace {

constexpr const char* kPassword = "page-Pa55word";
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A client that trusts the test's CA, optionally showing a certificate of its own.
std::unique_ptr<httplib::SSLClient> client(int port, const QString& folder, const QString& certificate = {}) {
    auto made = certificate.isEmpty()
                    ? std::make_unique<httplib::SSLClient>("127.0.0.1", port)
                    : std::make_unique<httplib::SSLClient>("127.0.0.1", port,
                                                           (folder + "/" + certificate + ".pem").toStdString(),
                                                           (folder + "/" + certificate + ".key").toStdString());
    made->set_ca_cert_path((folder + "/page-ca.pem").toStdString());
    made->enable_server_certificate_verification(true);
    made->set_connection_timeout(10, 0);
    return made;
}

// Clients that connect and never finish their handshake: every third sends nothing, the others a TLS
// hello a byte at a time, each well within the server's wait for the next, until they are closed.
class StalledClients {
public:
    StalledClients(int port, int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                if (fd >= 0) ::close(fd);
                return;
            }
            sockets_.push_back(fd);
            // One after another, as the server takes them: its queue of connections not yet taken is short.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        trickle_ = std::thread([this] {
            // A handshake record of 512 bytes that never comes whole.
            const std::string hello = std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(501, '\0');
            for (std::size_t sent = 0; !done_ && sent < hello.size(); ++sent) {
                for (std::size_t i = 0; i < sockets_.size(); ++i)
                    if (i % 3 != 0) ::send(sockets_[i], &hello[sent], 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    ~StalledClients() {
        done_ = true;
        if (trickle_.joinable()) trickle_.join();
        for (const int fd : sockets_) ::close(fd);
    }
    std::size_t connected() const { return sockets_.size(); }

private:
    std::vector<int> sockets_;
    std::atomic<bool> done_{false};
    std::thread trickle_;
};

}  // namespace

class LinePageAccessTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString folder_;
    std::unique_ptr<Broker> broker_;

    QStringList tls(int port) const {
        return {"--database", folder_ + "/line.sqlite", "--http", QString("127.0.0.1:%1").arg(port), "--http-cert", folder_ + "/page.pem", "--http-key",
                folder_ + "/page.key"};
    }

private slots:
    void initTestCase() {
        // Under TLS 1.3 a client learns that its certificate was refused only when it sends its request on
        // the connection the page has closed: that write fails, it does not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(dir_.isValid());
        folder_ = dir_.path();
        QVERIFY(make_certificates(folder_, "page-ca"));
        QVERIFY(make_certificates(folder_, "other-ca"));
        QVERIFY(make_signed_certificate(folder_, "page", "page-ca", "127.0.0.1", "subjectAltName=IP:127.0.0.1\n"));
        QVERIFY(make_signed_certificate(folder_, "reader", "page-ca", "reader"));
        QVERIFY(make_signed_certificate(folder_, "stranger", "other-ca", "reader"));
        QVERIFY(write_file(folder_ + "/page-credentials", QByteArray("username=supervisor\npassword=") + kPassword + "\n",
                           kOwnerOnly));
        broker_ = std::make_unique<Broker>(folder_);
        QVERIFY(broker_->start());
    }

    // Over TLS, each request with its user name and password or refused with
    // 401; plain HTTP gets no page; the password never shows.
    void aPasswordGuardsThePage() {
        const int port = free_port();
        PageCollector collector;
        QVERIFY2(collector.start(*broker_, tls(port) << "--http-credentials" << folder_ + "/page-credentials"),
                 qPrintable(collector.errors()));
        QVERIFY2(collector.errors().contains(QString("https://127.0.0.1:%1/").arg(port)), qPrintable(collector.errors()));

        struct Case {
            const char* name;
            std::string user, password;
            int status;
        };
        for (const Case& c : {Case{"no password", "", "", 401}, Case{"a wrong password", "supervisor", "not-it", 401},
                              Case{"another user", "operator", kPassword, 401},
                              Case{"the right password", "supervisor", kPassword, 200}}) {
            auto https = client(port, folder_);
            if (!c.user.empty()) https->set_basic_auth(c.user, c.password);
            const auto stations = https->Get("/api/stations");
            QVERIFY2(stations, c.name);
            QVERIFY2(stations->status == c.status, c.name);
            if (c.status == 401) QVERIFY2(stations->has_header("WWW-Authenticate"), c.name);
            else QCOMPARE(QString::fromStdString(stations->body).trimmed().front(), QChar('['));
        }
        httplib::Client plain("127.0.0.1", port);
        plain.set_connection_timeout(10, 0);
        const auto unencrypted = plain.Get("/api/stations");
        QVERIFY(!unencrypted || unencrypted->status == 400);
        QVERIFY(!collector.errors().contains(kPassword));
    }

    // With a client CA, only a certificate of that CA gets a connection.
    void aClientCertificateGuardsThePage() {
        const int port = free_port();
        PageCollector collector;
        QVERIFY2(collector.start(*broker_, tls(port) << "--http-client-ca" << folder_ + "/page-ca.pem"),
                 qPrintable(collector.errors()));
        QVERIFY(!client(port, folder_)->Get("/api/stations"));
        QVERIFY(!client(port, folder_, "stranger")->Get("/api/stations"));
        const auto allowed = client(port, folder_, "reader")->Get("/api/stations");
        QVERIFY(allowed);
        QCOMPARE(allowed->status, 200);
    }

    // Many more stalled clients than the pages open do not keep a reader with a certificate from the page.
    void stalledClientsDenyNoOne() {
        const int port = free_port();
        PageCollector collector;
        QVERIFY2(collector.start(*broker_, tls(port) << "--http-client-ca" << folder_ + "/page-ca.pem"),
                 qPrintable(collector.errors()));
        const int stalled = 200;
        StalledClients clients(port, stalled);
        QCOMPARE(clients.connected(), std::size_t(stalled));
        QTest::qWait(2000);  // stalled a while before the reader comes
        const auto allowed = client(port, folder_, "reader")->Get("/api/stations");
        QVERIFY(allowed);
        QCOMPARE(allowed->status, 200);
    }

    // Reachable from other machines without TLS and an access rule, the collector does not start.
    void offLoopbackWithoutAnAccessRuleItRefusesToStart() {
        PageCollector collector;
        QVERIFY(!collector.start(*broker_, {"--database", folder_ + "/line.sqlite", "--http",
                                              QString("0.0.0.0:%1").arg(free_port())}));
        QVERIFY(collector.ended());
        QCOMPARE(collector.exitCode(), 2);
        QVERIFY2(collector.errors().startsWith("vx350-collect: --http: 0.0.0.0 is reachable from other machines: give "
                                               "--http-cert and --http-key (and --http-credentials or --http-client-ca), "
                                               "or --http-insecure on a closed network\n"),
                 qPrintable(collector.errors()));
    }

    void cleanupTestCase() { broker_.reset(); }
};

}  // namespace vx::e2e

QTEST_GUILESS_MAIN(vx::e2e::LinePageAccessTest)
#include "line_page_access_test.moc"
