#pragma once
// A real PostgreSQL server for a test: a cluster of its own made by initdb in
// a temporary folder, one user with a password, listening on a Unix socket in
// that folder and on 127.0.0.1 at a free port, stopped and removed at the end.
// The server refuses to run as root: a test run as root runs it as the user
// "nobody", in a folder of /tmp that user owns (the test's own temporary
// folder is root's alone).
#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "tests/e2e/mqtt_broker.h"

namespace vx::e2e {

// The server's programs: Debian keeps them in a folder of their version, off the PATH.
inline QString postgres_program(const QString& name) {
    QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString path = "/usr/lib/postgresql/" + version + "/bin/" + name;
        if (QFile::exists(path)) return path;
    }
    return QStandardPaths::findExecutable(name);
}

class PostgresServer {
public:
    static constexpr const char* kUser = "vx";
    static constexpr const char* kPassword = "plant-secret";
    // The server's settings beyond its defaults; fsync off: a test is of the collector, not of the server's disk.
    QString settings = "-c fsync=off";

    PostgresServer() : port_(free_port()) {
        QByteArray pattern = (QDir::tempPath() + "/vx350-postgres-XXXXXX").toUtf8();
        if (::mkdtemp(pattern.data())) folder_ = QString::fromUtf8(pattern);
        const passwd* nobody = ::getuid() == 0 ? ::getpwnam("nobody") : nullptr;
        if (nobody && !folder_.isEmpty() && ::chown(pattern.constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            folder_.clear();
        asNobody_ = nobody != nullptr;
    }
    ~PostgresServer() {
        if (started_) serverCommand({"stop", "-m", "immediate"});
        if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
    }

    // Makes the cluster at the first start; false with `problem` when the server cannot run here.
    bool start() {
        if (folder_.isEmpty()) return problem_ = "no folder for the server in " + QDir::tempPath(), false;
        if (postgres_program("initdb").isEmpty())
            return problem_ = "the PostgreSQL server is not installed (Debian: postgresql)", false;
        if (!QFile::exists(folder_ + "/data/PG_VERSION")) {
            const QString passwordFile = folder_ + "/password";
            QFile file(passwordFile);
            if (!file.open(QIODevice::WriteOnly)) return problem_ = "cannot write " + passwordFile, false;
            file.write(kPassword);
            file.close();
            if (asNobody_) QFile::setPermissions(passwordFile, QFile::ReadOwner | QFile::ReadOther);
            const bool made = run(postgres_program("initdb"),
                                  {"-D", folder_ + "/data", "-U", kUser, "--pwfile", passwordFile, "-A",
                                   "scram-sha-256", "--no-locale", "-E", "UTF8", "--no-sync"});
            QFile::remove(passwordFile);
            if (!made) return false;
        }
        started_ = serverCommand({"start", "-w", "-t", "60", "-l", folder_ + "/server.log", "-o",
                                  QString("-k %1 -p %2 -c listen_addresses=127.0.0.1 %3").arg(folder_).arg(port_).arg(settings)});
        return started_;
    }
    // "fast": the sessions are ended and the server shuts down in order; "immediate": as a crash.
    bool stop(const QString& mode = "fast") {
        started_ = !serverCommand({"stop", "-w", "-m", mode});
        return !started_;
    }

    bool createDatabase(const QString& name) { return execute("postgres", "CREATE DATABASE " + name); }
    // The rows of a query, each row's values joined by '|' (NULL as "-"); empty on an error, which goes to problem().
    QStringList query(const QString& database, const QString& sql) {
        QStringList rows;
        PGconn* db = connect(database);
        PGresult* result = PQexec(db, sql.toUtf8().constData());
        if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK)
            problem_ = QString::fromUtf8(PQresultErrorMessage(result));
        for (int row = 0; row < PQntuples(result); ++row) {
            QStringList values;
            for (int column = 0; column < PQnfields(result); ++column)
                values << (PQgetisnull(result, row, column) ? "-" : QString::fromUtf8(PQgetvalue(result, row, column)));
            rows << values.join('|');
        }
        PQclear(result);
        PQfinish(db);
        return rows;
    }
    bool execute(const QString& database, const QString& sql) {
        problem_.clear();
        query(database, sql);
        return problem_.isEmpty();
    }

    // The URLs of a database on the server's socket and on its TCP port.
    QString socketUrl(const QString& database) const {
        return QString("postgresql:///%1?host=%2&port=%3").arg(database, folder_).arg(port_);
    }
    QString tcpUrl(const QString& database) const {
        return QString("postgresql://127.0.0.1:%1/%2").arg(port_).arg(database);
    }
    // A credentials file for --database-credentials, readable by its owner only.
    QString credentialsFile(const QString& folder, const QString& password = kPassword) const {
        const QString path = folder + "/database-" + password + ".cred";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(QString("username=%1\npassword=%2\n").arg(kUser, password).toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    const QString& problem() const { return problem_; }
    const QString& folder() const { return folder_; }
    QString log() const {
        QFile file(folder_ + "/server.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    PGconn* connect(const QString& database) const {
        const QByteArray host = folder_.toUtf8(), port = QByteArray::number(port_), name = database.toUtf8();
        const char* keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {host.constData(), port.constData(), name.constData(), kUser, kPassword, nullptr};
        return PQconnectdbParams(keywords, values, 0);
    }
    bool serverCommand(const QStringList& arguments) {
        return run(postgres_program("pg_ctl"), QStringList{"-D", folder_ + "/data"} + arguments);
    }
    // A server program as the server's user; its output becomes the problem when it fails.
    bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (asNobody_) process.start("runuser", QStringList{"-u", "nobody", "--", program} + arguments);
        else process.start(program, arguments);
        const bool done = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                          process.exitCode() == 0;
        if (!done) problem_ = program + " " + arguments.join(' ') + ": " + QString::fromUtf8(process.readAll()) + log();
        return done;
    }

    QString folder_;
    int port_;
    bool asNobody_ = false;
    bool started_ = false;
    QString problem_;
};

}  // namespace vx::e2e
