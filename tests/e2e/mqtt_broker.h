#pragma once
// A real MQTT broker for a test: its own config file and folder, on
// 127.0.0.1 and a free port, with its sessions kept on disk across a
// restart; and a subscriber program that prints what it receives.
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace vx::e2e {

// A port nothing listens on now.
inline int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The broker's programs live in sbin, which a user's PATH may lack.
inline QString mosquitto_program(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin"}) : found;
}

class Broker {
public:
    // `extraConfig` goes into the listener's part of the config (TLS, passwords);
    // `queuedMessages` bounds what it keeps for a client away (0: no bound).
    explicit Broker(const QString& folder, const QString& extraConfig = {}, int queuedMessages = 0)
        : folder_(folder + "/broker"), port_(free_port()) {
        QDir().mkpath(folder_);
        QFile config(folder_ + "/mosquitto.conf");
        if (config.open(QIODevice::WriteOnly)) {
            // Started as root, the broker would become its own user, who cannot reach the test's folder.
            const passwd* user = ::getpwuid(::getuid());
            config.write(QString("user %4\nper_listener_settings false\n"
                                 "persistence true\npersistence_location %1/\nautosave_interval 0\n"
                                 "max_queued_messages %5\nlog_dest file %1/broker.log\n"
                                 "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                                 "log_type subscribe\n"
                                 "listener %2 127.0.0.1\n%3\n")
                             .arg(folder_)
                             .arg(port_)
                             .arg(extraConfig.isEmpty() ? "allow_anonymous true" : extraConfig)
                             .arg(user ? user->pw_name : "root")
                             .arg(queuedMessages)
                             .toUtf8());
        }
    }
    ~Broker() { stop(); }

    bool start() {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(mosquitto_program("mosquitto"), {"-c", folder_ + "/mosquitto.conf"});
        if (!proc_.waitForStarted(5000)) return false;
        // Listening once a client can connect.
        return QTest::qWaitFor([&] { return listening(); }, 5000);
    }
    // As a service is stopped: its sessions are saved.
    void stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill(), proc_.waitForFinished(3000);
    }
    // As a crash or a power cut ends it, and with what it saved thrown away.
    void killAndForget() {
        proc_.kill();
        proc_.waitForFinished(3000);
        QFile::remove(folder_ + "/mosquitto.db");
    }
    bool listening() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return open;
    }
    // Subscriptions the broker has taken since the test began, by its log.
    int subscriptions() const {
        QFile log(folder_ + "/broker.log");
        return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count(" 1 vx350/")) : 0;
    }
    int port() const { return port_; }
    QString url(const QString& scheme = "mqtt") const { return QString("%1://127.0.0.1:%2").arg(scheme).arg(port_); }
    const QString& folder() const { return folder_; }

private:
    QString folder_;
    int port_;
    QProcess proc_;
};

struct Message {
    QString topic;
    QJsonObject payload;
};

// A station's batch of samples as the samples it holds, each whole as a
// message of its own on "vx350/<station>/sample" would be: its members, then
// those of the batch it does not hold itself.
inline QList<Message> samples_of_batch(const Message& batch) {
    QList<Message> samples;
    QJsonObject shared = batch.payload;
    shared.remove("samples");
    for (const QJsonValue& value : batch.payload["samples"].toArray()) {
        QJsonObject sample = value.toObject();
        for (auto member = shared.begin(); member != shared.end(); ++member)
            if (!sample.contains(member.key())) sample.insert(member.key(), member.value());
        samples.append({batch.topic.chopped(1), sample});
    }
    return samples;
}

// mosquitto_sub on the broker, every message with its topic, at QoS 1; a
// batch of samples as its samples.
class Subscriber {
public:
    bool start(const Broker& broker, const QString& topic) {
        proc_.start(mosquitto_program("mosquitto_sub"),
                    {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-q", "1", "-v", "-t", topic});
        const int before = broker.subscriptions();
        if (!proc_.waitForStarted(5000)) return false;
        return QTest::qWaitFor([&] { return broker.subscriptions() > before; }, 5000);
    }
    ~Subscriber() {
        proc_.terminate();
        proc_.waitForFinished(3000);
    }
    // Everything received so far, in order.
    const QList<Message>& messages() {
        proc_.waitForReadyRead(0);
        pending_ += proc_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            const qsizetype space = line.indexOf(' ');
            const Message message{QString::fromUtf8(line.left(space)), QJsonDocument::fromJson(line.mid(space + 1)).object()};
            if (message.topic.endsWith("/samples")) messages_.append(samples_of_batch(message));
            else messages_.append(message);
        }
        return messages_;
    }
    QList<Message> of(const QString& kind) {
        QList<Message> found;
        for (const Message& m : messages())
            if (m.topic.endsWith("/" + kind)) found.append(m);
        return found;
    }

private:
    QProcess proc_;
    QByteArray pending_;
    QList<Message> messages_;
};

}  // namespace vx::e2e
