#pragma once
// Driving windows of the kit from tests: a manual clock, pumping the calling thread's queue,
// mouse and keyboard input aimed at named controls, a text dump of a control tree and
// rendering a window to PNG.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dui/paint_manager.h"
#include "platform/win/clock.h"

namespace DuiLib {

class CCairoRenderer;

class VEK_EXPORT CUiHarness {
 public:
  // Installs a manual clock for the process while the harness lives.
  explicit CUiHarness(std::uint64_t startMs = 1000);
  ~CUiHarness();
  CUiHarness(const CUiHarness&) = delete;
  CUiHarness& operator=(const CUiHarness&) = delete;

  win::ManualClock& Clock() { return *m_clock; }
  // Dispatches this thread's waiting messages (with the kit's pre-translation) until none is
  // left; returns how many were handled. A WM_QUIT is remembered, not dispatched.
  int PumpUntilIdle(int maxMessages = 100000);
  // Moves the clock forward in steps, pumping after each, so periodic timers fire as often
  // as they would in real time.
  void Advance(std::uint64_t ms, std::uint64_t stepMs = 10);
  bool QuitSeen() const { return m_quitSeen; }
  int QuitCode() const { return m_quitCode; }

  // Input through the window of a paint manager (client co-ordinates). The named-control forms
  // aim at the centre of the control and fail when it is missing or hidden.
  bool Click(CPaintManagerUI& pm, LPCTSTR name);
  void ClickAt(CPaintManagerUI& pm, POINT pt);
  bool MouseEnter(CPaintManagerUI& pm, LPCTSTR name);
  void MouseMove(CPaintManagerUI& pm, POINT pt);
  void MouseLeave(CPaintManagerUI& pm);
  bool Wheel(CPaintManagerUI& pm, LPCTSTR name, int delta);
  void Key(CPaintManagerUI& pm, UINT vk);
  void Type(CPaintManagerUI& pm, const std::string& utf8);
  // The centre of a visible control after a layout pass; false when missing or hidden.
  static bool CenterOf(CPaintManagerUI& pm, LPCTSTR name, POINT* pt);

  // One line per control: indentation, class, "name", [hidden], [disabled], [selected],
  // text="...".
  static std::string DumpTree(CControlUI* root);
  // Lays out and paints the window with the cairo renderer (installed into the manager so that
  // measuring and drawing agree) and writes a PNG; the renderer is returned for pixel probes.
  static CCairoRenderer* Render(CPaintManagerUI& pm);
  static bool RenderToPng(CPaintManagerUI& pm, const std::string& path);

 private:
  std::unique_ptr<win::ManualClock> m_clock;
  bool m_quitSeen = false;
  int m_quitCode = 0;
};

}  // namespace DuiLib
