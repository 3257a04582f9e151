// Publishing over TLS with a CA and a server certificate the test makes with
// openssl, with the user name and password from a file: the secret never
// shows, a file others can read is refused, and a broker that cannot be
// trusted or refuses the password is one line while the run records on.
#include <QProcess>
#include <QTemporaryDir>

#include "tests/e2e/fault_rig.h"
#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/test_certificates.h"

namespace vx::e2e {
namespace {

// Shared by the broker's password file, the credentials files and the subscriber's login. The
// tests search the recorder's standard error for this text, so it has to stay a string that no
// ordinary message would contain.
constexpr const char* kPassword = "s3cret-Pa55word";

// When the certificate ends, as messages write it: "2026-12-17 05:49 UTC".
QString expiry_of(const QString& certificate) {
    QProcess openssl;
    // With these options openssl prints one line such as "notAfter=2026-12-17 05:49:00Z".
    openssl.start("openssl", {"x509", "-in", certificate, "-noout", "-enddate", "-dateopt", "iso_8601"});
    openssl.waitForFinished(30000);
    // The part after '=' is "2026-12-17 05:49:00Z"; its first 16 characters drop the seconds and
    // the Z, which leaves "2026-12-17 05:49" before " UTC" is added.
    return QString::fromUtf8(openssl.readAllStandardOutput()).section('=', 1).left(16) + " UTC";
}


// Mode 0600. Adding ReadGroup and ReadOther to it gives 0644, the mode the refusal messages quote.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

// One broker and one simulated meter serve all the tests; initTestCase builds them and each test
// starts recorders of its own through record(). Station names keep the runs apart, because a name
// picks both the data folder and the topic, so a new test or row that records needs a name not
// used before.
class PublishSecurityTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Set first in initTestCase; the certificates, keys, password files and data folders all lie
    // below it.
    QString folder;
    // The port of the "server" listener, which record() uses when it is given no port.
    int tlsPort = 0;
    int clientCertificatePort = 0;  // a TLS listener that asks for the client's certificate
    // TLS listeners by the certificate they show: "server" for 127.0.0.1, "other-host", "expired".
    QMap<QString, int> listeners;
    std::unique_ptr<Broker> broker;
    std::unique_ptr<SimMeter> meter;

    // A 2 s recorder run publishing to a TLS listener; its standard error.
    QString record(const QString& name, const QStringList& options, int& status, int port = 0) {
        // Blocks until the recorder ends, at most 20 s, and gives its exit code in `status`. The
        // caller's options follow the fixed ones, and the data goes to "data-" plus `name`, where
        // the tests look for it afterwards.
        QProcess recorder;
        recorder.start(VX_RECORD_PATH, QStringList{"--port", meter->link(), "--dir", folder + "/data-" + name,
                                                   "--cycle", "0.1", "--duration", "2", "--publish-wait", "0", "--station", name,
                                                   "--publish", QString("mqtts://127.0.0.1:%1").arg(port ? port : tlsPort)} +
                                           options);
        recorder.waitForFinished(20000);
        status = recorder.exitCode();
        return QString::fromUtf8(recorder.readAllStandardError());
    }

    // mosquitto_sub on the plain listener for the station's file message.
    bool subscribe(QProcess& subscriber, const QString& station) {
        // Logs in with the same user as the recorder because the broker takes no anonymous
        // clients. The plain listener keeps TLS out of this side, so a TLS failure can only come
        // from the recorder's connection.
        subscriber.start(mosquitto_program("mosquitto_sub"),
                         {"-h", "127.0.0.1", "-p", QString::number(broker->port()), "-u", "station", "-P", kPassword,
                          "-q", "1", "-t", "vx350/" + station + "/file"});
        // Earlier tests have subscribed to the same broker, so what counts is a rise above this
        // number, not the number itself. Waiting for it means the subscriber is listening before
        // the caller starts a recorder.
        const int before = broker->subscriptions();
        return subscriber.waitForStarted(5000) &&
               QTest::qWaitFor([&] { return broker->subscriptions() > before; }, 5000);
    }

    static bool received(QProcess& subscriber, const QString& station) {
        // Reads what is already buffered before it waits for more, in steps of 100 ms for up to 5
        // s. Only the first line is looked at, and it must name the station.
        const bool arrived =
            QTest::qWaitFor([&] { return subscriber.canReadLine() || subscriber.waitForReadyRead(100); }, 5000) &&
            subscriber.readLine().contains("\"station\":\"" + station.toUtf8() + "\"");
        // mosquitto_sub goes on listening after a message, so it is ended here whether or not the
        // message came.
        subscriber.terminate();
        subscriber.waitForFinished(3000);
        return arrived;
    }

private slots:
    // The order matters: a CA must exist before it signs, and the files the configuration names
    // must exist before the broker starts. A QVERIFY that fails here keeps Qt Test from running
    // the tests.
    void initTestCase() {
        folder = subfolder(dir, "tls");
        QVERIFY(make_certificates(folder, "test-ca"));
        QVERIFY(make_certificates(folder, "other-ca"));
        QVERIFY(make_signed_certificate(folder, "server", "test-ca", "127.0.0.1", "subjectAltName=IP:127.0.0.1\n"));
        QVERIFY(make_signed_certificate(folder, "station", "test-ca", "station"));
        // Has the same subject name as "station" and differs in its signer, so a refusal can be
        // put down to the CA alone.
        QVERIFY(make_signed_certificate(folder, "stranger", "other-ca", "station"));
        // Signed by the trusted CA and still in date, so that the host name is all that is wrong
        // with it.
        QVERIFY(make_signed_certificate(folder, "other-host", "test-ca", "broker.example", "subjectAltName=DNS:broker.example\n"));
        // The last argument, -1, puts the end of the certificate in the past; its CA and address
        // are those of "server".
        QVERIFY(make_signed_certificate(folder, "expired", "test-ca", "127.0.0.1", "subjectAltName=IP:127.0.0.1\n", -1));
        QVERIFY(make_signed_certificate(folder, "expired-station", "test-ca", "station", {}, -1));
        // The broker's user, made by its own tool.
        QVERIFY(write_file(folder + "/passwords", "", kOwnerOnly));
        // Without -c mosquitto_passwd changes an existing file and does not create one, which is
        // why the empty file is written first.
        QVERIFY(run(mosquitto_program("mosquitto_passwd"), {"-b", folder + "/passwords", "station", kPassword}));
        // The first arg() fills %1 with the port; the second fills %2 and %3 together, so a '%' in
        // the folder's path is not taken for a placeholder. The text ends with a line break so
        // that further settings can follow it.
        const auto tlsListener = [&](int port, const QString& certificate = "server") {
            return QString("listener %1 127.0.0.1\ncafile %2/test-ca.pem\ncertfile %2/%3.pem\n"
                           "keyfile %2/%3.key\n")
                .arg(port)
                .arg(folder, certificate);
        };
        // These two settings stand before the TLS listeners, so a password is asked for on them as
        // well.
        QString config = "allow_anonymous false\npassword_file " + folder + "/passwords\n";
        for (const QString certificate : {"server", "other-host", "expired"}) {
            listeners[certificate] = free_port();
            config += tlsListener(listeners[certificate], certificate);
        }
        tlsPort = listeners["server"];
        clientCertificatePort = free_port();
        // A setting after a "listener" line belongs to that listener. This one is therefore added
        // last: require_certificate then applies to clientCertificatePort and not to the three
        // listeners before it.
        broker = std::make_unique<Broker>(folder, config + tlsListener(clientCertificatePort) + "require_certificate true\n");
        QVERIFY(broker->start());
        meter = std::make_unique<SimMeter>(folder);
        QVERIFY(meter->start());
        QVERIFY(write_file(folder + "/credentials", QByteArray("username=station\npassword=") + kPassword + "\n",
                           kOwnerOnly));
        // The user name is right, so the refusal can only be about the password.
        QVERIFY(write_file(folder + "/wrong-credentials", "username=station\npassword=not-it\n", kOwnerOnly));
        // Holds the same valid login as "credentials"; only its mode, 0644, differs.
        QVERIFY(write_file(folder + "/open-credentials", QByteArray("username=station\npassword=") + kPassword + "\n",
                           kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    void theRightCaAndCredentialsPublishOverTls() {
        QProcess subscriber;
        QVERIFY(subscribe(subscriber, "tls-1"));
        int status = -1;
        const QString errors = record("tls-1", {"--publish-ca", folder + "/test-ca.pem", "--publish-credentials",
                                                folder + "/credentials"}, status);
        QCOMPARE(status, 0);
        QVERIFY2(errors.contains(QString("publishing: connected to the broker at mqtts://127.0.0.1:%1").arg(tlsPort)),
                 qPrintable(errors));
        QVERIFY(!errors.contains(kPassword));
        // The message went in over TLS and came out on the plain listener, so the broker really
        // accepted it; the "connected" line alone would not show that.
        QVERIFY(received(subscriber, "tls-1"));
    }

    // A broker that asks for the station's certificate: one signed by the
    // broker's CA lets the messages in; none, or one of another CA, is one
    // line while the run records on.
    void aClientCertificateTheBrokerAsksFor_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("signed by the broker's CA") << "cert-signed" << "station" << "";
        QTest::newRow("none") << "cert-none" << "" << "the broker wants a client certificate";
        QTest::newRow("signed by another CA") << "cert-stranger" << "stranger" << "the broker does not trust the client certificate";
    }

    // An empty `certificate` starts the recorder without the two client certificate options, and
    // an empty `refusal` marks the row that must get through.
    void aClientCertificateTheBrokerAsksFor() {
        QFETCH(QString, station);
        QFETCH(QString, certificate);
        QFETCH(QString, refusal);
        QProcess subscriber;
        QVERIFY(subscribe(subscriber, station));
        QStringList options{"--publish-ca", folder + "/test-ca.pem", "--publish-credentials", folder + "/credentials"};
        if (!certificate.isEmpty())
            options << "--publish-cert" << folder + "/" + certificate + ".pem" << "--publish-key"
                    << folder + "/" + certificate + ".key";
        int status = -1;
        const QString errors = record(station, options, status, clientCertificatePort);
        // Zero is expected in the refused rows too: failing to publish must not change the outcome
        // of a recording.
        QCOMPARE(status, 0);
        const QList<DataFile> files = data_files(folder + "/data-" + station);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
        const QStringList refusals = errors.split('\n').filter("cannot connect to the broker");
        if (refusal.isEmpty()) {
            QVERIFY2(refusals.isEmpty(), qPrintable(errors));
            QVERIFY(received(subscriber, station));
            return;
        }
        // A second line for the same failure would fail here, so repeated attempts may not repeat
        // the message.
        QVERIFY2(refusals.size() == 1, qPrintable(errors));
        QVERIFY2(refusals[0].contains(refusal), qPrintable(refusals[0]));
    }

    // One line with the reason, and the run records on into its data file.
    // The broker's certificate by what is wrong with it, not as the client library's "certificate verify failed".
    void aBrokerThatCannotBeUsedIsOneLineAndTheRunRecordsOn_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("line");
        // The options hold bare file names, and the expected lines hold %1 for the folder and %2
        // for the expiry date; the test fills in both.
        const QStringList trusted{"--publish-ca", "test-ca.pem", "--publish-credentials", "credentials"};
        QTest::newRow("a CA that did not sign the broker's certificate")
            << "refused-ca" << "server" << QStringList{"--publish-ca", "other-ca.pem", "--publish-credentials", "credentials"}
            << ": the broker's certificate is signed by /CN=test-ca, not by the CA in %1/other-ca.pem; trying again";
        QTest::newRow("a broker certificate for another host")
            << "refused-host" << "other-host" << trusted
            << ": the broker's certificate is for broker.example, not 127.0.0.1; trying again";
        QTest::newRow("an expired broker certificate")
            << "refused-expired" << "expired" << trusted << ": the broker's certificate expired on %2; trying again";
        QTest::newRow("a wrong password")
            << "refused-password" << "server" << QStringList{"--publish-ca", "test-ca.pem", "--publish-credentials", "wrong-credentials"}
            << "the broker refused the user name or password";
    }

    void aBrokerThatCannotBeUsedIsOneLineAndTheRunRecordsOn() {
        QFETCH(QString, station);
        QFETCH(QString, listener);
        QFETCH(QStringList, options);
        QFETCH(QString, line);
        // Options and file names alternate, so the odd places are the files: at index 1
        // "test-ca.pem" becomes the folder's path plus "/test-ca.pem", while "--publish-ca" at
        // index 0 stays as it is.
        for (int i = 1; i < options.size(); i += 2) options[i] = folder + "/" + options[i];
        line.replace("%1", folder).replace("%2", expiry_of(folder + "/expired.pem"));
        int status = -1;
        const QString errors = record(station, options, status, listeners[listener]);
        QCOMPARE(status, 0);
        const QStringList lines = errors.split('\n').filter("cannot connect to the broker");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(line), qPrintable(lines[0]));
        // The wrong password must stay hidden as well, since a mistyped one can be close to the
        // real one.
        QVERIFY(!errors.contains(kPassword) && !errors.contains("not-it"));
        const QList<DataFile> files = data_files(folder + "/data-" + station);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
    }

    void aCredentialsFileOthersCanReadIsRefused() {
        int status = -1;
        const QString errors = record("open", {"--publish-ca", folder + "/test-ca.pem", "--publish-credentials",
                                               folder + "/open-credentials"}, status);
        // This refusal ends with status 1, whereas TLS files that cannot serve end with 2.
        QCOMPARE(status, 1);
        QVERIFY2(errors.contains("--publish-credentials: " + folder +
                                 "/open-credentials: others than its owner can read it (mode 0644); chmod 600 it first"),
                 qPrintable(errors));
        QVERIFY(!errors.contains(kPassword));
    }

    // Files that cannot serve are the reason at the start, before anything is recorded.
    void tlsFilesThatCannotServeEndTheStartWithStatusTwo_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a CA file that does not exist")
            << QStringList{"--publish-ca", "no-such-ca.pem"} << "--publish-ca: %1/no-such-ca.pem: No such file or directory";
        QTest::newRow("a CA file that holds no certificate")
            << QStringList{"--publish-ca", "credentials"} << "--publish-ca: %1/credentials: holds no PEM certificate";
        QTest::newRow("a key file that does not exist")
            << QStringList{"--publish-ca", "test-ca.pem", "--publish-cert", "station.pem", "--publish-key", "no-such.key"}
            << "--publish-key: %1/no-such.key: No such file or directory";
        QTest::newRow("a key others can read")
            << QStringList{"--publish-ca", "test-ca.pem", "--publish-cert", "station.pem", "--publish-key", "open.key"}
            << "--publish-key: %1/open.key: others than its owner can read it (mode 0644); chmod 600 it first";
        QTest::newRow("a key that is not the certificate's")
            << QStringList{"--publish-ca", "test-ca.pem", "--publish-cert", "station.pem", "--publish-key", "stranger.key"}
            << "--publish-key: %1/stranger.key: not the key of the certificate %1/station.pem";
        QTest::newRow("a client certificate that has expired")
            << QStringList{"--publish-ca", "test-ca.pem", "--publish-cert", "expired-station.pem", "--publish-key", "expired-station.key"}
            << "--publish-cert: %1/expired-station.pem: the certificate expired on %2";
    }

    void tlsFilesThatCannotServeEndTheStartWithStatusTwo() {
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        // Runs for each row. QFile::copy does not overwrite, so after the first row it leaves
        // open.key alone, and setting the same permissions again changes nothing.
        QFile::copy(folder + "/station.key", folder + "/open.key");
        QFile(folder + "/open.key").setPermissions(kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        for (int i = 1; i < options.size(); i += 2) options[i] = folder + "/" + options[i];
        int status = -1;
        const QString errors = record("bad-files", options, status);
        QCOMPARE(status, 2);
        reason.replace("%1", folder).replace("%2", expiry_of(folder + "/expired-station.pem"));
        // The reason must be the very first line and end where expected, so nothing may be printed
        // ahead of it or added to it.
        QVERIFY2(errors.startsWith("vx350-record: " + reason + "\n"), qPrintable(errors));
        // All rows share this data folder, so a file left by one row would fail the rows after it
        // too.
        QVERIFY(data_files(folder + "/data-bad-files").isEmpty());
    }

    void cleanupTestCase() {
        // Both were built on the temporary folder, so they are let go while it still exists.
        meter.reset();
        broker.reset();
    }
};

}  // namespace vx::e2e

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included below it.
QTEST_MAIN(vx::e2e::PublishSecurityTest)
#include "publish_security_test.moc"
