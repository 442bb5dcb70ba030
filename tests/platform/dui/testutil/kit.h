#pragma once
// Small helpers shared by the kit's tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dui/dui.h"
#include "platform/dui/harness.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace duitest {

// A temporary folder set as the kit's resource path while it lives.
class TempSkin : public testutil::ScratchDir {
 public:
  TempSkin() : testutil::ScratchDir("/tmp/duiskinXXXXXX") {
    EXPECT_FALSE(path().empty());
    DuiLib::CPaintManagerUI::SetResourcePath(path().c_str());
  }
  const std::string& Dir() const { return path(); }
  void Write(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = std::filesystem::path(path()) / rel;
    std::filesystem::create_directories(p.parent_path());
    ASSERT_TRUE(win::WriteFileBytes(p.string(), text));
  }
};

// A frame built from layout text, recording every notification as "type:sender". Tests give
// their frames no title, so they stay private to the test process.
class TestFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  explicit TestFrame(std::string layout, DuiLib::IDialogBuilderCallback* cb = nullptr)
      : layout_(std::move(layout)), cb_(cb) {}
  DuiLib::CPaintManagerUI pm;
  std::vector<std::string> log;
  bool finalSeen = false;
  bool deleteOnFinal = false;

  void Notify(DuiLib::TNotifyUI& msg) override {
    log.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string()));
  }
  int Count(const std::string& entry) const {
    int n = 0;
    for (auto& e : log) n += e == entry;
    return n;
  }

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "DuiTestFrame"; }
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CREATE) {
      pm.Init(m_hWnd);
      DuiLib::CDialogBuilder b;
      DuiLib::CControlUI* root = b.Create(layout_.c_str(), nullptr, cb_, &pm);
      if (!root) return -1;
      pm.AttachDialog(root);
      pm.AddNotifier(this);
      return 0;
    }
    LRESULT res = 0;
    auto alive = pm.AliveToken();  // a notifier may destroy the window and this frame with it
    if (pm.MessageHandler(m, w, l, res)) return res;
    if (!*alive) return 0;
    return DuiLib::CWindowWnd::HandleMessage(m, w, l);
  }
  void OnFinalMessage(HWND) override {
    finalSeen = true;
    if (deleteOnFinal) delete this;
  }

 private:
  std::string layout_;
  DuiLib::IDialogBuilderCallback* cb_;
};

}  // namespace duitest
