// Frames on real windows of the window system: modal loops, input routing, notifications,
// control timers and rendering.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;
using duitest::TestFrame;

namespace {

struct FrameTest : ::testing::Test {
  CUiHarness ui;
  TestFrame* Open(const std::string& layout, int cx = 300, int cy = 200) {
    auto* f = new TestFrame(layout);
    f->deleteOnFinal = false;
    frames.emplace_back(f);
    EXPECT_NE(f->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, cx, cy), nullptr);
    ui.PumpUntilIdle();
    return f;
  }
  void TearDown() override {
    for (auto& f : frames) {
      if (::IsWindow(f->GetHWND())) ::DestroyWindow(f->GetHWND());
    }
    ui.PumpUntilIdle();
    frames.clear();
  }
  std::vector<std::unique_ptr<TestFrame>> frames;
};

// Counts the timer events it receives.
class TickControl : public CControlUI {
 public:
  std::vector<WPARAM> ticks;
  void DoEvent(TEventUI& e) override {
    if (e.Type == UIEVENT_TIMER) {
      ticks.push_back(e.wParam);
      return;
    }
    CControlUI::DoEvent(e);
  }
};

}  // namespace

TEST_F(FrameTest, ShowModalReturnsTheCloseResultAndReenablesTheOwner) {
  TestFrame* owner = Open(R"(<Control/>)");
  auto* dlg = new TestFrame(R"(<VerticalLayout><Button name="ok"/></VerticalLayout>)");
  dlg->deleteOnFinal = true;  // the frame deletes itself at its final message
  ASSERT_NE(dlg->Create(owner->GetHWND(), "", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  HWND dh = dlg->GetHWND();
  dlg->Close(42);
  EXPECT_EQ(dlg->ShowModal(), 42u);
  EXPECT_FALSE(::IsWindow(dh));
  EXPECT_TRUE(::IsWindowEnabled(owner->GetHWND()));
}

TEST_F(FrameTest, ModalLoopEndsOnQuitAndPassesItOn) {
  auto* dlg = new TestFrame(R"(<Control/>)");
  dlg->deleteOnFinal = true;
  ASSERT_NE(dlg->Create(nullptr, "", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ::PostQuitMessage(3);
  EXPECT_EQ(dlg->ShowModal(), 0u);
  ui.PumpUntilIdle();
  EXPECT_TRUE(ui.QuitSeen()) << "the quit reaches the outer loop";
  EXPECT_EQ(ui.QuitCode(), 3);
  ::DestroyWindow(dlg->GetHWND());
}

TEST_F(FrameTest, WindowInitOnceThenClicksAndSelections) {
  TestFrame* f = Open(R"(<VerticalLayout>
      <HorizontalLayout height="40"><Option name="a" group="tabs" selected="true"/><Option name="b" group="tabs"/></HorizontalLayout>
      <HorizontalLayout height="40"><Option name="c" group="tabs"/><Button name="go"/></HorizontalLayout>
      <Button name="off" height="30" enabled="false"/>
    </VerticalLayout>)");
  EXPECT_EQ(f->Count("windowinit:"), 1);
  ASSERT_TRUE(ui.Click(f->pm, "go"));
  EXPECT_EQ(f->Count("click:go"), 1);
  ASSERT_TRUE(ui.Click(f->pm, "c"));
  EXPECT_EQ(f->Count("selectchanged:c"), 1);
  EXPECT_EQ(f->Count("selectchanged:a"), 0);
  ASSERT_TRUE(ui.Click(f->pm, "c"));
  EXPECT_EQ(f->Count("selectchanged:c"), 1) << "clicking the selected option of a group changes nothing";
  ASSERT_TRUE(ui.Click(f->pm, "a"));
  EXPECT_EQ(f->Count("selectchanged:a"), 1);
  EXPECT_FALSE(static_cast<COptionUI*>(f->pm.FindControl("c"))->IsSelected());
  ASSERT_TRUE(ui.Click(f->pm, "off"));
  EXPECT_EQ(f->Count("click:off"), 0) << "a disabled button does not click";
  EXPECT_EQ(f->Count("windowinit:"), 1);
}

TEST_F(FrameTest, ControlTimersReachDoEventUntilKilled) {
  TestFrame* f = Open(R"(<VerticalLayout name="root"/>)");
  auto* tick = new TickControl;
  static_cast<CContainerUI*>(f->pm.GetRoot())->Add(tick);
  ASSERT_TRUE(f->pm.SetTimer(tick, 51000, 100));
  ui.Advance(350);
  EXPECT_EQ(tick->ticks, (std::vector<WPARAM>{51000, 51000, 51000}));
  EXPECT_TRUE(f->pm.KillTimer(tick, 51000));
  ui.Advance(300);
  EXPECT_EQ(tick->ticks.size(), 3u);
  // a destroyed control's timers die with it
  ASSERT_TRUE(f->pm.SetTimer(tick, 7, 50));
  static_cast<CContainerUI*>(f->pm.GetRoot())->Remove(tick);
  ui.Advance(200);
}

TEST_F(FrameTest, MouseEnterAndLeaveNotifyEnabledControls) {
  TestFrame* f = Open(R"(<VerticalLayout>
      <Button name="btn" height="40"/><Button name="dead" height="40" enabled="false"/><Control/>
    </VerticalLayout>)");
  ASSERT_TRUE(ui.MouseEnter(f->pm, "btn"));
  EXPECT_EQ(f->Count("mouseenter:btn"), 1);
  EXPECT_TRUE(static_cast<CButtonUI*>(f->pm.FindControl("btn"))->GetButtonState() & UISTATE_HOT);
  ASSERT_TRUE(ui.MouseEnter(f->pm, "dead"));
  EXPECT_EQ(f->Count("mouseleave:btn"), 1);
  EXPECT_EQ(f->Count("mouseenter:dead"), 0);
  ASSERT_TRUE(ui.MouseEnter(f->pm, "btn"));
  ui.MouseLeave(f->pm);
  EXPECT_EQ(f->Count("mouseenter:btn"), 2);
  EXPECT_EQ(f->Count("mouseleave:btn"), 2);
}

TEST_F(FrameTest, LinksEditsSlidersListsAndWheel) {
  TestFrame* f = Open(R"(<VerticalLayout>
      <Text name="txt" height="20" text="{a show_web}go{/a}  {a refresh}again{/a}"/>
      <Edit name="edt" height="20" maxchar="5"/>
      <Slider name="sld" height="20" min="0" max="100" thumbsize="10,10"/>
      <List name="lst" height="60" vscrollbar="true">
        <ListLabelElement name="r0" height="20" text="zero"/>
        <ListLabelElement name="r1" height="20" text="one"/>
        <ListLabelElement name="r2" height="20" text="two"/>
        <ListLabelElement name="r3" height="20" text="three"/>
      </List>
      <Control/>
    </VerticalLayout>)");
  // link: headless metrics put "go" at x 0..12 of the text control
  ui.ClickAt(f->pm, POINT{4, 10});
  ASSERT_EQ(f->Count("link:txt"), 1);
  auto* txt = static_cast<CTextUI*>(f->pm.FindControl("txt"));
  EXPECT_EQ(*txt->GetLinkContent(0), "show_web");
  ui.ClickAt(f->pm, POINT{100, 10});
  EXPECT_EQ(f->Count("link:txt"), 1) << "a click beside the links is no link";

  ASSERT_TRUE(ui.Click(f->pm, "edt"));
  EXPECT_EQ(f->Count("setfocus:edt"), 1);
  ui.Type(f->pm, "ab中文xyz");
  EXPECT_EQ(f->pm.FindControl("edt")->GetText(), "ab中文x") << "at most maxchar characters";
  ui.Key(f->pm, VK_RETURN);
  EXPECT_EQ(f->Count("return:edt"), 1);
  ASSERT_TRUE(ui.Click(f->pm, "sld"));
  EXPECT_EQ(f->Count("killfocus:edt"), 1);
  EXPECT_EQ(f->Count("valuechanged:sld"), 1);
  EXPECT_EQ(static_cast<CSliderUI*>(f->pm.FindControl("sld"))->GetValue(), 50);

  ASSERT_TRUE(ui.Click(f->pm, "r1"));
  auto* lst = static_cast<CListUI*>(f->pm.FindControl("lst"));
  EXPECT_EQ(lst->GetCurSel(), 1);
  EXPECT_EQ(f->Count("itemselect:lst"), 1);
  ASSERT_TRUE(ui.Click(f->pm, "r1"));
  EXPECT_EQ(f->Count("itemselect:lst"), 1) << "the selected row again is no change";
  EXPECT_EQ(lst->GetScrollRange().cy, 20);
  // A notch moves three lines of the bar's line size (8): the range of 20 in one notch.
  ASSERT_TRUE(ui.Wheel(f->pm, "r0", -120));
  EXPECT_EQ(lst->GetScrollPos().cy, 20) << "three lines of 8, clamped to the range";
  ASSERT_TRUE(ui.Wheel(f->pm, "r1", 120));
  EXPECT_EQ(lst->GetScrollPos().cy, 0) << "three lines back up, clamped at the top";
  ASSERT_TRUE(ui.Wheel(f->pm, "r1", -120));
  EXPECT_EQ(lst->GetScrollPos().cy, 20);
  // dragging the thumb back to the top
  CScrollBarUI* bar = lst->GetVerticalScrollBar();
  RECT th = bar->GetThumbRect();
  LPARAM at = MAKELPARAM(static_cast<WORD>((th.left + th.right) / 2), static_cast<WORD>((th.top + th.bottom) / 2));
  ::SendMessage(f->GetHWND(), WM_MOUSEMOVE, 0, at);
  ::SendMessage(f->GetHWND(), WM_LBUTTONDOWN, 0, at);
  EXPECT_TRUE(bar->GetThumbState() & UISTATE_PUSHED);
  ::SendMessage(f->GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>((th.left + th.right) / 2), 0));
  ::SendMessage(f->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>((th.left + th.right) / 2), 0));
  ui.PumpUntilIdle();
  EXPECT_EQ(lst->GetScrollPos().cy, 0);
  EXPECT_FALSE(bar->GetThumbState() & UISTATE_PUSHED);
}

TEST_F(FrameTest, AnEditWithItsTextSelectedIsReplacedByTheNextCharacter) {
  TestFrame* f = Open(R"(<VerticalLayout><Edit name="edt" height="20" maxchar="1"/><Control/></VerticalLayout>)");
  auto* edit = static_cast<CEditUI*>(f->pm.FindControl("edt"));
  ASSERT_TRUE(ui.Click(f->pm, "edt"));
  ui.Type(f->pm, "a");
  edit->SetSelAll();
  EXPECT_TRUE(edit->IsAllSelected());
  ui.Type(f->pm, "b");
  EXPECT_EQ(edit->GetText(), "b") << "maxchar 1: the selected letter gives way";
  ui.Type(f->pm, "c");
  EXPECT_EQ(edit->GetText(), "b") << "without a selection the edit is full";
  edit->SetSelAll();
  ui.Key(f->pm, VK_LEFT);
  EXPECT_FALSE(edit->IsAllSelected()) << "a caret key ends the selection";
  edit->SetSelAll();
  ui.Key(f->pm, VK_BACK);
  EXPECT_EQ(edit->GetText(), "");
  edit->SetText("x");
  edit->SetSelAll();
  edit->SetText("y");
  EXPECT_FALSE(edit->IsAllSelected()) << "a new text ends it";
  edit->SetText("");
  edit->SetSelAll();
  EXPECT_FALSE(edit->IsAllSelected()) << "nothing to select";
}

TEST_F(FrameTest, AControlRemovedByItsOwnClickIsDeletedAfterwards) {
  struct Remover : INotifyUI {
    CPaintManagerUI* pm;
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == "click") {
        auto* box = static_cast<CContainerUI*>(msg.pSender->GetParent());
        box->RemoveAll();
      }
    }
  } remover;
  TestFrame* f = Open(R"(<VerticalLayout><Option name="kill" height="30"/><Control/></VerticalLayout>)");
  remover.pm = &f->pm;
  f->pm.AddNotifier(&remover);
  ASSERT_TRUE(ui.Click(f->pm, "kill"));  // an option goes on to change its selection after "click"
  EXPECT_EQ(f->pm.FindControl("kill"), nullptr);
  f->pm.RemoveNotifier(&remover);
}

TEST_F(FrameTest, AFrameDestroyedByAClickHandlerGoesAwayCleanly) {
  struct Closer : TestFrame {
    using TestFrame::TestFrame;
    void Notify(TNotifyUI& m) override {
      TestFrame::Notify(m);
      if (m.sType == "click") ::DestroyWindow(GetHWND());
    }
  };
  auto* f = new Closer(R"(<VerticalLayout><Option name="o" group="g" height="30"/><Control/></VerticalLayout>)");
  f->deleteOnFinal = true;
  ASSERT_NE(f->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100), nullptr);
  ui.PumpUntilIdle();
  HWND h = f->GetHWND();
  POINT pt;
  ASSERT_TRUE(CUiHarness::CenterOf(f->pm, "o", &pt));
  ui.ClickAt(f->pm, pt);  // the option's selection step must not run on the deleted frame
  EXPECT_FALSE(::IsWindow(h));
}

TEST_F(FrameTest, ClientNotificationsQueuedInOrderAndDroppedWithTheirSender) {
  TestFrame* f = Open(R"(<VerticalLayout name="root"><Label name="a"/><Label name="b"/></VerticalLayout>)");
  f->log.clear();
  CControlUI* a = f->pm.FindControl("a");
  f->pm.SendNotify(a, "init", 0, 0, true);
  f->pm.SendNotify(f->pm.FindControl("b"), "no_col_init", 0, 0, true);
  f->pm.SendNotify(a, "InitMessage");  // synchronous: before the queued ones
  f->pm.SendNotify(a, "gone", 0, 0, true);
  EXPECT_EQ(f->log, (std::vector<std::string>{"InitMessage:a"}));
  static_cast<CContainerUI*>(f->pm.GetRoot())->Remove(a);
  ui.PumpUntilIdle();
  EXPECT_EQ(f->log, (std::vector<std::string>{"InitMessage:a", "no_col_init:b"}));
}

TEST_F(FrameTest, PreMessageFiltersSeeLoopMessagesOfTheWindowFirst) {
  struct Swallow : IMessageFilterUI {
    std::vector<UINT> seen;
    LRESULT MessageHandler(UINT m, WPARAM, LPARAM, bool& handled) override {
      seen.push_back(m);
      handled = m == WM_KEYDOWN;
      return 0;
    }
  } filter;
  TestFrame* f = Open(R"(<VerticalLayout><Edit name="edt" height="20"/><Control/></VerticalLayout>)");
  TestFrame* other = Open(R"(<Control/>)");
  f->pm.AddPreMessageFilter(&filter);
  ASSERT_TRUE(ui.Click(f->pm, "edt"));
  filter.seen.clear();
  ::PostMessage(f->GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  ::PostMessage(other->GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  ui.PumpUntilIdle();
  EXPECT_EQ(filter.seen, (std::vector<UINT>{WM_KEYDOWN})) << "only messages of its own window";
  EXPECT_EQ(f->Count("return:edt"), 0) << "a consumed message is not dispatched";
  f->pm.RemovePreMessageFilter(&filter);
  ::PostMessage(f->GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  ui.PumpUntilIdle();
  EXPECT_EQ(f->Count("return:edt"), 1);
}

TEST_F(FrameTest, DumpTreeShowsNamesStateAndText) {
  TestFrame* f = Open(R"(<VerticalLayout name="root">
      <Option name="o" text="A" selected="true"/><Label name="hid" visible="false"/><Button name="b" enabled="false"/>
    </VerticalLayout>)");
  EXPECT_EQ(CUiHarness::DumpTree(f->pm.GetRoot()),
            "VerticalLayoutUI \"root\"\n"
            "  OptionUI \"o\" [selected] text=\"A\"\n"
            "  LabelUI \"hid\" [hidden]\n"
            "  ButtonUI \"b\" [disabled]\n");
}

TEST_F(FrameTest, FrameRendersToPngWithExpectedColours) {
  duitest::TempSkin skin;
  {
    // a 4x4 opaque green picture for the skin
    std::filesystem::create_directories(skin.Dir() + "/Common");
    CCairoRenderer r;
    r.BeginFrame(4, 4);
    r.FillRect(RECT{0, 0, 4, 4}, 0xFF00C000);
    ASSERT_TRUE(r.WritePng(skin.Dir() + "/Common/Green.png"));
  }
  TestFrame* f = Open(R"(<Window size="200,120"><VerticalLayout bkcolor="#FF336699" inset="10,10,10,10">
      <Label name="red" height="20" bkcolor="#FFFF0000"/>
      <Control name="pic" height="30" bkimage="file='common\green.png' corner='1,1,1,1'"/>
      <Label name="txt" height="40" bkcolor="#FFFFFFFF" textcolor="#FF000000" text="中文 Text" font="0"/>
      <Control name="edge" height="10" bordersize="2" bordercolor="#FF00FF00"/>
    </VerticalLayout></Window>)", 200, 120);
  std::string png = skin.Dir() + "/frame.png";
  ASSERT_TRUE(CUiHarness::RenderToPng(f->pm, png));
  EXPECT_TRUE(std::filesystem::file_size(png) > 100);
  CCairoRenderer* r = CUiHarness::Render(f->pm);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Width(), 200);
  struct {
    int x, y;
    DWORD argb;
  } probes[] = {
      {2, 2, 0xFF336699},     // background inset
      {100, 15, 0xFFFF0000},  // red label
      {100, 45, 0xFF00C000},  // stretched picture
      {195, 60, 0xFF336699},  // right inset beside the text
      {11, 101, 0xFF00FF00},  // border of the last control
      {100, 105, 0xFF336699}, // inside the border: the parent shows through
  };
  for (auto& p : probes) EXPECT_EQ(r->GetPixel(p.x, p.y), p.argb) << p.x << "," << p.y;
  // the text draws dark pixels inside the white label
  int dark = 0;
  for (int y = 60; y < 100; ++y)
    for (int x = 10; x < 190; ++x) dark += (r->GetPixel(x, y) & 0xFF) < 0x80;
  EXPECT_GT(dark, 20);
}

#include <gif_lib.h>

namespace {
// Writes a 2x2 GIF of solid frames, one colour-map index per frame, with delays in 1/100 s.
bool WriteGif(const std::string& path, const std::vector<std::pair<int, int>>& frames) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) return false;
  GifColorType colors[2] = {{255, 0, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colors);
  bool ok = EGifPutScreenDesc(gif, 2, 2, 1, 0, map) == GIF_OK;
  for (auto [index, delay] : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr) == GIF_OK;
    GifPixelType line[2] = {static_cast<GifPixelType>(index), static_cast<GifPixelType>(index)};
    ok = ok && EGifPutLine(gif, line, 2) == GIF_OK && EGifPutLine(gif, line, 2) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &err) == GIF_OK && ok;
}
}  // namespace

TEST_F(FrameTest, GifPlaysItsFramesOnTheClock) {
  duitest::TempSkin skin;
  ASSERT_TRUE(WriteGif(skin.Dir() + "/Anim.gif", {{0, 10}, {1, 20}}));
  skin.Write("Bad.gif", std::string("GIF89a\x02\x00\x02\x00\xf7", 11));  // cut short
  TestFrame* f = Open(R"(<VerticalLayout>
      <GifAnim name="gif" bkimage="anim.GIF" height="20"/>
      <GifAnim name="broken" bkimage="missing.gif" height="10"/>
      <GifAnim name="cut" bkimage="bad.gif" height="10"/>
    </VerticalLayout>)", 40, 40);
  auto* gif = static_cast<CGifAnimUI*>(f->pm.FindControl("gif"));
  ASSERT_EQ(gif->GetFrameCount(), 2);
  EXPECT_TRUE(gif->IsPlaying());
  EXPECT_EQ(gif->GetCurrentFrame(), 0);
  ui.Advance(100);
  EXPECT_EQ(gif->GetCurrentFrame(), 1);
  CCairoRenderer* r = CUiHarness::Render(f->pm);
  EXPECT_EQ(r->GetPixel(10, 10), 0xFF0000FFu);
  ui.Advance(150);
  EXPECT_EQ(gif->GetCurrentFrame(), 1) << "the second frame lasts 200 ms";
  ui.Advance(50);
  EXPECT_EQ(gif->GetCurrentFrame(), 0);
  gif->StopGif();
  ui.Advance(500);
  EXPECT_EQ(gif->GetCurrentFrame(), 0);
  auto* broken = static_cast<CGifAnimUI*>(f->pm.FindControl("broken"));
  EXPECT_EQ(broken->GetFrameCount(), 0);
  EXPECT_FALSE(broken->IsPlaying());
  EXPECT_EQ(static_cast<CGifAnimUI*>(f->pm.FindControl("cut"))->GetFrameCount(), 0);
  CUiHarness::Render(f->pm);  // painting pictures that could not be read draws nothing
}
