#pragma once
// The timers of the item windows: the frame's and the parts it owns (the homework bars' use time).
#include "platform/win/types.h"

// Timers of the item windows.
namespace itemtimer {
constexpr UINT kCopyData = 1006;
constexpr UINT kHideMain = 1021;
constexpr UINT kClose = 1022;
constexpr UINT kShowPage = 1023;
constexpr UINT kResultTimeout = 1032;
constexpr UINT kRecordBlink = 1033;
constexpr UINT kUseTime = 1056;
}  // namespace itemtimer
