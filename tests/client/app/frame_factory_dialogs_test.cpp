// The dialog openers with recording shells in place of their frames: the wrong-answer book
// toast's text, the download window and the last download window, the listening selection's
// height by section types, and when the disclaimer opens.
#include <gtest/gtest.h>

#include "client/core/window_openers_front.h"
#include "client/app/frame_factory.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "client/server/curl_ex.h"
#include "client/frame/shell_frame.h"
#include "platform/dui/harness.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using namespace DuiLib;

// What a shell saw when it was made and where its window stood.
struct Opened {
  std::string frameClass;
  FrameArgs args;
  RECT rect{};
  std::string title;
};

class DialogOpenersTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    CMessageWindow::Instance();  // the UI thread's task window
    factory_ = &frameFactory_;
    factory_->UseFrameMakers(&makers_);
    factory_->UseResourceRows(&resourceRows_);
    for (const char* frameClass : {"CDownloadFrame", "CListenSelectFrame", "CDisclaimerFrame", "CWarningFrameWnd"}) {
      FrameMaker shell = CShellFrame::Maker({std::string(frameClass) + "Probe", "", false});
      makers_.Register(frameClass, [this, shell, frameClass](const FrameArgs& args) {
        opened_.push_back({frameClass, args});
        return shell(args);
      });
    }
  }
  void TearDown() override {
    ui_.PumpUntilIdle();
    factory_->UseResourceRows(nullptr);
    DownloadState::downloadWindow = nullptr;
    DbFixture::TearDown();
  }
  // Closes the shell of the frame class with the code once its modal loop runs, noting its place
  // and title first.
  void CloseNextWith(const char* frameClass, int code) {
    CMessageWindow::Post(nullptr, [this, frameClass, code] {
      HWND w = ::FindWindow((std::string(frameClass) + "Probe").c_str(), nullptr);
      if (!opened_.empty() && w != nullptr) {
        opened_.back().rect = apptest::RectOf(w);
        char title[256] = {};
        ::GetWindowText(w, title, sizeof title);
        opened_.back().title = title;
        ::PostMessage(w, WM_CLOSE, static_cast<WPARAM>(code), 0);
      }
    });
  }

  CUiHarness ui_;
  FrameMakers makers_;  // the test's own registry of frame makers, the factory's
  CFrameFactory frameFactory_;  // the test's own window factory
  CFrameFactory* factory_ = nullptr;
  std::vector<Opened> opened_;
  // The run's resource rows the factory is handed (their active item the test's session's).
  SignedInSessionRecord session_;
  ResourceRows resourceRows_{&session_};
};

TEST_F(DialogOpenersTest, WrongbookToastTexts) {
  for (int count : {3, 0}) {
    opened_.clear();
    CloseNextWith("CWarningFrameWnd", 0);
    WindowOpeners(factory_).ShowWrongbookToast(nullptr, count);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].args.Get<CString>(0), count == 3 ? "3道题已加入错题本" : "错题已加入错题本");
    EXPECT_EQ(opened_[0].args.Get<int>(1), 3);
    EXPECT_EQ(opened_[0].args.Get<int>(2), 3000);
  }
}

TEST_F(DialogOpenersTest, DownloadWindowAnswersItsCloseCodeAndIsRemembered) {
  CloseNextWith("CDownloadFrame", -2);
  EXPECT_EQ(WindowOpeners(factory_).ShowDownload(nullptr, "p-7"), -2);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "p-7");
  EXPECT_EQ(opened_[0].title, "正在下载");
  HWND last = DownloadState::downloadWindow.load();
  EXPECT_NE(last, nullptr) << "kept after the window closed";
  EXPECT_FALSE(::IsWindow(last));

  CWindowWnd* modeless = WindowOpeners(factory_).ShowDownloadModeless(nullptr, "p-8");
  ASSERT_NE(modeless, nullptr);
  EXPECT_EQ(DownloadState::downloadWindow.load(), modeless->GetHWND());
  ::DestroyWindow(modeless->GetHWND());
}

TEST_F(DialogOpenersTest, ListeningSelectionHeightFollowsTheSectionTypes) {
  struct Case {
    int types, height;
  } cases[] = {{0, 58}, {1, 126}, {4, 330}, {6, 330}};
  for (const Case& c : cases) EXPECT_EQ(WindowOpeners(factory_).ListenSelectHeight(c.types), c.height) << c.types;

  // A paper the database does not know has no section types.
  CloseNextWith("CListenSelectFrame", 0);
  WindowOpeners(factory_).ShowListenSelect("unknown-paper", "听力");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "听力");
  EXPECT_EQ(opened_[0].args.Get<CString>(1), "unknown-paper");
  EXPECT_EQ(opened_[0].rect.right - opened_[0].rect.left, 250);
  EXPECT_EQ(opened_[0].rect.bottom - opened_[0].rect.top, 58);
}

TEST_F(DialogOpenersTest, DisclaimerOpensOnlyForItsModulesUntilConfirmed) {
  ResourceRow item;
  item.ID = "e1";
  item.follow_read_free = 0;
  item.read_free = 1;
  resourceRows_.SetCurrentUserInfo(item);
  struct Case {
    const char* module;
    const char* confirmed;  // Config <module>/ConfirmDisclaimer
    int flag;
    bool opens;
    int handedFlag;
  } cases[] = {
      {"Dub", nullptr, 0, false, 0},
      {"Follow", "1", 0, false, 0},
      {"Follow", nullptr, 0, true, 1},    // the module's free switch is 0
      {"Practice", nullptr, 0, true, 0},  // its switch is 1: the caller's flag stays
      {"Practice", "0", 2, true, 2},
  };
  for (const Case& c : cases) {
    opened_.clear();
    Exec("delete from Config where Entry='ConfirmDisclaimer'");
    if (c.confirmed != nullptr) CConfigTable::SetValueNow(c.module, "ConfirmDisclaimer", c.confirmed);
    if (c.opens) CloseNextWith("CDisclaimerFrame", 0);
    WindowOpeners(factory_).ShowDisclaimer(nullptr, c.module, c.flag);
    ASSERT_EQ(opened_.size(), c.opens ? 1u : 0u) << c.module;
    if (c.opens) {
      EXPECT_EQ(opened_[0].args.Get<CString>(0), c.module);
      EXPECT_EQ(opened_[0].args.Get<int>(1), c.handedFlag) << c.module;
      EXPECT_EQ(opened_[0].title, "DisclaimFrame");
    }
  }
}

}  // namespace
