#include "ui/mainwindow/UpdateCheck.h"

#include "ui/app/Seams.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWidget>

namespace mirsand {

UpdateCheck::UpdateCheck(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
    , m_network(new QNetworkAccessManager(this))
{
    // A redirect may not leave the service's scheme, host and port.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kUpdateTimeoutMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &UpdateCheck::OnTimeout);
}

UpdateCheck::~UpdateCheck()
{
    Cancel();
}

bool UpdateCheck::Start()
{
    if (m_running)
        return false;
    m_running = true;
    m_info.BeginReply();
    m_received = 0;
    m_replyRefused = false;

    // The built-in address and the tests' override pass the same check: https, a plain host.
    m_endpoint = CurrentUpdateEndpoint().Address().toString(QUrl::FullyEncoded);
    const std::string endpoint = m_endpoint.toStdString();
    const QUrl url(QString::fromStdString(FormatUpdateRequestUrl(endpoint)), QUrl::StrictMode);
    if (ParseStrictHttpsAuthority(endpoint).host.empty() || !url.isValid() ||
        url.scheme() != "https") {
        QMetaObject::invokeMethod(
            this, [this] { Report(false); }, Qt::QueuedConnection);
        return true;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(UpdateUserAgent()));
    request.setRawHeader("Content-type", "text/plain");
    // Always the service's current answer: nothing from a cache, nothing into one.
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Certificate and host checks stay as Qt makes them: no ignoreSslErrors anywhere.
    m_reply = m_network->get(request);
    // Qt buffers no more than the largest reply we accept (plus the byte that refuses it).
    m_reply->setReadBufferSize(kLargestUpdateReply + 1);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateCheck::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::OnReplyFinished);
    m_timer.start();
    return true;
}

void UpdateCheck::OnReadyRead()
{
    if (!m_reply || m_replyRefused)
        return;
    const QByteArray bytes = m_reply->read(kLargestUpdateReply + 1 - m_received);
    m_received += bytes.size();
    if (m_received > kLargestUpdateReply ||
        !m_info.FeedReply(std::string_view(bytes.constData(), bytes.size()))) {
        m_replyRefused = true;
        // finished follows, and reports the failure.
        m_reply->abort();
    }
}

void UpdateCheck::OnTimeout()
{
    if (!m_reply)
        return;
    m_replyRefused = true;
    m_reply->abort();
}

void UpdateCheck::OnReplyFinished()
{
    if (!m_reply)
        return;
    // What is still buffered belongs to the reply too.
    while (!m_replyRefused && m_reply->bytesAvailable() > 0)
        OnReadyRead();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool received = !m_replyRefused && m_reply->error() == QNetworkReply::NoError &&
                          status >= 200 && status < 300;
    const bool complete = m_info.EndReply();
    EndExchange();
    // The box opens from the event loop, not from inside the network reply's signal.
    QMetaObject::invokeMethod(
        this, [this, succeeded = received && complete] { Report(succeeded); },
        Qt::QueuedConnection);
}

void UpdateCheck::EndExchange()
{
    m_timer.stop();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void UpdateCheck::Cancel()
{
    if (!m_running)
        return;
    EndExchange();
    // A report already queued finds the check no longer running and shows nothing.
    m_running = false;
}

void UpdateCheck::Report(bool succeeded)
{
    if (!m_running)
        return;
    const QPointer<UpdateCheck> self(this);
    if (!succeeded) {
        ShowMessageBox(m_owner, UpdateCheckTexts::kConnectionError, UpdateCheckTexts::kErrorCaption,
                       MessageIcon::Error);
    } else if (m_info.IsNewerThanProgram()) {
        ShowMessageBox(m_owner, UpdateCheckTexts::kUpdateAvailable,
                       UpdateCheckTexts::kCompleteCaption, MessageIcon::Information);
        if (!self)
            return;
        const std::string &address = m_info.DownloadAddress();
        const QUrl download(QString::fromStdString(address), QUrl::StrictMode);
        const QUrl service(m_endpoint);
        // Both the strict text check and Qt's own reading of the address must agree.
        if (IsAllowedDownloadAddress(address, m_endpoint.toStdString()) && download.isValid() &&
            download.scheme() == "https" && download.userInfo().isEmpty() &&
            download.host() == service.host())
            OpenUrl(download);
    } else {
        ShowMessageBox(m_owner, UpdateCheckTexts::kLatestVersion,
                       UpdateCheckTexts::kCompleteCaption, MessageIcon::Information);
    }
    if (!self)
        return;
    m_running = false;
    emit finished();
}

} // namespace mirsand
