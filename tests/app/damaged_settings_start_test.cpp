// The main program meets a damaged Rirozere.ini at its start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "base/profile_ini_file.h"
#include "frame_fixture.h"

using vx::base::TProfileIniFile;

using DamagedSettingsAtStart = FrameTest;

// Settings that cannot be read (zeros where a crash left them) are kept aside, the program starts
// with its defaults and says so once: in the logbook and in a box.
TEST_F(DamagedSettingsAtStart, AreKeptAsideAndToldInTheLogbookAndABox) {
    const std::string zeros(8192, '\0');
    const QString folder =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ini = folder + "/Rirozere.ini";
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zeros.data(), qint64(zeros.size()));
    }
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    EXPECT_EQ(vxtest::readFile((ini + ".defekt").toStdString()), zeros);
    EXPECT_TRUE(TProfileIniFile(ini).ValueExists("Access", "Crash")) << "new settings beside it";
    EXPECT_EQ(frame->Settings().RoundsFile, 1);
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("war beschädigt")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(ini + ".defekt"));
    const QStringList log = logLines(*frame);
    EXPECT_EQ(log.filter("war beschädigt").size(), 1) << log.join('\n').toStdString();
}
