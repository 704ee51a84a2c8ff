// The number of a new restore point counts on from the notes of the points already there; a note
// is a file anybody with the user's rights may edit.
#include "platform/restore_points.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "tests/support/sandbox.h"

namespace reg = vx::platform::registry;
using namespace vx::platform;

TEST(RestorePoints, ANumberOutOfRangeInAStoredNoteIsNotCountedOn) {
    reg::Key key;
    ASSERT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Vellumtrex\\Quillmark\\General",
                             reg::KEY_ALL_ACCESS, key), reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::setDword(key, "Create RP", 1), reg::ERROR_SUCCESS);
    const auto& box = vxtest::Sandbox::current();
    int n = 0;
    for (const char* stored : {"9223372036854775807", "99999999999999999999", "-3", "7x", "", "41"})
        box.writeFile(box.registryDir() + "/restore-points/alt " + std::to_string(++n) + "/RestorePoint.ini",
                      std::string("[RestorePoint]\nSequence=") + stored + "\nState=complete\n");
    ASSERT_EQ(restorePointRoots().front(), box.registryDir() + "/restore-points");

    RestorePointRequest request;
    request.description = "Vellumtrex Rirozere";
    RestorePointStatus status;
    ASSERT_TRUE(setRestorePoint(request, status)) << status.reason;
    EXPECT_EQ(status.sequenceNumber, 42);
    request.eventType = kEndSystemChange;
    request.sequenceNumber = status.sequenceNumber;
    EXPECT_TRUE(setRestorePoint(request, status)) << status.reason;
}
