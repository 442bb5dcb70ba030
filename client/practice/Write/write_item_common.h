#pragma once
// What the files of the read-write practice window (write_item_*.cpp) share.
#include "platform/win/types.h"

class WindowOpeners;

namespace write_item {

// The service's code of a homework past its end.
inline constexpr int kExpired = 91007;
inline constexpr const char* kSaveFailed = "{g 1}练习进度保存失败, 请检查网络{/g}";

// The window in front (a dialog or the answer sheet over the practice window), else `self`.
HWND FrontOr(HWND self);
// The time-limit notice shown modally over owner.
void ShowLimitReachedModal(const WindowOpeners& openers, HWND owner);

}  // namespace write_item
