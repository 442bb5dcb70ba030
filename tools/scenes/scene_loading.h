#pragma once
// The window factory of the scenes that load their pages' data: its loading window only waits
// (bounded) for the close of the job it stands for; nothing else is shown.
#include <chrono>
#include <string>

#include "client/core/window_openers_front.h"
#include "tests/client/practice/follow/testutil/awaited_loading.h"

class SceneLoadingFrames : public IWindowOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return loading_.Wait(std::chrono::seconds(10)); }
  int CloseLoading(int code) override {
    loading_.Close(code);
    return 0;
  }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int, const std::string&, int, int, int) override {}
  void ShowTranslationGuide(HWND) override {}

 private:
  followtest::AwaitedLoading loading_;
};
