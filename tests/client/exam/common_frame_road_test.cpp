// The item window base end to end: a test-derived window opens on an imported paper row through
// the real window kit and database, moves through its items, plays a word of the word dictionary
// through libVLC (whose end comes back as 1125), renders to PNG with cairo, and leaves through
// the close button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/client/core/testutil/tone_wav.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "platform/dui/render.h"

using namespace DuiLib;
using itemtest::ItemWindowFixture;
using itemtest::TestItemWnd;

namespace {

class ItemWindowRoadTest : public ItemWindowFixture {};

TEST_F(ItemWindowRoadTest, OpenNavigatePlayRenderAndLeave) {
  Exec("insert into Paper (PaperID, Publish_no, Paper_mc, Category) values (1, 'P100', 'Unit 1', 'read')");
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName) values ('R1', 'P100', '2', 'Unit 1')");
  const std::string media = dir_ + "/userdata/WordDict/media";
  ASSERT_TRUE(win::CreateDirectories(media));
  ASSERT_TRUE(win::WriteFileBytes(media + "/apple_1.mp3", testutil::MakeToneWav(0.3)));

  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::string(Control("SelectIdxTxt")->GetText()), "1/3");
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "NextItemBtn"));
  EXPECT_EQ(std::string(Control("SelectIdxTxt")->GetText()), "2/3");
  EXPECT_EQ(w->CurrentItem(), w->m_sel.items[1]);

  // The page asks for a word: trimmed to its core, played from the dictionary, its end reported.
  w->SendMessage(WM_WORD_SOUND, msgpayload::PackText<WM_WORD_SOUND>(" apple _1"), 1);
  EXPECT_TRUE(w->IsWordAudioPlaying());
  EXPECT_TRUE(PumpUntil([w] {
    for (UINT m : w->unhandled) {
      if (m == WM_MEDIA_END) return true;
    }
    return false;
  })) << "the end of the word arrives as 1125";
  EXPECT_NE(std::string(w->MediaPlayer()->GetMediaPath().GetString()).find("apple_1.mp3"), std::string::npos);

  // The frame as a person sees it: the green title bar, the index in the bottom panel.
  const std::string png = dir_ + "/item_window.png";
  ASSERT_TRUE(CUiHarness::RenderToPng(w->PaintManager(), png));
  CCairoRenderer* renderer = CUiHarness::Render(w->PaintManager());
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetPixel(500, 10), 0xFF00B860u);

  ASSERT_TRUE(harness_->Click(w->PaintManager(), "Common_CloseBtn"));
  Pump();
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u);
  EXPECT_TRUE(::IsWindowVisible(main_));
}

}  // namespace
