/*
 * Connects a dubbing window to its video player and the floating control bar, and leads the user
 * back when the practice ends. Player callbacks arrive on another thread and are posted to the
 * frame, where the work on the controls is done. Delayed and posted tasks hold the window's alive
 * token weakly and do nothing once it is gone. They also keep plain pointers or references to the
 * player, bar and controls, so the owner must drop the token before destroying any of these.
 */
#include "client/practice/dub/dub_window.h"

#include "client/core/main_requests.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/practice_helpers.h"
#include "client/core/product_texts.h"
#include "client/core/video_frame.h"
#include "client/core/window_messages.h"
#include "client/core/window_openers_front.h"
#include "client/ui/common_control_ui.h"
#include "client/popups/video_control_wnd.h"
#include "platform/dui/dui.h"

namespace DubWindow {

// The token is tested when the task runs, not when it is queued. Only its existence counts; the
// bool's value is never read.
void Later(HWND frame, const std::weak_ptr<bool>& alive, unsigned delayMs, std::function<void()> task) {
  CMessageWindow::PostDelayed(frame, delayMs, [alive, task = std::move(task)] {
    if (alive.lock()) task();
  });
}

// Without a player control, or one that is no "PlayerWnd", the result is still a working player,
// but with no picture attached here.
std::unique_ptr<CMediaPlayer> MakeVideoPlayer(HWND frame, std::weak_ptr<bool> alive, DuiLib::CControlUI* player,
                                              std::function<void(std::int64_t, std::int64_t)> onPlayTime) {
  auto video = std::make_unique<CMediaPlayer>();
  video->SetEndCallback(&OnMediaPlayerEnded);
  // Called on the player's thread: it only posts.
  video->SetOnTime([frame, alive, onPlayTime](std::int64_t time, std::int64_t length) {
    CMessageWindow::Post(frame, [alive, onPlayTime, time, length] {
      if (alive.lock()) onPlayTime(time, length);
    });
  });
  if (auto* host = player != nullptr ? static_cast<CPlayerWnd*>(player->GetInterface("PlayerWnd")) : nullptr) {
    if (host->GetHostHwnd() != nullptr) video->SetHwnd(host->GetHostHwnd());
    // The pictures are decoded into the control's frame; each new one repaints the control (one
    // request at a time, on the window's thread).
    std::shared_ptr<CVideoFrame> picture = host->VideoFrame();
    // Both closures share the frame, so it stays valid while the decoder or a queued repaint still
    // uses it. Acknowledge must come with each repaint, since it is what allows the next request.
    video->SetVideoFrame(picture, [frame, alive, host, picture] {
      CMessageWindow::Post(frame, [alive, host, picture] {
        if (!alive.lock()) return;
        picture->Acknowledge();
        host->Invalidate();
      });
    });
  }
  return video;
}

// The caller gets the bar, or null when its window could not be created. It starts with no size;
// PlaceControlBar gives it one.
CVideoControlWnd* CreateControlBar(HWND frame, std::weak_ptr<bool> alive, CMediaPlayer& video,
                                   std::function<void(int command)> control) {
  auto* bar = new CVideoControlWnd([alive, &video, control](DuiLib::CWindowWnd*, VideoControlAction action, void* data) {
    auto* position = static_cast<float*>(data);
    if (alive.lock()) {
      if (action != VideoSeek) {
        control(action == VideoPlay ? 0 : 1);
      } else if (position != nullptr) {
        // A seek on a stopped or paused video starts playback first, then jumps, so the position
        // applies to a running video.
        if (!video.IsPlaying() || video.IsPaused()) control(0);
        video.SetPosition(*position);
      }
    }
    // The callback owns the position it is handed and frees it even when the window is gone or the
    // action is no seek.
    delete position;
  });
  if (bar->Create(frame, ProductTexts::Name().GetString(), WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0) == nullptr) {
    delete bar;
    return nullptr;
  }
  return bar;
}

// Shows the bar along the player's lower edge while the cursor is over the picture, and hides it
// otherwise. It has to be called repeatedly to follow the cursor and the frame.
void PlaceControlBar(HWND frame, CVideoControlWnd* bar, DuiLib::CControlUI* player) {
  if (bar == nullptr || player == nullptr || !::IsWindowVisible(frame)) return;
  HWND window = bar->GetHWND();
  POINT cursor{};
  ::GetCursorPos(&cursor);
  const RECT area = player->GetPos();
  POINT topLeft{area.left, area.top};
  POINT bottomRight{area.right, area.bottom};
  ::ClientToScreen(frame, &topLeft);
  ::ClientToScreen(frame, &bottomRight);
  const bool inside = player->IsVisible() && cursor.x >= topLeft.x && cursor.x < bottomRight.x &&
                      cursor.y >= topLeft.y && cursor.y < bottomRight.y;
  if (!inside) {
    ::ShowWindow(window, SW_HIDE);
    return;
  }
  RECT own{};
  ::GetWindowRect(window, &own);
  // The bar keeps its height and takes the player's width; 40 serves while it has none. With the
  // player's bottom at 700 on the screen, its top lands at 660.
  const int height = own.bottom - own.top > 0 ? own.bottom - own.top : 40;
  ::SetWindowPos(window, nullptr, topLeft.x, bottomRight.y - height, bottomRight.x - topLeft.x, height,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// The two floats travel on the heap with the message, as it is handled after this call has
// returned.
void PostPlayTime(CVideoControlWnd* bar, std::int64_t timeMs, std::int64_t lengthMs) {
  if (bar == nullptr || !::IsWindowVisible(bar->GetHWND())) return;
  msgpayload::Post<WM_PLAY_PROGRESS>(bar->GetHWND(), std::make_unique<float>(static_cast<float>(timeMs)),
                                     std::make_unique<float>(static_cast<float>(lengthMs)));
}

// Reopens the video and plays it muted and hidden for about 100 ms, then pauses it, so that it
// stands ready near its start. The bar is reset later, at 200 ms, so that progress posted during
// the short play does not stay on it.
void RewindAfterEnd(HWND frame, std::weak_ptr<bool> alive, CVideoControlWnd* bar, CMediaPlayer& video,
                    const CString& path, DuiLib::CControlUI* player) {
  if (bar == nullptr) return;
  HWND barWindow = bar->GetHWND();
  Later(frame, alive, 200, [bar, barWindow] {
    // The window handle was copied beforehand because the bar object may already be deleted here;
    // it is touched only if that window still exists.
    if (!::IsWindow(barWindow)) return;
    bar->SetPaused(1);
    bar->ResetProgress();
  });
  if (player != nullptr) player->SetVisible(false);
  video.Open(path);
  video.SetMute(true);
  video.Play(2);
  Later(frame, alive, 100, [&video, player] {
    video.Pause();
    video.SetMute(false);
    if (player != nullptr) player->SetVisible(true);
  });
}

// Tries the homework first, then the study plan, and only then asks the main window to return to
// its main page. The first that succeeds ends the search.
void HandBack(const CString& homeworkId, const WindowOpeners& openers) {
  if (openers.OpenHomeworkById(homeworkId, false)) return;
  if (MainRequests::ActivateStudyPlan(openers.MainWindow())) return;
  if (HWND main = openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
}

}  // namespace DubWindow
