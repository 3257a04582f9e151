// The line's page in a real browser: headless Chromium through its
// WebDriver, a real broker, the real collector with --http and stations
// speaking through the broker (each a mosquitto_pub with its last will, as a
// station's connection has). With VX_SCREENSHOTS=FOLDER it also writes the
// pictures of the overview and of a station page into FOLDER.
#include <signal.h>
#include <sqlite3.h>

#include <httplib.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QUrl>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>

#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/page_collector.h"
#include "tests/support/web_driver.h"

namespace vx::e2e {
namespace {

// The limit for each wait on the page, the database or the alarm topic. The waits poll and return
// as soon as their condition holds, so a high value costs time only when a test fails.
constexpr int kWaitMs = 30000;
// A part id that is also markup: parsed as HTML it would make an image whose failed load calls
// alert. It holds no comma and no double quote, which the CSV check relies on.
const QString kScriptPart = "<img src=x onerror=alert(1)>";

// The conversion to a fixed offset makes the ISO text end in that offset, such as +02:00; a plain
// local QDateTime prints none.
QString now_text() { return QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc()).toString(Qt::ISODateWithMs); }

// A station's connection: messages a line on its topics, its last will telling it went offline.
class Station {
public:
    // Starts one mosquitto_pub for each topic, since a process publishes to a single one. With -l
    // each line on its standard input becomes a message, so the connections stay open between
    // messages.
    Station(const Broker& broker, QString name) : name_(std::move(name)) {
        const QStringList common{"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-q", "1", "-l"};
        // The status is retained, so a subscriber that connects later still gets the last one. The
        // will is retained on the same topic and therefore replaces the online status when the
        // connection breaks.
        status_.start(mosquitto_program("mosquitto_pub"),
                      common + QStringList{"-r", "-i", "station-" + name_, "-t", "vx350/" + name_ + "/status",
                                           "--will-topic", "vx350/" + name_ + "/status", "--will-retain",
                                           "--will-qos", "1", "--will-payload",
                                           "{\"station\":\"" + name_ + "\",\"online\":false}"});
        captures_.start(mosquitto_program("mosquitto_pub"),
                        common + QStringList{"-i", "captures-" + name_, "-t", "vx350/" + name_ + "/capture"});
        samples_.start(mosquitto_program("mosquitto_pub"),
                       common + QStringList{"-i", "samples-" + name_, "-t", "vx350/" + name_ + "/sample"});
        // This waits for the processes, not for their connections to the broker; lines written
        // before that wait in the pipe.
        for (QProcess* p : {&status_, &captures_, &samples_}) p->waitForStarted();
    }
    ~Station() {
        for (QProcess* p : {&status_, &captures_, &samples_}) {
            // The kill follows at once, so lines written just before may never be published.
            // Waiting for the end keeps a QProcess from being destroyed while its program still
            // runs.
            p->closeWriteChannel();
            p->kill();
            p->waitForFinished(3000);
        }
    }
    void status(bool recording) {
        // The three-argument arg() fills all places in one pass, so a percent sign inside a value
        // is not taken for another place. The closing newline is what makes mosquitto_pub send the
        // message.
        status_.write(QString("{\"station\":\"%1\",\"online\":true,\"meter\":\"on\",\"mode\":\"DCx1\",\"recording\":%2,"
                              "\"time\":\"%3\"}\n")
                          .arg(name_, recording ? "true" : "false", now_text())
                          .toUtf8());
    }
    // The limits are fixed at 10 and 30 mT and the verdict is the caller's: nothing here compares
    // them, so pass ok = false with a value such as 35.0. Captures and samples draw their seq from
    // the same counter.
    void capture(double value, bool ok, const QString& part) {
        const QJsonObject payload{{"station", name_}, {"run", "r1"},          {"seq", ++seq_},
                                  {"time", now_text()}, {"value_mT", value},  {"mode", "DCx1"},
                                  {"over_range", false}, {"part", part},       {"judgment", "signed"},
                                  {"lower_mT", 10.0},   {"upper_mT", 30.0},   {"verdict", ok ? "OK" : "NG"}};
        // Compact JSON stays on one line; an indented document would go out as one broken message
        // per line.
        captures_.write(QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n");
    }
    void sample(double value, const QDateTime& time) {
        // A braced list is evaluated from left to right, so index gets the seq just counted up.
        const QJsonObject payload{{"station", name_}, {"run", "r1"}, {"seq", ++seq_}, {"index", seq_},
                                  {"time", time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs)},
                                  {"value_mT", value}, {"mode", "DCx1"}, {"over_range", false}};
        samples_.write(QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n");
    }
    // As a station that dies: no word of its own, the broker tells its will.
    void die() {
        ::kill(static_cast<pid_t>(status_.processId()), SIGKILL);
        // Only the status connection dies. The other two processes go on, and they carry no will.
        status_.waitForFinished(3000);
    }

private:
    QString name_;
    QProcess status_, captures_, samples_;
    int seq_ = 0;
};

// Returns the first column of the first row, so the query should be a count. Any failure, such as
// a table that is not there yet or a locked database, gives -1, which a polling caller takes as
// "not yet". Each call opens a connection of its own, read-only.
int count_rows(const QString& database, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int(statement, 0);
    // The statement goes before its connection, which sqlite3_close would otherwise refuse to
    // close. Both calls accept null, so the failure paths need no branch.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

}  // namespace

// The tests share one broker, collector and browser and run in the order they are declared, each
// building on what the earlier ones left. For st2 the lot grows from 1 to 2 on the station page,
// to 3 with the markup part and to 15 with the twelve captures for the pictures. st1 dies and st3
// keeps its alarm, and the restart test expects both. A new capture for st2 or a changed order
// therefore shifts the numbers that later tests expect.
class LinePageTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Members are destroyed in reverse order, so the broker outlives its clients and the folder
    // outlives them all.
    std::unique_ptr<Broker> broker_;
    std::unique_ptr<PageCollector> collector_;
    std::map<QString, std::unique_ptr<Station>> stations_;
    WebDriver browser_;
    // Chosen once and kept across the collector's restart, so that the open page finds the new
    // collector at the same address.
    int port_ = 0;
    QString database_, alarms_;

    QStringList collectorArguments() const {
        return {"--database", database_, "--http", QString::number(port_), "--alarms", alarms_};
    }
    QString url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    // The text of a station's tile on the open overview, "" while it has none.
    QString tile(const QString& station) {
        // A missing tile gives "", so a poll with contains() simply goes on until the tile is
        // there.
        return QString::fromStdString(browser_.text(".tile[data-station=\"" + station.toStdString() + "\"]").value_or(""));
    }
    // The requests the open page made to the API: none, its events bring what changed.
    int apiRequests() {
        // The browser keeps this list per document, so it starts anew with each page opened. The
        // name is matched as a substring, which covers /api/stations too. An answer that is no
        // number becomes -1 and fails a comparison with 0.
        const auto n = browser_.run("return performance.getEntriesByType('resource')"
                                    ".filter((e) => e.name.includes('/api/station')).length;");
        return n.is_number() ? n.get<int>() : -1;
    }
    QString tileClass(const QString& station) {
        const auto c = browser_.run("const t = document.querySelector('.tile[data-station=\"" + station.toStdString() +
                                    "\"]'); return t ? t.className : '';");
        return c.is_string() ? QString::fromStdString(c.get<std::string>()) : "";
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        broker_ = std::make_unique<Broker>(dir_.path());
        QVERIFY(broker_->start());
        database_ = dir_.path() + "/line.sqlite";
        alarms_ = dir_.path() + "/alarms.conf";
        QFile alarms(alarms_);
        QVERIFY(alarms.open(QIODevice::WriteOnly));
        // The streak of 3 is what the three NG captures for st3 have to reach. The file is closed
        // before the collector starts, so its text is on disk by then.
        alarms.write("# three NG in a row raise the alarm\nng_streak = 3\nno_capture_minutes = 10\n");
        alarms.close();
        port_ = free_port();
        collector_ = std::make_unique<PageCollector>();
        QVERIFY2(collector_->start(*broker_, collectorArguments()), qPrintable(collector_->errors()));
        // The collector names the address of its page in its error output.
        QVERIFY(collector_->errors().contains(url("/")));
        std::string error;
        QVERIFY2(browser_.start(free_port(), (dir_.path() + "/profile").toStdString(), error), error.c_str());
    }
    void cleanupTestCase() {
        browser_.stop();
        stations_.clear();
        // The collector is still null when the set-up stopped before creating it.
        if (collector_) collector_->stop();
    }

    void theTilesAppear() {
        for (const QString name : {"st1", "st2", "st3"}) {
            stations_[name] = std::make_unique<Station>(*broker_, name);
            // Recording is reported as true here because the test of the dying station later
            // expects "offline while recording".
            stations_[name]->status(true);
        }
        QVERIFY(browser_.open(url("/").toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return browser_.run("return document.querySelectorAll('.tile').length;") == 3; },
                                kWaitMs));
        QVERIFY(tile("st2").contains("online since"));
        QVERIFY(tile("st2").contains("recording"));
    }

    void aCaptureShowsWithoutReload() {
        // A reload would replace the window object and lose this mark, so finding it afterwards
        // shows that the same document took in the capture.
        browser_.run("window.notReloaded = true;");
        QElapsedTimer shown;
        shown.start();
        stations_["st2"]->capture(20.5, true, "A-1");
        QVERIFY(QTest::qWaitFor([&] { return tile("st2").contains("lot 1"); }, kWaitMs));
        // The time is only reported; the test sets no limit on it beyond the wait itself.
        qInfo("the capture showed after %lld ms", static_cast<long long>(shown.elapsed()));
        QVERIFY(tile("st2").contains("OK 1"));
        QVERIFY(browser_.run("return window.notReloaded === true;") == true);
        QCOMPARE(apiRequests(), 0);
    }

    void aCaptureOnTheStationPageShowsWithoutAFetch() {
        QVERIFY(browser_.open(url("/station?name=st2").toStdString()));
        const auto stationTile = [&] { return QString::fromStdString(browser_.text("#station .tile").value_or("")); };
        // Lot 1 is the capture of the test before. Waiting for it first makes sure that the change
        // to lot 2 comes from the capture sent below.
        QVERIFY(QTest::qWaitFor([&] { return stationTile().contains("lot 1"); }, kWaitMs));
        browser_.run("window.notReloaded = true;");
        stations_["st2"]->capture(20.8, true, "A-station");
        QVERIFY(QTest::qWaitFor([&] { return stationTile().contains("lot 2"); }, kWaitMs));
        QVERIFY(stationTile().contains("OK 2"));
        QVERIFY(browser_.run("return document.querySelectorAll('#control canvas').length > 0;") == true);
        QVERIFY(browser_.run("return window.notReloaded === true;") == true);
        QCOMPARE(apiRequests(), 0);
        // Back to the overview, because the next tests look for their tiles there without opening
        // it.
        QVERIFY(browser_.open(url("/").toStdString()));
    }

    void anNgStreakRaisesItsAlarm() {
        Subscriber alarms;
        // Subscribed before the first NG, so the alarm cannot be published before anyone listens.
        QVERIFY(alarms.start(*broker_, "vx350/+/alarm"));
        // Sends 35, 36 and 37 mT as NG for parts B-0 to B-2: the third reaches ng_streak = 3,
        // hence "3 NG in a row, the last part B-2".
        for (int i = 0; i < 3; ++i) stations_["st3"]->capture(35.0 + i, false, QString("B-%1").arg(i));
        QVERIFY(QTest::qWaitFor([&] { return tileClass("st3").contains("alarm"); }, kWaitMs));
        QVERIFY(tile("st3").contains("3 NG in a row, the last part B-2"));
        // Those that need attention come first.
        QVERIFY(browser_.run("return document.querySelector('.tile').dataset.station;") == "st3");
        // Exactly one raised row is expected for the whole streak, not one per NG capture.
        QVERIFY(QTest::qWaitFor([&] { return count_rows(database_, "SELECT count(*) FROM alarms WHERE station = 'st3' AND raised") == 1; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return !alarms.of("alarm").isEmpty(); }, kWaitMs));
        const Message told = alarms.of("alarm").last();
        QCOMPARE(told.topic, QString("vx350/st3/alarm"));
        QCOMPARE(told.payload["alarms"].toArray().at(0).toObject()["alarm"].toString(), QString("ng_streak"));
    }

    void aStationThatStopsShowsOffline() {
        stations_["st1"]->die();
        QVERIFY(QTest::qWaitFor([&] { return tileClass("st1").contains("alarm"); }, kWaitMs));
        QVERIFY(tile("st1").contains("OFFLINE since"));
        // The will says only that the station is offline, so the page has to know of the recording
        // from the status sent before it.
        QVERIFY(tile("st1").contains("offline while recording"));
    }

    void aPartIdIsShownAsTextAndRunsNothing() {
        stations_["st2"]->capture(45.0, false, kScriptPart);
        // The rendered text contains the tag only if the page inserted it as text; parsed as
        // markup it would be an element and leave no such words.
        QVERIFY(QTest::qWaitFor([&] { return tile("st2").contains("last NG " + kScriptPart); }, kWaitMs));
        QVERIFY(browser_.run("return document.querySelectorAll('main img').length;") == 0);
        QVERIFY(!browser_.alertText());
        // The station's own page and the part's search: the same.
        QVERIFY(browser_.open(url("/station?name=st2").toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return browser_.text("main").value_or("").find(kScriptPart.toStdString()) != std::string::npos; }, kWaitMs));
        QVERIFY(browser_.run("return document.querySelectorAll('main img').length;") == 0);
        QVERIFY(!browser_.alertText());
        // The id holds spaces, "=" and angle brackets, so it has to be percent-encoded to arrive
        // whole as one query value.
        QVERIFY(browser_.open(url("/find?part=" + QUrl::toPercentEncoding(kScriptPart)).toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return browser_.text("main td:nth-child(4)").value_or("") == kScriptPart.toStdString(); }, kWaitMs));
        QVERIFY(browser_.run("return document.querySelectorAll('main img').length;") == 0);
        QVERIFY(!browser_.alertText());
    }

    void thePageOnlyReadsAndSaysWhatItAllows() {
        // A plain HTTP client, since the checks need headers, status codes and raw bodies. A
        // failed request gives an empty result, so each is tested before it is read.
        httplib::Client client("127.0.0.1", port_);
        const auto page = client.Get("/");
        QVERIFY(page);
        const std::string policy = page->get_header_value("Content-Security-Policy");
        QVERIFY(policy.find("script-src 'self'") != std::string::npos);
        QVERIFY(policy.find("default-src 'none'") != std::string::npos);
        const auto posted = client.Post("/api/stations", "{}", "application/json");
        QVERIFY(posted);
        QCOMPARE(posted->status, 405);
        const auto csv = client.Get("/export.csv?station=st2");
        QVERIFY(csv && csv->status == 200);
        QVERIFY(csv->body.find("\"<img src=x onerror=alert(1)>\"") == std::string::npos);  // no quoting needed: no comma
        QVERIFY(csv->body.find("<img src=x onerror=alert(1)>") != std::string::npos);
        const auto workbook = client.Get("/export.xlsx?station=st2");
        QVERIFY(workbook && workbook->status == 200);
        // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
        QVERIFY(workbook->body.starts_with("PK"));
        const auto wrong = client.Get("/export.csv?from=yesterday");
        QVERIFY(wrong && wrong->status == 400);
        QCOMPARE(QString::fromStdString(wrong->body).trimmed(), QString("from: expected a date YYYY-MM-DD"));
    }

    void screenshots() {
        const QString folder = qEnvironmentVariable("VX_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("VX_SCREENSHOTS names no folder");
        const double values[] = {20.3, 21.1, 19.8, 20.6, 20.9, 19.5, 20.2, 21.4, 20.0, 20.7, 19.9, 20.4};
        // Parts A-2 to A-13. With the two OK captures and the NG one from before, st2 comes to the
        // lot of 15 awaited below.
        for (int i = 0; i < 12; ++i) stations_["st2"]->capture(values[i], true, QString("A-%1").arg(i + 2));
        // Two minutes of readings at 0.5 s.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-120);
        // 240 readings 500 ms apart fill the 120 s since start, the last one half a second before
        // its end. The values swing between 18.5 and 21.5 mT.
        for (int i = 0; i < 240; ++i) stations_["st2"]->sample(20.0 + std::sin(i / 15.0) * 1.5, start.addMSecs(i * 500));
        QVERIFY(browser_.open(url("/").toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return tile("st2").contains("lot 15"); }, kWaitMs));
        QFile overview(folder + "/line-overview.png");
        QVERIFY(overview.open(QIODevice::WriteOnly) && overview.write(QByteArray::fromStdString(browser_.screenshot())) > 0);
        QVERIFY(browser_.open(url("/station?name=st2").toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return browser_.run("return document.querySelectorAll('#control canvas').length > 0 && document.querySelectorAll('#readings canvas').length > 0;") == true; }, kWaitMs));
        QFile station(folder + "/line-station.png");
        QVERIFY(station.open(QIODevice::WriteOnly) && station.write(QByteArray::fromStdString(browser_.screenshot())) > 0);
    }

    void thePageWorksAfterTheCollectorRestarts() {
        QVERIFY(browser_.open(url("/").toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return tileClass("st3").contains("alarm"); }, kWaitMs));
        const QString before = tile("st2");
        QVERIFY(collector_->stop());
        // A new object with the same arguments: the same database, alarm file and port, so what
        // the page shows next has to come from what outlived the old collector.
        collector_ = std::make_unique<PageCollector>();
        QVERIFY2(collector_->start(*broker_, collectorArguments()), qPrintable(collector_->errors()));
        // The open page reconnects by itself and shows what it showed.
        QVERIFY(QTest::qWaitFor([&] { return browser_.text("#live").value_or("") == "live"; }, kWaitMs));
        stations_["st2"]->capture(21.0, true, "A-after");
        // Comparing with the earlier text matters, as that text already contained "OK" and would
        // satisfy the second condition alone.
        QVERIFY(QTest::qWaitFor([&] { return tile("st2") != before && tile("st2").contains("OK"); }, kWaitMs));
        // Neither st3 nor st1 has sent anything since the restart, so the alarm and the offline
        // state must have been kept.
        QVERIFY(tileClass("st3").contains("alarm"));
        QVERIFY(tile("st3").contains("3 NG in a row"));
        QVERIFY(tile("st1").contains("OFFLINE since"));
        // A reload shows the same.
        const QString st3 = tile("st3");
        QVERIFY(browser_.open(url("/").toStdString()));
        QVERIFY(QTest::qWaitFor([&] { return tile("st3") == st3; }, kWaitMs));
    }
};

}  // namespace vx::e2e

// The moc file is included below because the Q_OBJECT class is defined in this source file;
// without it the test slots would not be found.
QTEST_MAIN(vx::e2e::LinePageTest)
#include "line_page_test.moc"
