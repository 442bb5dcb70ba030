#include "advert/guide/splash.h"

#include "platform/dui/builder.h"
#include "platform/win/display.h"

namespace {

constexpr char kLayout[] = R"(<Window size="183,36">
  <Font id="0" name="Noto Sans CJK SC" size="16" bold="true" default="true"/>
  <HorizontalLayout bkcolor="#FFFFFFFF" inset="2,2,2,2">
    <Label text="Vek中学" align="center" textcolor="#FFFFFFFF" bkcolor="#FF00B860"/>
  </HorizontalLayout>
</Window>)";

}  // namespace

HWND CGuideSplash::Create() {
  RECT work{0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfo(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &info)) work = info.rcWork;
  const int x = work.left + (work.right - work.left - kWidth) / 2;
  const int y = work.top + (work.bottom - work.top - kHeight) / 2;
  return CWindowWnd::Create(nullptr, "Form1", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, x, y, kWidth, kHeight);
}

LRESULT CGuideSplash::HandleMessage(UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    pm_.Init(m_hWnd);
    DuiLib::CDialogBuilder builder;
    DuiLib::CControlUI* root = builder.Create(kLayout, nullptr, nullptr, &pm_);
    if (root == nullptr) return -1;
    pm_.AttachDialog(root);
    return 0;
  }
  LRESULT res = 0;
  if (pm_.MessageHandler(m, w, l, res)) return res;
  return CWindowWnd::HandleMessage(m, w, l);
}
