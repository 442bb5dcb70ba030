#include "client/ui/shell_frame.h"

FrameMaker CShellFrame::Maker(const ShellSpec& spec) {
  return [spec](const FrameArgs& args) {
    auto* frame = new CShellFrame(spec, args);
    return MadeFrame{frame, &frame->PaintManager()};
  };
}

bool CShellFrame::OnMessage(UINT uMsg, WPARAM, LPARAM, LRESULT&) {
  if (uMsg == WM_DESTROY && m_spec.quitWhenDestroyed) ::PostQuitMessage(0);
  return false;
}
