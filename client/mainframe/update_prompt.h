#pragma once
// CWndUpdateFrame: the small window that shows the update check while the updater has no window
// of its own. It starts the updater, animates "正在检测中", hands over to the updater's window as
// soon as one appears, and after 3 s shows the installed version instead.
#include "client/core/program_config.h"
#include "client/frame/frame_skeleton.h"

class CWndUpdateFrame : public FrameSkeleton {
 public:
  // The updater it starts follows the run's test switch and the data folder of the configuration
  // handed (none: empty), read when the window opens.
  CWndUpdateFrame(bool testVersion, const ProgramConfigRecord* config) : m_testVersion(testVersion), m_config(config) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "UIWndUpdateFrame"; }
  UINT GetClassStyle() const override { return 2059; }

 protected:
  const char* LayoutFile() const override { return "Update\\WndUpdateFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  // True when the updater's window took over (this window is closing).
  bool HandOver();
  const bool m_testVersion;
  const ProgramConfigRecord* m_config;
  DuiLib::CControlUI* m_version = nullptr;
  DuiLib::CControlUI* m_checking = nullptr;
};

// Opens the prompt over the owner: the product title + "更新", centred, shown with the focus; its
// updater follows the run's test switch and the configuration's data folder. The frame (it deletes
// itself when its window goes), or null when it could not be created.
CWndUpdateFrame* OpenUpdatePrompt(HWND owner, bool testVersion, const ProgramConfigRecord* config);
