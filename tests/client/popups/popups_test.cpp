// The common pop-up windows on the shipped layouts, driven by the window kit's harness on its
// manual clock: cover, tips, import progress, wrongbook hints, remark, note, player and the
// video bar.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/add_local_paper_thread.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "tests/client/core/testutil/tone_wav.h"
#include "client/core/window_messages.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/popups/board_frame.h"
#include "client/popups/note_wnd.h"
#include "client/popups/player_frame.h"
#include "client/popups/remark_wnd.h"
#include "client/popups/tips_popups.h"
#include "client/popups/video_control_wnd.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "vek_paths.h"

using namespace DuiLib;

namespace {

// Keeps the handle of each window made through Create, so that a test that stops early leaves none
// behind. Tests allocate frames with new and never delete them; once a window has closed, they
// look only at the saved HWND or at results captured before.
class PopupsTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin"); }
  void TearDown() override {
    for (HWND h : windows_)
      if (::IsWindow(h)) ::DestroyWindow(h);
    ui_.PumpUntilIdle();
  }
  // The default size of 0 by 0 leaves the size to the frame, which the tips test relies on. The
  // pump lets messages posted during creation run before the test looks at controls. A failed
  // creation is reported but does not stop the test; TearDown then skips the null handle.
  HWND Create(FrameSkeleton* frame, HWND owner = nullptr, DWORD style = WS_VISIBLE | WS_POPUP, int x = 0, int y = 0,
              int w = 0, int h = 0) {
    HWND hwnd = frame->Create(owner, "", style, 0, x, y, w, h);
    EXPECT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    ui_.PumpUntilIdle();
    return hwnd;
  }
  // Runs the frame modally while the clock moves on by ms in steps.
  UINT RunFor(FrameSkeleton* frame, std::uint64_t ms) {
    // ShowModal blocks this thread, so the clock has to be moved from inside its message loop: the
    // work is posted first and runs once the loop starts. The steps are 10 ms, so ms is rounded
    // up: 25 gives three steps, 30 ms. It must reach the frame's closing time, as nothing else
    // here ends the loop.
    CMessageWindow::Instance();
    CMessageWindow::Post(nullptr, [this, ms] {
      for (std::uint64_t t = 0; t < ms; t += 10) ui_.Clock().Advance(10);
    });
    return frame->ShowModal();
  }
  static std::string TextOf(FrameSkeleton* frame, const char* name) {
    CControlUI* c = frame->PaintManager().FindControl(name);
    // The marker makes a missing control fail a text comparison, and keeps it apart from a control
    // whose text is empty.
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }

  CUiHarness ui_;
  std::vector<HWND> windows_;
};

TEST_F(PopupsTest, CoverIgnoresSystemCommandsAndControlsAndEndsOnPostedClose) {
  auto* board = new CBoardFrame;
  HWND hwnd = Create(board, nullptr, WS_VISIBLE | WS_POPUP, 50, 60, 300, 200);
  for (WPARAM cmd : {WPARAM(SC_CLOSE), WPARAM(0xF010), WPARAM(0xF000), WPARAM(SC_MINIMIZE), WPARAM(SC_MAXIMIZE)}) {
    EXPECT_EQ(::SendMessage(hwnd, WM_SYSCOMMAND, cmd, 0), 1) << cmd;
  }
  // A close that was merely posted would take effect only now, so the window is checked after the
  // pump and not right after the commands.
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd)) << "Alt+F4 and the system menu leave the cover";
  EXPECT_FALSE(ui_.QuitSeen());
  const RECT rc = frametest::RectOf(hwnd);
  EXPECT_EQ(rc.left, 50);
  EXPECT_EQ(rc.right - rc.left, 300);
  EXPECT_TRUE(ui_.Click(board->PaintManager(), "BtnPen"));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd));
  ::PostMessage(hwnd, WM_CLOSE, 0, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(PopupsTest, TipsTakeThePictureSizeAndCloseAfterThreeSeconds) {
  testutil::ScratchDir dir("/tmp/tipsXXXXXX");
  // The picture is drawn here so that its size is known. The window is created as 0 by 0, so 120
  // by 48 can come only from the file.
  CCairoRenderer r;
  r.BeginFrame(120, 48);
  r.FillRect(RECT{0, 0, 120, 48}, 0xFF336699);
  const std::string picture = dir.path() + "/tip.png";
  ASSERT_TRUE(r.WritePng(picture));
  auto* tips = new CTipsFrame(picture, "已提交");
  EXPECT_EQ(tips->PictureWidth(), 120);
  HWND hwnd = Create(tips);
  const RECT rc = frametest::RectOf(hwnd);
  EXPECT_EQ(rc.right - rc.left, 120);
  EXPECT_EQ(rc.bottom - rc.top, 48);
  EXPECT_EQ(TextOf(tips, "LbTipsTxt"), "已提交");
  // 2900 ms and the 200 ms below bracket the limit: still open at 2.9 s, closed by 3.1 s.
  ui_.Advance(2900);
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(RunFor(tips, 200), 1u);
  EXPECT_FALSE(::IsWindow(hwnd));

  auto* missing = new CTipsFrame(dir.path() + "/none.png", "x");
  EXPECT_EQ(missing->PictureWidth(), 0);
  HWND gone = Create(missing);
  EXPECT_EQ(RunFor(missing, 3100), 1u) << "an invisible tip still closes";
  EXPECT_FALSE(::IsWindow(gone));
}

TEST_F(PopupsTest, ImportProgressCountsItemsAndCloseCancelsFirst) {
  // An import of no items shows 0%, with no division by the zero total.
  EXPECT_EQ(CWndProgreeBar::ProgressText(0, 0), "试题导入中(0%),请稍候");
  // Records the cancel flag as the window's close arrives.
  struct ProbeBar : CWndProgreeBar {
    using CWndProgreeBar::CWndProgreeBar;
    bool* seen = nullptr;
    LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
      // The flag is read before the base class handles the close, so a true value means that the
      // button had already set it.
      if (m == WM_CLOSE && seen != nullptr) *seen = CAddLocalPaperThread::cancel.load();
      return CWndProgreeBar::HandleMessage(m, w, l);
    }
  };
  bool cancelledBeforeClose = false;
  auto* bar = new ProbeBar(4);
  bar->seen = &cancelledBeforeClose;
  HWND hwnd = Create(bar, nullptr, WS_VISIBLE | WS_POPUP, 0, 0, 400, 150);
  // Three of the four items announced to the constructor give the 75% expected below.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(::SendMessage(hwnd, WM_ITEM_IMPORTED, 0, 0), 1);
  EXPECT_EQ(TextOf(bar, "TxtTips"), "试题导入中(75%),请稍候");
  // The flag is static and shared by the whole process. It is cleared here so that a true value
  // can come only from this click, and again at the end so that later tests do not start out
  // cancelled.
  CAddLocalPaperThread::cancel.store(false);
  CMessageWindow::Instance();
  CMessageWindow::Post(nullptr, [&] { frametest::PostClick(bar->PaintManager(), "btnClose"); });
  const UINT result = bar->ShowModal();
  EXPECT_EQ(result, 1u);
  EXPECT_TRUE(cancelledBeforeClose);
  EXPECT_FALSE(::IsWindow(hwnd));
  CAddLocalPaperThread::cancel.store(false);
}

TEST_F(PopupsTest, WrongbookHintsCloseByThemselvesOrByTheirButtons) {
  auto* tip = new CWrongbookTipFrame;
  Create(tip);
  EXPECT_EQ(RunFor(tip, 3100), 1u) << "left alone: 1 after 3 s";

  struct Case {
    const char* button;
    UINT result;
  } cases[] = {{"OKButton", 1}, {"CancelButton", 0}};
  for (const Case& c : cases) {
    auto* t = new CWrongbookTipFrame;
    Create(t);
    CMessageWindow::Instance();
    // The click is posted before ShowModal and delivered inside its loop. Holding c by reference
    // is fine because ShowModal returns before the loop moves on to the next case.
    CMessageWindow::Post(nullptr, [t, &c] { frametest::PostClick(t->PaintManager(), c.button); });
    EXPECT_EQ(t->ShowModal(), c.result) << c.button;
  }
  for (bool success : {true, false}) {
    auto* resp = new CWrongbookFixRespFrame(success);
    Create(resp);
    auto* tab = static_cast<CTabLayoutUI*>(resp->PaintManager().FindControl("TabMain"));
    ASSERT_NE(tab, nullptr);
    // The page tells the outcomes apart, 1 for success and 0 for failure; the result of the timed
    // close is 1 for both.
    EXPECT_EQ(tab->GetCurSel(), success ? 1 : 0);
    EXPECT_EQ(RunFor(resp, 3100), 1u);
  }
}

TEST_F(PopupsTest, RemarkHeightFollowsTheCharacterCount) {
  // The counts fit n / 19 + 1 in whole numbers: 18 gives 1, 19 and 37 give 2, 38 gives 3, and
  // empty text still takes one line. The last text has 19 characters in 57 bytes; counting bytes
  // would give 4 lines instead of 2.
  struct Case {
    std::string text;
    int lines;
  } cases[] = {
      {std::string(18, 'a'), 1}, {std::string(19, 'a'), 2}, {std::string(37, 'a'), 2},
      {std::string(38, 'a'), 3}, {"", 1},
      {"一二三四五六七八九十一二三四五六七八九", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CRemarkWnd::LinesOf(c.text), c.lines) << c.text;

  auto* remark = new CRemarkWnd;
  Create(remark, nullptr, WS_POPUP, 0, 0, 272, 80);
  remark->SetRemark(std::string(18, 'a'));
  const int one = remark->GetHeight();
  remark->SetRemark(std::string(38, 'a'));
  const int three = remark->GetHeight();
  CControlUI* msg = remark->PaintManager().FindControl("msg");
  // Read while the 38-character remark is set, so the fixed height covers three lines. Dividing it
  // after the one-line remark would give a third of a line.
  const int lineHeight = msg->GetFixedHeight() / 3;
  EXPECT_GT(lineHeight, 0);
  EXPECT_EQ(three - one, 2 * lineHeight);
  // 28 (title) + 4 + 10 (inset) + one line.
  EXPECT_EQ(one, 28 + 14 + lineHeight);

  // Without "layout_msg" the height stays what it was (0 the first time); without "msg"
  // nothing changes.
  auto* bare = new CRemarkWnd;
  // The replacement layout has to be set before Create, which builds the controls from it.
  bare->SetLayout(R"(<Window><VerticalLayout name="mainFrame"><Label name="title" height="20"/>
      <Text name="msg"/></VerticalLayout></Window>)");
  Create(bare, nullptr, WS_POPUP, 0, 0, 272, 80);
  bare->SetRemark("abc");
  EXPECT_EQ(bare->GetHeight(), 0);
  auto* noMsg = new CRemarkWnd;
  noMsg->SetLayout(R"(<Window><VerticalLayout name="mainFrame"><Label name="title" height="20"/>
      <VerticalLayout name="layout_msg"/></VerticalLayout></Window>)");
  Create(noMsg, nullptr, WS_POPUP, 0, 0, 272, 80);
  noMsg->SetRemark("abc");
  EXPECT_EQ(noMsg->GetHeight(), 0);
}

TEST_F(PopupsTest, NoteLayoutIsPlacedBesideItsAnchor) {
  auto* anchorFrame = new CBoardFrame;
  HWND anchor = Create(anchorFrame, nullptr, WS_VISIBLE | WS_POPUP, 100, 100, 600, 400);
  auto* note = new CNoteWnd(anchor, 300, 40);
  // Created without WS_VISIBLE, so the last check of this test shows that the calls on the note
  // bring the window up.
  HWND hwnd = Create(note, anchor, WS_POPUP);
  note->SetText("说明");
  EXPECT_EQ(TextOf(note, "msg"), "说明");
  note->ShowLayout("");
  EXPECT_TRUE(note->PaintManager().FindControl("msg")->IsVisible()) << "an empty name keeps the text";
  note->ShowLayout("Note\\ScoreDesc");
  // The rectangle is 200 wide and 80 high. Its right edge, 400, equals the anchor's left of 100
  // plus the 300 given; its top, 160, lies 20 below the anchor's top of 100 plus the 40 given.
  const RECT rc = frametest::RectOf(hwnd);
  EXPECT_EQ(rc.left, 200);
  EXPECT_EQ(rc.right, 400);
  EXPECT_EQ(rc.top, 160);
  EXPECT_EQ(rc.bottom, 240);
  EXPECT_FALSE(note->PaintManager().FindControl("msg")->IsVisible());
  EXPECT_TRUE(::IsWindowVisible(hwnd));
}

TEST_F(PopupsTest, PlayerClosesAtTheEndOfTheVideo) {
  // Set before the player is constructed; the dummy outputs let it run without a sound device or a
  // display.
  CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  testutil::ScratchDir dir("/tmp/playerXXXXXX");
  const std::string wav = dir.path() + "/clip.wav";
  ASSERT_TRUE(win::WriteFileBytes(wav, testutil::MakeToneWav(0.3)));
  auto* player = new CPlayerFrame(wav);
  HWND hwnd = Create(player, nullptr, WS_VISIBLE | WS_POPUP, 0, 0, 400, 300);
  EXPECT_TRUE(player->HasPlayer());
  // Playback runs in real time, not on the harness's manual clock, hence the steady clock and the
  // sleeps. The loop must pump for the window to process its close, and the 20 s bound turns a
  // missed end into a failure instead of a hang.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::IsWindow(hwnd) && std::chrono::steady_clock::now() < until) {
    ui_.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(::IsWindow(hwnd)) << "the end of the media closed the window";
}

TEST_F(PopupsTest, PlayerCloseButton) {
  // The file does not exist, so no end of media can close the window; only the button does.
  auto* player = new CPlayerFrame(std::string(VEK_SOURCE_DIR) + "/no-such-video.mp4");
  HWND hwnd = Create(player, nullptr, WS_VISIBLE | WS_POPUP, 0, 0, 400, 300);
  ASSERT_TRUE(ui_.Click(player->PaintManager(), "Close"));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(PopupsTest, VideoBarShowsTimesAndReportsActions) {
  // An empty callback is refused in the constructor, before there is a window.
  EXPECT_THROW(CVideoControlWnd{CVideoControlWnd::Callback()}, std::invalid_argument);
  std::vector<std::pair<int, float>> got;
  auto* bar = new CVideoControlWnd([&](CWindowWnd*, VideoControlAction a, void* data) {
    float v = -1;
    // The value arrives as a heap float that the callback owns and must delete. An action without
    // a value is recorded as -1.
    if (data != nullptr) {
      v = *static_cast<float*>(data);
      delete static_cast<float*>(data);
    }
    got.emplace_back(static_cast<int>(a), v);
  });
  HWND hwnd = Create(bar, nullptr, WS_VISIBLE | WS_POPUP, 0, 0, 480, 40);
  CPaintManagerUI& pm = bar->PaintManager();
  ::SendMessage(hwnd, WM_PLAY_PROGRESS, reinterpret_cast<WPARAM>(new float(65000)),
                reinterpret_cast<LPARAM>(new float(3725000)));
  // The values are milliseconds: 65000 is 65 s, or 01:05, and 3725000 is 3725 s, or 62:05. Minutes
  // run on past 59 instead of turning into hours. The slider counts in thousandths of the total,
  // here 17.
  EXPECT_EQ(TextOf(bar, "LblBegin"), "01:05");
  EXPECT_EQ(TextOf(bar, "LblEnd"), "62:05");
  auto* slider = static_cast<CProgressUI*>(pm.FindControl("SirProgress"));
  EXPECT_EQ(slider->GetValue(), static_cast<int>(1000 * 65000.0f / 3725000.0f));
  // A total of 0 changes nothing (both values are freed: LeakSanitizer watches).
  ::SendMessage(hwnd, WM_PLAY_PROGRESS, reinterpret_cast<WPARAM>(new float(5000)),
                reinterpret_cast<LPARAM>(new float(0)));
  EXPECT_EQ(TextOf(bar, "LblBegin"), "01:05");
  ::SendMessage(hwnd, WM_PLAY_PROGRESS, reinterpret_cast<WPARAM>(new float(5000)), 0);

  ASSERT_TRUE(ui_.Click(pm, "BtnPlay"));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(pm.FindControl("BtnPlay")->IsVisible());
  ASSERT_TRUE(ui_.Click(pm, "BtnPause"));
  ui_.PumpUntilIdle();
  // Setting the value is followed by a notification sent by hand, standing in for a drag. 500 of
  // 1000 reaches the callback as the fraction 0.5.
  slider->SetValue(500);
  pm.SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  ui_.PumpUntilIdle();
  // Exactly three entries also shows that the progress messages above were not reported as
  // actions.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 0);
  EXPECT_EQ(got[1].first, 1);
  EXPECT_EQ(got[2].first, 2);
  EXPECT_FLOAT_EQ(got[2].second, 0.5f);
  EXPECT_TRUE(pm.FindControl("BtnPause")->IsVisible()) << "seeking continues playback";
  // Switches the buttons from code, without a click.
  bar->SetPaused(1);
  EXPECT_TRUE(pm.FindControl("BtnPlay")->IsVisible());
  bar->ResetProgress();
  EXPECT_EQ(TextOf(bar, "LblBegin"), "00:00");
  EXPECT_EQ(slider->GetValue(), 0);
}

// Every pop-up's layout has the controls its window looks up.
TEST(PopupLayouts, NamesTheWindowsUse) {
  CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  struct Case {
    const char* layout;
    std::vector<const char*> names;
  } cases[] = {
      {"Layout\\BoardFrame.xml", {"BtnPen"}},
      {"Layout\\TipsFrame.xml", {"LyTipsBg", "LbTipsTxt"}},
      {"Layout\\ProgressBarWnd.xml", {"progress", "TxtTips", "btnClose"}},
      {"Layout\\WrongbookTipFrame.xml", {"OKButton", "CancelButton"}},
      {"Layout\\WrongbookFixRespFrame.xml", {"TabMain", "OKButton", "CancelButton"}},
      {"Layout\\RemarkWnd.xml", {"title", "layout_msg", "msg", "mainFrame"}},
      {"Layout\\NoteWnd.xml", {"msg", "layout_msg"}},
      {"Layout\\PlayerWnd.xml", {"VideoPlayer", "Close"}},
      {"Layout\\CommonFrame\\VideoControlWnd.xml", {"SirProgress", "BtnPlay", "BtnPause", "LblBegin", "LblEnd"}},
      {"Layout\\TreeNavi\\TreeNaviItem.xml",
       {"tbTreeNavi", "lyText", "lyTextIcon", "lyNavi1Text", "tlNavi2MutilOption", "lyNavi2TextIcon",
        "lyNavi2TwoTextIconOneLine"}},
  };
  // The controls are built without a window, which is why the search starts from root and not from
  // the paint manager. root is declared last and so destroyed first, while pm still exists. A
  // layout that fails to load ends the test, but missing names are all reported for the layouts
  // reached.
  for (const Case& c : cases) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CDialogBuilderCallbackEx cb;
    std::unique_ptr<CControlUI> root(builder.Create(c.layout, nullptr, &cb, &pm));
    ASSERT_NE(root, nullptr) << c.layout;
    for (const char* name : c.names) EXPECT_NE(pm.FindSubControlByName(root.get(), name), nullptr) << c.layout << " " << name;
  }
}

}  // namespace

