#pragma once
// A station as the acknowledgement protocol asks, for the tests of
// collectors: it publishes a sample each call, a capture every tenth, keeps
// each message until a collector acknowledges it on vx350/<station>/stored,
// and sends again what stays unacknowledged for a while. It counts which
// collector acknowledged what.
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

#include "publish/mqtt_connection.h"
#include "tests/e2e/mqtt_broker.h"

namespace vx::e2e {

class ResendingStation {
public:
    static constexpr qint64 kResendAfterMs = 2000;

    ResendingStation(QString name, QString outbox) : name_(std::move(name)), outbox_(std::move(outbox)) { clock_.start(); }

    bool open(const Broker& broker) {
        ConnectionSettings settings;
        std::string error;
        read_broker_address(broker.url().toStdString(), settings.broker);
        settings.clientId = "station-" + name_.toStdString();
        settings.subscriptions = {"vx350/" + name_.toStdString() + "/stored"};
        return connection_.open(settings, error) &&
               QTest::qWaitFor([&] { return connection_.takeNews().connected; }, 5000);
    }

    // The next record: seq and msg one more, over samples and captures.
    void publishNext() {
        const int n = ++published_;
        const bool capture = n % 10 == 0;
        QJsonObject payload{{"station", name_},     {"run", "r1"},       {"seq", n},
                            {"index", n},           {"value_mT", n / 10.0}, {"capture", capture},
                            {"part", capture ? QString("P-%1").arg(n) : ""}, {"outbox", outbox_}, {"msg", n}};
        Waiting& message = waiting_[n];
        message.topic = "vx350/" + name_.toUtf8() + (capture ? "/capture" : "/sample");
        message.payload = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        send(message);
    }

    // Takes the acknowledgements, and sends again what waited too long.
    void tick() {
        connection_.takeNews();
        for (const ArrivedMessage& arrived : connection_.takeMessages()) {
            const QJsonObject ack = QJsonDocument::fromJson(QByteArray::fromStdString(arrived.payload)).object();
            if (ack["outbox"].toString() != outbox_) continue;
            for (const QJsonValue range : ack["msgs"].toArray())
                for (int n = range[0].toInt(); n <= range[1].toInt(); ++n) {
                    ++acknowledgements_;
                    if (waiting_.erase(n) > 0) ++acknowledgedBy_[ack["collector"].toString()];
                }
        }
        for (auto& [n, message] : waiting_)
            if (clock_.elapsed() - message.sentAt > kResendAfterMs) {
                send(message);
                ++resent_;
            }
    }

    int published() const { return published_; }
    int waiting() const { return static_cast<int>(waiting_.size()); }
    int resent() const { return resent_; }
    // Every number acknowledged, by whichever collector, as often as it was.
    int acknowledgements() const { return acknowledgements_; }
    // The messages each collector acknowledged first.
    int acknowledgedBy(const QString& collector) const { return acknowledgedBy_.value(collector); }

private:
    struct Waiting {
        QByteArray topic, payload;
        qint64 sentAt = 0;
    };
    void send(Waiting& message) {
        std::string error;
        connection_.send({std::string_view(message.topic.constData(), message.topic.size()),
                          std::string_view(message.payload.constData(), message.payload.size())},
                         error);
        message.sentAt = clock_.elapsed();
    }

    QString name_, outbox_;
    MqttConnection connection_;
    QElapsedTimer clock_;
    std::map<int, Waiting> waiting_;
    QHash<QString, int> acknowledgedBy_;
    int published_ = 0, resent_ = 0, acknowledgements_ = 0;
};

}  // namespace vx::e2e
