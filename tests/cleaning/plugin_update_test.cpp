// The plug-in download against a local HTTPS server (openssl s_server -HTTP) whose self-signed
// certificate the test trusts, with a signing key made by the test. Nothing leaves 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <tuple>
#include <vector>

#include "base/signed_archive.h"
#include "base/web_copy.h"
#include "cleaning/plugin_download_page.h"
#include "cleaning/plugin_update.h"
#include "cleaning/plugins_page.h"
#include "tests/cleaning/plugins_fixture.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/signed_zip.h"

using namespace vx::cleaning;
using vx::base::TWebCopy;

namespace {

using vxtest::makeZip;
using vxtest::SigningKey;

QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

class PluginUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        www = QString::fromStdString(box.makeDir("www"));
        plugins = QString::fromStdString(box.makeDir("Plugins"));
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
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        server.setWorkingDirectory(www);
        server.start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(port), "-cert",
                                 cert, "-key", key, "-HTTP", "-quiet"});
        ASSERT_TRUE(server.waitForStarted());
        bool up = false;
        for (int i = 0; i < 200 && !up; ++i) {
            QTcpSocket s;
            s.connectToHost("127.0.0.1", quint16(port));
            up = s.waitForConnected(50);
            if (!up) QTest::qWait(20);
        }
        ASSERT_TRUE(up) << "s_server did not come up";
        vx::base::SetUpdatePublicKeyForTesting(signer.publicKey());

        options.ListUrl = QUrl(url("plugins.ini"));
        options.DefaultArchive = QUrl(url("compact.zip"));
        options.LastVersion = 1;
        options.PluginPath = plugins + "/";
        options.TempFolder = temp;
        options.ArchiveTransferStarts = [this] { ++archiveTransfers; };
        options.Events.EntryStarted = [this](const QString& name) { logged << name; };
    }
    void TearDown() override {
        server.kill();
        server.waitForFinished();
        TWebCopy::SetExtraCaCertificatesForTesting({});
        vx::base::SetUpdatePublicKeyForTesting(std::nullopt);
    }
    QString url(const QString& name) const {
        return QString("https://127.0.0.1:%1/%2").arg(port).arg(name);
    }
    void put(const QString& name, const QByteArray& data) {
        QFile f(www + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                QByteArray::number(data.size()) + "\r\nConnection: close\r\n\r\n" + data);
    }
    QByteArray plugInArchive() {
        return makeZip(temp + "/built.zip", {{"Internet/", {}, S_IFDIR | 0755},
                                             {"Internet/Neu.vxp", "[Plugin]\nName=Neu\n", S_IFREG | 0644},
                                             {"System.kat", "Kategorie", S_IFREG | 0644}});
    }
    QStringList leftovers() const {
        return QDir(temp).entryList({"vx-plugins-*"}, QDir::AllEntries | QDir::Hidden);
    }

    QString www, plugins, temp;
    int port = 0;
    QProcess server;
    SigningKey signer;
    TPluginCheckOptions options;
    int archiveTransfers = 0;
    QStringList logged;
};

}  // namespace

// A signed archive installs its plug-ins and names the offered version; the same archive with one
// byte changed, or with no signature beside it, writes nothing and leaves nothing in the temporary
// folder.
TEST_F(PluginUpdateTest, OnlyASignedArchiveIsInstalled) {
    const QByteArray archive = plugInArchive();
    put("plugins.ini", "[Header]\nVersionNr=7\n[compact]\nurl=" + url("sets/compact.zip").toUtf8() + "\n");
    ASSERT_TRUE(QDir(www).mkpath("sets"));

    QByteArray tampered = archive;
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
    put("sets/compact.zip", tampered);
    put("sets/compact.zip.sig", signer.sign(archive).toBase64());
    TPluginCheckResult result = CheckForNewPlugins(options);
    EXPECT_EQ(result.Outcome, TPluginCheck::InstallFailed) << result.Detail.toStdString();
    EXPECT_TRUE(filesBelow(plugins).isEmpty());

    put("sets/compact.zip", archive);
    {
        // No signature beside it: the answer a web server gives for a missing file.
        QFile missing(www + "/sets/compact.zip.sig");
        ASSERT_TRUE(missing.open(QIODevice::WriteOnly | QIODevice::Truncate));
        missing.write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    result = CheckForNewPlugins(options);
    EXPECT_EQ(result.Outcome, TPluginCheck::InstallFailed);
    EXPECT_TRUE(filesBelow(plugins).isEmpty());

    put("sets/compact.zip.sig", signer.sign(archive).toBase64());
    int last = 0;
    options.Events.Progress = [&](int percent) { last = percent; };
    result = CheckForNewPlugins(options);
    ASSERT_EQ(result.Outcome, TPluginCheck::Installed) << result.Detail.toStdString();
    EXPECT_EQ(result.Version, 7);
    EXPECT_EQ(filesBelow(plugins), (QStringList{"Internet/Neu.vxp", "System.kat"}));
    QFile neu(plugins + "/Internet/Neu.vxp");
    ASSERT_TRUE(neu.open(QIODevice::ReadOnly));
    EXPECT_EQ(neu.readAll(), "[Plugin]\nName=Neu\n");
    EXPECT_EQ(logged, (QStringList{"Internet/", "Internet/Neu.vxp", "System.kat"}));
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(leftovers().isEmpty());

    // Without a key in the build nothing installs, however well signed.
    vx::base::SetUpdatePublicKeyForTesting(QByteArray());
    QFile::remove(plugins + "/System.kat");
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::InstallFailed);
    EXPECT_FALSE(QFile::exists(plugins + "/System.kat"));
}

// The installed version is information only and fetches no archive; a newer one without [compact]
// does nothing; an http address, in the list or as the list, is refused before anything is fetched.
TEST_F(PluginUpdateTest, WhatTheListSaysDecidesWhatIsFetched) {
    put("plugins.ini", "[Header]\nVersionNr=1\n[compact]\nurl=" + url("compact.zip").toUtf8() + "\n");
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::UpToDate);
    put("plugins.ini", "[Header]\nVersionNr=5\n");
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::NoCompact);
    EXPECT_EQ(archiveTransfers, 0);

    // The list is read afresh each time, never a copy of an earlier one.
    put("plugins.ini", "[Header]\nVersionNr=1\n");
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::UpToDate);

    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    const QString http = QString("http://127.0.0.1:%1/compact.zip").arg(plain.serverPort());
    put("plugins.ini", "[Header]\nVersionNr=5\n[compact]\nurl=" + http.toUtf8() + "\n");
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::ListFailed);
    options.ListUrl = QUrl(QString("http://127.0.0.1:%1/plugins.ini").arg(plain.serverPort()));
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::ListFailed);
    QTest::qWait(50);
    EXPECT_FALSE(plain.hasPendingConnections());
    EXPECT_EQ(archiveTransfers, 0);
}

TEST_F(PluginUpdateTest, AStalledServerTimesOutWhileTheWindowStaysResponsive) {
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    options.ListUrl = QUrl(QString("https://127.0.0.1:%1/plugins.ini").arg(mute.serverPort()));
    options.ConnectTimeoutMs = 600;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    const TPluginCheckResult result = CheckForNewPlugins(options);
    EXPECT_EQ(result.Outcome, TPluginCheck::ListFailed);
    EXPECT_EQ(result.Detail, "Fehler: Kann Verbindung zum Internet nicht herstellen");
    EXPECT_GT(ticks, 3);
}

// One bad entry refuses the whole archive before anything is written, whatever stands before it;
// a text file named .zip is an error, never an installation.
TEST_F(PluginUpdateTest, ABadEntryRefusesTheWholeArchive) {
    struct Case { const char* name; QString entry; int mode; };
    const Case cases[] = {{"dotdot", "../x.sig", S_IFREG | 0644},
                          {"absolute", "/tmp/x", S_IFREG | 0644},
                          {"link", "Link.vxp", S_IFLNK | 0777},
                          {"device", "Geraet", S_IFCHR | 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = temp + "/" + c.name + ".zip";
        makeZip(file, {{"Gut.vxp", "gut", S_IFREG | 0644}, {c.entry, "/etc/passwd", c.mode}});
        const TUnzipResult result = UnzipArchive(file, plugins);
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.Error.isEmpty());
        EXPECT_TRUE(filesBelow(plugins).isEmpty());
        EXPECT_FALSE(QFile::exists(plugins + "/../x.sig"));
    }
    QFile text(temp + "/text.zip");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dies ist kein Archiv\n");
    text.close();
    EXPECT_FALSE(UnzipArchive(temp + "/text.zip", plugins).Ok);
    EXPECT_FALSE(UnzipArchive(temp + "/fehlt.zip", plugins).Ok);

    // Signed or not, through the download it is an error and the version is not taken over.
    put("plugins.ini", "[Header]\nVersionNr=3\n[compact]\n");
    put("compact.zip", "Dies ist kein Archiv\n");
    put("compact.zip.sig", signer.sign("Dies ist kein Archiv\n").toBase64());
    EXPECT_EQ(CheckForNewPlugins(options).Outcome, TPluginCheck::InstallFailed);
    EXPECT_TRUE(filesBelow(plugins).isEmpty());
}

TEST(PluginUpdate, ListAndAddressNames) {
    const QUrl fallback("https://example.invalid/plugins/compact.zip");
    struct Case { QByteArray text; std::optional<int> version; bool compact; QString url; };
    const Case cases[] = {
        {"[Header]\nVersionNr=12\n[compact]\nurl=https://h.invalid/a/b.zip\n", 12, true, "https://h.invalid/a/b.zip"},
        {"[compact]\n", 0, true, fallback.toString()},
        {"[Header]\r\nVersionNr=x\r\n", 0, false, ""},
        {"[header]\nversionnr=4\n[COMPACT]\nURL=https://h.invalid/c.zip\n", 4, true, "https://h.invalid/c.zip"},
        {"[Header]\nVersionNr=4\n[compact]\nurl=http://h.invalid/c.zip\n", std::nullopt, true, ""},
        {"[Header]\nVersionNr=4\n[compact]\nurl=ftp://h.invalid/c.zip\n", std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto list = ParsePluginList(c.text, fallback);
        ASSERT_EQ(list.has_value(), c.version.has_value());
        if (!list) continue;
        EXPECT_EQ(list->VersionNr, *c.version);
        EXPECT_EQ(list->HasCompact, c.compact);
        EXPECT_EQ(list->ArchiveUrl.toString(), c.url);
    }
    EXPECT_EQ(ExtractUrlFileName("https://h.invalid/plugins/compact.zip"), "compact.zip");
    EXPECT_EQ(ExtractUrlFileName("https://h.invalid/a\\b.zip"), "b.zip");
    EXPECT_EQ(ExtractUrlFileName("compact.zip"), "compact.zip");
    EXPECT_EQ(ExtractUrlFileName("https://h.invalid/"), "");
}

// A failed transfer reaches the logbook in the download object's words, the address refused or
// not found as a plain line, everything else as an error.
TEST(PluginUpdate, DownloadErrorsInTheLogbooksWords) {
    struct Case { const char* url; int status; const char* reason; const char* text; int kind; };
    const Case cases[] = {
        {"http://h.invalid/p.ini", 0, "", "Fehler: URL ungültig http://h.invalid/p.ini", 0},
        {"https://h.invalid/p.ini", 404, "Not Found", "Fehler: URL ungültig https://h.invalid/p.ini", 0},
        {"https://h.invalid/p.ini", 0, "Der Server antwortet nicht",
         "Fehler: Kann Verbindung zum Internet nicht herstellen", 2},
        {"https://h.invalid/p.ini", 503, "Service Unavailable", "Fehler: - Fehlercode 503", 2},
        {"https://h.invalid/p.ini", 302, "Weiterleitung auf eine Adresse ohne https abgelehnt",
         "Fehler: Weiterleitung auf eine Adresse ohne https abgelehnt - Fehlercode 302", 2},
        {"https://h.invalid/p.ini", 200, "Der Server sendet keine Daten mehr",
         "Fehler: Der Server sendet keine Daten mehr - Fehlercode 200", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TWebCopy::Result failed;
        failed.HttpStatus = c.status;
        failed.Error = c.reason;
        int kind = -1;
        EXPECT_EQ(DownloadErrorText(failed, QUrl(c.url), kind), c.text);
        EXPECT_EQ(kind, c.kind);
    }
}

namespace {

class DownloadFrame : public vxtest::PluginsStandIn {
public:
    QStringList restarts, questions, registered, positions, infos;
    std::map<QString, std::function<void()>> actions;
    int answer = vx::ui::mrNo;
    int AskQuestion(const QString& Text) override {
        questions << Text;
        return answer;
    }
    bool RestartElevatedFor(const QString& Action) override {
        restarts << Action;
        return true;
    }
    void RegisterElevationAction(const QString& Name, std::function<void()> Action) override {
        actions[Name] = std::move(Action);
    }
    void SetProgressPositions(double Position, double) override { positions << QString::number(Position); }
    void SetCurrentActionInfo(const QString& Text) override { infos << Text; }
};

bool treeHolds(const vx::cleaning::TPluginTree& tree, const QString& caption) {
    std::function<bool(const vx::cleaning::TPluginNode*)> walk = [&](const vx::cleaning::TPluginNode* node) {
        if (node->Caption == caption) return true;
        for (const auto& child : node->Children)
            if (walk(child.get())) return true;
        return false;
    };
    for (int i = 0; i < tree.RootCount(); ++i)
        if (walk(tree.Root(i))) return true;
    return false;
}

}  // namespace

// Without administrator rights the button only asks; Yes restarts elevated for "CPI", whose
// registered action runs the download again.
TEST_F(PluginUpdateTest, TheButtonAsksForRightsAndTheElevatedCopyRepeatsIt) {
    DownloadFrame frame;
    vxtest::RecordedEngine engine;
    vx::app::TPluginsPage page(frame, frame, *engine);
    page.FPlugInPath = plugins + "/";
    page.Download->ListUrl = QUrl(url("plugins.ini"));
    put("plugins.ini", "[Header]\nVersionNr=1\n");

    QTest::mouseClick(page.btnSearchPluginsFromInternet, Qt::LeftButton);
    EXPECT_EQ(frame.questions.size(), 1);
    EXPECT_TRUE(frame.restarts.isEmpty());
    EXPECT_TRUE(frame.boxes.isEmpty());
    frame.answer = vx::ui::mrYes;
    QTest::mouseClick(page.btnSearchPluginsFromInternet, Qt::LeftButton);
    EXPECT_EQ(frame.restarts, QStringList{"CPI"});
    EXPECT_TRUE(frame.boxes.isEmpty());

    ASSERT_EQ(frame.actions.count("CPI"), 1u);
    frame.admin = true;
    frame.actions["CPI"]();
    EXPECT_EQ(frame.boxes, QStringList{"Ihre Plug-Ins sind auf dem aktuellen Stand"});
    EXPECT_FALSE(frame.busy);
}

// A signed set installs through the page: its entries in the logbook, the version kept in the
// settings and the tree rebuilt with the new plug-in; a broken one keeps version and tree.
TEST_F(PluginUpdateTest, ThePageInstallsASignedSetAndRebuildsTheTree) {
    DownloadFrame frame;
    frame.admin = true;
    vxtest::RecordedEngine engine;
    vx::app::TPluginsPage page(frame, frame, *engine);
    page.FPlugInPath = plugins + "/";
    page.FDataFolder = vxtest::dataFolder();
    page.Download->ListUrl = QUrl(url("plugins.ini"));
    page.Download->TempFolder = temp;
    page.show();
    ASSERT_TRUE(page.PluginsLoaded());
    EXPECT_FALSE(treeHolds(page.Tree(), "Neu von heute"));

    put("plugins.ini", "[Header]\nVersionNr=9\n[compact]\nurl=" + url("compact.zip").toUtf8() + "\n");
    put("compact.zip", "kein Archiv");
    put("compact.zip.sig", signer.sign("kein Archiv").toBase64());
    QTest::mouseClick(page.btnSearchPluginsFromInternet, Qt::LeftButton);
    EXPECT_EQ(frame.boxes, QStringList{"Keine neueren Plugins gefunden oder Fehler bei der Installation"});
    EXPECT_EQ(frame.settings.PluginVersion, 1);

    const QByteArray archive = makeZip(temp + "/set.zip",
        {{"neu.sig", "[1]\nName=Neu von heute\nParent=10000\nAction1=wait|1\n", S_IFREG | 0644}});
    put("compact.zip", archive);
    put("compact.zip.sig", signer.sign(archive).toBase64());
    frame.boxes.clear();
    QTest::mouseClick(page.btnSearchPluginsFromInternet, Qt::LeftButton);
    EXPECT_EQ(frame.boxes, QStringList{"Die Übertragung der Plug-Ins ist abgeschlossen. Vellumtrex "
                                       "Rirozere lädt jetzt die aktuellen Versionen"});
    EXPECT_EQ(frame.settings.PluginVersion, 9);
    EXPECT_TRUE(frame.logged("0|-1|neu.sig"));
    EXPECT_EQ(frame.positions.last(), "100");
    EXPECT_TRUE(frame.infos.contains("Installiere Plug-Ins"));
    EXPECT_TRUE(treeHolds(page.Tree(), "Neu von heute"));
    EXPECT_FALSE(frame.busy);
}

// A volume that fills up while the third entry is written: the plug-in folder keeps its old set
// byte for byte, with nothing of the new one beside it; with room enough, the set moves in whole
// and a file the set does not name stays.
TEST(PluginUpdate, AnArchiveWhoseThirdEntryCannotBeWrittenLeavesTheOldSet) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const QString volume = QString::fromStdString(image.mountPoint());
    const QString plugins = volume + "/Plugins";
    ASSERT_TRUE(QDir().mkpath(plugins));
    const auto write = [](const QString& file, const QByteArray& data) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
    };
    write(plugins + "/a.sig", "alt A");
    write(plugins + "/b.sig", "alt B");
    write(plugins + "/eigen.sig", "eigenes");
    const auto contents = [&] {
        QStringList out;
        for (const QString& name : filesBelow(volume)) {
            QFile f(volume + "/" + name);
            f.open(QIODevice::ReadOnly);
            out << name + "=" + QString::fromLatin1(name.startsWith("Plugins/") ? f.readAll() : QByteArray());
        }
        return out;
    };
    // Everything but a MiB or two of the volume taken (the file's own extents need room too).
    struct statvfs st {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &st), 0);
    const int64_t room = int64_t(st.f_bfree) * int64_t(st.f_frsize);
    {
        QFile filler(volume + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        int64_t left = 1 << 20;
        while (left < room && posix_fallocate(filler.handle(), 0, room - left) != 0) left += 1 << 20;
        ASSERT_LT(left, int64_t(3) << 20);
    }
    const QStringList before = contents();

    const QString zip = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/set.zip";
    makeZip(zip, {{"a.sig", "neu A", S_IFREG | 0644},
                  {"b.sig", "neu B", S_IFREG | 0644},
                  {"c.sig", QByteArray(4 << 20, 'c'), S_IFREG | 0644},
                  {"d.sig", "neu D", S_IFREG | 0644}});
    const TUnzipResult failed = UnzipArchive(zip, plugins);
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Error.contains("c.sig")) << failed.Error.toStdString();
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(QDir(volume).entryList({".Plugins.*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

    // A folder where the set has a file stops the move half-way: what moved in goes back.
    ASSERT_TRUE(QDir().mkpath(plugins + "/x.sig"));
    makeZip(zip, {{"a.sig", "neu A", S_IFREG | 0644},
                  {"b.sig", "neu B", S_IFREG | 0644},
                  {"x.sig", "neu X", S_IFREG | 0644}});
    EXPECT_FALSE(UnzipArchive(zip, plugins).Ok);
    EXPECT_EQ(contents(), before);
    ASSERT_TRUE(QDir().rmdir(plugins + "/x.sig"));

    makeZip(zip, {{"a.sig", "neu A", S_IFREG | 0644},
                  {"sub/b.sig", "neu B unten", S_IFREG | 0644},
                  {"b.sig", "neu B", S_IFREG | 0644}});
    const TUnzipResult done = UnzipArchive(zip, plugins + "/");
    EXPECT_TRUE(done.Ok) << done.Error.toStdString();
    EXPECT_EQ(done.FilesWritten, 3);
    EXPECT_EQ(contents(), (QStringList{"Plugins/a.sig=neu A", "Plugins/b.sig=neu B", "Plugins/eigen.sig=eigenes",
                                       "Plugins/sub/b.sig=neu B unten", "filler="}));
    EXPECT_TRUE(QDir(volume).entryList({".Plugins.*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}
