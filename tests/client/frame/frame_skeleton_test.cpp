// The frame skeleton on a test layout: creation, the system commands, the caption's hit test,
// the rounded region, activation, the maximised size, self-deletion and the client's own tags.
#include "client/frame/frame_skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/ui/common_control_ui.h"
#include "platform/dui/harness.h"
#include "tests/platform/dui/testutil/kit.h"
#include "platform/win/geometry.h"

using namespace DuiLib;

namespace {

// Opens a probe frame on a small inline layout and checks it through window messages, window state
// and the paint manager. Probe listens in two places, as the handler of custom messages and as a
// message filter, so its two lists tell what the skeleton passed on and what it kept. A frame
// deletes itself with its window, so the tests hold on to the window handle and a deletion
// counter, and a Probe pointer is dead once its window is destroyed. Most expected positions
// follow from a 400 x 300 window at (100, 100) with a caption 60 high.
const char kLayout[] = R"(<Window size="400,300" caption="0,0,0,60" roundcorner="4,4">
  <VerticalLayout name="root">
    <HorizontalLayout name="bar" height="60">
      <Button name="btn" width="60"/>
      <Option name="opt" width="60"/>
      <Text name="txt" width="60" text="t"/>
      <Label name="lbl" width="60" text="l"/>
      <Control/>
    </HorizontalLayout>
    <Control name="body"/>
  </VerticalLayout>
</Window>)";

// Records what reaches it after the message table (the frame's own messages) and what the paint
// manager's filters see.
class Probe : public FrameSkeleton, public IMessageFilterUI {
 public:
  // The counter belongs to the fixture and outlives the frame, so a test can see the deletion
  // without touching the freed object.
  Probe(std::string layout, int* deleted) : m_layout(std::move(layout)), m_deleted(deleted) {}
  ~Probe() override { ++*m_deleted; }
  LPCTSTR GetWindowClassName() const override { return "SkeletonProbe"; }
  // Leaves bHandled false, so that recording a message does not stop its further processing.
  LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
    filtered.push_back(uMsg);
    bHandled = false;
    return 0;
  }
  bool Saw(const std::vector<UINT>& list, UINT msg) const { return std::count(list.begin(), list.end(), msg) > 0; }

  std::vector<UINT> custom;
  std::vector<UINT> filtered;
  // Both flags start at the opposite of what the creation test expects, so the test also fails
  // when InitWindow is never called.
  bool builtBeforeInit = false;
  bool visibleAtInit = true;
  int windowInits = 0;
  bool closeOnly = false;

 protected:
  // The text is either the layout markup itself or the path of a layout file; the tests use both.
  // The pointer is good as long as the frame lives, since m_layout keeps the string.
  const char* LayoutFile() const override { return m_layout.c_str(); }
  // Takes its samples here because the state at this moment is what counts; after creation the
  // root would be there in any case. The filter is added here too, so earlier messages are not in
  // the filtered list.
  void InitWindow() override {
    builtBeforeInit = m_pm.GetRoot() != nullptr;
    visibleAtInit = ::IsWindowVisible(m_hWnd) != FALSE;
    m_pm.AddMessageFilter(this);
  }
  bool SysCloseClosesOnly() const override { return closeOnly; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) override {
    custom.push_back(uMsg);
    bHandled = FALSE;
    return 0;
  }
  void OnWindowInit(TNotifyUI&) override { ++windowInits; }

 private:
  std::string m_layout;
  int* m_deleted;
};

class SkeletonTest : public ::testing::Test {
 protected:
  // Several tests destroy their window themselves, hence the check.
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  // The size 0 x 0 leaves the size to the layout. hwnd_ holds the latest window only, so a test
  // destroys one frame before it opens the next.
  Probe* Open(const std::string& layout = kLayout, DWORD style = WS_OVERLAPPEDWINDOW) {
    auto* frame = new Probe(layout, &deleted_);
    hwnd_ = frame->Create(nullptr, "", style, 0, 100, 100, 0, 0);
    EXPECT_NE(hwnd_, nullptr);
    ui_.PumpUntilIdle();
    return frame;
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
  // Dispatches what is queued; true when a WM_QUIT was among it.
  static bool QuitQueued() {
    // Goes on after a WM_QUIT until the queue is empty. Taking the quit off the queue matters as
    // well: left there, it would end the next message loop at once.
    bool quit = false;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      else ::DispatchMessage(&msg);
    }
    return quit;
  }

  CUiHarness ui_;
  HWND hwnd_ = nullptr;
  int deleted_ = 0;
};

TEST_F(SkeletonTest, CreationStripsTheCaptionAndBuildsTheLayoutBeforeInitWindow) {
  Probe* frame = Open();
  LONG_PTR style = ::GetWindowLongPtr(hwnd_, GWL_STYLE);
  // WS_CAPTION consists of two bits, the border and the dialog frame; zero means that both are
  // gone.
  EXPECT_EQ(style & WS_CAPTION, 0);
  EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), static_cast<LONG_PTR>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  EXPECT_TRUE(frame->builtBeforeInit);
  EXPECT_FALSE(frame->visibleAtInit);
  EXPECT_EQ(frame->windowInits, 1);
  RECT rc{};
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_EQ(rc.right - rc.left, 400) << "a window made 0 x 0 takes the layout's size";
  // The answer 0 leaves the proposed rectangle as it is, so the client area fills the whole window
  // with no system border.
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCCALCSIZE, 0, 0), 0);
  EXPECT_FALSE(frame->Saw(frame->filtered, WM_NCCALCSIZE)) << "handled by the skeleton";
}

TEST_F(SkeletonTest, SystemCloseEndsTheLoopFromModelessAndModalFramesOtherCommandsGoToTheDefault) {
  Probe* frame = Open();
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(QuitQueued());
  EXPECT_TRUE(::IsWindow(hwnd_)) << "Alt+F4 ends the loop; the window stays until the program ends";

  // Modal: the modal loop ends and hands the quit on to the outer loop.
  ::PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  // ShowModal blocks, so the command has to be waiting in the queue before the call.
  frame->ShowModal();
  EXPECT_TRUE(QuitQueued());
  EXPECT_TRUE(::IsWindow(hwnd_));

  // 0xF061 is not exactly SC_CLOSE: the default procedure closes the window instead.
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE + 1, 0);
  // SC_CLOSE is 0xF060. The skeleton compares the whole value, while the default procedure ignores
  // the low four bits and so takes 0xF061 for a close.
  EXPECT_FALSE(QuitQueued());
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(deleted_, 1);
}

TEST_F(SkeletonTest, TheCloseOnlyVariantClosesItsWindowWithCodeOneAndTheLoopGoesOn) {
  Probe* frame = Open();
  frame->closeOnly = true;
  ::PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The frame is already deleted when ShowModal returns; the code comes back as the call's result,
  // and the constant is read through the class.
  EXPECT_EQ(frame->ShowModal(), FrameSkeleton::kSysCloseCode);
  EXPECT_FALSE(QuitQueued());
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(deleted_, 1);
}

TEST_F(SkeletonTest, CaptionDoubleClickReachesNothing) {
  Probe* frame = Open();
  // Creation has already filled both lists, so they are emptied before the message under test.
  frame->custom.clear();
  frame->filtered.clear();
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCLBUTTONDBLCLK, HTCAPTION, At(300, 110)), 0);
  EXPECT_FALSE(frame->Saw(frame->custom, WM_NCLBUTTONDBLCLK));
  EXPECT_FALSE(frame->Saw(frame->filtered, WM_NCLBUTTONDBLCLK));
  EXPECT_FALSE(::IsZoomed(hwnd_));
}

TEST_F(SkeletonTest, HitTestDragsByLabelsAndBackgroundInsideTheCaptionOnly) {
  Open();
  // The named controls are 60 wide, which puts their centres at x = 30, 90, 150 and 210. A Text
  // keeps the mouse for itself while a Label drags the window. The caption covers the rows 0 to
  // 59, so y = 59 still drags and y = 60 does not.
  struct Case {
    const char* where;
    int x, y;  // client co-ordinates; the window is at (100, 100)
    LRESULT want;
  } cases[] = {
      {"button", 30, 30, HTCLIENT},    {"option", 90, 30, HTCLIENT},         {"text", 150, 30, HTCLIENT},
      {"label", 210, 30, HTCAPTION},   {"background", 300, 30, HTCAPTION},   {"below the caption", 300, 200, HTCLIENT},
      {"caption edge", 300, 59, HTCAPTION}, {"just below", 300, 60, HTCLIENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0, At(100 + c.x, 100 + c.y)), c.want) << c.where;
  }
}

TEST_F(SkeletonTest, RoundCornersGiveARegionOnEveryResizeButAMinimise) {
  Open();
  win::WindowRegion region;
  ASSERT_TRUE(win::GetWindowRegion(hwnd_, &region));
  // The region's box is one more than the window's size, 400 + 1 and 300 + 1, which keeps the last
  // column and row of pixels inside it.
  EXPECT_EQ(region.box.right, 401);
  EXPECT_EQ(region.box.bottom, 301);
  EXPECT_EQ(region.corners.cx, 4);
  EXPECT_EQ(region.corners.cy, 4);

  ::SetWindowPos(hwnd_, nullptr, 0, 0, 500, 200, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(win::GetWindowRegion(hwnd_, &region));
  EXPECT_EQ(region.box.right, 501);
  EXPECT_EQ(region.box.bottom, 201);

  // While minimised the frame makes no region, whatever size it is told.
  ::ShowWindow(hwnd_, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(hwnd_));
  ::SetWindowPos(hwnd_, nullptr, 0, 0, 600, 200, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(win::GetWindowRegion(hwnd_, &region));
  // Still 500 + 1, although the window was told 600 while minimised.
  EXPECT_EQ(region.box.right, 501);
  ::ShowWindow(hwnd_, SW_RESTORE);
  ASSERT_TRUE(win::GetWindowRegion(hwnd_, &region));
  EXPECT_EQ(region.box.right, 601) << "restored: the region follows again";

  // Without round corners the window keeps no region.
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();
  Open(R"(<Window size="200,100"><Control/></Window>)");
  EXPECT_FALSE(win::GetWindowRegion(hwnd_, &region));
  ::SetWindowPos(hwnd_, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(win::GetWindowRegion(hwnd_, &region));
}

TEST_F(SkeletonTest, DrawingStaysInsideTheRoundedRegion) {
  Probe* frame = Open(R"(<Window size="200,100" roundcorner="20,20"><VerticalLayout bkcolor="#FF336699"/></Window>)");
  CCairoRenderer* r = CUiHarness::Render(frame->PaintManager());
  ASSERT_NE(r, nullptr);
  // The value 0 is a fully transparent pixel. The points halfway along the edges must have the
  // fill colour; (199, 50) would show a region that is one column too narrow.
  struct Pixel {
    int x, y;
    DWORD argb;
  } pixels[] = {
      {0, 0, 0u}, {199, 0, 0u}, {0, 99, 0u}, {199, 99, 0u},  // the four corners are cut off
      {100, 0, 0xFF336699u}, {0, 50, 0xFF336699u}, {100, 50, 0xFF336699u}, {199, 50, 0xFF336699u},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(r->GetPixel(p.x, p.y), p.argb) << p.x << "," << p.y;
}

TEST_F(SkeletonTest, ActivationAnswersAndPassesOnOnlyWhenMinimised) {
  Probe* frame = Open();
  frame->filtered.clear();
  // TRUE lets the deactivation go ahead; the system ignores the answer to an activation. Keeping
  // the message from default processing also keeps a system title bar from being drawn over the
  // layout.
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCACTIVATE, 0, 0), 1);
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCACTIVATE, 1, 0), 0);
  EXPECT_FALSE(frame->Saw(frame->filtered, WM_NCACTIVATE));
  ::ShowWindow(hwnd_, SW_MINIMIZE);
  ::SendMessage(hwnd_, WM_NCACTIVATE, 0, 0);
  // The list did not have this message just before, so it came in after the minimise.
  EXPECT_TRUE(frame->Saw(frame->filtered, WM_NCACTIVATE)) << "default processing sees a minimised frame's";
}

TEST_F(SkeletonTest, MaximisedOverTheWorkArea) {
  Probe* frame = Open();
  MINMAXINFO mmi;
  ::SendMessage(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // The size is the work area's, 1920 x 1040, so a maximised frame leaves the taskbar uncovered.
  EXPECT_EQ(mmi.ptMaxPosition.x, 0);
  EXPECT_EQ(mmi.ptMaxPosition.y, 0);
  EXPECT_EQ(mmi.ptMaxSize.x, 1920);
  EXPECT_EQ(mmi.ptMaxSize.y, 1040);
  EXPECT_TRUE(frame->Saw(frame->filtered, WM_GETMINMAXINFO)) << "not handled: the paint manager adds its limits";

  ::SendMessage(hwnd_, WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  RECT rc{};
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 1920);
  EXPECT_EQ(rc.bottom, 1040);
  ::SendMessage(hwnd_, WM_SYSCOMMAND, win::SC_RESTORE, 0);
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.right - rc.left, 400);
}

// On a laptop's 1366 x 768 screen (work area 1366 x 740) a frame its opener put past an edge
// stands inside the work area once it shows: made visible there, or shown later; a larger one is
// shrunk to the work area. A hidden frame is left where it was put until it shows.
TEST_F(SkeletonTest, AShownFrameStandsInsideTheWorkArea) {
  win::DisplayScreenChanged(RECT{0, 0, 1366, 768}, RECT{0, 0, 1366, 740});
  std::string tall = kLayout;
  // The 7 is the length of "400,300"; the rest of the layout stays the same.
  tall.replace(tall.find("400,300"), 7, "1024,768");
  // The first frame fits in width, but its 768 rows are cut to 740 and its top moves to 0. The
  // second keeps its size and is pushed back: 1366 - 400 = 966 and 740 - 300 = 440. The third must
  // not move at all.
  const struct {
    const char* what;
    const std::string& layout;
    DWORD style;
    POINT at;
    RECT stands;
  } cases[] = {
      {"made visible past the bottom, taller than the screen", tall, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 1},
       {0, 0, 1024, 740}},
      {"shown later past the right and the bottom", kLayout, WS_OVERLAPPEDWINDOW, {1200, 600}, {966, 440, 1366, 740}},
      {"inside already", kLayout, WS_OVERLAPPEDWINDOW, {100, 100}, {100, 100, 500, 400}},
  };
  for (const auto& c : cases) {
    // Made without Open because style and position differ from case to case.
    auto* frame = new Probe(c.layout, &deleted_);
    hwnd_ = frame->Create(nullptr, "", c.style, 0, c.at.x, c.at.y, 0, 0);
    ASSERT_NE(hwnd_, nullptr) << c.what;
    ui_.PumpUntilIdle();
    RECT rc{};
    // A frame created visible has been placed by now. A hidden one must first be found where it
    // was put, and is moved when it shows.
    if ((c.style & WS_VISIBLE) == 0) {
      ::GetWindowRect(hwnd_, &rc);
      EXPECT_EQ(rc.left, c.at.x) << c.what << ": hidden, where it was put";
      ::ShowWindow(hwnd_, SW_SHOW);
    }
    ::GetWindowRect(hwnd_, &rc);
    EXPECT_EQ(std::vector<LONG>({rc.left, rc.top, rc.right, rc.bottom}),
              std::vector<LONG>({c.stands.left, c.stands.top, c.stands.right, c.stands.bottom}))
        << c.what;
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  // The screen size is shared by the whole process, so the usual one is put back for the tests
  // that follow.
  win::DisplayScreenChanged(RECT{0, 0, win::kScreenWidth, win::kScreenHeight},
                            RECT{0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight});
}

TEST_F(SkeletonTest, CloseDestroysTheWindowAndDeletesTheFrameOnce) {
  Probe* frame = Open();
  frame->Close(5);
  // The window is gone only after the queue has been worked off, so the checks wait for it.
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(deleted_, 1);
  frame = Open();
  ::PostMessage(hwnd_, WM_CLOSE, 7, 0);
  // The WM_CLOSE's first parameter, 7, comes back as the modal result. The counter goes to 2
  // because the second frame deletes itself as well.
  EXPECT_EQ(frame->ShowModal(), 7u);
  EXPECT_EQ(deleted_, 2);
}

TEST_F(SkeletonTest, ClientTagsInAnyCaseAndOtherTagsAsEmbeddedLayouts) {
  duitest::TempSkin skin;
  // The file has the name of the tag: the unknown tag Badge in the layout below is built from
  // Layout/Badge.xml.
  skin.Write("Layout/Badge.xml", R"(<HorizontalLayout><Label name="inside"/></HorizontalLayout>)");
  Probe* frame = Open(R"(<Window size="200,100"><VerticalLayout>
      <ContainerEx name="a"/><containerex name="b"/><Badge name="c"/></VerticalLayout></Window>)");
  CPaintManagerUI& pm = frame->PaintManager();
  ASSERT_NE(pm.FindControl("a"), nullptr);
  ASSERT_NE(pm.FindControl("b"), nullptr);
  ASSERT_NE(pm.FindControl("c"), nullptr);
  EXPECT_STREQ(pm.FindControl("a")->GetClass(), "ContainerExUI");
  EXPECT_STREQ(pm.FindControl("b")->GetClass(), "ContainerExUI");
  // The unknown tag becomes a CommonControlUI that holds the embedded layout, and the controls
  // inside it can be found through the frame's own paint manager.
  EXPECT_STREQ(pm.FindControl("c")->GetClass(), "CommonControlUI");
  EXPECT_NE(pm.FindControl("inside"), nullptr) << "the embedded layout of the tag's name";
}

TEST_F(SkeletonTest, MissingLayoutLeavesAnEmptyWindow) {
  duitest::TempSkin skin;
  // This is a path and not markup, and the temporary skin has no such file. The window is still
  // created, so code using the frame has to expect a null root.
  Probe* frame = Open("Layout\\Nowhere.xml");
  EXPECT_TRUE(::IsWindow(hwnd_));
  EXPECT_EQ(frame->PaintManager().GetRoot(), nullptr);
}

}  // namespace
