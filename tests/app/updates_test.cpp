// The update checks against a local HTTPS server (openssl s_server -HTTP) whose self-signed
// certificate the test trusts; the update keys are made by the test. Nothing leaves 127.0.0.1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include "app/frame/update_install.h"
#include "app/frame/updates.h"
#include "app/frame/upgrade_info.h"
#include "frame_api/main_frame.h"
#include "frame_api/settings_model.h"
#include "base/web_copy.h"
#include "tests/support/sandbox.h"
#include "tests/support/signed_zip.h"

using namespace vx::app;
using vx::base::TWebCopy;

namespace {

class UpdateFrame : public IMainFrame {
  public:
    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return 0; }
    bool IsBusy() const override { return false; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return admin; }
    vx::base::TProfileIniFile* SettingsFile() override { return nullptr; }
    TQuillmarkSettings& Settings() override { return settings; }
    int AskQuestion(const QString& Text) override {
        seen << Text;
        return answer;
    }
    void ShowInfoMessage(const QString& Text) override { seen << Text; }
    void ShowErrorMessage(const QString& Text) override { seen << Text; }
    bool RestartElevatedFor(const QString& Action) override {
        restarts << Action;
        return false;
    }

    bool admin = true;
    int answer = vx::ui::mrYes;
    QStringList seen, restarts;
    TQuillmarkSettings settings;
};

using vxtest::makeZip;
using vxtest::SigningKey;

class UpdatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        www = QString::fromStdString(box.makeDir("www"));
        program = QString::fromStdString(box.makeDir("program"));
        temp = QString::fromStdString(box.tmpDir());
        const QString cert = temp + "/cert.pem", key = temp + "/key.pem";
        QProcess req;
        req.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2", "-keyout",
                              key, "-out", cert});
        ASSERT_TRUE(req.waitForFinished(20000));
        ASSERT_EQ(req.exitCode(), 0) << req.readAllStandardError().toStdString();
        TWebCopy::SetExtraCaCertificatesForTesting(QSslCertificate::fromPath(cert));

        port = freePort();
        server.setWorkingDirectory(www);
        server.start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(port), "-cert",
                                 cert, "-key", key, "-HTTP", "-quiet"});
        ASSERT_TRUE(server.waitForStarted());
        bool up = false;
        for (int i = 0; i < 200 && !up; ++i) {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", quint16(port));
            up = probe.waitForConnected(50);
            if (!up) QTest::qWait(20);
        }
        ASSERT_TRUE(up) << "s_server did not come up";
        SetUpdatePublicKeyForTesting(signer.publicKey());

        updates = std::make_unique<TUpdates>(
            frame, TUpdates::TFrameState{busy, wizard, lastCheck, neverShow});
        updates->RunningVersion = "8.0.0.0";
        updates->ProgramFolder = program;
        updates->TempFolder = temp;
        updates->ConnectTimeoutMs = 5000;
        updates->OnRestart = [this] { ++restarts; };
    }
    void TearDown() override {
        server.kill();
        server.waitForFinished();
        TWebCopy::SetExtraCaCertificatesForTesting({});
        SetUpdatePublicKeyForTesting(std::nullopt);
        TfmUpgradeInfo::SetShowHook(nullptr);
    }

    static int freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    QString url(const QString& name) const { return QString("https://127.0.0.1:%1/%2").arg(port).arg(name); }
    // s_server -HTTP sends each file as the whole answer: headers with the length, then the data.
    void put(const QString& name, const QByteArray& data) {
        QFile f(www + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                QByteArray::number(data.size()) + "\r\nConnection: close\r\n\r\n" + data);
    }
    void putProgramFile(const QString& name, const QByteArray& data) {
        QFile f(program + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Publishes a version with its archive; the signature is over `signedBytes` when given.
    void publish(const QString& version, const QByteArray& archive,
                 std::optional<QByteArray> signedBytes = std::nullopt) {
        put("update.zip", archive);
        put("update.zip.sig", signer.sign(signedBytes ? *signedBytes : archive).toBase64());
        put("control.inf", QString("[Update]\nVersion=%1\nArchive=%2\nSignature=%3\n")
                               .arg(version, url("update.zip"), url("update.zip.sig")).toUtf8());
        updates->FUpdateUrl = url("control.inf");
    }
    QStringList tempLeftovers() const {
        return QDir(temp).entryList({"vx-update-*"}, QDir::AllEntries | QDir::Hidden);
    }
    QByteArray programFile(const QString& name) const {
        QFile f(program + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString www, program, temp;
    int port = 0;
    QProcess server;
    SigningKey signer;
    UpdateFrame frame;
    bool busy = false, wizard = false, neverShow = false;
    vx::base::TDateTime lastCheck = 0;
    int restarts = 0;
    std::unique_ptr<TUpdates> updates;
};

}  // namespace

TEST(UpdateControlFile, VersionsAndAddressesAreChecked) {
    EXPECT_TRUE(IsNewerVersion("8.10", "8.9.9.9"));
    EXPECT_FALSE(IsNewerVersion("8.0", "8.0.0.0"));
    EXPECT_FALSE(IsNewerVersion("9.0<b>", "8.0"));
    EXPECT_TRUE(ParseUpdateControlFile("[Update]\nVersion=9.1\nArchive=https://h/a.zip\n"
                                       "Signature=https://h/a.sig\n"));
    EXPECT_FALSE(ParseUpdateControlFile("[Update]\nVersion=9.1\nArchive=http://h/a.zip\n"
                                        "Signature=https://h/a.sig\n"));
    EXPECT_FALSE(ParseUpdateControlFile("[Update]\nVersion=9.1 beta\nArchive=https://h/a.zip\n"
                                        "Signature=https://h/a.sig\n"));
}

TEST_F(UpdatesTest, ANewerVersionShowsTheNoticeAfterTenIdleTicks) {
    publish("9.2.0.0", makeZip(temp + "/a.zip", {{"Quillmark", "neu", 0100755}}));
    for (int tick = 0; tick < 9; ++tick) updates->OnNewVersionTimer();
    // A long action holds the count, and so does the setup wizard at ten.
    busy = true;
    updates->OnNewVersionTimer();
    busy = false;
    EXPECT_EQ(updates->FSecondsSinceCall, 9);
    updates->OnNewVersionTimer();
    wizard = true;
    updates->OnNewVersionTimer();
    wizard = false;
    EXPECT_TRUE(updates->lblNewversion->isHidden());
    updates->OnNewVersionTimer();
    EXPECT_FALSE(updates->lblNewversion->isHidden());
    EXPECT_NE(updates->lblNewversion->text().indexOf("Es ist eine neuere Version (9.2.0.0) verfügbar"), -1);
}

TEST_F(UpdatesTest, StatusTextsAreEscaped) {
    updates->WebUpdateStatus("<img src=x>", 5);
    EXPECT_EQ(updates->lblNewversion->text().indexOf("<img"), -1);
    EXPECT_NE(updates->lblNewversion->text().indexOf("&lt;img src=x&gt;"), -1);
    const QString before = updates->lblNewversion->text();
    updates->WebUpdateStatus("Version:1.0", 4);
    EXPECT_EQ(updates->lblNewversion->text(), before);
}

TEST_F(UpdatesTest, ASignedArchiveReplacesTheProgramFilesAndRestarts) {
    putProgramFile("Quillmark", "alt");
    publish("9.0.0.0", makeZip(temp + "/a.zip", {{"Quillmark", "neu", 0100755},
                                                 {"Themes/Coral.vsf", "[Style]", 0100644}}));
    updates->btnUpdate2Click(0);
    ASSERT_TRUE(updates->FLastInstall.Ok) << updates->FLastInstall.Error.toStdString();
    EXPECT_EQ(programFile("Quillmark"), "neu");
    EXPECT_EQ(programFile("Themes/Coral.vsf"), "[Style]");
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(tempLeftovers().isEmpty());
    EXPECT_FALSE(busy);
}

TEST_F(UpdatesTest, ATamperedOrEscapingArchiveChangesNothing) {
    putProgramFile("Quillmark", "alt");
    const QByteArray archive = makeZip(temp + "/a.zip", {{"Quillmark", "neu", 0100755}});
    QByteArray tampered = archive;
    tampered[tampered.indexOf("Quillmark") + 2] = 'X';
    publish("9.0.0.0", tampered, archive);
    updates->CheckForUpdates(false);
    EXPECT_FALSE(updates->FLastInstall.Ok);
    EXPECT_NE(updates->FLastInstall.Error.indexOf("nicht vom Hersteller signiert"), -1);
    EXPECT_EQ(programFile("Quillmark"), "alt");
    EXPECT_TRUE(tempLeftovers().isEmpty());

    // Signed, but with entries that leave the folder or are links.
    for (const auto& [name, mode] : std::vector<std::pair<QString, int>>{
             {"../escaped", 0100644}, {"/abs", 0100644}, {"link", 0120777}}) {
        publish("9.0.0.0", makeZip(temp + "/b.zip", {{"Quillmark", "neu", 0100755},
                                                     {name, "x", mode}}));
        QFile::remove(temp + "/b.zip");
        updates->CheckForUpdates(false);
        EXPECT_FALSE(updates->FLastInstall.Ok) << name.toStdString();
        EXPECT_EQ(programFile("Quillmark"), "alt") << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QFileInfo(program).absolutePath() + "/escaped"));
    EXPECT_EQ(restarts, 0);
}

TEST_F(UpdatesTest, WithoutAdministratorRightsNothingIsInstalled) {
    frame.admin = false;
    publish("9.0.0.0", makeZip(temp + "/a.zip", {{"Quillmark", "neu", 0100755}}));
    updates->CheckForUpdates(true);
    EXPECT_EQ(programFile("Quillmark"), "<missing>");
    ASSERT_EQ(frame.seen.size(), 1);
    EXPECT_NE(frame.seen[0].indexOf("Administratorrechte"), -1);
    // The notice link asks for the elevated restart with "upd".
    updates->lblNewVersionAnchorClick("update");
    EXPECT_EQ(frame.restarts, QStringList{"upd"});
    // While the setup wizard is open only the hint.
    wizard = true;
    updates->lblNewVersionAnchorClick("update");
    EXPECT_EQ(frame.restarts.size(), 1);
}

TEST_F(UpdatesTest, AMuteServerTimesOutWhileTheWindowStaysResponsive) {
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    updates->ConnectTimeoutMs = 600;
    updates->FUpdateUrl = QString("https://127.0.0.1:%1/control.inf").arg(mute.serverPort());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    EXPECT_FALSE(updates->IsUpdateAvailable());
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(updates->FLastError, "Der Server antwortet nicht");
}

TEST_F(UpdatesTest, PlainHttpIsNeverFetched) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    updates->FUpdateUrl = QString("http://127.0.0.1:%1/control.inf").arg(plain.serverPort());
    EXPECT_FALSE(updates->IsUpdateAvailable());
    EXPECT_NE(updates->FLastError.indexOf("https"), -1);
    QTest::qWait(50);
    EXPECT_FALSE(plain.hasPendingConnections());
    // Nor an archive named by an otherwise good control file.
    put("control.inf", QString("[Update]\nVersion=9.0\nArchive=http://127.0.0.1:%1/a.zip\n"
                               "Signature=%2\n").arg(plain.serverPort()).arg(url("s")).toUtf8());
    updates->FUpdateUrl = url("control.inf");
    EXPECT_FALSE(updates->IsUpdateAvailable());
}

TEST_F(UpdatesTest, TheMajorVersionCheckComesEvery14Days) {
    int shown = 0;
    QString html;
    TfmUpgradeInfo::SetShowHook([&](TfmUpgradeInfo& window) {
        ++shown;
        html = window.HTMLViewer1->toPlainText();
        window.cbDoNeverShow->setChecked(true);
        return 1;
    });
    put("new.html", "<p>Version 9 ist da</p>");
    put("check.ini", QString("[new]\nnewurl=%1\n").arg(url("new.html")).toUtf8());
    updates->FUpgradeUrl = url("check.ini");
    const vx::base::TDateTime now = 45000.5;
    updates->Now = [now] { return now; };

    lastCheck = now - 13.9;
    updates->CheckForNewMainVersion();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(lastCheck, now - 13.9);

    lastCheck = now - 14;
    updates->CheckForNewMainVersion();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(html, "Version 9 ist da");
    EXPECT_TRUE(neverShow);
    EXPECT_EQ(lastCheck, now);
    EXPECT_FALSE(busy);

    // Never again once ticked.
    lastCheck = now - 30;
    updates->CheckForNewMainVersion();
    EXPECT_EQ(shown, 1);
}

TEST_F(UpdatesTest, AnEmptyNewUrlShowsNoWindowButAdvancesTheDate) {
    int shown = 0;
    TfmUpgradeInfo::SetShowHook([&](TfmUpgradeInfo&) { return ++shown; });
    put("check.ini", "[new]\nnewurl=\n");
    updates->FUpgradeUrl = url("check.ini");
    updates->Now = [] { return 45000.0; };
    lastCheck = 44000;
    updates->CheckForNewMainVersion();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(lastCheck, 45000.0);
    // A page address that is not https is not fetched either.
    put("check.ini", "[new]\nnewurl=http://127.0.0.1:1/x.html\n");
    lastCheck = 44000;
    updates->CheckForNewMainVersion();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(lastCheck, 45000.0);
}

TEST(UpgradeInfo, OnlyHttpsLinksAreOpened) {
    TfmUpgradeInfo window;
    QList<QUrl> opened;
    window.OpenUrl = [&](const QUrl& url) { opened << url; };
    EXPECT_TRUE(window.HTMLViewer1HotSpotClick(QUrl("https://example.invalid/x")));
    EXPECT_TRUE(window.HTMLViewer1HotSpotClick(QUrl("file:///etc/passwd")));
    EXPECT_TRUE(window.HTMLViewer1HotSpotClick(QUrl("http://example.invalid/")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.invalid/x")});
}
