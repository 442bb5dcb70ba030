// The recording waveform control: grid, wave columns, colours, the playback cursor and the
// playback loop, rendered through the builder callback and cairo and probed by pixel.
#include "client/ui/record_wave_ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "tests/platform/dui/testutil/kit.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

constexpr DWORD kGrid = 0xFF003500;    // dark green (GDI 0x003500)
constexpr DWORD kCentre = 0xFF00FF00;  // bright green
constexpr DWORD kBlack = 0xFF000000;

struct RecordWaveTest : ::testing::Test {
  CUiHarness ui;
  CDialogBuilderCallbackEx cb;
  testutil::ScratchDir scratch{"/tmp/recwaveXXXXXX"};
  std::unique_ptr<duitest::TestFrame> frame;
  CRecordWaveUI* wave = nullptr;

  void SetUp() override { RegisterOwnControls(); }
  void TearDown() override {
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
  void Open(const std::string& attrs = "") {
    frame = std::make_unique<duitest::TestFrame>(
        "<VerticalLayout bkcolor=\"#FFFFFFFF\"><RecordWave name=\"wave\" width=\"200\" height=\"100\" " + attrs +
            "/><Control/></VerticalLayout>",
        &cb);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 150), nullptr);
    wave = static_cast<CRecordWaveUI*>(frame->pm.FindControl("wave")->GetInterface("RecordWave"));
    ASSERT_NE(wave, nullptr);
    ui.PumpUntilIdle();
  }
  CCairoRenderer* Render(const char* png) {
    CCairoRenderer* r = CUiHarness::Render(frame->pm);
    EXPECT_TRUE(r->WritePng(scratch.path() + "/" + png));
    return r;
  }
};

TEST_F(RecordWaveTest, GridAndCentreLineOnBlack) {
  Open();
  wave->StartRecord();
  EXPECT_TRUE(wave->IsVisible());
  CCairoRenderer* r = Render("grid.png");
  // middle 50: rows at 50 - 35, 50 + 35, 50 - 10, 50 + 10; columns every 20 pixels.
  for (int y : {15, 85, 40, 60}) EXPECT_EQ(r->GetPixel(5, y), kGrid) << y;
  for (int x : {20, 100, 180}) EXPECT_EQ(r->GetPixel(x, 5), kGrid) << x;
  EXPECT_EQ(r->GetPixel(5, 50), kCentre);
  EXPECT_EQ(r->GetPixel(5, 30), kBlack);
  EXPECT_EQ(r->GetPixel(5, 120), 0xFFFFFFFFu) << "outside the control";
  wave->StopRecord();
  EXPECT_FALSE(wave->IsVisible());
}

TEST_F(RecordWaveTest, ValuesMakeColumnsInPairs) {
  Open("linecolor=\" #0000FF\"");
  EXPECT_EQ(wave->LineColor(), 0x0000FFu);
  wave->StartRecord();
  // First value: column 0 from the middle up; then pairs (lower end, upper end).
  const std::vector<int> levels = {1000, 0, 0, 4121, -4121, 9000, 9000, 300};
  for (int v : levels) wave->AppendLevel(v);
  EXPECT_EQ(wave->Samples().size(), levels.size());
  CCairoRenderer* r = Render("columns.png");
  const DWORD red = 0xFFFF0000;
  // Column 0: a = 48 * 1000 / 5887 = 8, from 50 up to 42 (exclusive).
  EXPECT_EQ(r->GetPixel(0, 43), red);
  EXPECT_EQ(r->GetPixel(0, 42), kBlack);
  // Column 1: 0 then 0 marks the one pixel above the centre line.
  EXPECT_EQ(r->GetPixel(1, 49), red);
  EXPECT_EQ(r->GetPixel(1, 48), kBlack);
  EXPECT_EQ(r->GetPixel(1, 50), kCentre);
  // Column 2: +-4121 gives a = 33: from 82 up to 17, crossing the inner grid rows.
  EXPECT_EQ(r->GetPixel(2, 82), red);
  EXPECT_EQ(r->GetPixel(2, 18), red);
  EXPECT_EQ(r->GetPixel(2, 83), kBlack);
  EXPECT_EQ(r->GetPixel(2, 40), 0xFFFF3500u) << "a crossing pixel is the OR of line and grid";
  // Column 3: 9000 runs off both edges and is clipped.
  EXPECT_EQ(r->GetPixel(3, 0), red);
  EXPECT_EQ(r->GetPixel(3, 99), red);
  // The last value has no partner: nothing in column 4.
  EXPECT_EQ(r->GetPixel(4, 30), kBlack);
}

TEST_F(RecordWaveTest, ColumnCountForNValues) {
  Open();
  for (int n : {1, 2, 3, 8, 9}) {
    wave->StopRecord();
    wave->StartRecord();
    for (int i = 0; i < n; ++i) wave->AppendLevel(2000);
    CCairoRenderer* r = Render("count.png");
    const int columns = 1 + (n - 1) / 2;
    EXPECT_EQ(r->GetPixel(columns - 1, 45), 0xFF66D195u) << n << " values: last column drawn";
    EXPECT_EQ(r->GetPixel(columns, 45), kBlack) << n << " values: nothing beyond";
  }
}

TEST_F(RecordWaveTest, SecondStartKeepsTheRunningRecording) {
  Open();
  wave->StartRecord();
  wave->AppendLevel(2000);
  wave->StartRecord();
  wave->AppendLevel(2000);
  wave->AppendLevel(2000);
  EXPECT_EQ(wave->Samples().size(), 3u);
  CCairoRenderer* r = Render("again.png");
  EXPECT_EQ(r->GetPixel(1, 45), 0xFF66D195u) << "the second column is still drawn";
  wave->StopRecord();
  wave->AppendLevel(5);
  EXPECT_EQ(wave->Samples().size(), 3u) << "no values after the stop";
}

TEST_F(RecordWaveTest, CursorAtTheFraction) {
  Open();
  wave->StartRecord();
  wave->StopRecord();
  wave->SetPlayProgress(0.5f);  // not playing: nothing
  wave->StartPlayback([](int) {});
  EXPECT_TRUE(wave->IsVisible());
  wave->SetPlayProgress(0.55f);
  CCairoRenderer* r = Render("cursor.png");
  EXPECT_EQ(r->GetPixel(110, 30), 0xFFAE0F00u);
  EXPECT_EQ(r->GetPixel(109, 30), 0xFFAE0F00u) << "2-pixel pen";
  EXPECT_EQ(r->GetPixel(111, 30), kBlack);
  EXPECT_EQ(r->GetPixel(108, 30), kBlack);
  EXPECT_EQ(r->GetPixel(110, 50), 0xFFAEFF00u) << "cursor OR centre line";
  wave->StopPlayback();
  EXPECT_FALSE(wave->IsVisible());
  EXPECT_FALSE(wave->IsPlaying());
}

// Samples 1..7 were recorded at once with sample 0: the playback clock has passed them after
// the first period, so they are skipped; samples 8..15 came much later and are all shown.
TEST_F(RecordWaveTest, PlaybackSkipsSamplesBehindTheClockAndReportsEveryEighth) {
  Open();
  wave->StartRecord();
  for (int i = 0; i < 8; ++i) wave->AppendLevel(5887 * i);
  ui.Clock().Advance(10000);
  for (int i = 8; i < 16; ++i) wave->AppendLevel(5887 * i);
  ui.Clock().Advance(100);
  wave->StopRecord();
  std::vector<int> reported;
  wave->StartPlayback([&](int v) { reported.push_back(v / 100); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && reported.size() < 2) {
    ui.Clock().Advance(10);
    ui.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(reported, (std::vector<int>{0, 8}));
  EXPECT_TRUE(wave->IsPlaying()) << "the loop does not end the playing state";
  wave->StopPlayback();
}

TEST_F(RecordWaveTest, DestroyedDuringPlayback) {
  Open();
  wave->StartRecord();
  for (int i = 0; i < 64; ++i) {
    wave->AppendLevel(100 * i);
    ui.Clock().Advance(100);
  }
  wave->StopRecord();
  int calls = 0;
  wave->StartPlayback([&](int) { ++calls; });
  ui.Clock().Advance(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Removed while its window stays: updates already posted must not reach it.
  auto* parent = static_cast<CContainerUI*>(wave->GetParent()->GetInterface("Container"));
  ASSERT_TRUE(parent->Remove(wave));
  wave = nullptr;
  ui.PumpUntilIdle();  // the kit deletes removed controls on a posted message
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int before = calls;
  ui.Clock().Advance(1000);
  ui.PumpUntilIdle();
  EXPECT_EQ(calls, before) << "no callback after the control is gone";
}

}  // namespace
