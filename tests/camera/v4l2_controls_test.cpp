#include "camera/v4l2_controls.h"

#include <gtest/gtest.h>

namespace {

// Without a camera only the refusals can be seen: a missing node, and a
// node that is no video device.
TEST(V4l2ControlsTest, ANodeThatIsNoVideoDeviceGivesNoControlsAndSaysWhy) {
  for (const char* node : {"/dev/video-missing", "/dev/null"}) {
    SCOPED_TRACE(node);
    QString reason;
    EXPECT_TRUE(QueryV4l2Controls(node, &reason).empty());
    EXPECT_TRUE(reason.contains(node)) << reason.toStdString();
    reason.clear();
    EXPECT_FALSE(SetV4l2Control(node, 0x00980900, 1, &reason));
    EXPECT_FALSE(reason.isEmpty());
  }
}

}  // namespace
