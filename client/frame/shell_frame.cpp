/*
 * Makes shells of a captured kind and ends the message loop when a program-ending one is
 * destroyed.
 */
#include "client/frame/shell_frame.h"

FrameMaker CShellFrame::Maker(const ShellKind& kind) {
  // Captured by value, so the maker does not depend on the caller's kind living on.
  return [kind](const FrameArgs& args) {
    auto* frame = new CShellFrame(kind, args);
    return MadeFrame{frame, &frame->PaintManager()};
  };
}

LRESULT CShellFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_DESTROY && m_kind.quitWhenDestroyed) ::PostQuitMessage(0);
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}
