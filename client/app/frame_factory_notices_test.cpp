// The question and small-frame openers with recording shells in place of their frames: the retry
// loop of a download, the resume question's range and answers, the overlay, and the rows of the
// small frames (title, owner, size, how they run).
#include <gtest/gtest.h>

#include "client/account/frame/shell_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/paper_readiness.h"
#include "client/app/privacy_wnd.h"
#include "client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/tbl_opr.h"
#include "client/db/testutil/db_fixture.h"
#include "platform/dui/harness.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using namespace DuiLib;

HWND PlainWindow(const char* title, int x, int y, int w, int h) {
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "NoticeOwnerTest";
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, "NoticeOwnerTest", title, WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

struct Opened {
  std::string frameClass;
  FrameArgs args;
  RECT rect{};
  std::string title;
  bool visible = false;
};

class NoticeOpenersTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    CFrameFactory::Install();
  }
  void TearDown() override {
    ui_.PumpUntilIdle();
    FrameMakers::Clear();
    FrameUtil::Install(nullptr);
    PaperReadiness::Install(nullptr, nullptr);
    PaperReadiness::InstallRate(nullptr);
    VekGlobal::mainWindow = nullptr;
    DbFixture::TearDown();
  }
  // A shell for each class; the next modal loop of a class closes with the queued code.
  void Shell(const char* frameClass) {
    FrameMaker shell = CShellFrame::Maker({std::string(frameClass) + "Probe", "", false});
    FrameMakers::Register(frameClass, [this, shell, frameClass](const FrameArgs& args) {
      opened_.push_back({frameClass, args});
      MadeFrame made = shell(args);
      auto it = codes_.find(frameClass);
      if (it != codes_.end() && !it->second.empty()) {
        const int code = it->second.front();
        it->second.erase(it->second.begin());
        CWindowWnd* window = made.window;
        CMessageWindow::Post(nullptr, [window, code] { window->Close(static_cast<UINT>(code)); });
      }
      return made;
    });
  }
  void Note(HWND w) {
    opened_.back().rect = apptest::RectOf(w);
    char title[256] = {};
    ::GetWindowText(w, title, sizeof title);
    opened_.back().title = title;
    opened_.back().visible = ::IsWindowVisible(w) != FALSE;
  }

  CUiHarness ui_;
  std::vector<Opened> opened_;
  std::map<std::string, std::vector<int>> codes_;
};

TEST_F(NoticeOpenersTest, RetryAfterAFailedUnpackAsksAndOpensTheDownloadAgain) {
  Shell("CDownloadFrame");
  Shell("CConfirmFrame");
  // The package is there but not unpacked: no network check, straight to the download window.
  PaperReadiness::Install([](const std::string&) { return false; }, [](const std::string&) { return true; });
  codes_["CDownloadFrame"] = {-2, 0};
  codes_["CConfirmFrame"] = {1};
  EXPECT_TRUE(FrameUtil::AskRetryDownload(nullptr, "p1"));
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[0].frameClass, "CDownloadFrame");
  EXPECT_EQ(opened_[1].frameClass, "CConfirmFrame");
  EXPECT_EQ(opened_[1].args.Get<CString>(0), "{g 1}解压失败, 请重试{/g}");
  EXPECT_EQ(opened_[1].args.Get<CString>(1), "重试");
  EXPECT_EQ(opened_[1].args.Get<CString>(2), "取消");
  EXPECT_EQ(opened_[2].frameClass, "CDownloadFrame");

  struct Case {
    std::vector<int> downloads, confirms;
    bool result;
    const char* text;
  } cases[] = {
      {{-1}, {0}, false, "{g 1}下载失败, 请重试{/g}"},
      {{7}, {0}, false, ""},
      {{1}, {}, false, nullptr},
  };
  for (const Case& c : cases) {
    opened_.clear();
    codes_["CDownloadFrame"] = c.downloads;
    codes_["CConfirmFrame"] = c.confirms;
    EXPECT_EQ(FrameUtil::AskRetryDownload(nullptr, "p1"), c.result);
    ASSERT_EQ(opened_.size(), c.text != nullptr ? 2u : 1u);
    if (c.text != nullptr) {
      EXPECT_EQ(opened_[1].args.Get<CString>(0), c.text);
    }
  }
}

TEST_F(NoticeOpenersTest, ReadyPaperNeedsNoWindow) {
  Shell("CDownloadFrame");
  PaperReadiness::Install([](const std::string&) { return false; }, [](const std::string&) { return false; });
  EXPECT_TRUE(FrameUtil::AskRetryDownload(nullptr, "p1"));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(NoticeOpenersTest, ResumeAsksOnlyInsideTheRangeAndExamsResumeWithTheStoredMode) {
  Shell("CExamineResumeFrame");
  Exec("insert into homeworklist (HomeworkID, Exam) values ('hw-exam', 1), ('hw-free', 0)");
  struct Case {
    double rate;
    const char* homework;
    int storedMode;  // 0: none
    int answer;      // the resume frame's answer, when asked
    bool asks;
    const char* expected;
    int mode;
  } cases[] = {
      {99.9999, "hw-free", 0, 1, false, "no", 3},
      {0.0001, "hw-free", 0, 1, false, "no", 3},
      {50, "hw-exam", 0, 0, false, "yes", 3},
      {50, "hw-exam", 2, 0, false, "yes", 2},
      {50, "hw-free", 0, -1, true, "cancel", 3},
      {50, "hw-free", 0, 0, true, "no", 3},
      {50, "hw-free", 4, 1, true, "yes", 4},
      {50, "hw-free", 4, 5, true, "no", 3},
  };
  for (const Case& c : cases) {
    opened_.clear();
    Exec("delete from lastselectmode");
    if (c.storedMode != 0) CTblOpr::saveLastSelectMode("p9", c.storedMode, c.homework);
    PaperReadiness::InstallRate([&c](const std::string&, const std::string&) { return c.rate; });
    codes_["CExamineResumeFrame"] = {c.answer};
    int mode = 0;
    EXPECT_EQ(FrameUtil::AskResumePractice("p9", mode, c.homework), c.expected) << c.rate << c.homework;
    EXPECT_EQ(mode, c.mode) << c.rate << c.homework;
    ASSERT_EQ(opened_.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(opened_[0].args.Get<CString>(0), "上次完成50%, 是否继续?");
    }
  }
}

TEST_F(NoticeOpenersTest, OverlayCoversTheOwnerAndIsReused) {
  HWND owner = PlainWindow("owner", 100, 50, 640, 480);
  HWND layout = FrameUtil::OpenTransLayout(owner);
  ASSERT_NE(layout, nullptr);
  const RECT r = apptest::RectOf(layout);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  EXPECT_EQ(FrameUtil::OpenTransLayout(owner), layout);
  FrameUtil::CloseTransLayoutFrame();
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(layout));
  ::DestroyWindow(owner);
}

TEST_F(NoticeOpenersTest, SmallFramesFollowTheirRows) {
  HWND main = PlainWindow("main", 10, 20, 800, 600);
  VekGlobal::mainWindow = main;
  for (const char* c : {"CScoreTipFrameWnd", "CEngineConfigFrame", "CPrivacyWnd", "CTipsFrame", "CAnnouncementFrame",
                        "CComplainFrameWnd"})
    Shell(c);
  codes_["CScoreTipFrameWnd"] = {0};
  codes_["CEngineConfigFrame"] = {4};
  codes_["CAnnouncementFrame"] = {6};
  FrameUtil::ShowScoreTip(main);
  EXPECT_EQ(FrameUtil::ShowEngineConfig(), 4);
  EXPECT_EQ(FrameUtil::ShowAnnouncement(true, "a", "b", main), 6);
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[2].args.Get<bool>(0), true);
  EXPECT_EQ(opened_[2].args.Get<CString>(2), "b");

  opened_.clear();
  CWindowWnd* privacy = FrameUtil::ShowPrivacy(main, "https://p", 7);
  ASSERT_NE(privacy, nullptr);
  Note(privacy->GetHWND());
  EXPECT_EQ(opened_[0].title, ProductTexts::PageTitle("-隐私政策").str());
  EXPECT_EQ(opened_[0].rect.left, 10);
  EXPECT_EQ(opened_[0].rect.right - opened_[0].rect.left, 800);
  EXPECT_FALSE(opened_[0].visible);
  EXPECT_EQ(opened_[0].args.Get<int>(1), 7);
  ::DestroyWindow(privacy->GetHWND());

  opened_.clear();
  HWND tips = FrameUtil::ShowTips(main, 300, 200, "pic.png", "text");
  ASSERT_NE(tips, nullptr);
  Note(tips);
  EXPECT_EQ(opened_[0].rect.left, 300);
  EXPECT_EQ(opened_[0].rect.top, 200);
  EXPECT_TRUE(opened_[0].visible);
  ::DestroyWindow(tips);
  ::DestroyWindow(main);
}

}  // namespace

namespace {

TEST(PrivacyWndTest, MadeWithItsPageAndNumberAndGoneWithItsWindow) {
  DuiLib::CUiHarness ui;
  CFrameFactory::Install();
  CPrivacyWnd::RegisterMaker();
  DuiLib::CWindowWnd* made = FrameUtil::ShowPrivacy(nullptr, "https://example.invalid/privacy", 3);
  ASSERT_NE(made, nullptr);
  auto* privacy = dynamic_cast<CPrivacyWnd*>(made);
  ASSERT_NE(privacy, nullptr);
  EXPECT_EQ(privacy->Page(), "https://example.invalid/privacy");
  EXPECT_EQ(privacy->Number(), 3);
  HWND w = made->GetHWND();
  EXPECT_EQ(::FindWindow("NorvPrivacyWnd", nullptr), w);
  ::DestroyWindow(w);  // the final hook deletes the object (the sanitizer sees a leak otherwise)
  ui.PumpUntilIdle();
  FrameMakers::Clear();
  FrameUtil::Install(nullptr);
}

}  // namespace
