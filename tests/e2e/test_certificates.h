#pragma once
// Certificates made with openssl for a test's own CA, and the small files a
// test gives a program (credentials only their owner reads).
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace vx::e2e {

inline bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// A CA: its key and its own certificate, `ca`.key and `ca`.pem.
inline bool make_certificates(const QString& folder, const QString& ca) {
    const QString key = folder + "/" + ca;
    return run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + ca,
                           "-keyout", key + ".key", "-out", key + ".pem"});
}

// A key and a certificate `name`.pem for `subject`, signed by the CA `ca`,
// valid from now for `days` (-1: expired yesterday).
inline bool make_signed_certificate(const QString& folder, const QString& name, const QString& ca, const QString& subject,
                             const QByteArray& extensions = {}, int days = 2) {
    const QString base = folder + "/" + name;
    QStringList sign{"x509", "-req", "-in", base + ".csr", "-CA", folder + "/" + ca + ".pem", "-CAkey",
                     folder + "/" + ca + ".key", "-CAcreateserial", "-days", QString::number(days), "-out", base + ".pem"};
    if (!extensions.isEmpty()) {
        QFile file(base + ".ext");
        if (!file.open(QIODevice::WriteOnly) || file.write(extensions) != extensions.size()) return false;
        sign << "-extfile" << file.fileName();
    }
    // A private key only its owner reads, as the station wants it.
    return run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + subject, "-keyout", base + ".key",
                           "-out", base + ".csr"}) &&
           run("openssl", sign) && QFile(base + ".key").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

inline bool write_file(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text);
    file.close();
    return file.setPermissions(permissions);
}

}  // namespace vx::e2e
