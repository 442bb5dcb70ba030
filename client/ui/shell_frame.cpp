/*
 * Builds frames from a captured kind, and ends the message loop when a window of a quitting kind
 * is destroyed.
 */
#include "client/ui/shell_frame.h"

FrameMaker CShellFrame::Maker(const ShellKind& kind) {
  return [kind](const FrameArgs& args) {
    auto* frame = new CShellFrame(kind, args);
    return MadeFrame{frame, &frame->PaintManager()};
  };
}

bool CShellFrame::OnMessage(UINT uMsg, WPARAM, LPARAM, LRESULT&) {
  if (uMsg == WM_DESTROY && m_kind.quitWhenDestroyed) ::PostQuitMessage(0);
  return false;
}
