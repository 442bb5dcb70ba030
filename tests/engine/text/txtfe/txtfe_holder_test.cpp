// The paper-text front end set up by the engine interface's holder over the staged engine home,
// with the front end's functions bound as the interface will bind them at start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tts_front.h"
#include "engine/text/paper/text_utils.h"
#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"
#include "tests/engine/text/txtfe/testutil/front_resource.h"
#include "vek_paths.h"

namespace txtfe_holder_test {

TEST(TxtfeHolder, LoadsTheStagedFileAndReleases) {
  pxe::bind_front_end(txtfe::fe_front_end_api());
  pxe::tts_front_helper& holder = pxe::tts_front_helper::instance();
  ASSERT_EQ(holder.load(VEK_ENGINE_HOME "/"), 0);
  holder.enter();
  auto* instance = static_cast<txtfe::fe_instance*>(holder.handle());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->language, 2);
  holder.leave();
  EXPECT_EQ(holder.release(), 0);
  EXPECT_EQ(holder.handle(), nullptr);
  // Without the file nothing is kept.
  EXPECT_NE(holder.load("/nonexistent/vek-home/"), 0);
  EXPECT_EQ(holder.handle(), nullptr);
  pxe::bind_front_end(nullptr);
}

// The units of a text through the holder's front end: per unit its words, then each word's
// syllables and phones ("word:syllables:phones"), and the boundary codes' markers.
std::vector<std::string> holder_units(pxe::tts_front_helper& holder, const std::string& text) {
  const pexa::tts_front_end_api* api = holder.api();
  pexa::fe_text_desc desc;
  desc.codepage = 0;
  desc.text = text.data();
  desc.length = static_cast<std::uint16_t>(text.size());
  std::vector<std::string> out;
  if (api->start_text(holder.handle(), &desc) != 0) return {"start failed"};
  for (int guard = 0; guard < 16; ++guard) {
    pexa::fe_unit unit{};
    const std::uint16_t r = api->next_unit(holder.handle(), &unit);
    if (r == pexa::k_fe_no_more_units) break;
    std::string line = std::to_string(r) + ":";
    // The output's pieces as the paper parser cuts them (at ':', ',', ' ' and line feeds).
    const std::string output(unit.output_text, unit.output_length);
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : output + " ") {
      if (c == ':' || c == ',' || c == ' ' || c == '\n') {
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    EXPECT_EQ(pieces.size(), static_cast<std::size_t>(unit.word_count)) << output;  // a piece a word
    for (int w = 0; w < unit.word_count && w < static_cast<int>(pieces.size()); ++w) {
      int phones = 0;
      for (int s = 0; s < unit.word_attribute[w]; ++s) phones += unit.syllable_phones[unit.word_first_syllable[w] + s];
      line += " " + pieces[w] + ":" + std::to_string(unit.word_attribute[w]) + ":" + std::to_string(phones);
    }
    line += " |";
    for (int i = 0; i < unit.boundary_count; ++i)
      if (unit.boundary_codes[i] <= 1) line += " " + std::to_string(unit.boundary_codes[i]);
    out.push_back(line);
    if ((r & 0xFF) != 0) break;
  }
  return out;
}

TEST(TxtfeHolder, NumbersDatesTimesAndAmountsThroughTheHolder) {
  pxe::bind_front_end(txtfe::fe_front_end_api());
  pxe::tts_front_helper& holder = pxe::tts_front_helper::instance();
  ASSERT_EQ(holder.load(VEK_ENGINE_HOME "/"), 0);
  holder.enter();
  // The words the rules read out, with each word's syllables and phones; after every word the
  // markers 0 1 (word ends), a unit's first code 0.
  const std::vector<std::string> units =
      holder_units(holder, "I have 3 apples. It's May 2nd, 2019 at 10:30 pm, $5.20 each.");
  const std::vector<std::string> expected = {
      "0: I:1:1 have:1:3 three:1:3 apples.:2:5 | 0 0 1 0 1 0 1 0",
      // The comma after the date closes the codes (the word's 1 goes) but does not end the unit:
      // the date rule's match announces the run going on.
      "0: It's:1:2 May:1:2 the:1:2 second:2:6 two:1:2 thousand:2:6 and:1:3 nineteen:2:6 at:1:2 ten:1:3 "
      "thirty:2:4 p:1:2 m:1:2 | 0 0 1 0 1 0 1 0 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0",
      "0: five:1:3 point:1:4 two:1:2 zero:2:4 dollars:2:5 each.:1:2 | 0 0 1 0 1 0 1 0 1 0 1 0"};
  EXPECT_EQ(units, expected);
  holder.leave();
  // The paper's text as the paper parser takes it: words, and "/" where a group ends.
  std::string out;
  EXPECT_EQ(tts_normalise_text(&holder, "at 10:30 pm for $5.20", 21, &out), 0);
  EXPECT_EQ(out, "at / ten thirty / p m / for / five point two zero / dollars / ");
  EXPECT_EQ(holder.release(), 0);
  pxe::bind_front_end(nullptr);
}

// The road of mixed Chinese text: a paper's text carrying [g0] is read with the language automatic
// for the rest of that text (the Chinese group by the Chinese processor, the English one by the
// English processor, nothing dropped); the next text starts in English again.
TEST(TxtfeHolder, MixedChineseTextThenEnglishAgain) {
  pxe::bind_front_end(txtfe::fe_front_end_api());
  pxe::tts_front_helper& holder = pxe::tts_front_helper::instance();
  ASSERT_EQ(holder.load(VEK_ENGINE_HOME "/"), 0);
  const std::string mixed = txtfe_testutil::utf8_to_gbk("[g0]我有3个apple。 I have 3 apples.");
  std::string out;
  // 0: no unit was flagged (no text dropped).
  EXPECT_EQ(tts_normalise_text(&holder, mixed.data(), static_cast<int>(mixed.size()), &out), 0);
  // The Chinese 3 reads 三, the English one "three"; the Chinese unit's words count before the
  // English words' group marks.
  EXPECT_EQ(txtfe_testutil::gbk_to_utf8(out), "我有三个apple。 I / have / three / apples. / ");
  // The next text starts in English: the Chinese is dropped (a flagged unit: 28682).
  const std::string plain = txtfe_testutil::utf8_to_gbk("我有3个apple。 I have 3 apples.");
  out.clear();
  EXPECT_EQ(tts_normalise_text(&holder, plain.data(), static_cast<int>(plain.size()), &out), 28682);
  EXPECT_EQ(out, "three / apple / I / have / three / apples. / ");
  EXPECT_EQ(holder.release(), 0);
  pxe::bind_front_end(nullptr);
}

}  // namespace txtfe_holder_test
