#pragma once
// What the two dubbing windows share: their floating video control bar (made, placed over the
// bottom of the video while the mouse is over it, fed the play time), the rewind to the first
// frame after the end of the video, and handing control back when a window is left.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CMediaPlayer;
class CVideoControlWnd;
namespace DuiLib {
class CControlUI;
}

namespace DubWindow {

// Commands of the bar for its frame: 0 play, 1 pause; a seek to a relative position (0..1).
struct BarCommands {
  std::function<void(int command)> control;
  std::function<void(float position)> seek;
};
// The bar as an owned window of the frame (titled with the product name, no size), whose
// commands reach the frame on the UI thread while alive holds; null when it could not be made.
CVideoControlWnd* CreateControlBar(HWND frame, std::weak_ptr<bool> alive, BarCommands commands);
// Timer 888001's step: the bar shown over the bottom of the video, as wide as it (screen
// co-ordinates, no activation) while the cursor is over the visible video; hidden otherwise.
void PlaceControlBar(HWND frame, CVideoControlWnd* bar, DuiLib::CControlUI* player);
// The bar's progress (1291 with two heap floats the bar frees) while it is shown.
void PostPlayTime(CVideoControlWnd* bar, std::int64_t timeMs, std::int64_t lengthMs);
// After the end of the video: 200 ms later the bar paused at 00:00; the video hidden, reopened
// muted and played, 100 ms later paused, unmuted and shown, so that its first frame stays.
void RewindAfterEnd(HWND frame, std::weak_ptr<bool> alive, CVideoControlWnd* bar, CMediaPlayer& video,
                    const CString& path, DuiLib::CControlUI* player);
// Leaving a dubbing window: the homework's page, else the study plan, else 1228 to the main window.
void HandBack(const CString& homeworkId);
// Runs the task on the UI thread after the delay while alive holds (the frame as guard).
void Later(HWND frame, const std::weak_ptr<bool>& alive, unsigned delayMs, std::function<void()> task);

}  // namespace DubWindow
