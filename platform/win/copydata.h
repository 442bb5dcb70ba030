#pragma once
// Text messages between the suite's programs: one WM_COPYDATA per text, read and written the same
// way on both sides.
//
// The sender passes cbData = 2 × length + 1 (the peers' readers rely on that size) over a buffer
// of that size that holds the text and zeros after it, so a reader never sees bytes the sender
// did not mean. The reader takes the text up to its first NUL within cbData; a payload without
// one ends at cbData.
#include <string>

#include "platform/win/window.h"

namespace win {

// The cbData a text of that many bytes is sent with.
VEK_EXPORT DWORD CopyDataSize(std::size_t textLength);
// Sends the text to the window by WM_COPYDATA (SendMessage) and returns the receiver's answer;
// 0 when the text is too long to be carried.
VEK_EXPORT LRESULT SendCopyDataText(HWND to, const std::string& text, WPARAM wParam = 0, ULONG_PTR dwData = 0);
// The text of a received WM_COPYDATA payload (empty for a null or empty payload).
VEK_EXPORT std::string CopyDataText(const COPYDATASTRUCT* data);
// A payload read as UTF-16: the whole code units within cbData, up to the first NUL unit.
VEK_EXPORT std::u16string CopyDataWideText(const COPYDATASTRUCT* data);

}  // namespace win
