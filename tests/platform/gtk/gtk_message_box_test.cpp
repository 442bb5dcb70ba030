// Message boxes on the GTK display under a private X server: a real dialog modal to its owner,
// answered by the button a real click or key chooses, while the thread's messages keep flowing.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform/dui/kit_query.h"
#include "tests/platform/dui/testutil/kit.h"
#include "platform/gtk/gtk_display.h"
#include "tests/platform/gtk/testutil/desktop.h"
#include "tests/platform/gtk/testutil/desktop_environment.h"
#include "tests/platform/gtk/testutil/window_manager.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

::testing::Environment* const gBoxDesktop = ::testing::AddGlobalTestEnvironment(new testutil::DesktopEnvironment);

const char kOwnerLayout[] = R"(<Window size="480,300"><VerticalLayout bkcolor="#FFF4F6FA">
  <Button name="ok" text="OK" height="40"/></VerticalLayout></Window>)";

// A helper window on the UI thread whose timer acts on the open box from inside its modal loop
// (as the student does while the box waits): it counts its ticks, and on the first tick that
// finds a box on the desktop runs the action once.
struct BoxActor {
  std::function<void(const win::MessageBoxView&)> action;
  std::vector<win::MessageBoxView> seen;
  int ticks = 0;
  bool acted = false;
  wintest::Handler fn = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_TIMER) return DefWindowProc(h, m, w, l);
    ++ticks;
    const std::vector<win::MessageBoxView> boxes = win::MessageBoxesShown();
    if (!acted && !boxes.empty() && !boxes.front().buttons.empty() && boxes.front().buttons.front().rect.right > 0) {
      acted = true;
      seen = boxes;
      testutil::PumpFor(200);  // the dialog settles where the window manager put it
      action(win::MessageBoxesShown().front());
    }
    return 0;
  };
  HWND window = wintest::MakeWindow(&fn);
  BoxActor() { ::SetTimer(window, 1, 50, nullptr); }
  ~BoxActor() { ::DestroyWindow(window); }
};

void ClickButton(const win::MessageBoxView& box, int answer) {
  for (const auto& b : box.buttons) {
    if (b.answer == answer) testutil::ClickAt((b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2);
  }
}

struct GtkMessageBoxTest : ::testing::Test {
  std::unique_ptr<duitest::TestFrame> owner;
  void SetUp() override {
    owner = std::make_unique<duitest::TestFrame>(kOwnerLayout);
    ASSERT_NE(owner->Create(nullptr, "Owner 主窗口", WS_POPUP, 0, 100, 100, 480, 300), nullptr);
    owner->ShowWindow(true);
    ASSERT_TRUE(win::IsWindowOnDisplay(owner->GetHWND()));
    testutil::PumpFor(100);
  }
  void TearDown() override {
    if (::IsWindow(owner->GetHWND())) ::DestroyWindow(owner->GetHWND());
    testutil::PumpFor(50);
    owner.reset();
  }
};

// Each type of box answers with the button chosen by a real click, or by the keyboard (Return
// picks the first button; Escape closes what can be closed).
TEST_F(GtkMessageBoxTest, TheChosenButtonIsTheAnswer) {
  struct Case {
    const char* what;
    UINT type;
    std::function<void(const win::MessageBoxView&)> act;
    int answer;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"ok clicked", MB_OK | MB_ICONERROR, [](const auto& b) { ClickButton(b, IDOK); }, IDOK, {"确定"}},
      {"cancel clicked", MB_OKCANCEL, [](const auto& b) { ClickButton(b, IDCANCEL); }, IDCANCEL, {"确定", "取消"}},
      {"yes clicked", MB_YESNO, [](const auto& b) { ClickButton(b, IDYES); }, IDYES, {"是", "否"}},
      {"no clicked", MB_YESNO | MB_ICONWARNING, [](const auto& b) { ClickButton(b, IDNO); }, IDNO, {"是", "否"}},
      {"return", MB_YESNO, [](const auto&) { testutil::Key(XK_Return); }, IDYES, {"是", "否"}},
      {"escape", MB_OKCANCEL, [](const auto&) { testutil::Key(XK_Escape); }, IDCANCEL, {"确定", "取消"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxActor actor;
    actor.action = c.act;
    const int answer = ::MessageBox(owner->GetHWND(), "数据异常(1), 请重试", "标题", c.type);
    EXPECT_EQ(answer, c.answer);
    ASSERT_EQ(actor.seen.size(), 1u);
    const win::MessageBoxView& box = actor.seen.front();
    EXPECT_EQ(box.text, "数据异常(1), 请重试");
    EXPECT_EQ(box.caption, "标题");
    EXPECT_EQ(box.owner, owner->GetHWND());
    std::vector<std::string> labels;
    for (const auto& b : box.buttons) labels.push_back(b.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_TRUE(win::MessageBoxesShown().empty()) << "the box left the desktop";
    EXPECT_TRUE(::IsWindowEnabled(owner->GetHWND())) << "the owner takes input again";
  }
}

// While the box waits the owner is disabled, the thread's other messages are handled (its timers
// tick), and the kit's report lists the box with its text and buttons for a test driving it.
TEST_F(GtkMessageBoxTest, WhileOpenTheOwnerIsDisabledAndTheThreadRuns) {
  BoxActor actor;
  bool ownerEnabled = true;
  int ticksBefore = 0;
  std::string report;
  actor.action = [&](const win::MessageBoxView& box) {
    ownerEnabled = ::IsWindowEnabled(owner->GetHWND()) != FALSE;
    ticksBefore = actor.ticks;
    testutil::PumpFor(300);
    report = DuiLib::KitReport();
    ClickButton(box, IDOK);
  };
  EXPECT_EQ(::MessageBox(owner->GetHWND(), "评分失败", "", MB_OK), IDOK);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_GT(actor.ticks, ticksBefore) << "timers tick while the box waits";
  EXPECT_NE(report.find("\t#32770\t"), std::string::npos) << report;
  EXPECT_NE(report.find("\ttext\t"), std::string::npos) << report;
  EXPECT_NE(report.find("评分失败"), std::string::npos) << report;
  EXPECT_NE(report.find("\tok\t"), std::string::npos) << report;
  EXPECT_TRUE(::IsWindowEnabled(owner->GetHWND()));
}

// A box asked for on a worker thread is shown by the UI thread; the worker waits for the answer.
TEST_F(GtkMessageBoxTest, ABoxOfAWorkerThreadIsShownByTheUiThread) {
  BoxActor actor;
  actor.action = [](const win::MessageBoxView& box) { ClickButton(box, IDNO); };
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = ::MessageBox(nullptr, "重试出错 (001)", "", MB_YESNO); });
  EXPECT_TRUE(testutil::PumpUntil([&] { return answer.load() != 0; }, 15000));
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
  ASSERT_EQ(actor.seen.size(), 1u);
  EXPECT_EQ(actor.seen.front().owner, nullptr);
}

// Under a window manager (which puts a frame around the window and places it) the window's
// rectangle is where the desktop shows it: a click found by the kit's report lands on its control.
TEST_F(GtkMessageBoxTest, UnderAWindowManagerTheWindowsRectangleIsWhereTheDesktopShowsIt) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  testutil::WindowManager manager(display);
  ASSERT_TRUE(manager.Running()) << "no window manager (package openbox)";
  duitest::TestFrame frame(kOwnerLayout);
  ASSERT_NE(frame.Create(nullptr, "Managed 管理", WS_POPUP, 0, 300, 200, 480, 300), nullptr);
  RECT shown{}, rect{};
  // Shown, hidden (the manager lets it go) and shown again (the manager places it anew).
  frame.ShowWindow(true);
  ASSERT_TRUE(testutil::PumpUntil([&] { return gtk_widget_get_mapped(vekgtk::WindowWidget(frame.GetHWND())); }));
  testutil::PumpFor(200);
  frame.ShowWindow(false);
  testutil::PumpFor(300);
  frame.ShowWindow(true);
  EXPECT_TRUE(testutil::PumpUntil([&] {
    testutil::ScreenRectOf(vekgtk::WindowWidget(frame.GetHWND()), &shown);
    ::GetWindowRect(frame.GetHWND(), &rect);
    return shown.right > shown.left && rect.left == shown.left && rect.top == shown.top;
  })) << "the desktop shows it at " << shown.left << "," << shown.top << ", the window is at " << rect.left << ","
      << rect.top;
  ::DestroyWindow(frame.GetHWND());
  testutil::PumpFor(50);
}

}  // namespace
