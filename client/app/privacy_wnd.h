#pragma once
// The privacy-policy window opened by FrameUtil::ShowPrivacy: the page it shows and a number
// given at construction. Its messages and notifications belong to the main window's feature;
// until then the window kit's default handling serves. The object deletes itself when its
// window is gone.
#include <string>

#include "platform/dui/dui.h"

class CPrivacyWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  CPrivacyWnd(const std::string& page, int number) : page_(page), number_(number) {}

  const std::string& Page() const { return page_; }
  int Number() const { return number_; }
  DuiLib::CPaintManagerUI& PaintManager() { return pm_; }
  void Notify(DuiLib::TNotifyUI&) override {}

  // Registers the frame class with FrameMakers (the page and the number, as ShowPrivacy hands
  // them over).
  static void RegisterMaker();

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvPrivacyWnd"; }
  void OnFinalMessage(HWND) override { delete this; }

 private:
  DuiLib::CPaintManagerUI pm_;
  std::string page_;
  int first_ = 0;
  int second_ = 0;
  int third_ = 0;
  int number_ = 0;
};
