#pragma once
// The launcher's splash: a borderless 183 x 36 window in the middle of the work area with the
// product's name on its colour, margins 2, shown while the launcher starts the client; the
// launcher then ends, so it shows only until its message loop notices that.
#include "platform/dui/dui.h"

class CGuideSplash : public DuiLib::CWindowWnd {
 public:
  static constexpr int kWidth = 183;
  static constexpr int kHeight = 36;

  // The window, shown; null when none could be made (the launcher goes on without it).
  HWND Create();

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "TForm1"; }
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override;

 private:
  DuiLib::CPaintManagerUI pm_;
};
