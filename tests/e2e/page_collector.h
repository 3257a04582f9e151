#pragma once
// The real collector serving the line's page, for the page's tests.
#include <QProcess>
#include <QTest>

#include "tests/e2e/mqtt_broker.h"

namespace vx::e2e {

class PageCollector {
public:
    ~PageCollector() {
        proc_.terminate();
        proc_.waitForFinished(15000);
    }
    // True once it says where its page is; false if it ends first.
    bool start(const Broker& broker, const QStringList& arguments) {
        proc_.start(VX_COLLECT_PATH, QStringList{"--broker", broker.url(), "--quiet"} + arguments);
        return proc_.waitForStarted(5000) &&
               QTest::qWaitFor([&] { return errors().contains("page is at") || proc_.state() != QProcess::Running; },
                               30000) &&
               proc_.state() == QProcess::Running;
    }
    // Stopped as a service is: true when it ended with status 0.
    bool stop() {
        proc_.terminate();
        return proc_.waitForFinished(15000) && proc_.exitCode() == 0;
    }
    bool ended() { return proc_.state() == QProcess::NotRunning || proc_.waitForFinished(30000); }
    int exitCode() const { return proc_.exitCode(); }
    QString errors() { return errors_ += QString::fromUtf8(proc_.readAllStandardError()); }

private:
    QProcess proc_;
    QString errors_;
};

}  // namespace vx::e2e
