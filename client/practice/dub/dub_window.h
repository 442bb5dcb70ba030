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
class WindowOpeners;
namespace DuiLib {
class CControlUI;
}

namespace DubWindow {

// The video player of a frame: the end callback posts 1125, the play time reaches onPlayTime on
// the UI thread while alive holds, the picture goes into the host window of the "player" control.
std::unique_ptr<CMediaPlayer> MakeVideoPlayer(HWND frame, std::weak_ptr<bool> alive, DuiLib::CControlUI* player,
                                              std::function<void(std::int64_t, std::int64_t)> onPlayTime);
// The bar as an owned window of the frame (titled with the product name, no size), whose
// commands reach the frame on the UI thread while alive holds: play (0) and pause (1) go to
// control; a seek plays first (control 0) when the video is not playing or paused, then moves
// the video to the relative position. Null when it could not be made.
CVideoControlWnd* CreateControlBar(HWND frame, std::weak_ptr<bool> alive, CMediaPlayer& video,
                                   std::function<void(int command)> control);
// Timer 888001's step: the bar shown over the bottom of the video, as wide as it (screen
// co-ordinates, no activation) while the cursor is over the visible video; hidden otherwise.
void PlaceControlBar(HWND frame, CVideoControlWnd* bar, DuiLib::CControlUI* player);
// The bar's progress (1291 with two heap floats the bar frees) while it is shown.
void PostPlayTime(CVideoControlWnd* bar, std::int64_t timeMs, std::int64_t lengthMs);
// After the end of the video: 200 ms later the bar paused at 00:00; the video hidden, reopened
// muted and played, 100 ms later paused, unmuted and shown, so that its first frame stays.
void RewindAfterEnd(HWND frame, std::weak_ptr<bool> alive, CVideoControlWnd* bar, CMediaPlayer& video,
                    const CString& path, DuiLib::CControlUI* player);
// Leaving a dubbing window: the homework's page (through the window's openers), else the study
// plan, else 1228 to the main window.
void HandBack(const CString& homeworkId, const WindowOpeners& openers);
// Runs the task on the UI thread after the delay while alive holds (the frame as guard).
void Later(HWND frame, const std::weak_ptr<bool>& alive, unsigned delayMs, std::function<void()> task);

}  // namespace DubWindow
