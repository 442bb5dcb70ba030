// The wait and arrow cursors of FrameUtil are the calling thread's cursor, the one the login
// window's own waits set.
#include <gtest/gtest.h>

#include "client/core/frame_util.h"
#include "platform/win/window.h"

namespace {

TEST(FrameUtilCursor, WaitAndArrowSetTheThreadsCursor) {
  const HCURSOR before = ::GetCursor();
  struct step {
    void (*call)();
    int shape;
  };
  for (const step& s : {step{&FrameUtil::SetWaitCursor, IDC_WAIT}, step{&FrameUtil::SetArrowCursor, IDC_ARROW},
                        step{&FrameUtil::SetWaitCursor, IDC_WAIT}}) {
    s.call();
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, s.shape)) << s.shape;
  }
  ::SetCursor(before);
}

}  // namespace
