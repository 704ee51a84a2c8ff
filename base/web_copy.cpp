#include "base/web_copy.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstring>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::base {

namespace {

QList<QSslCertificate>& extraCertificates() {
    static QList<QSslCertificate> certificates;
    return certificates;
}

}  // namespace

namespace {
// The transfers that exist now (all on the main thread).
QList<TWebCopy*>& liveCopies() {
    static QList<TWebCopy*> copies;
    return copies;
}
}  // namespace

void TWebCopy::CancelAll() {
    for (TWebCopy* copy : QList<TWebCopy*>(liveCopies())) copy->Cancel();
}

TWebCopy::TWebCopy(QObject* parent) : QObject(parent) {
    liveCopies().append(this);
    manager_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!reply_) return;
        timedOut_ = true;
        reply_->abort();
    });
}

TWebCopy::~TWebCopy() {
    liveCopies().removeAll(this);
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void TWebCopy::SetExtraCaCertificatesForTesting(const QList<QSslCertificate>& Certificates) {
    extraCertificates() = Certificates;
}

bool TWebCopy::IsAllowedUrl(const QUrl& Url) {
    return Url.isValid() && Url.scheme() == QLatin1String("https") && !Url.host().isEmpty();
}

void TWebCopy::Start(const QUrl& Url) {
    if (reply_) Cancel();
    data_.clear();
    headersSeen_ = timedOut_ = canceled_ = false;
    refusal_.clear();
    if (!IsAllowedUrl(Url)) {
        Result result;
        result.Error = QStringLiteral("Nur https-Adressen werden geladen: %1")
                           .arg(Url.toDisplayString(QUrl::RemoveUserInfo));
        // Reported from the event loop, as every other end of a transfer.
        QTimer::singleShot(0, this, [this, result] { emit finished(result); });
        return;
    }
    QNetworkRequest request(Url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!extraCertificates().isEmpty()) ssl.addCaCertificates(extraCertificates());
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);

    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (IsAllowedUrl(target)) {
            emit reply_->redirectAllowed();
        } else {
            refusal_ = QStringLiteral("Weiterleitung auf eine Adresse ohne https abgelehnt");
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        headersSeen_ = true;
        timer_->start(TransferTimeoutMs);
    });
    connect(reply_, &QNetworkReply::readyRead, this, &TWebCopy::onReadyRead);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        emit progress(got, total);
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        timer_->stop();
        Result result;
        result.HttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isReadable()) data_ += reply->readAll();
        result.TimedOut = timedOut_;
        result.Canceled = canceled_;
        if (!refusal_.isEmpty()) {
            result.Error = refusal_;
        } else if (timedOut_) {
            result.Error = headersSeen_ ? QStringLiteral("Der Server sendet keine Daten mehr")
                                        : QStringLiteral("Der Server antwortet nicht");
        } else if (canceled_) {
            result.Error = QStringLiteral("Abgebrochen");
        } else if (reply->error() != QNetworkReply::NoError) {
            result.Error = reply->errorString();
        } else if (result.HttpStatus != 200) {
            result.Error = QStringLiteral("Der Server antwortet mit %1").arg(result.HttpStatus);
        } else {
            result.Ok = true;
            result.Data = data_;
        }
        data_.clear();
        reply->deleteLater();
        emit finished(result);
    });
    timer_->start(ConnectTimeoutMs);
}

void TWebCopy::onReadyRead() {
    if (!reply_) return;
    data_ += reply_->readAll();
    timer_->start(TransferTimeoutMs);
    if (data_.size() > MaxBytes) {
        refusal_ = QStringLiteral("Die Datei ist größer als erwartet");
        reply_->abort();
    }
}

void TWebCopy::Cancel() {
    if (!reply_) return;
    canceled_ = true;
    reply_->abort();
}

TWebCopy::Result TWebCopy::Get(const QUrl& Url) {
    Result result;
    bool done = false;
    auto connection = connect(this, &TWebCopy::finished, this, [&](const Result& r) {
        result = r;
        done = true;
    });
    Start(Url);
    // Events are handled while waiting (also after the application was asked to quit, when a
    // nested event loop would return at once); the time-outs guarantee an end.
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    disconnect(connection);
    return result;
}

bool DownloadToFile(const QUrl& Url, const QString& File, QString* Error) {
    TWebCopy copy;
    const TWebCopy::Result result = copy.Get(Url);
    if (!result.Ok) {
        if (Error) *Error = result.Error;
        return false;
    }
    const int rc = vx::platform::saveFile(QFile::encodeName(File).toStdString(),
                                          result.Data.constData(), size_t(result.Data.size()));
    if (rc != 0) {
        if (Error) *Error = QString::fromStdString(vx::platform::errorText(rc));
        return false;
    }
    return true;
}

}  // namespace vx::base
