// The home page's zone radar against the zone service's real state file in the test's run folder:
// it turns only while the monitor runs and the service has switched the hook on for this login.
#include <fcntl.h>
#include <unistd.h>

#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "frame_fixture.h"
#include "platform/ipc_mutex.h"
#include "platform/process.h"
#include "zones/injection_state.h"

namespace {

// Puts this test process into a login session of its own user, as a login does; the hook and
// the service only ever switch sessions of a login on.
bool inOwnLogin() {
    const uid_t me = getuid();
    if (vx::platform::processSessionId(getpid()) != 0 &&
        vx::platform::processSessionOwner(getpid()) == me)
        return true;
    const int fd = open("/proc/self/loginuid", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(me);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written && vx::platform::processSessionId(getpid()) != 0;
}

class ZoneRadar : public FrameTest {};

TEST_F(ZoneRadar, TurnsOnlyWhileTheMonitorRunsAndThisLoginIsSwitchedOn) {
    if (!inOwnLogin()) GTEST_SKIP() << "the kernel opens no login session here";
    const uint32_t session = vx::platform::processSessionId(getpid());
    auto frame = start();
    vx::app::TActivityIndicator* radar = frame->aopHome->acpSecureZoneActivityIndicator_notheming;
    auto look = [&] {
        frame->tmrCheckOtherComponentsTimer();
        EXPECT_EQ(radar->Busy(), radar->toolTip().contains(QStringLiteral("<b>AN</b>")));
        return radar->Busy();
    };
    auto state = [](std::vector<uint32_t> sessions) {
        vx::zones::InjectionState s;
        s.sessions = std::move(sessions);
        ASSERT_EQ(vx::zones::writeInjectionState(s), 0) << vx::zones::injectionStatePath();
    };

    EXPECT_FALSE(look()) << "no monitor, no state file";
    state({session});
    EXPECT_FALSE(look()) << "a state left by a monitor that has ended";

    auto monitor = vx::platform::NamedMutex::tryAcquire("VXWZN1");
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(look()) << "the monitor runs and the service watches this login";

    state({session + 1});
    EXPECT_FALSE(look()) << "the service switched another login on, not this one";
    ASSERT_EQ(unlink(vx::zones::injectionStatePath().c_str()), 0);
    EXPECT_FALSE(look()) << "a monitor whose start failed watches nothing";

    state({session});
    EXPECT_TRUE(look());
    monitor.reset();
    EXPECT_FALSE(look()) << "the monitor ended";
}

}  // namespace
