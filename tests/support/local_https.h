#pragma once
// A local HTTPS server for the download tests: openssl s_server on 127.0.0.1 with a self-signed
// certificate made for the test and trusted through TWebCopy's test hook (verification stays on).
// Serving, it answers each request with the file of its folder, which holds the whole answer
// (headers and data, see put()); stalled, it completes the TLS handshake, reads the request and
// never answers, so only a time-out or a cancel ends the transfer. The process is ended, by its id,
// when the object goes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "base/web_copy.h"
#include "tests/support/sandbox.h"

namespace vxtest {

class LocalHttps {
public:
    enum Mode { Serving, Stalled };

    // Folder: the files served (Serving only); the certificate goes beside it.
    LocalHttps(Mode Kind, const QString& Folder) : folder_(Folder) {
        const QString temp = QString::fromStdString(Sandbox::current().tmpDir());
        const QString cert = temp + "/local-https-cert.pem", key = temp + "/local-https-key.pem";
        if (!QFile::exists(cert)) {
            QProcess req;
            req.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2",
                                  "-keyout", key, "-out", cert});
            if (!req.waitForFinished(20000) || req.exitCode() != 0) {
                why_ = "openssl req failed: " + req.readAllStandardError().toStdString();
                return;
            }
        }
        vx::base::TWebCopy::SetExtraCaCertificatesForTesting(QSslCertificate::fromPath(cert));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        QStringList args = {"s_server", "-accept", QString("127.0.0.1:%1").arg(port_), "-cert",
                            cert, "-key", key};
        // Stalled, s_server echoes what the client sent to its output: the test sees the request.
        if (Kind == Serving) args << "-HTTP" << "-quiet";
        if (!Folder.isEmpty()) server_.setWorkingDirectory(Folder);
        QObject::connect(&server_, &QProcess::readyReadStandardOutput,
                         [this] { output_ += server_.readAllStandardOutput(); });
        server_.start("openssl", args);
        if (!server_.waitForStarted()) {
            why_ = "openssl s_server did not start";
            return;
        }
        for (int i = 0; i < 200 && !up_; ++i) {
            QTcpSocket s;
            s.connectToHost("127.0.0.1", quint16(port_));
            up_ = s.waitForConnected(50);
            if (!up_) QTest::qWait(20);
        }
        if (!up_) why_ = "openssl s_server did not come up";
    }
    ~LocalHttps() {
        server_.kill();
        server_.waitForFinished();
        vx::base::TWebCopy::SetExtraCaCertificatesForTesting({});
    }
    LocalHttps(const LocalHttps&) = delete;
    LocalHttps& operator=(const LocalHttps&) = delete;

    bool ok() const { return up_; }
    const std::string& why() const { return why_; }
    QString url(const QString& Name) const {
        return QString("https://127.0.0.1:%1/%2").arg(port_).arg(Name);
    }
    // Serving: Name answers with Data.
    void put(const QString& Name, const QByteArray& Data) const {
        QFile f(folder_ + "/" + Name);
        QDir().mkpath(QFileInfo(f).absolutePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        f.write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                QByteArray::number(Data.size()) + "\r\nConnection: close\r\n\r\n" + Data);
    }
    // Stalled: whether a request for Path ("/plugins.ini") has arrived and waits for its answer.
    bool requested(const QString& Path) const {
        return output_.contains("GET " + Path.toUtf8() + " ");
    }

private:
    QString folder_;
    QProcess server_;
    QByteArray output_;
    int port_ = 0;
    bool up_ = false;
    std::string why_;
};

}  // namespace vxtest
