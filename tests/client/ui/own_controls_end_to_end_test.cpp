// One frame from a layout with all eight drawing and host tags, built through the client's
// builder callback with the factories registered, fed levels and percentages, rendered with
// cairo to a PNG and probed control by control.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/head_ui.h"
#include "client/ui/own_controls.h"
#include "client/ui/player_wnd_ex.h"
#include "client/ui/record_wave_ui.h"
#include "client/ui/sound_wave_ui.h"
#include "client/ui/tree_navi_ui.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "tests/platform/dui/testutil/kit.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "vek_paths.h"

using namespace DuiLib;

namespace {

const char* const kLayout = R"(<VerticalLayout bkcolor="#FFFFFFFF">
  <HorizontalLayout height="100">
    <RecordWave name="wave" width="200" height="100"/>
    <SoundWaveLabel2 name="strip" width="100" height="100"/>
    <Circular name="ring" width="100" height="100" solidcolor="#0000FF" hollowcolor="#FF0000" penwidth="6"/>
  </HorizontalLayout>
  <HorizontalLayout height="100">
    <SoundWaveLabel name="bars" width="100" height="100" text="level"/>
    <HeadIcon name="head" width="100" height="100" penwidth="0"/>
    <ImgPlayer name="anim" width="100" height="100" elapse="40"/>
    <PlayerWndEx name="video" width="100" height="100"/>
  </HorizontalLayout>
  <TreeNavi name="tree" height="100"/>
</VerticalLayout>)";

TEST(OwnControlsEndToEnd, EightTagsBuildRenderAndDraw) {
  CUiHarness ui;
  RegisterOwnControls();
  const std::string oldPath = CPaintManagerUI::GetResourcePath();
  CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  testutil::ScratchDir scratch("/tmp/ownctlXXXXXX");
  CDialogBuilderCallbackEx cb;
  {
    duitest::TestFrame frame(kLayout, &cb);
    ASSERT_NE(frame.Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 500, 300), nullptr);
    ui.PumpUntilIdle();
    auto* wave = static_cast<CRecordWaveUI*>(frame.pm.FindControl("wave")->GetInterface("RecordWave"));
    auto* strip = static_cast<CSoundWaveLabel2*>(frame.pm.FindControl("strip")->GetInterface("SoundWaveLabel2"));
    auto* ring = static_cast<CCircularUI*>(frame.pm.FindControl("ring")->GetInterface("Circular"));
    auto* bars = static_cast<CSoundWaveLabel*>(frame.pm.FindControl("bars")->GetInterface("SoundWaveLabel"));
    auto* head = static_cast<CHeadUI*>(frame.pm.FindControl("head")->GetInterface("HeadIcon"));
    auto* anim = static_cast<CImgPlayerUI*>(frame.pm.FindControl("anim")->GetInterface("ImgPlayer"));
    auto* video = static_cast<CPlayerWndEx*>(frame.pm.FindControl("video")->GetInterface("PlayerWndEx"));
    auto* tree = static_cast<CTreeNaviUI*>(frame.pm.FindControl("tree")->GetInterface("TreeNavi"));
    ASSERT_TRUE(wave && strip && ring && bars && head && anim && video && tree);
    EXPECT_NE(video->GetHostHwnd(), nullptr) << "the builder gives the video host its child window";

    wave->StartRecord();
    for (int v : {0, 3000, -3000}) wave->AppendLevel(v);
    for (int v : {20, 30}) strip->AddLevel(v);
    ring->SetPercent(75);
    bars->Levels() = {10, 50};
    TreeNaviNode grid(3);
    grid.childNames = {MakeTreeChildName(1, 1, ""), MakeTreeChildName(2, 2, "")};
    ASSERT_NE(tree->AddItem(grid), nullptr);
    ui.PumpUntilIdle();

    CCairoRenderer* r = CUiHarness::Render(frame.pm);
    ASSERT_TRUE(r->WritePng(scratch.path() + "/own_controls.png"));
    EXPECT_EQ(r->GetPixel(10, 50), 0xFF00FF00u) << "waveform centre line";
    EXPECT_EQ(r->GetPixel(1, 30), 0xFF66D195u) << "waveform column";
    EXPECT_EQ(r->GetPixel(200, 75), 0xFF008000u) << "strip: newest level in the first shown column";
    EXPECT_EQ(r->GetPixel(201, 55), 0xFF008000u) << "strip: older level one column right";
    EXPECT_EQ(r->GetPixel(300 + 94, 50), 0xFFFF0000u) << "ring: 3 o'clock is within 75 %";
    EXPECT_EQ(r->GetPixel(300 + 50, 6), 0xFFFF0000u) << "ring: near 12 o'clock, clockwise side";
    EXPECT_EQ(r->GetPixel(300 + 6, 40), 0xFF0000FFu) << "ring: the rest is hollow";
    EXPECT_EQ(r->GetPixel(2, 195), 0xFF03C011u) << "bars: oldest level";
    EXPECT_EQ(r->GetPixel(1, 195), 0xFF03C011u) << "bars: newest level";
    EXPECT_EQ(r->GetPixel(1, 160), 0xFF950000u) << "bars: the newest level above 31 pixels";
    EXPECT_EQ(r->GetPixel(2, 160), 0xFFFFFFFFu) << "bars: the oldest level is short";
  }
  ui.PumpUntilIdle();
  CPaintManagerUI::SetResourcePath(oldPath.c_str());
}

TEST(PlayerWndEx, PointerStrictlyInsideTheHostedWindow) {
  CUiHarness ui;
  RegisterOwnControls();
  CDialogBuilderCallbackEx cb;
  duitest::TestFrame frame(R"(<VerticalLayout><PlayerWndEx name="video" width="100" height="80"/><Control/></VerticalLayout>)",
                           &cb);
  ASSERT_NE(frame.Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 300), nullptr);
  ui.PumpUntilIdle();
  auto* video = static_cast<CPlayerWndEx*>(frame.pm.FindControl("video")->GetInterface("PlayerWndEx"));
  ASSERT_NE(video, nullptr);
  ASSERT_NE(video->GetHostHwnd(), nullptr);
  RECT rc{};
  ASSERT_TRUE(::GetWindowRect(video->GetHostHwnd(), &rc));
  ASSERT_GT(rc.right, rc.left);
  struct Case {
    int x, y;
    bool over;
  } cases[] = {
      {rc.left + 1, rc.top + 1, true}, {rc.left, rc.top + 5, false}, {rc.right, rc.top + 5, false},
      {rc.left + 5, rc.bottom, false}, {rc.right + 10, rc.top + 5, false},
  };
  for (const Case& c : cases) {
    ::SetCursorPos(c.x, c.y);
    EXPECT_EQ(video->IsMouseOver(), c.over) << c.x << "," << c.y;
  }
  ::DestroyWindow(frame.GetHWND());
  ui.PumpUntilIdle();
}

}  // namespace
