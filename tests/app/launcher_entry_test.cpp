// The taskbar progress of a real shred as docks and task managers read it: the launcher-entry
// signal on a session bus of the test's own (dbus-daemon), heard by a listener on its own
// connection; and a shred where nobody listens, or where there is no bus, that runs as ever.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QVariantMap>

#include "app/frame/launcher_entry.h"
#include "app/frame/shredding.h"
#include "filetools/explorer_page.h"
#include "frame_api/settings_model.h"
#include "frame_fixture.h"
#include "tests/support/command.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

// What a dock hears: each Update with its entries.
class LauncherListener : public QObject {
    Q_OBJECT
  public:
    struct Heard {
        QString uri;
        double progress = -1;
        bool visible = false;
        bool hasProgress = false, hasVisible = false;
    };
    QList<Heard> heard;

  public slots:
    void update(const QString& uri, const QVariantMap& entries) {
        Heard h;
        h.uri = uri;
        h.hasProgress = entries.contains("progress");
        h.hasVisible = entries.contains("progress-visible");
        h.progress = entries.value("progress").toDouble();
        h.visible = entries.value("progress-visible").toBool();
        heard << h;
    }
};

class LauncherEntry : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (!vxtest::haveProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    }
    void TearDown() override {
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished(5000);
        }
        FrameTest::TearDown();
    }
    // A session bus of this test's own; its address, empty when it did not start.
    QString startBus() {
        bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!bus.waitForStarted(5000)) return QString();
        waitFor([&] { return bus.canReadLine(); }, 5000);
        return QString::fromUtf8(bus.readLine()).trimmed();
    }
    // A frame that shreds with one pass of random data; the files dropped on the shredder list
    // of the file manager and "Löschen" pressed.
    void shred(TfmMain& frame, const QStringList& files) {
        TQuillmarkSettings& s = frame.Settings();
        s.Method = TEraseMethod::CryptoRandom;
        s.RoundsFile = 1;
        s.SSDSingleCryptoRandom = false;
        s.SSDTrimAfterDelete = false;
        frame.FbIsAdmin = true;
        frame.aopExplorer->DropFileTargetDrop(files);
        ASSERT_EQ(frame.ShredderList().Count(), files.size());
        frame.aopExplorer->btnErase_Click();
        for (const QString& f : files) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    }
    // Four files of Unit, 2 Unit, 3 Unit and 4 Unit bytes.
    QStringList someFiles(const std::string& folder, size_t Unit = 20000) {
        QStringList files;
        for (int i = 0; i < 4; ++i)
            files << QString::fromStdString(vxtest::Sandbox::current().writeFile(
                folder + "/f" + std::to_string(i), std::string(Unit * (i + 1), char('a' + i))));
        return files;
    }
    static TLauncherEntryProgress& entry(TfmMain& frame) {
        return static_cast<TLauncherEntryProgress&>(frame.Shredding().Taskbar());
    }

    QProcess bus;
};

}  // namespace

TEST_F(LauncherEntry, AShredShowsItsProgressToWhoeverListensOnTheSessionBus) {
    const QString address = startBus();
    ASSERT_FALSE(address.isEmpty()) << "the private session bus did not start";
    vxtest::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", address.toStdString());
    // The program's session bus is the process's one, made at the first use: a test that ran
    // before in this process (a run of the whole program, not CTest's one test a process) may
    // have tried it without a bus.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "this process asked for its session bus before this test";
    auto frame = start({"-HIDE"});

    // Nobody listens yet: the signals go nowhere and the shred runs as ever.
    shred(*frame, someFiles("quiet"));
    EXPECT_TRUE(waitFor([&] { return entry(*frame).Sent() > 0; }));

    QDBusConnection connection = QDBusConnection::connectToBus(address, "dock");
    ASSERT_TRUE(connection.isConnected());
    LauncherListener dock;
    ASSERT_TRUE(connection.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry",
                                   "Update", &dock, SLOT(update(QString, QVariantMap))));
    // The match rule is in place once a call through the same connection came back.
    connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId"));

    // Long enough for the window to handle its events between the files, as it does every few
    // milliseconds of a shred.
    shred(*frame, someFiles("heard", 4u << 20));
    ASSERT_TRUE(waitFor([&] { return !dock.heard.isEmpty() && !dock.heard.last().visible; }))
        << dock.heard.size() << " heard";
    bool partway = false;
    double last = 0;
    for (const auto& h : dock.heard) {
        EXPECT_EQ(h.uri, "application://vellumtrex-quillmark.desktop");
        EXPECT_TRUE(h.hasProgress && h.hasVisible);
        if (!h.visible) continue;
        EXPECT_GE(h.progress, last) << "the progress never goes back during one shred";
        last = h.progress;
        partway |= h.progress > 0 && h.progress < 1;
    }
    EXPECT_TRUE(dock.heard.first().visible) << "the shred starts showing its progress";
    EXPECT_TRUE(partway) << "the share done shows between the files";
    EXPECT_FALSE(dock.heard.last().visible) << "the end takes the progress away";
    QDBusConnection::disconnectFromBus("dock");
}

TEST_F(LauncherEntry, WithoutASessionBusAShredSendsNothingAndRunsAsEver) {
    vxtest::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS",
                              "unix:path=" + vxtest::Sandbox::current().runtimeDir() + "/no-bus");
    auto frame = start({"-HIDE"});
    shred(*frame, someFiles("nobus"));
    waitFor([] { return false; }, 300);  // the turn in which a signal would go out
    EXPECT_EQ(entry(*frame).Sent(), 0);
    EXPECT_FALSE(frame->FbIsBusy);
}

#include "launcher_entry_test.moc"
