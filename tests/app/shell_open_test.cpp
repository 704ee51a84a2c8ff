// Opening with the desktop: web addresses and local files only, and the log file's folder shown
// through the desktop's opener when no file manager answers on the session bus.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include "base/quillmark_global_vars.h"
#include "tests/support/scoped_env.h"
#include "frame_fixture.h"

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

using ShellOpen = FrameTest;

TEST_F(ShellOpen, OnlyWebAddressesAndLocalFilesAreOpened) {
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file", "mailto", "smb", "javascript"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    auto frame = start();
    const std::string file = vxtest::Sandbox::current().writeFile("doc.txt", "x");
    for (const char* target : {"https://example.org/a", "HTTP://example.org/b",
                               "mailto:jemand@example.org", "smb://server/share",
                               "javascript:alert(1)", "relativ/datei.txt", "/gibt/es/nicht"})
        frame->OpenWithShell(target);
    frame->OpenWithShell(QString::fromStdString(file));
    for (const char* scheme : {"http", "https", "file", "mailto", "smb", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(recorder.opened.size(), 3);
    EXPECT_EQ(recorder.opened[0].toString(), "https://example.org/a");
    EXPECT_EQ(recorder.opened[1].host(), "example.org");
    EXPECT_EQ(recorder.opened[2], QUrl::fromLocalFile(QString::fromStdString(file)));
}

TEST_F(ShellOpen, TheLogFileFolderGoesToTheOpenerOrTheUserHearsThereIsNone) {
    const auto& box = vxtest::Sandbox::current();
    vxtest::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + box.tmpDir() + "/kein-bus");
    const std::string bin = box.makeDir("opener-bin");
    const std::string argsFile = box.tmpDir() + "/opened";
    writeArgsRecorder("opener-bin/xdg-open", argsFile);
    auto frame = start();
    {
        vxtest::ScopedEnv path("PATH", bin);
        frame->lblShowDirectoryLogfileClick();
        EXPECT_TRUE(waitFor([&] { return !vxtest::readFile(argsFile).empty(); }));
        EXPECT_EQ(vxtest::readFile(argsFile), frame->Folders().DataFolder.toStdString() + "\n");
        EXPECT_TRUE(messages.empty());
    }
    {
        vxtest::ScopedEnv path("PATH", box.makeDir("leer-bin"));
        frame->lblShowDirectoryLogfileClick();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Kann Explorer nicht finden!");
    }
}

#include "shell_open_test.moc"
