#pragma once
// Test hooks of the window sockets, for the programs that test them.

#include "platform/base/export.h"

namespace win {
// This process acknowledges a post from another process ms after queueing it (0: at once), so
// that a post ending the process can be seen to be acknowledged all the same.
VEK_EXPORT void SetPostAckDelayForTest(int ms);
}  // namespace win
