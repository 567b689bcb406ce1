#pragma once

// "Check Updates...": one GET to the update service, the reply read by UpdateInfo, and one of
// three message boxes. The exchange runs asynchronously on the UI thread's event loop (Qt
// Network does the socket and TLS work), so the window keeps painting and a silent service
// ends in the time-out's box instead of a frozen window.
//
// What the check refuses, all reported as the connection error:
// - a service address that is not strict https (the built-in one and the test override alike);
// - a certificate Qt does not trust or that does not name the host (Qt's checks, never off);
// - a reply of more than 64 KiB, an HTTP error, a redirect to another host, or no complete
//   answer within the time-out.
// A newer version's download address is opened in the browser only when it is https on the
// service's own host; nothing is downloaded or run by the program itself.

#include "ui/model/mainwindow/UpdateInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace mirsand {

// The texts of the check, as the user sees them.
struct UpdateCheckTexts
{
    static constexpr const char *kConnectionError =
        "Server connection error. Please check your Internet connection.";
    static constexpr const char *kErrorCaption = "Error";
    static constexpr const char *kUpdateAvailable = "There are some updates for the program.";
    static constexpr const char *kLatestVersion = "This is the latest version of the program.";
    static constexpr const char *kCompleteCaption = "Complete";
};

// The whole reply may not be longer than this.
inline constexpr qint64 kLargestUpdateReply = 64 * 1024;
// From sending the request to the last byte of the reply.
inline constexpr int kUpdateTimeoutMilliseconds = 20000;

class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    // owner: the window the boxes belong to. The check is the owner's child: when the window
    // goes, a running exchange ends silently with it.
    explicit UpdateCheck(QWidget *owner);
    ~UpdateCheck() override;

    // Starts a check, unless one is running or its box is open: then it does nothing and
    // returns false.
    bool Start();
    // Ends a running exchange without a box (the window is closing).
    void Cancel();
    bool IsRunning() const { return m_running; }

    // For tests: a shorter time-out.
    void SetTimeoutMilliseconds(int milliseconds) { m_timer.setInterval(milliseconds); }

signals:
    // After the box was closed (or nothing was shown because the check was cancelled).
    void finished();

private:
    void OnReadyRead();
    void OnReplyFinished();
    void OnTimeout();
    void EndExchange();
    void Report(bool succeeded);

    QWidget *m_owner;                           // not owned: our parent
    QNetworkAccessManager *m_network = nullptr; // a child of this object
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    UpdateInfo m_info;
    QString m_endpoint;
    qint64 m_received = 0;
    bool m_replyRefused = false;
    bool m_running = false;
};

} // namespace mirsand
