// The question and small-frame openers with recording shells in place of their frames: the retry
// loop of a download, the resume question's range and answers, the overlay, the rows of the
// small frames (title, owner, size, how they run) and the frames placed by an anchor or owner.
#include <gtest/gtest.h>

#include <functional>

#include "client/core/window_openers_front.h"
#include "client/frame/shell_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "client/app/paper_readiness.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/tbl_opr.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "platform/dui/harness.h"

// Runs the window openers against a test-owned factory whose registry makes bare shells, so each
// opening is recorded with its class and arguments. A shell made while an answer code is queued
// posts its own close, which ends the modal loop that the opener then enters and gives the opener
// its result. Tests therefore register the shells and queue the codes first, call the opener next,
// and read the records last. The second fixture builds on the first with frames of a known size
// and an owner window at a known place, so that positions can be checked to the pixel.
[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using namespace DuiLib;

// Can be called repeatedly: registering a class name that already exists merely fails, and the
// window is then made from the first registration.
HWND PlainWindow(const char* title, int x, int y, int w, int h) {
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "NoticeOwnerTest";
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, "NoticeOwnerTest", title, WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

// One opening as the factory asked for it. The shell's maker fills only the class and arguments;
// the other fields keep their defaults until Note is called.
struct Opened {
  std::string frameClass;
  FrameArgs args;
  RECT rect{};
  std::string title;
  bool visible = false;
};

// The main window record, paper checks and makers are declared before the factory that is given
// their addresses, so they are destroyed after it.
class NoticeOpenersTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    // The windows' own layouts, as the program has them (the overlay's carries a size of its own).
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();  // the UI thread's task window
    // The factory gets the addresses of the fixture's own objects, so a test can still register
    // shells, set the main window or replace a paper check after SetUp.
    frameFactory_.UseFrameMakers(&makers_);
    frameFactory_.UseMainWindow(&mainWindow_);
    frameFactory_.UsePaperReadiness(&readiness_);
    openers_ = WindowOpeners(&frameFactory_);
  }
  void TearDown() override {
    // Work still queued may refer to this fixture's frames, so it runs before the database fixture
    // is taken down.
    ui_.PumpUntilIdle();
    DbFixture::TearDown();
  }
  // A shell for each class; the next modal loop of a class closes with the queued code.
  void Shell(const char* frameClass) {
    FrameMaker shell = CShellFrame::Maker({std::string(frameClass) + "Probe", "", false});
    // The lambda keeps the bare frameClass pointer, so callers must pass a string that outlives
    // the fixture's use of it, such as a literal.
    makers_.Register(frameClass, [this, shell, frameClass](const FrameArgs& args) {
      // Recorded before the shell is made, so the order of opened_ is the order in which the
      // factory asked for frames.
      opened_.push_back({frameClass, args});
      MadeFrame made = shell(args);
      auto it = codes_.find(frameClass);
      // With no code queued the frame is left open. That suits openers that return a window, but a
      // modal opener would then have nothing to end its loop.
      if (it != codes_.end() && !it->second.empty()) {
        const int code = it->second.front();
        // Each frame uses up one code, so {-2, 0} ends the first download window with -2 and the
        // second with 0.
        it->second.erase(it->second.begin());
        CWindowWnd* window = made.window;
        // Posted, not called here: the maker runs before the opener has created the window and
        // entered its loop, so there is nothing to close yet. A negative code travels as unsigned,
        // -2 as 0xFFFFFFFE.
        CMessageWindow::Post(nullptr, [window, code] { window->Close(static_cast<UINT>(code)); });
      }
      return made;
    });
  }
  // Writes into the newest record, so call it after the opener and before another frame is opened;
  // with no record at all, back() would be invalid.
  void Note(HWND w) {
    opened_.back().rect = apptest::RectOf(w);
    char title[256] = {};
    ::GetWindowText(w, title, sizeof title);
    opened_.back().title = title;
    opened_.back().visible = ::IsWindowVisible(w) != FALSE;
  }

  CUiHarness ui_;
  std::vector<Opened> opened_;
  // Answer codes for each frame class, taken from the front. Assigning a new list also drops codes
  // that an earlier case left unused.
  std::map<std::string, std::vector<int>> codes_;
  // The run's main window's record the factory reads.
  MainWindowRecord mainWindow_;
  // The run's paper checks the factory asks (empty unless a test fills them: every paper missing).
  PaperReadiness readiness_;
  FrameMakers makers_;  // the test's own registry of frame makers, the factory's
  CFrameFactory frameFactory_;  // the test's own window factory
  WindowOpeners openers_;  // the test's factory's openers, as the start-up hands the run's
};

TEST_F(NoticeOpenersTest, RetryAfterAFailedUnpackAsksAndOpensTheDownloadAgain) {
  Shell("CDownloadFrame");
  Shell("CConfirmFrame");
  // The package is there but not unpacked: no network check, straight to the download window.
  readiness_.packageMissing = [](const std::string&) { return false; };
  readiness_.folderMissing = [](const std::string&) { return true; };
  // Traced: the download ends with -2, the question is answered 1 (retry), the second download
  // ends with 0, and the call returns true after three openings.
  codes_["CDownloadFrame"] = {-2, 0};
  codes_["CConfirmFrame"] = {1};
  EXPECT_TRUE(openers_.AskRetryDownload(nullptr, "p1"));
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[0].frameClass, "CDownloadFrame");
  EXPECT_EQ(opened_[1].frameClass, "CConfirmFrame");
  EXPECT_EQ(opened_[1].args.Get<CString>(0), "{g 1}解压失败, 请重试{/g}");
  EXPECT_EQ(opened_[1].args.Get<CString>(1), "重试");
  EXPECT_EQ(opened_[1].args.Get<CString>(2), "取消");
  EXPECT_EQ(opened_[2].frameClass, "CDownloadFrame");

  // Each row is one download that does not succeed. A null text means that no question may follow,
  // as with code 1, which ends the call with false at once; the other rows answer the question
  // with 0 and give up.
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
    EXPECT_EQ(openers_.AskRetryDownload(nullptr, "p1"), c.result);
    // Asserted before the next check, because opened_[1] exists only when the question was opened.
    ASSERT_EQ(opened_.size(), c.text != nullptr ? 2u : 1u);
    if (c.text != nullptr) {
      EXPECT_EQ(opened_[1].args.Get<CString>(0), c.text);
    }
  }
}

// No code is queued because no window is expected: with neither the package nor the folder
// missing, the answer is true straight away.
TEST_F(NoticeOpenersTest, ReadyPaperNeedsNoWindow) {
  Shell("CDownloadFrame");
  readiness_.packageMissing = [](const std::string&) { return false; };
  readiness_.folderMissing = [](const std::string&) { return false; };
  EXPECT_TRUE(openers_.AskRetryDownload(nullptr, "p1"));
  EXPECT_TRUE(opened_.empty());
}

// Mode 3 is the result when no mode is stored, and also whenever the answer is not "yes": with
// mode 4 stored, answer 1 gives 4 but answer 5 gives 3. The exam homework gets "yes" without a
// question.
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
    // All cases share the paper id p9, so a mode saved by an earlier row would otherwise leak into
    // the next one.
    Exec("delete from lastselectmode");
    if (c.storedMode != 0) CTblOpr::saveLastSelectMode("p9", c.storedMode, c.homework);
    readiness_.rate = [&c](const std::string&, const std::string&) { return c.rate; };
    // Queued even for rows that must not ask. The unused code does no harm, since the next row
    // replaces the whole list.
    codes_["CExamineResumeFrame"] = {c.answer};
    // Starts at 0, which no row expects, so every row also proves that the call writes the mode.
    int mode = 0;
    EXPECT_EQ(openers_.AskResumePractice("p9", mode, c.homework), c.expected) << c.rate << c.homework;
    EXPECT_EQ(mode, c.mode) << c.rate << c.homework;
    ASSERT_EQ(opened_.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      // The text can be fixed because every row that asks has a rate of 50.
      EXPECT_EQ(opened_[0].args.Get<CString>(0), "上次完成50%, 是否继续?");
    }
  }
}

// No shell is registered here, so the overlay is the program's own window and must take the
// owner's rectangle in spite of its layout's size.
TEST_F(NoticeOpenersTest, OverlayCoversTheOwnerAndIsReused) {
  HWND owner = PlainWindow("owner", 100, 50, 640, 480);
  HWND layout = openers_.OpenTransLayout(owner);
  ASSERT_NE(layout, nullptr);
  const RECT r = apptest::RectOf(layout);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  EXPECT_EQ(openers_.OpenTransLayout(owner), layout);
  openers_.CloseTransLayoutFrame();
  // The close is given its chance to finish through the message queue before the handle is tested.
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(layout));
  ::DestroyWindow(owner);
}

TEST_F(NoticeOpenersTest, SmallFramesFollowTheirRows) {
  HWND main = PlainWindow("main", 10, 20, 800, 600);
  mainWindow_.Set(main);
  for (const char* c : {"CScoreTipFrameWnd", "CEngineConfigFrame", "CPrivacyWnd", "CTipsFrame", "CAnnouncementFrame",
                        "CComplainFrameWnd", "CScoreResultFrame"})
    Shell(c);
  // Only the frames that run modally get a code. The privacy and tips windows have none, so they
  // stay open for inspection and the test destroys them itself.
  codes_["CScoreTipFrameWnd"] = {0};
  codes_["CEngineConfigFrame"] = {4};
  codes_["CAnnouncementFrame"] = {6};
  openers_.ShowScoreTip(main);
  EXPECT_EQ(openers_.ShowEngineConfig(), 4);
  EXPECT_EQ(openers_.ShowAnnouncement(true, "a", "b", main), 6);
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[2].args.Get<bool>(0), true);
  EXPECT_EQ(opened_[2].args.Get<CString>(2), "b");

  opened_.clear();
  CWindowWnd* privacy = openers_.ShowPrivacy(main, "PrivacyWnd.xml", 7);
  ASSERT_NE(privacy, nullptr);
  // The list was just cleared, so the record that Note fills is opened_[0].
  Note(privacy->GetHWND());
  EXPECT_EQ(opened_[0].title, ProductTexts::PageTitle("-隐私政策").str());
  // Left edge and width are those of the main window, 10 and 800. The window comes back hidden, so
  // showing it is left to the caller.
  EXPECT_EQ(opened_[0].rect.left, 10);
  EXPECT_EQ(opened_[0].rect.right - opened_[0].rect.left, 800);
  EXPECT_FALSE(opened_[0].visible);
  EXPECT_EQ(opened_[0].args.Get<int>(1), 7);
  ::DestroyWindow(privacy->GetHWND());

  opened_.clear();
  HWND tips = openers_.ShowTips(main, 300, 200, "pic.png", "text");
  ASSERT_NE(tips, nullptr);
  Note(tips);
  // The tips window stands at exactly the point passed in, not offset by the main window's corner
  // at 10, 20.
  EXPECT_EQ(opened_[0].rect.left, 300);
  EXPECT_EQ(opened_[0].rect.top, 200);
  EXPECT_TRUE(opened_[0].visible);
  ::DestroyWindow(tips);

  // The praise pop-up gets the rectangle and the good flag where its maker reads them.
  for (const bool good : {true, false}) {
    opened_.clear();
    // Queued again in each round, because the previous modal run used up its code.
    codes_["CScoreResultFrame"] = {0};
    openers_.ShowScoreResult(main, 1, 2, 3, 4, good);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].args.Get<int>(4), 4);
    EXPECT_EQ(opened_[0].args.Get<int>(5), good ? 1 : 0);
  }
  ::DestroyWindow(main);
}

// A shell whose window takes the given size once it exists, as a frame's layout would.
class SizedShell : public CShellFrame {
 public:
  SizedShell(const std::string& windowClass, FrameArgs args, SIZE size)
      : CShellFrame({windowClass, "", false}, std::move(args)), size_(size) {}

 protected:
  void InitWindow() override { PaintManager().SetInitSize(size_.cx, size_.cy); }

 private:
  SIZE size_;
};

// One frame made by Sized. The window is unknown when the record is written: the posted step fills
// it in for modal frames, the test does so for the others, and TearDown destroys what it names.
struct Placed {
  std::string frameClass;
  FrameArgs args;
  HWND window = nullptr;
};

class AnchoredOpenersTest : public NoticeOpenersTest {
 protected:
  void SetUp() override {
    NoticeOpenersTest::SetUp();
    owner_ = PlainWindow("owner", 100, 50, 640, 480);
  }
  // Frames go before their owner, and all of them before the base fixture pumps the queue. The
  // IsWindow check passes over modal frames that have already closed and records whose window was
  // never filled in.
  void TearDown() override {
    for (const Placed& p : placed_)
      if (::IsWindow(p.window)) ::DestroyWindow(p.window);
    ::DestroyWindow(owner_);
    NoticeOpenersTest::TearDown();
  }
  // Frames of the class are 120 x 90 (client area 120 wide), in a window class of their own
  // ("Norv" + name for the font setting, which is found by it). A queued code closes the next
  // modal loop after the window's place was noted.
  void Sized(const char* frameClass, const char* windowClass) {
    makers_.Register(frameClass, [this, frameClass, windowClass](const FrameArgs& args) {
      auto* frame = new SizedShell(windowClass, args, SIZE{120, 90});
      placed_.push_back({frameClass, args});
      // The posted step keeps an index and not a reference, since another opening could make
      // placed_ reallocate before it runs.
      const std::size_t index = placed_.size() - 1;
      if (!codes_[frameClass].empty()) {
        const int code = codes_[frameClass].front();
        codes_[frameClass].erase(codes_[frameClass].begin());
        CMessageWindow::Post(nullptr, [this, frame, index, code] {
          // The handle is read here because the window does not exist yet when the maker runs.
          // Everything must be noted before Close, after which the window can no longer be
          // measured.
          placed_[index].window = frame->GetHWND();
          modalRect_ = apptest::RectOf(frame->GetHWND());
          if (duringModal_) duringModal_(frame->GetHWND());
          frame->Close(static_cast<UINT>(code));
        });
      }
      return MadeFrame{frame, &frame->PaintManager()};
    });
  }
  static bool TopMost(HWND w) { return (::GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

  HWND owner_ = nullptr;
  std::vector<Placed> placed_;
  RECT modalRect_{};
  // Optional; when empty, the modal frame is just measured and closed.
  std::function<void(HWND)> duringModal_;  // runs in the modal loop, before the close
};

TEST_F(AnchoredOpenersTest, AnchoredFramesSitUnderTheirAnchorOrAtTheOwnersBottom) {
  Sized("CMeInfoFrame", "MeInfoProbe");
  Sized("CWrongbookTipFrame", "WrongbookTipProbe");
  Sized("CWrongbookFixRespFrame", "WrongbookFixRespProbe");
  Sized("CWebViewFontConfigFrame", "NorvVekWebViewFontConfigFrame");
  // The anchor at 200..260 x 10..40 of the owner's client area (the owner has no frame: its
  // client area starts at its corner, 100, 50).
  CControlUI anchor;
  anchor.SetPos(RECT{200, 10, 260, 40}, false);
  struct Case {
    const char* name;
    std::function<HWND()> open;
    // Expected top left corner in screen coordinates, as RectOf reports it.
    POINT at;
    bool topMost;
    bool owned;
  } cases[] = {
      // centre under the anchor: 100 + 200 + 30 - 60; 50 + 40
      {"me info", [&] { return openers_.ShowMeInfo(owner_, &anchor); }, {270, 90}, true, false},
      // the same, 5 pixels lower
      {"wrong-answer tip",
       [&] {
         CWindowWnd* f = openers_.ShowWrongbookTip(owner_, anchor.GetPos());
         return f != nullptr ? f->GetHWND() : nullptr;
       },
       {270, 95}, false, false},
      // bottom centre of the owner: 100 + 320 - 60; 50 + 480 - 80
      {"fix response",
       [&] {
         CWindowWnd* f = openers_.ShowWrongbookFixResp(owner_, 2);
         return f != nullptr ? f->GetHWND() : nullptr;
       },
       {360, 450}, true, false},
      // client width 120: a = 60 - 30; (200 - 30, 10 + 30 + 5) in the owner's client area
      {"font setting",
       [&] {
         openers_.ShowWebViewFontConfig(owner_, &anchor);
         // The window is fetched by its class name, which is why this frame must be registered
         // under exactly that name.
         return ::FindWindow("NorvVekWebViewFontConfigFrame", nullptr);
       },
       {270, 95}, false, true},
  };
  for (const Case& c : cases) {
    HWND w = c.open();
    ASSERT_NE(w, nullptr) << c.name;
    // Relies on the opener having just added its record at the back; without this, TearDown would
    // leave the window standing.
    placed_.back().window = w;
    const RECT r = apptest::RectOf(w);
    EXPECT_EQ(r.left, c.at.x) << c.name;
    EXPECT_EQ(r.top, c.at.y) << c.name;
    EXPECT_EQ(r.right - r.left, 120) << c.name << ": size kept";
    EXPECT_TRUE(::IsWindowVisible(w)) << c.name;
    EXPECT_EQ(TopMost(w), c.topMost) << c.name;
    EXPECT_EQ(::GetWindow(w, GW_OWNER) == owner_, c.owned) << c.name;
  }
  // The indices follow the order of the rows above: 2 is the fix response, 3 the font setting.
  // Reordering the rows means changing them.
  EXPECT_EQ(placed_[2].args.Get<int>(0), 2) << "the fix response is made with its flag";
  EXPECT_EQ(placed_[3].args.Get<HWND>(0), owner_) << "the font setting is made with its owner";
}

TEST_F(AnchoredOpenersTest, SecondFontSettingClosesTheFirst) {
  Sized("CWebViewFontConfigFrame", "NorvVekWebViewFontConfigFrame");
  CControlUI anchor;
  anchor.SetPos(RECT{0, 0, 40, 20}, false);
  openers_.ShowWebViewFontConfig(owner_, &anchor);
  HWND first = ::FindWindow("NorvVekWebViewFontConfigFrame", nullptr);
  ASSERT_NE(first, nullptr);
  openers_.ShowWebViewFontConfig(owner_, &anchor);
  // Checked without pumping first, so the old window must already be gone when the second call
  // returns.
  EXPECT_FALSE(::IsWindow(first)) << "closed before the new one is made";
  HWND second = ::FindWindow("NorvVekWebViewFontConfigFrame", nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Only the second window is handed to TearDown; the first record keeps its null handle.
  placed_.back().window = second;
}

TEST_F(AnchoredOpenersTest, MeInfoWithoutAnchorRunsModallyAtItsFixedPlace) {
  Sized("CMeInfoFrame", "MeInfoProbe");
  codes_["CMeInfoFrame"] = {0};
  // Null because the frame has already run and closed by the time the call returns. Its place can
  // only be read from modalRect_, taken inside the loop.
  EXPECT_EQ(openers_.ShowMeInfo(owner_, nullptr), nullptr);
  ASSERT_EQ(placed_.size(), 1u);
  EXPECT_EQ(modalRect_.left, 100);
  EXPECT_EQ(modalRect_.top, 200);
  // 400 x 400 replaces the shell's own 120 x 90, unlike the anchored frames, which keep their
  // size.
  EXPECT_EQ(modalRect_.right - modalRect_.left, 400);
  EXPECT_EQ(modalRect_.bottom - modalRect_.top, 400);
  EXPECT_FALSE(::IsWindow(placed_[0].window)) << "closed by its modal loop";
}

TEST_F(AnchoredOpenersTest, PlayerRunsOverTheOverlayWhichGoesAfterwards) {
  Sized("CPlayerFrame", "PlayerProbe");
  codes_["CPlayerFrame"] = {0};
  HWND overlay = nullptr;
  HWND playerOwner = nullptr;
  // Overlay and owner are looked up while the player runs, since both relations are gone once it
  // has closed.
  duringModal_ = [&](HWND player) {
    overlay = ::FindWindow(nullptr, "TransLayoutFrameWnd");
    playerOwner = ::GetWindow(player, GW_OWNER);
  };
  openers_.ShowPlayer(owner_, "movie.mp4");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(playerOwner, overlay);
  EXPECT_EQ(placed_[0].args.Get<CString>(0), "movie.mp4");
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(overlay)) << "the overlay is closed once the player is done";
}

TEST_F(AnchoredOpenersTest, ImportProgressNamesItsWindowBeforeItRuns) {
  // The opener takes no owner argument, so the main window has to be in the record before the
  // call.
  mainWindow_.Set(owner_);
  Sized("CWndProgreeBar", "ProgressProbe");
  codes_["CWndProgreeBar"] = {3};
  HWND named = nullptr;
  HWND during = nullptr;
  HWND progressOwner = nullptr;
  duringModal_ = [&](HWND progress) {
    // Copies the handle from inside the loop. Looking at named only after the call would not show
    // that it was set before the frame ran.
    during = named;
    progressOwner = ::GetWindow(progress, GW_OWNER);
  };
  EXPECT_EQ(openers_.ShowImportProgress({"a.zip", "b.zip"}, &named), 3);
  EXPECT_NE(during, nullptr);
  EXPECT_EQ(during, placed_[0].window);
  EXPECT_EQ(progressOwner, owner_) << "under the main window";
  EXPECT_EQ(placed_[0].args.Get<std::vector<std::string>>(0), (std::vector<std::string>{"a.zip", "b.zip"}));
}

}  // namespace
