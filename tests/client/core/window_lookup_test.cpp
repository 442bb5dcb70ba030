// The wait and arrow cursors of WindowLookup are the calling thread's cursor, the one the login
// window's own waits set.
#include <gtest/gtest.h>

#include "client/core/window_lookup.h"
#include "platform/win/window.h"

namespace {

TEST(WindowLookupCursor, WaitAndArrowSetTheThreadsCursor) {
  const HCURSOR before = ::GetCursor();
  struct step {
    void (*call)();
    int shape;
  };
  for (const step& s : {step{&WindowLookup::SetWaitCursor, IDC_WAIT}, step{&WindowLookup::SetArrowCursor, IDC_ARROW},
                        step{&WindowLookup::SetWaitCursor, IDC_WAIT}}) {
    s.call();
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, s.shape)) << s.shape;
  }
  ::SetCursor(before);
}

}  // namespace
