// The level strips, the percentage ring, the head icon and the image player, built through the
// builder callback, rendered with cairo to PNGs in a scratch folder and probed by pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/head_ui.h"
#include "client/ui/own_controls.h"
#include "client/ui/sound_wave_ui.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "tests/platform/dui/testutil/kit.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

constexpr DWORD kWhite = 0xFFFFFFFF;

struct DrawingTest : ::testing::Test {
  CUiHarness ui;
  CDialogBuilderCallbackEx cb;
  testutil::ScratchDir scratch{"/tmp/drawctlXXXXXX"};
  std::unique_ptr<duitest::TestFrame> frame;

  void SetUp() override { RegisterOwnControls(); }
  void TearDown() override {
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
  void Open(const std::string& body, int w = 200, int h = 200, const char* bk = "#FFFFFFFF") {
    frame = std::make_unique<duitest::TestFrame>(
        std::string("<VerticalLayout bkcolor=\"") + bk + "\">" + body + "<Control/></VerticalLayout>", &cb);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, w, h), nullptr);
    ui.PumpUntilIdle();
  }
  template <typename T>
  T* Find(const char* name, const char* iface) {
    CControlUI* c = frame->pm.FindControl(name);
    return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
  }
  CCairoRenderer* Render(const std::string& png) {
    CCairoRenderer* r = CUiHarness::Render(frame->pm);
    EXPECT_TRUE(r->WritePng(scratch.path() + "/" + png));
    return r;
  }
  // A PNG of one colour in the scratch folder.
  std::string Picture(const std::string& name, DWORD argb, int size = 40) {
    CCairoRenderer r;
    r.BeginFrame(size, size);
    r.FillRect(RECT{0, 0, size, size}, argb);
    const std::string path = scratch.path() + "/" + name;
    EXPECT_TRUE(r.WritePng(path));
    return path;
  }
};

TEST_F(DrawingTest, LevelStripScrollsColumnsFromTheLeft) {
  Open("<SoundWaveLabel2 name=\"strip\" width=\"50\" height=\"40\"/>");
  auto* strip = Find<CSoundWaveLabel2>("strip", "SoundWaveLabel2");
  ASSERT_NE(strip, nullptr);
  strip->AddLevel(2);  // a single point on the centre line
  const CPixelSurface* s = strip->Surface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), 51);
  EXPECT_EQ(s->Pixel(1, 20), 0x008000u);
  EXPECT_EQ(s->Pixel(1, 19), 0xE09D4Cu) << "centre line (2 pixels) above it";
  EXPECT_EQ(s->Pixel(1, 21), 0x010000u) << "background below";
  strip->AddLevel(6);  // a bar of 2 x 4 about the centre; the point moves one column right
  EXPECT_EQ(s->Pixel(2, 20), 0x008000u);
  EXPECT_EQ(s->Pixel(2, 19), 0xE09D4Cu);
  for (int y = 16; y <= 24; ++y) EXPECT_EQ(s->Pixel(1, y), 0x008000u) << y;
  EXPECT_EQ(s->Pixel(1, 25), 0x010000u);
  strip->AddLevel(-2);  // below 2: a bar of the same length as 6
  EXPECT_EQ(s->Pixel(1, 16), 0x008000u);
  EXPECT_EQ(s->Pixel(0, 10), 0x008000u) << "column 0 keeps the grid: step 8, row at 10";
  CCairoRenderer* r = Render("strip.png");
  EXPECT_EQ(r->GetPixel(0, 16), 0xFF008000u) << "painted from source column 1";
  EXPECT_EQ(r->GetPixel(1, 20), 0xFF008000u);
  EXPECT_EQ(r->GetPixel(0, 30), 0xFF000001u) << "background (0, 0, 1)";

  // Resizing keeps the strip until it is released.
  strip->SetFixedWidth(80);
  ui.PumpUntilIdle();
  CUiHarness::Render(frame->pm);
  strip->AddLevel(3);
  EXPECT_EQ(strip->Surface()->Width(), 51);
  strip->ReleaseSurface();
  strip->AddLevel(3);
  EXPECT_EQ(strip->Surface()->Width(), 81);
}

TEST_F(DrawingTest, BarStripDrawsNewestAtTheLeft) {
  Open("<SoundWaveLabel name=\"bars\" width=\"50\" height=\"60\"/>", 200, 100);
  auto* bars = Find<CSoundWaveLabel>("bars", "SoundWaveLabel");
  ASSERT_NE(bars, nullptr);
  bars->Levels() = {40, 10};  // oldest first
  CCairoRenderer* r = Render("bars.png");
  // The newest (10) at x = 1, the oldest (40) at x = 2; the bottom edge is y = 60.
  EXPECT_EQ(r->GetPixel(1, 55), 0xFF03C011u);
  EXPECT_EQ(r->GetPixel(1, 45), kWhite);
  EXPECT_EQ(r->GetPixel(2, 35), 0xFF03C011u) << "green up to 31 pixels";
  EXPECT_EQ(r->GetPixel(2, 25), 0xFF950000u) << "dark red above";
  EXPECT_EQ(r->GetPixel(2, 15), kWhite);
}

TEST_F(DrawingTest, RingShowsThePercentClockwiseFromTwelve) {
  Open("<Circular name=\"ring\" width=\"100\" height=\"100\" solidcolor=\"#FF0000\" hollowcolor=\"#00FF00\" "
       "penwidth=\"6\"/>");
  auto* ring = Find<CCircularUI>("ring", "Circular");
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->SolidColor(), 0xFF0000u);
  EXPECT_EQ(ring->PenWidth(), 6);
  const DWORD blue = 0xFF0000FF, green = 0xFF00FF00;
  // Probes on the ring's path (rectangle 6..94): top, right, bottom, left.
  const POINT top{50, 6}, right{94, 50}, bottom{50, 94}, left{6, 50};
  struct Case {
    float percent;
    DWORD top, right, bottom, left;
  } cases[] = {
      {0, green, green, green, green},
      {100, blue, blue, blue, blue},
      {100.00005f, blue, blue, blue, blue},
      {30, blue, blue, green, green},
      {101, kWhite, kWhite, kWhite, kWhite},
      {-1, kWhite, kWhite, kWhite, kWhite},
  };
  for (const Case& c : cases) {
    ring->SetPercent(c.percent);
    CCairoRenderer* r = Render("ring.png");
    EXPECT_EQ(r->GetPixel(right.x, right.y), c.right) << c.percent;
    EXPECT_EQ(r->GetPixel(bottom.x, bottom.y), c.bottom) << c.percent;
    EXPECT_EQ(r->GetPixel(left.x, left.y), c.left) << c.percent;
    if (c.percent != 30) EXPECT_EQ(r->GetPixel(top.x + 2, top.y), c.top) << c.percent;
  }
  ring->SetAttribute("percent", "25");
  EXPECT_FLOAT_EQ(ring->GetPercent(), 25);
}

TEST_F(DrawingTest, HeadIconFallsBackAndRings) {
  const std::string red = Picture("red.png", 0xFFFF0000);
  const std::string green = Picture("green.png", 0xFF00FF00);
  const std::string missing = scratch.path() + "/none.png";
  auto head = [&](const std::string& attrs) {
    Open("<HeadIcon name=\"head\" width=\"80\" height=\"80\" " + attrs + "/>", 200, 200, "#FFFFFF00");
    auto* h = Find<CHeadUI>("head", "HeadIcon");
    EXPECT_NE(h, nullptr);
    return Render("head.png");
  };
  // The user's picture, ringed in the pen colour (white by default).
  CCairoRenderer* r = head("defaultbkimage=\"" + red + "\" bkimage=\"" + green + "\" penwidth=\"6\"");
  EXPECT_EQ(r->GetPixel(40, 40), 0xFF00FF00u);
  EXPECT_EQ(r->GetPixel(40, 1), kWhite) << "ring at the top";
  EXPECT_EQ(r->GetPixel(1, 1), 0xFFFFFF00u) << "corner outside the circle";
  // A missing user picture shows the default one.
  r = head("defaultbkimage=\"" + red + "\" bkimage=\"" + missing + "\" pencolor=\"#FF0000FF\" penwidth=\"6\"");
  EXPECT_EQ(r->GetPixel(40, 40), 0xFFFF0000u);
  EXPECT_EQ(r->GetPixel(40, 1), 0xFF0000FFu);
  // Both missing: neither picture nor ring.
  r = head("defaultbkimage=\"" + missing + "\" bkimage=\"" + missing + "\" penwidth=\"6\"");
  EXPECT_EQ(r->GetPixel(40, 40), 0xFFFFFF00u);
  EXPECT_EQ(r->GetPixel(40, 1), 0xFFFFFF00u);
  // Pen width 0: no ring.
  r = head("defaultbkimage=\"" + red + "\" penwidth=\"0\"");
  EXPECT_EQ(r->GetPixel(40, 1), 0xFFFF0000u);
  // Automatic pen colour: the background behind the corner.
  r = head("defaultbkimage=\"" + red + "\" autopencolor=\"true\" penwidth=\"6\"");
  EXPECT_EQ(r->GetPixel(40, 1), 0xFFFFFF00u);
  EXPECT_EQ(r->GetPixel(40, 40), 0xFFFF0000u);
}

TEST_F(DrawingTest, ImagePlayerCyclesWhileVisible) {
  Open("<ImgPlayer name=\"anim\" width=\"20\" height=\"20\" frameimage=\"a.png\" elapse=\"40\"/>");
  auto* anim = Find<CImgPlayerUI>("anim", "ImgPlayer");
  ASSERT_NE(anim, nullptr);
  anim->SetAttribute("frameimage", "b.png");  // the attribute may come many times
  anim->SetAttribute("frameimage", "c.png");
  anim->SetAttribute("autoplay", "true");
  EXPECT_EQ(anim->Frames().size(), 3u);
  const std::string first = anim->GetBkImage();
  ui.Advance(40);
  const std::string second = anim->GetBkImage();
  ui.Advance(40);
  const std::string third = anim->GetBkImage();
  ui.Advance(40);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_EQ(anim->GetBkImage(), first) << "three frames every 120 ms";
  anim->SetVisible(false);
  const std::string stopped = anim->GetBkImage();
  ui.Advance(200);
  EXPECT_EQ(anim->GetBkImage(), stopped) << "hidden, it stops";
  // Auto play off: a running timer ends when the cycle returns to the first frame.
  anim->SetVisible(true);
  anim->SetAttribute("autoplay", "false");
  ui.Advance(400);
  EXPECT_EQ(anim->GetBkImage(), std::string("a.png")) << "stopped on returning to the first frame";
  ui.Advance(40);
  EXPECT_EQ(anim->GetBkImage(), std::string("a.png"));
}

}  // namespace
