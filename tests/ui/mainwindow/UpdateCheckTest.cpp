// The update check against a scripted HTTPS service on 127.0.0.1 (tests/servers/
// update_service.py) with certificates of the tests' own authority: the three boxes, the
// address handed to the browser, the certificate and scheme checks, the time-out and the cap.

#include "support/TestCertificateAuthority.h"
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/app/Seams.h"
#include "ui/mainwindow/UpdateCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace mirsand::test {
namespace {

// One service process: answers every GET with body (or never, when silent) and logs
// "path<TAB>agent" per request.
class UpdateService
{
public:
    UpdateService(const std::string &body, ServerCertificate certificate, bool silent = false)
        : m_folder("mirsand-update-service")
    {
        const std::string folder = m_folder.Path();
        WriteTextFile(folder + "/body", body);
        const CertificateFiles &files = TestCertificateAuthority::Get().Files(certificate);
        std::vector<std::string> arguments = {
            "/usr/bin/python3",
            std::string(MIRSAND_SOURCE_DIR) + "/tests/servers/update_service.py",
            folder + "/ready",
            files.certificate,
            files.key,
            folder + "/body",
            folder + "/log"};
        if (silent)
            arguments.push_back("--silent");
        m_process = ServerProcess("update service", arguments, folder + "/output");
        m_port = WaitForPortFile(m_process, folder + "/ready");
    }

    QString Address(const char *scheme = "https") const
    {
        return QString("%1://127.0.0.1:%2/mirsand/check").arg(scheme).arg(m_port);
    }
    // The requests received: "path<TAB>agent" lines.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::istringstream log(ReadTextFile(m_folder.Path() + "/log"));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TemporaryFolder m_folder;
    ServerProcess m_process;
    int m_port = 0;
};

std::string Reply(const char *version, const std::string &download)
{
    return std::string("Version: ") + version + "\r\nDownload: " + download +
           "\r\nInfo: Faster uploads\r\n";
}

} // namespace

class UpdateCheckTest : public QObject
{
    Q_OBJECT

private:
    // Runs one check with the window as owner; returns the boxes shown.
    std::vector<ShownMessageBox> RunCheck(const QString &endpoint, int timeoutMs = 20000)
    {
        Seams().updateEndpoint.address = QUrl(endpoint);
        QWidget window;
        auto *check = new UpdateCheck(&window);
        check->SetTimeoutMilliseconds(timeoutMs);
        QSignalSpy finished(check, &UpdateCheck::finished);
        if (!check->Start()) {
            qWarning("the check did not start");
            return {};
        }
        if (!finished.wait(30000))
            qWarning("the check did not finish");
        return Seams().messageBoxes.shown;
    }

    static void VerifyOneBox(const std::vector<ShownMessageBox> &shown, const char *text,
                             const char *caption, MessageIcon icon)
    {
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].text, QString(text));
        QCOMPARE(shown[0].caption, QString(caption));
        QCOMPARE(shown[0].icon, icon);
        QCOMPARE(shown[0].buttons, MessageButtons::Ok);
    }

private slots:
    void initTestCase()
    {
        // Qt's own checks stay on; the tests' authority is simply one more trusted root.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(
            QString::fromStdString(TestCertificateAuthority::Get().CaFile()));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    void init() { ResetUiTestState(); }

    void latestVersionBox()
    {
        UpdateService service(Reply("1.6.0.0", "https://127.0.0.1/setup"),
                              ServerCertificate::Trusted);
        const auto shown = RunCheck(service.Address());
        VerifyOneBox(shown, UpdateCheckTexts::kLatestVersion, UpdateCheckTexts::kCompleteCaption,
                     MessageIcon::Information);
        QVERIFY(Seams().urlOpener.opened.empty());
        // One request, with the version and the agent name.
        const auto requests = service.Requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(QString::fromStdString(requests[0]),
                 QString("/mirsand/check?version=1.6.0.0&source=application\tMirsand/1.6.0.0"));
    }

    void updateBoxOpensTheDownloadAddress()
    {
        UpdateService service(Reply("1.6.0.1", "https://127.0.0.1:4443/mirsand/setup-1.6.0.1"),
                              ServerCertificate::Trusted);
        const auto shown = RunCheck(service.Address());
        VerifyOneBox(shown, UpdateCheckTexts::kUpdateAvailable, UpdateCheckTexts::kCompleteCaption,
                     MessageIcon::Information);
        QCOMPARE(Seams().urlOpener.opened.size(), size_t(1));
        QCOMPARE(Seams().urlOpener.opened[0].toString(),
                 QString("https://127.0.0.1:4443/mirsand/setup-1.6.0.1"));
    }

    // The notice is shown, but an address that is not https on the service's host is never
    // handed to the browser.
    void downloadAddressOnlyHttpsOnTheServiceHost()
    {
        const char *refused[] = {
            "http://127.0.0.1/setup",
            "https://127.0.0.2/setup",
            "https://user@127.0.0.1/setup",
            "file:///bin/sh",
            "https://evil.example\\@127.0.0.1/",
        };
        for (const char *address : refused) {
            ResetUiTestState();
            UpdateService service(Reply("2.0.0.0", address), ServerCertificate::Trusted);
            const auto shown = RunCheck(service.Address());
            VerifyOneBox(shown, UpdateCheckTexts::kUpdateAvailable,
                         UpdateCheckTexts::kCompleteCaption, MessageIcon::Information);
            QVERIFY2(Seams().urlOpener.opened.empty(), address);
        }
    }

    void incompleteReplyIsAConnectionError()
    {
        UpdateService service("Version: 1.6.0.1\nDownload: https://127.0.0.1/setup\n",
                              ServerCertificate::Trusted);
        VerifyOneBox(RunCheck(service.Address()), UpdateCheckTexts::kConnectionError,
                     UpdateCheckTexts::kErrorCaption, MessageIcon::Error);
    }

    void untrustedCertificateIsRefused()
    {
        UpdateService service(Reply("1.6.0.1", "https://127.0.0.1/setup"),
                              ServerCertificate::Untrusted);
        VerifyOneBox(RunCheck(service.Address()), UpdateCheckTexts::kConnectionError,
                     UpdateCheckTexts::kErrorCaption, MessageIcon::Error);
        QVERIFY(service.Requests().empty());
        QVERIFY(Seams().urlOpener.opened.empty());
    }

    void wrongHostCertificateIsRefused()
    {
        UpdateService service(Reply("1.6.0.1", "https://127.0.0.1/setup"),
                              ServerCertificate::WrongHost);
        VerifyOneBox(RunCheck(service.Address()), UpdateCheckTexts::kConnectionError,
                     UpdateCheckTexts::kErrorCaption, MessageIcon::Error);
        QVERIFY(service.Requests().empty());
    }

    // The override variable is checked like the built-in address: plain http is never asked.
    void plainHttpOverrideIsRefused()
    {
        UpdateService service(Reply("1.6.0.1", "https://127.0.0.1/setup"),
                              ServerCertificate::Trusted);
        SetUpdateEndpoint(nullptr); // the program's own: the variable, else the built-in one
        qputenv(kUpdateEndpointVariable, service.Address("http").toUtf8());
        QCOMPARE(CurrentUpdateEndpoint().Address().scheme(), QString("http"));
        QWidget window;
        auto *check = new UpdateCheck(&window);
        QSignalSpy finished(check, &UpdateCheck::finished);
        QVERIFY(check->Start());
        QVERIFY(finished.wait(10000));
        qunsetenv(kUpdateEndpointVariable);
        SetUpdateEndpoint(&Seams().updateEndpoint);
        VerifyOneBox(Seams().messageBoxes.shown, UpdateCheckTexts::kConnectionError,
                     UpdateCheckTexts::kErrorCaption, MessageIcon::Error);
        QVERIFY(service.Requests().empty());
    }

    // A service that never answers: the box comes after the time-out, and the event loop ran
    // the whole time (the window would have painted).
    void silentServiceTimesOutWithoutBlocking()
    {
        UpdateService service("", ServerCertificate::Trusted, true);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto shown = RunCheck(service.Address(), 1500);
        const qint64 ms = elapsed.elapsed();
        VerifyOneBox(shown, UpdateCheckTexts::kConnectionError, UpdateCheckTexts::kErrorCaption,
                     MessageIcon::Error);
        QVERIFY2(ms >= 1400, qPrintable(QString::number(ms)));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(service.Requests().size(), size_t(1));
    }

    // 65 KiB is more than any reply may be, even when its lines would make a good answer.
    void oversizedReplyIsRefused()
    {
        std::string body = Reply("1.6.0.1", "https://127.0.0.1/setup");
        body += std::string(65 * 1024 - body.size(), '\n');
        UpdateService service(body, ServerCertificate::Trusted);
        VerifyOneBox(RunCheck(service.Address()), UpdateCheckTexts::kConnectionError,
                     UpdateCheckTexts::kErrorCaption, MessageIcon::Error);
        QVERIFY(Seams().urlOpener.opened.empty());
        // Just under the cap is still read.
        ResetUiTestState();
        std::string fits = Reply("1.6.0.1", "https://127.0.0.1/setup");
        fits += std::string(64 * 1024 - fits.size(), '\n');
        UpdateService small(fits, ServerCertificate::Trusted);
        VerifyOneBox(RunCheck(small.Address()), UpdateCheckTexts::kUpdateAvailable,
                     UpdateCheckTexts::kCompleteCaption, MessageIcon::Information);
    }

    void secondCheckWhileOneRunsDoesNothing()
    {
        UpdateService service("", ServerCertificate::Trusted, true);
        Seams().updateEndpoint.address = QUrl(service.Address());
        QWidget window;
        auto *check = new UpdateCheck(&window);
        check->SetTimeoutMilliseconds(1000);
        QSignalSpy finished(check, &UpdateCheck::finished);
        QVERIFY(check->Start());
        QVERIFY(!check->Start());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        // Once over, a new check may start. It ends by the same time limit after the first:
        // an exchange the refused start had begun would have ended before it.
        QVERIFY(check->Start());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 2);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(2));
        QCOMPARE(service.Requests().size(), size_t(2));
    }

    // The window goes while the service is still silent: no box, ever.
    void closingTheWindowCancelsSilently()
    {
        UpdateService service("", ServerCertificate::Trusted, true);
        Seams().updateEndpoint.address = QUrl(service.Address());
        auto window = std::make_unique<QWidget>();
        // The limit leaves the request time to reach the service over TLS on a loaded machine
        // (a sanitizer build); the window must close while the check still runs.
        constexpr int kLimitMs = 4000;
        auto *check = new UpdateCheck(window.get());
        check->SetTimeoutMilliseconds(kLimitMs);
        QVERIFY(check->Start());
        QTRY_COMPARE_WITH_TIMEOUT(service.Requests().size(), size_t(1), kLimitMs);
        window.reset();
        // A second check with the same time limit, started later, ends later than the first
        // would have: its box is the only one.
        QWidget other;
        auto *second = new UpdateCheck(&other);
        second->SetTimeoutMilliseconds(kLimitMs);
        QSignalSpy finished(second, &UpdateCheck::finished);
        QVERIFY(second->Start());
        QVERIFY(finished.wait(4 * kLimitMs));
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text, QString(UpdateCheckTexts::kConnectionError));
    }

    // The three boxes as the user sees them (real message boxes, grabbed and closed).
    void screenshotsOfTheThreeBoxes()
    {
        struct Shot
        {
            std::string reply;
            const char *name;
            const char *text;
        };
        const Shot shots[] = {
            {"nothing", "update-error", UpdateCheckTexts::kConnectionError},
            {Reply("1.6.0.1", "https://127.0.0.1/setup"), "update-available",
             UpdateCheckTexts::kUpdateAvailable},
            {Reply("1.6.0.0", "https://127.0.0.1/setup"), "update-latest",
             UpdateCheckTexts::kLatestVersion},
        };
        SetMessageBoxes(nullptr);
        for (const Shot &shot : shots) {
            UpdateService service(shot.reply, ServerCertificate::Trusted);
            Seams().updateEndpoint.address = QUrl(service.Address());
            QWidget window;
            window.resize(400, 300);
            window.show();
            auto *check = new UpdateCheck(&window);
            QSignalSpy finished(check, &UpdateCheck::finished);
            QString seen;
            bool grabbed = false;
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                poll.stop();
                seen = box->text();
                grabbed = SaveGrab(box, shot.name);
                box->accept();
            });
            poll.start(20);
            QVERIFY(check->Start());
            QVERIFY(finished.wait(30000));
            QCOMPARE(seen, QString(shot.text));
            QVERIFY(grabbed);
        }
        SetMessageBoxes(&Seams().messageBoxes);
    }
};

MIRSAND_QT_TEST(UpdateCheckTest);

} // namespace mirsand::test

#include "UpdateCheckTest.moc"
