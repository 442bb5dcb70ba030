// The page-frame dispatcher of the controller base: the main window hands every page-frame
// message to the current controller, which opens the frame of the message's row
// (page_frame_openers.cpp), keeps it in its frame map and shows it in place of the main window,
// or runs it modally.
#include <cstdio>
#include <memory>
#include <optional>

#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/page_frame_openers.h"
#include "client/mainframe/wnd_controller.h"

using namespace DuiLib;

namespace {

// Diagnostics for a developer's debugger: they go to the standard error, not to the log.
void DebugOutput(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace

bool CWndController::ShowFrame(UINT message, MainWndMsgParam* posted, LPARAM lParam) {
  // The records belong to this call from here on; both are copied and freed on every path.
  std::unique_ptr<MainWndMsgParam> request(posted);
  std::unique_ptr<MainWndMsgExtra> extra;
  if (PageFrameOpeners::CarriesExtra(message)) extra.reset(reinterpret_cast<MainWndMsgExtra*>(lParam));
  const int key = static_cast<int>(message);

  CWindowWnd* frame = FindFrame(key);
  if (request) {
    if (frame == nullptr || request->recreate) {
      CloseFrame(key);
      frame = nullptr;
      const PageFrameOpener opener = m_pageFrames != nullptr ? m_pageFrames->Opener(message, m_frameOpeners)
                                                             : PageFrameOpeners::Find(message, m_frameOpeners);
      if (opener) frame = opener(*request, extra.get(), lParam);
      RememberFrame(key, frame);
    }
  }
  if (frame == nullptr) {
    if (request) FreeUndeliveredFollowUp(*request);
    // Also a message without a request whose frame is not kept: nothing is shown or hidden.
    DebugOutput("CWndController::ShowFrame没找到对应窗口！\n");
    return false;
  }
  if (request) {
    if (request->followUpMsg != 0) {
      if (!frame->PostMessage(request->followUpMsg, static_cast<WPARAM>(request->followUpWParam), 0)) {
        FreeUndeliveredFollowUp(*request);
      }
      if (request->followUpMsg == WM_FOLLOW_UP_LEAVE_AS_IS) return true;
    }
    // The page the request replaces: the frame just opened is visible too, and a page kept under
    // a higher message (the sentence homework's study page, 1309, opening its practice page,
    // 1208) must not leave it the first visible one.
    if (request->closeCurrent) CloseVisibleFrame(key);
    if (request->closeOthers) CloseOtherFrames(key);
    if (request->modal) {
      ShowFrameModal(key);
      return true;
    }
  }
  ShowFrameAt(key);
  ::ShowWindow(m_frameOpeners.MainWindow(), SW_HIDE);
  return true;
}
