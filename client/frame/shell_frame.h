#pragma once
// The stand-in of a frame class whose feature has not landed: a skeleton frame of the class's own
// window class, built from the class's layout when the skin ships it (empty otherwise), that
// keeps what its opener handed over and closes like any frame (ShowModal answers the WM_CLOSE
// wParam). The application windows' shells post WM_QUIT when their window goes, as those
// windows end the program.
#include <string>

#include "client/frame/frame_skeleton.h"
#include "client/ui/frame_makers.h"

struct ShellKind {
  std::string windowClass;
  std::string layout;              // "Layout\\Login.xml"; empty: none
  bool quitWhenDestroyed = false;  // post WM_QUIT when the window is destroyed
};

class CShellFrame : public FrameSkeleton {
 public:
  CShellFrame(ShellKind kind, FrameArgs args) : m_kind(std::move(kind)), m_args(std::move(args)) {}
  const FrameArgs& Args() const { return m_args; }
  // A maker that builds shells of that kind.
  static FrameMaker Maker(const ShellKind& kind);

  DuiLib::LPCTSTR GetWindowClassName() const override { return m_kind.windowClass.c_str(); }
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return m_kind.layout.c_str(); }

 private:
  ShellKind m_kind;
  FrameArgs m_args;
};
