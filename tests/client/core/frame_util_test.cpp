// The installed factory as a handle (FrameUtil::Openers()): a copy a job keeps reaches the factory
// installed when it calls, as FrameUtil's own functions do, never the one installed when it was
// copied (which a test, or the program's end, may have removed by then).
#include "client/core/frame_util.h"

#include <gtest/gtest.h>

#include "client/core/window_openers_front.h"
#include "tests/client/core/testutil/recording_openers.h"

namespace {

TEST(InstalledOpenersTest, AKeptCopyReachesTheFactoryInstalledWhenItCalls) {
  RecordingOpeners first;
  RecordingOpeners second;
  FrameUtil::Install(&first);
  const WindowOpeners kept = FrameUtil::Openers();
  kept.ShowWarning(nullptr, 0, "one", 3000, 0, 0);
  FrameUtil::Install(&second);
  kept.ShowWarning(nullptr, 0, "two", 3000, 0, 0);
  second.loadingResult = 7;
  EXPECT_EQ(kept.ShowLoading(nullptr, 0, 0), 7);
  FrameUtil::Install(nullptr);
  // Over none it answers as the openers over no factory.
  EXPECT_EQ(kept.ShowLoading(nullptr, 0, 0), WindowOpeners().ShowLoading(nullptr, 0, 0));
  EXPECT_EQ(kept.Factory(), nullptr);

  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(first.calls[0].text, "one");
  ASSERT_EQ(second.calls.size(), 2u);
  EXPECT_EQ(second.calls[0].text, "two");
  EXPECT_EQ(second.calls[1].name, "ShowLoading");
}

}  // namespace
