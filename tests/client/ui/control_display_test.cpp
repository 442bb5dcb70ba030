// Display helpers on the window kit: stars, score labels, read counts, text measuring, option
// groups, full-screen and front windows, and the screen capture.
#include <limits>

#include "client/core/bitmap_file.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/ui/control_display.h"
#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

// A container holding n plain controls.
std::unique_ptr<CHorizontalLayoutUI> StarBox(int n) {
  auto box = std::make_unique<CHorizontalLayoutUI>();
  for (int i = 0; i < n; ++i) box->Add(new CControlUI);
  return box;
}

// "On", "Half" or "Off" per star image, joined.
std::string Stars(CHorizontalLayoutUI& box) {
  std::string out;
  for (int i = 0; i < box.GetCount(); ++i) {
    std::string image = box.GetItemAt(i)->GetBkImage();
    const std::string prefix = "ListItem\\Bg_ListItem_SortList_Star_";
    out += image.rfind(prefix, 0) == 0 ? image.substr(prefix.size(), image.size() - prefix.size() - 4) : "?";
    out += i + 1 < box.GetCount() ? " " : "";
  }
  return out;
}

}  // namespace

TEST(StarIcons, FullHalfAndEmptyStars) {
  const struct {
    double score;
    const char* stars;
  } cases[] = {{95, "On On On On On"},     {100, "On On On On On"},   {70, "On On On Half Off"},
               {9.9, "Off Off Off Off Off"}, {10, "Half Off Off Off Off"}, {94.9, "On On On On Half"},
               {0, "Off Off Off Off Off"}, {-35, "Off Off Off Off Off"}, {1e12, "On On On On On"},
               {std::numeric_limits<double>::quiet_NaN(), "Off Off Off Off Off"}};
  for (const auto& c : cases) {
    auto box = StarBox(5);
    for (int i = 0; i < 5; ++i) box->GetItemAt(i)->SetVisible(false);
    ControlDisplay::SetStarIcons(box.get(), c.score);
    EXPECT_EQ(Stars(*box), c.stars) << c.score;
    EXPECT_TRUE(box->GetItemAt(4)->IsVisible());
    EXPECT_FALSE(box->GetItemAt(0)->IsMouseEnabled());
  }
  auto few = StarBox(2);
  ControlDisplay::SetStarIcons(few.get(), 50);
  EXPECT_EQ(Stars(*few), "On On") << "only the children there are";
  CControlUI plain;
  ControlDisplay::SetStarIcons(&plain, 50);  // not a container: nothing happens
  ControlDisplay::SetStarIcons(nullptr, 50);
}

TEST(ScoreLabel, ColourAndShownValues) {
  CLabelUI label;
  ControlDisplay::SetScoreLabel(&label, 8.5, 10, 85, false);
  EXPECT_EQ(label.GetText(), "{f 4}{c #00CF6B}8.5{/c} {c #666666}/ 10分{/c}{/f}");
  ControlDisplay::SetScoreLabel(&label, 8.5, 10, 85, true);
  EXPECT_EQ(label.GetText(), "{f 4}{c #00CF6B}85{/c} {c #666666}/ 100分{/c}{/f}");
  ControlDisplay::SetScoreLabel(&label, 6, 10, 60, false);
  EXPECT_EQ(label.GetText(), "{f 4}{c #FFA70E}6{/c} {c #666666}/ 10分{/c}{/f}");
  ControlDisplay::SetScoreLabel(&label, 2.126, 4.5, 47.2, false);
  EXPECT_EQ(label.GetText(), "{f 4}{c #FA4F4F}2.13{/c} {c #666666}/ 4.5分{/c}{/f}");
  ControlDisplay::SetScoreLabel(nullptr, 1, 1, 1, false);
}

class ReadCountTest : public DbFixture {
 protected:
  static void AddHomework(const char* id, const char* firstColumn, int required, int done) {
    ASSERT_EQ(Exec(std::string("insert into homeworklist(HomeworkID, FirstColumnID, PractiseCount, CompleteCount) "
                               "values('") +
                   id + "', '" + firstColumn + "', " + std::to_string(required) + ", " + std::to_string(done) + ")"),
              1);
  }
};

TEST_F(ReadCountTest, ReadingHomeworkShowsRequiredAndDoneReadings) {
  AddHomework("read", "4", 3, 2);
  AddHomework("follow", "9", 2, 0);
  AddHomework("once", "4", 1, 0);
  AddHomework("listen", "5", 3, 1);
  const struct {
    const char* homework;
    bool flag1, flag2;
    const char* text;  // null: the label is left alone
  } cases[] = {
      {"read", false, false, "整个作业要求读3遍，当前第3遍"},
      {"read", true, false, "整个作业要求读3遍，已读2遍"},
      {"read", false, true, "整个作业要求读3遍，已读2遍"},
      {"follow", false, false, "整个作业要求读2遍，当前第1遍"},
      {"once", false, false, nullptr},
      {"listen", false, false, nullptr},
      {"0", false, false, nullptr},
      {"", false, false, nullptr},
      {"missing", false, false, nullptr},
  };
  for (const auto& c : cases) {
    CLabelUI label;
    label.SetText("before");
    label.SetVisible(false);
    ControlDisplay::ShowHomeworkReadCount(&label, c.homework, c.flag1, c.flag2);
    EXPECT_EQ(label.GetText(), c.text ? c.text : "before") << c.homework;
    EXPECT_EQ(label.IsVisible(), c.text != nullptr) << c.homework;
  }
  ControlDisplay::ShowHomeworkReadCount(nullptr, "read", false, false);
}

TEST(TextMeasure, WindowFontsAndLabelPadding) {
  CPaintManagerUI pm;
  pm.SetDefaultFont("Sans", 12, false, false, false);
  pm.AddFont(1, "Sans", 20, false, false, false);
  SIZE size = ControlDisplay::MeasureText(&pm, "abcd", -1);
  EXPECT_EQ(size.cx, 24);
  EXPECT_EQ(size.cy, 12);
  size = ControlDisplay::MeasureText(&pm, "ab", 1);
  EXPECT_EQ(size.cx, 20);
  EXPECT_EQ(size.cy, 20);
  size = ControlDisplay::MeasureText(nullptr, "ab", 1);
  EXPECT_EQ(size.cx + size.cy, 0);
  size = ControlDisplay::MeasureText(&pm, nullptr, 1);
  EXPECT_EQ(size.cx + size.cy, 0);

  CLabelUI label;
  label.SetText("abcd");
  label.SetFont(1);
  label.SetTextPadding(RECT{3, 1, 5, 2});
  ControlDisplay::FitLabelWidth(&label, &pm);
  EXPECT_EQ(label.GetFixedWidth(), 48);
  CControlUI plain;
  plain.SetFixedWidth(7);
  ControlDisplay::FitLabelWidth(&plain, &pm);
  EXPECT_EQ(plain.GetFixedWidth(), 7) << "only labels are fitted";
}

TEST(OptionGroups, TextOfTheSelectedOption) {
  CUiHarness ui;
  duitest::TestFrame frame(R"(<Window size="200,100"><VerticalLayout>
      <Option name="a" text="甲" group="g"/><Option name="b" text="乙" group="g" selected="true"/>
      <Option name="c" text="丙" group="empty"/></VerticalLayout></Window>)");
  ASSERT_NE(frame.Create(nullptr, "", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  ui.PumpUntilIdle();
  EXPECT_EQ(ControlDisplay::GetSelectedOptionText(&frame.pm, "g"), "乙");
  EXPECT_EQ(ControlDisplay::GetSelectedOptionText(&frame.pm, "empty"), "");
  EXPECT_EQ(ControlDisplay::GetSelectedOptionText(&frame.pm, "nothing"), "");
  EXPECT_EQ(ControlDisplay::GetSelectedOptionText(nullptr, "g"), "");
  ::DestroyWindow(frame.GetHWND());
}

namespace {

std::vector<UINT> g_sysCommands;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SYSCOMMAND) g_sysCommands.push_back(static_cast<UINT>(wParam));
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* title, bool visible) {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "VekDisplayTestWnd";
    return ::RegisterClass(&wc) != FALSE;
  }();
  EXPECT_TRUE(registered);
  return ::CreateWindowEx(0, "VekDisplayTestWnd", title, WS_POPUP | (visible ? WS_VISIBLE : 0), 10, 10, 100, 80,
                          nullptr, nullptr, nullptr, nullptr);
}

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

}  // namespace

TEST(Windows, FullScreenAndTheRunningWindowBroughtForward) {
  HWND main = MakeWindow("NorvaneVek中学", false);
  HWND login = MakeWindow("NorvaneVek中学-登录", true);
  HWND other = MakeWindow("SoundTestWnd", true);
  ASSERT_TRUE(main && login && other);
  ::SetForegroundWindow(other);
  g_sysCommands.clear();
  EXPECT_TRUE(ControlDisplay::BringRunningWindowToFront());
  EXPECT_EQ(::GetForegroundWindow(), login) << "the hidden main window is passed over";
  Pump();
  EXPECT_EQ(g_sysCommands, std::vector<UINT>{static_cast<UINT>(SC_RESTORE)});

  ControlDisplay::SetFullScreen(main);
  RECT rc{};
  ::GetWindowRect(main, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, CWindowWnd::kWorkAreaWidth);
  EXPECT_EQ(rc.bottom, CWindowWnd::kWorkAreaHeight);
  EXPECT_TRUE(::IsWindowVisible(main));

  ::DestroyWindow(login);
  ::DestroyWindow(other);
  ::ShowWindow(main, SW_HIDE);
  EXPECT_FALSE(ControlDisplay::BringRunningWindowToFront()) << "no visible window of a known title";
  ::DestroyWindow(main);
  Pump();
}

namespace {

// B, G, R of a pixel of a capture as 0xRRGGBB.
std::uint32_t CapturedPixel(const BitmapFile::CaptureBitmap& bitmap, int x, int y) {
  std::size_t stride = ((24u * bitmap.width + 31) / 32) * 4;
  const unsigned char* p = bitmap.bits.data() + stride * (bitmap.height - 1 - y) + 3 * x;
  return (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

std::string Layout(const char* colour) {
  return std::string(R"(<Window size="100,50"><VerticalLayout bkcolor=")") + colour + R"("/></Window>)";
}

}  // namespace

TEST(ScreenCapture, RegisteredVisibleFramesAtTheirPositions) {
  CUiHarness ui;
  duitest::TestFrame red(Layout("#FFFF0000")), blue(Layout("#FF0000FF")), hidden(Layout("#FF00FF00")),
      unregistered(Layout("#FFFFFF00"));
  ASSERT_NE(red.Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 10, 20, 100, 50), nullptr);
  ASSERT_NE(blue.Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 60, 40, 100, 50), nullptr);
  ASSERT_NE(hidden.Create(nullptr, "", WS_POPUP, 0, 300, 300, 100, 50), nullptr);
  ASSERT_NE(unregistered.Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 500, 500, 100, 50), nullptr);
  ui.PumpUntilIdle();
  for (auto* frame : {&red, &blue, &hidden}) ControlDisplay::AddCaptureFrame(&frame->pm);
  ControlDisplay::AddCaptureFrame(&red.pm);  // once only

  BitmapFile::CaptureBitmap shot = ControlDisplay::CaptureScreen();
  ASSERT_EQ(shot.width, CWindowWnd::kWorkAreaWidth);
  ASSERT_EQ(shot.height, CWindowWnd::kWorkAreaHeight);
  ASSERT_EQ(shot.bits.size(), ((24u * shot.width + 31) / 32) * 4 * shot.height);
  EXPECT_EQ(CapturedPixel(shot, 15, 25), 0xFF0000u);
  EXPECT_EQ(CapturedPixel(shot, 109, 69), 0x0000FFu) << "the later frame lies on top";
  EXPECT_EQ(CapturedPixel(shot, 159, 89), 0x0000FFu);
  EXPECT_EQ(CapturedPixel(shot, 160, 90), 0x000000u);
  EXPECT_EQ(CapturedPixel(shot, 5, 5), 0x000000u);
  EXPECT_EQ(CapturedPixel(shot, 350, 320), 0x000000u) << "hidden frames are not shown";
  EXPECT_EQ(CapturedPixel(shot, 550, 520), 0x000000u) << "only registered frames are shown";

  ControlDisplay::RemoveCaptureFrame(&blue.pm);
  shot = ControlDisplay::CaptureScreen();
  EXPECT_EQ(CapturedPixel(shot, 109, 69), 0xFF0000u);

  for (auto* frame : {&red, &blue, &hidden}) ControlDisplay::RemoveCaptureFrame(&frame->pm);
  for (auto* frame : {&red, &blue, &hidden, &unregistered}) ::DestroyWindow(frame->GetHWND());
  ui.PumpUntilIdle();
}
