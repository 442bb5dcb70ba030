/*
 * Gives each dialog test a fresh environment and takes it down in an order that leaves nothing
 * pointing at destroyed objects. Window creation pumps the message queue until it is idle, so
 * posted start-up work is done before a test looks at the controls. The frame recorder and the
 * owner's message list then show what a dialog asked of the rest of the program.
 */
#pragma once
// The dialogs' tests: a copy of the shipped database (DbFixture), the window kit's harness and
// manual clock, the shipped skin, the frame openers recorded, and an owner window that records
// what it is posted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/account/frame/frame_skeleton.h"
#include "client/core/frame_util.h"
#include "client/core/message_window.h"
#include "client/db/testutil/db_fixture.h"
#include "platform/dui/harness.h"
#include "platform/win/testutil/fn_window.h"
#include "platform/win/window.h"

namespace dialogtest {

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class DialogTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();
    FrameUtil::Install(&frames_);
    ownerProc_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Only messages from WM_USER upward are kept, which leaves out the ordinary system messages;
      // all of them still get default handling.
      if (m >= WM_USER) posted_.push_back({m, w, l});
      return ::DefWindowProc(h, m, w, l);
    };
    owner_ = wintest::MakeWindow(&ownerProc_, "owner", nullptr, WS_OVERLAPPEDWINDOW);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    // Pumps after the dialog is destroyed and while the owner, the recorder and the database still
    // exist, so that tasks left in the queue can run against them.
    ui_.PumpUntilIdle();
    if (::IsWindow(owner_)) ::DestroyWindow(owner_);
    // The recorder is a member of this fixture, so its pointer is withdrawn before the fixture
    // goes away.
    FrameUtil::Install(nullptr);
    DbFixture::TearDown();
  }
  // Remembers a single window: a second call replaces hwnd_, and TearDown destroys only the one
  // created last.
  HWND Create(FrameSkeleton* frame, int width = 0, int height = 0) {
    hwnd_ = frame->Create(owner_, "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, width, height);
    EXPECT_NE(hwnd_, nullptr);
    ui_.PumpUntilIdle();
    return hwnd_;
  }
  static std::string TextOf(FrameSkeleton* frame, const char* name) {
    DuiLib::CControlUI* control = frame->PaintManager().FindControl(name);
    // A missing control yields a visible marker, so a test can tell it from a control with empty
    // text.
    return control != nullptr ? std::string(control->GetText()) : "<missing>";
  }
  static bool Enabled(FrameSkeleton* frame, const char* name) {
    DuiLib::CControlUI* control = frame->PaintManager().FindControl(name);
    return control != nullptr && control->IsEnabled();
  }
  // The selected page, or -1 when the control is missing or is not a tab layout.
  static int Page(FrameSkeleton* frame, const char* tab) {
    auto* control = frame->PaintManager().FindControl(tab);
    auto* layout = control != nullptr ? static_cast<DuiLib::CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
    return layout != nullptr ? layout->GetCurSel() : -1;
  }
  // Messages of this number the owner was posted, in order.
  std::vector<Posted> PostedOf(UINT message) const {
    std::vector<Posted> out;
    for (const Posted& p : posted_) {
      if (p.message == message) out.push_back(p);
    }
    return out;
  }
  int CallsNamed(const std::string& name) const {
    int n = 0;
    for (const auto& call : frames_.calls) n += call.name == name ? 1 : 0;
    return n;
  }

  DuiLib::CUiHarness ui_;
  RecordingFrameUtil frames_;
  wintest::Handler ownerProc_;
  HWND owner_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<Posted> posted_;
};

}  // namespace dialogtest
