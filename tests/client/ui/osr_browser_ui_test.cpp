// The off-screen browser control: the view follows the control, painted pixels reach the kit's
// renderer, and the frame's input reaches the page by the table of the control.
#include "client/ui/osr_browser_ui.h"

#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"

namespace {

using Input = cef::HeadlessEngine::InputEvent;

constexpr char kOsrLayout[] =
    R"(<VerticalLayout><Control name="top" height="40"/><Osr name="osr" height="100"/><Control/></VerticalLayout>)";

LPARAM At(int x, int y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

class OsrBrowserTest : public browsertest::BrowserFixture {
 protected:
  // A frame of 200 x 200 whose off-screen control lies at (0, 40)-(200, 140), painted once.
  COsrBrowserUI* Open() {
    frame_ = OpenFrame(kOsrLayout, 200, 200);
    auto* osr = static_cast<COsrBrowserUI*>(WaitForBrowser(frame_, "osr"));
    if (!osr) return nullptr;
    Repaint();
    id_ = BrowserId(osr);
    EXPECT_TRUE(PumpUntil([&] { return osr->OsrHandler()->FrameSize().cx == 200; })) << "first frame";
    Repaint();
    return osr;
  }
  void Repaint() {
    InvalidateRect(frame_->GetHWND(), nullptr, FALSE);
    UpdateWindow(frame_->GetHWND());
    Settle();
  }
  // What reached the page since `from`, focus changes left out (the kit moves the focus on
  // clicks).
  std::vector<Input> Sent(size_t from) {
    auto input = engine_->State(id_).input;
    std::vector<Input> out;
    for (size_t i = from; i < input.size(); ++i)
      if (input[i].kind != Input::kFocus) out.push_back(input[i]);
    return out;
  }
  void Deliver(UINT msg, WPARAM w, LPARAM l) {
    PostMessage(frame_->GetHWND(), msg, w, l);
    Settle();
  }

  duitest::TestFrame* frame_ = nullptr;
  int id_ = 0;
};

TEST_F(OsrBrowserTest, TheViewFollowsTheControlAndPaintedPixelsReachTheRenderer) {
  OnUi([&] {
    COsrBrowserUI* osr = Open();
    ASSERT_NE(osr, nullptr);
    CCefOsrHandler* h = osr->OsrHandler();
    EXPECT_EQ(h->FrameSize().cy, 100);
    EXPECT_EQ(h->PixelAt(5, 5), 0xFFFFFFFFu) << "the page starts white";
    // A dirty rectangle copies only itself.
    ASSERT_TRUE(engine_->Paint(id_, CefRect(10, 10, 20, 20), 0xFF2060A0));
    ASSERT_TRUE(PumpUntil([&] { return h->PixelAt(15, 15) == 0xFF2060A0u; }));
    EXPECT_EQ(h->PixelAt(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(h->PixelAt(30, 30), 0xFFFFFFFFu);
    // The kit's renderer shows it inside the control.
    DuiLib::CCairoRenderer* r = DuiLib::CUiHarness::Render(frame_->pm);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetPixel(15, 40 + 15), 0xFF2060A0u);
    EXPECT_EQ(r->GetPixel(5, 40 + 5), 0xFFFFFFFFu);

    // A new size takes the whole new buffer.
    osr->SetPos(RECT{0, 40, 120, 90});
    osr->GetBrowser()->GetHost()->WasResized();
    ASSERT_TRUE(PumpUntil([&] { return h->FrameSize().cx == 120; }));
    EXPECT_EQ(h->FrameSize().cy, 50);
    EXPECT_EQ(h->PixelAt(15, 15), 0xFFFFFFFFu);

    CefRect view;
    EXPECT_TRUE(h->GetViewRect(nullptr, view));
    EXPECT_EQ(view, CefRect(0, 0, 120, 50));
    int sx = 0, sy = 0;
    EXPECT_TRUE(h->GetScreenPoint(nullptr, 3, 4, sx, sy));
    POINT origin{0, 0};
    ClientToScreen(frame_->GetHWND(), &origin);
    EXPECT_EQ(sx, origin.x + 3);
    EXPECT_EQ(sy, origin.y + 40 + 4);
    EXPECT_FALSE(engine_->StartDragFromPage(id_, CefDragData::Create(), DRAG_OPERATION_COPY, 1, 1));
    engine_->ChangeCursor(id_, LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(GetClassLongPtr(frame_->GetHWND(), GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursor(nullptr, IDC_HAND)));
  });
}

TEST_F(OsrBrowserTest, DirtyRectanglesAreClippedToTheBuffer) {
  CefRefPtr<CCefOsrHandler> h = new CCefOsrHandler(nullptr);
  std::vector<uint32_t> first(4 * 3, 0xFF000000u), second(4 * 3, 0xFF00FF00u);
  h->OnPaint(nullptr, PET_VIEW, {}, first.data(), 4, 3);
  h->OnPaint(nullptr, PET_VIEW, {CefRect(-5, 2, 100, 100), CefRect(3, -1, 1, 2), CefRect(10, 10, 5, 5)},
             second.data(), 4, 3);
  EXPECT_EQ(h->PixelAt(0, 2), 0xFF00FF00u);
  EXPECT_EQ(h->PixelAt(3, 0), 0xFF00FF00u);
  EXPECT_EQ(h->PixelAt(0, 0), 0xFF000000u);
  EXPECT_EQ(h->PixelAt(2, 1), 0xFF000000u);
  CefRect view;
  EXPECT_FALSE(h->GetViewRect(nullptr, view)) << "a control of no size has no view";
}

TEST_F(OsrBrowserTest, InputReachesThePageByTheTable) {
  OnUi([&] {
    COsrBrowserUI* osr = Open();
    ASSERT_NE(osr, nullptr);
    size_t mark = engine_->State(id_).input.size();

    // A click just outside the painted rectangle, and double clicks, are not sent.
    Deliver(WM_LBUTTONDOWN, win::MK_LBUTTON, At(50, 39));
    Deliver(WM_LBUTTONDBLCLK, win::MK_LBUTTON, At(50, 50));
    EXPECT_TRUE(Sent(mark).empty());
    Deliver(WM_LBUTTONDOWN, win::MK_LBUTTON | win::MK_CONTROL, At(50, 45));
    Deliver(win::WM_MBUTTONUP, 0, At(60, 50));
    auto clicks = Sent(mark);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].kind, Input::kMouseClick);
    EXPECT_EQ(clicks[0].mouse.x, 50);
    EXPECT_EQ(clicks[0].mouse.y, 5);
    EXPECT_EQ(clicks[0].mouse.modifiers, uint32_t(EVENTFLAG_LEFT_MOUSE_BUTTON | EVENTFLAG_CONTROL_DOWN));
    EXPECT_EQ(clicks[0].clickCount, 1);
    EXPECT_FALSE(clicks[0].mouseUp);
    EXPECT_EQ(clicks[1].button, MBT_MIDDLE);
    EXPECT_TRUE(clicks[1].mouseUp);

    // The wheel with Shift scrolls sideways; its point is in screen co-ordinates.
    mark = engine_->State(id_).input.size();
    POINT screen{20, 60};
    ClientToScreen(frame_->GetHWND(), &screen);
    Deliver(WM_MOUSEWHEEL, (WPARAM(120) << 16) | win::MK_SHIFT, At(screen.x, screen.y));
    Deliver(WM_MOUSEWHEEL, WPARAM(0xFF88) << 16, At(screen.x, screen.y));
    auto wheels = Sent(mark);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].deltaX, 120);
    EXPECT_EQ(wheels[0].deltaY, 0);
    EXPECT_EQ(wheels[1].deltaX, 0);
    EXPECT_EQ(wheels[1].deltaY, -120);

    // The mouse leaving the frame is sent even though its point is outside.
    mark = engine_->State(id_).input.size();
    Deliver(WM_MOUSELEAVE, 0, At(-1, -1));
    auto leave = Sent(mark);
    ASSERT_FALSE(leave.empty());
    EXPECT_EQ(leave.back().kind, Input::kMouseMove);
    EXPECT_TRUE(leave.back().mouseLeave);

    // Keys only while the control has the focus (the click above gave it the focus).
    frame_->pm.SetFocus(nullptr);
    Settle();
    mark = engine_->State(id_).input.size();
    Deliver(WM_KEYDOWN, 'A', 0);
    for (const Input& i : Sent(mark)) EXPECT_NE(i.kind, Input::kKey);
    frame_->pm.SetFocus(osr);
    Settle();
    mark = engine_->State(id_).input.size();
    Deliver(WM_KEYDOWN, win::VK_SHIFT, LPARAM(0x2A) << 16);
    Deliver(win::WM_SYSCHAR, 'x', 0);
    std::vector<Input> keys;
    for (const Input& i : Sent(mark))
      if (i.kind == Input::kKey) keys.push_back(i);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key.type, KEYEVENT_RAWKEYDOWN);
    EXPECT_EQ(keys[0].key.modifiers, uint32_t(EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_LEFT));
    EXPECT_EQ(keys[1].key.type, KEYEVENT_CHAR);
    EXPECT_TRUE(keys[1].key.is_system_key);
    EXPECT_EQ(keys[1].key.modifiers, uint32_t(EVENTFLAG_SHIFT_DOWN));
    Deliver(WM_KEYUP, win::VK_SHIFT, LPARAM(0x2A) << 16);
  });
}

TEST(OsrKeyModifiers, KeyPadAndSides) {
  struct Case {
    unsigned vk;
    LPARAM lParam;
    uint32_t want;
  } cases[] = {
      {win::VK_NUMPAD0 + 5, 0, EVENTFLAG_IS_KEY_PAD}, {win::VK_DIVIDE, 0, EVENTFLAG_IS_KEY_PAD},
      {win::VK_RETURN, 0, 0},                          {win::VK_RETURN, LPARAM(1) << 24, EVENTFLAG_IS_KEY_PAD},
      {win::VK_HOME, 0, EVENTFLAG_IS_KEY_PAD},         {win::VK_HOME, LPARAM(1) << 24, 0},
      {win::VK_LWIN, 0, EVENTFLAG_IS_LEFT},            {win::VK_RWIN, 0, EVENTFLAG_IS_RIGHT},
      {'A', 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyEventModifiers(c.vk, c.lParam), c.want) << c.vk << " " << c.lParam;
}

}  // namespace
