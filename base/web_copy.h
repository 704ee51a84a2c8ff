#pragma once
// Downloads over HTTPS (the update checks, CreateWebCopy). Only https addresses are fetched, also
// after a redirect; the peer's certificate is always verified. A transfer runs asynchronously: the
// caller either listens for `finished` or waits in Get(), which keeps the event loop (and so the
// window) running. A server that does not answer in time (connect time-out) or stops sending
// (transfer time-out) ends the transfer with an error, as does Cancel().
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vx::base {

class TWebCopy : public QObject {
    Q_OBJECT
  public:
    struct Result {
        bool Ok = false;
        QByteArray Data;
        QString Error;  // German, for the user
        int HttpStatus = 0;
        bool TimedOut = false;
        bool Canceled = false;
    };

    explicit TWebCopy(QObject* parent = nullptr);
    ~TWebCopy() override;

    int ConnectTimeoutMs = 15000;   // until the answer's headers arrive
    int TransferTimeoutMs = 30000;  // longest pause between two pieces of data
    qint64 MaxBytes = qint64(512) << 20;
    QString UserAgent = QStringLiteral("WebCopy");

    static bool IsAllowedUrl(const QUrl& Url);  // https with a host
    void Start(const QUrl& Url);
    void Cancel();
    // Cancels every transfer of the process (main thread): the program is ending, and a check
    // that waits for a silent network must not hold it up.
    static void CancelAll();
    bool Running() const { return reply_ != nullptr; }
    // Starts and waits for the end with the event loop running.
    Result Get(const QUrl& Url);

    // Tests: certificates trusted besides the system's (verification itself stays on).
    static void SetExtraCaCertificatesForTesting(const QList<QSslCertificate>& Certificates);

  signals:
    void progress(qint64 Received, qint64 Total);
    void finished(const vx::base::TWebCopy::Result& Result);

  private:
    void finish(Result result);
    void onReadyRead();

    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer* timer_ = nullptr;
    QByteArray data_;
    bool headersSeen_ = false;
    bool timedOut_ = false;
    bool canceled_ = false;
    QString refusal_;
};

// CreateWebCopy: the address's content into File (through the no-follow walk). False with the
// reason in *Error.
bool DownloadToFile(const QUrl& Url, const QString& File, QString* Error = nullptr);

}  // namespace vx::base
