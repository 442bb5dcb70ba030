#pragma once
// The stand-in of a frame class whose feature has not landed: a window of the class's own
// window class, built from the class's layout when the skin ships it (empty otherwise), that
// keeps what its opener handed over and closes like any frame (ShowModal answers the WM_CLOSE
// wParam). The application windows' shells post WM_QUIT when their window goes, as those
// windows end the program.
#include <string>

#include "client/ui/frame_makers.h"
#include "client/ui/layout_frame.h"

struct ShellSpec {
  std::string windowClass;
  std::string layout;              // "Layout\\Login.xml"; empty: none
  bool quitWhenDestroyed = false;  // post WM_QUIT when the window is destroyed
};

class CShellFrame : public CLayoutFrame {
 public:
  CShellFrame(ShellSpec spec, FrameArgs args) : m_spec(std::move(spec)), m_args(std::move(args)) {}
  const FrameArgs& Args() const { return m_args; }
  // A maker that builds shells of the spec.
  static FrameMaker Maker(const ShellSpec& spec);

  DuiLib::LPCTSTR GetWindowClassName() const override { return m_spec.windowClass.c_str(); }

 protected:
  const char* LayoutFile() const override { return m_spec.layout.c_str(); }
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) override;

 private:
  ShellSpec m_spec;
  FrameArgs m_args;
};
