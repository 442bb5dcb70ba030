// A single word judged on the phone ear beside the letters' margin: a head that hears exactly the
// phones the rows say, so each case states what was said; the word's readings from the tree's
// phone nodes, the call and its lead, what is left unjudged and a pass the ear refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/submods/ear_single_word.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "tests/engine/nn/phone/testutil/head_file.h"

namespace {

std::unique_ptr<phone::ear> sure_ear() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ear_word_" + std::to_string(getpid()) + ".safetensors")).string();
  std::ofstream(path, std::ios::binary) << phone_test::sure_head_bytes("6");
  std::string error;
  auto ear = phone::ear::load(path, &error);
  std::filesystem::remove(path);
  EXPECT_TRUE(ear) << error;
  return ear;
}

w2v::letter_posteriors pass_saying(const std::vector<std::string>& said, int layer = 6) {
  w2v::letter_posteriors pass;
  pass.rows = phone_test::rows_saying(said, 3, &pass.frames);
  pass.row_layer = layer;
  pass.row_width = static_cast<int>(phone_test::dictionary_phones().size());
  pass.tokens = 1;
  pass.logprob.assign(static_cast<std::size_t>(pass.frames), 0.0f);
  return pass;
}

std::vector<phone::transfer_rule> rules_of(const std::vector<std::pair<const char*, double>>& keys) {
  std::vector<phone::transfer_rule> out;
  for (const auto& [key, weight] : keys) {
    phone::transfer_rule r;
    EXPECT_TRUE(phone::parse_transfer_rule(key, weight, &r)) << key;
    out.push_back(r);
  }
  return out;
}

constexpr double k_no_margin = std::numeric_limits<double>::quiet_NaN();

// The word's phones as the tree holds them: "ar" with and without its r, a stop after s both
// ways, a T between vowels flapped too, a replacement reading's
// extra phone left out, a unit the ear does not know or no phones at all giving no reading.
TEST(EarSingleWord, ReadingsFromTheTreesPhones) {
  struct row {
    const char* what;
    std::vector<std::string> units;  // "+unit": an extra phone (code 32)
    std::vector<phone::phone_run> readings;
  } rows[] = {
      {"plain", {"k", "ae", "t"}, {{"K", "AE", "T"}}},
      {"two-phone unit", {"dr", "iy", "m"}, {{"D", "R", "IY", "M"}}},
      {"ar both ways", {"k", "ar"}, {{"K", "AA"}, {"K", "AA", "R"}}},
      {"an extra phone left out", {"k", "ae", "+ax", "t"}, {{"K", "AE", "T"}}},
      {"a stop after s both ways", {"s", "d", "aa", "r"}, {{"S", "T", "AA", "R"}, {"S", "D", "AA", "R"}}},
      {"both ways twice", {"s", "g", "ar"}, {{"S", "K", "AA"}, {"S", "K", "AA", "R"}, {"S", "G", "AA"}, {"S", "G", "AA", "R"}}},
      {"a stop not after s as written", {"d", "ih", "g"}, {{"D", "IH", "G"}}},
      {"a t between vowels also flapped", {"w", "ao", "t", "er"}, {{"W", "AO", "T", "ER"}, {"W", "AO", "D", "ER"}}},
      {"a t before a consonant as written", {"ae", "t", "s"}, {{"AE", "T", "S"}}},
      {"a unit the ear does not know", {"k", "XX"}, {}},
      {"no phones", {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    submod_test::tree_world w;
    paper_info_mgr* rec = w.hang_tree("rec_paper");
    DOMElement* sentence = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
    DOMElement* word = rec->create_child(sentence, -1, "word", 1, 1, 1);
    DOMElement* syll = rec->create_child(word, -1, "syll", 1, 1, 1);
    for (const std::string& unit : r.units) {
      DOMElement* p = rec->create_child(syll, -1, "phone", 1, 1, 1);
      const bool extra = unit[0] == '+';
      put_heap_string(&w.heap, extra ? unit.c_str() + 1 : unit.c_str(), p, "content", 0x101);
      put_heap_value(&w.heap, "dp_message", p, std::int32_t{extra ? 32 : 0}, 0x101);
    }
    EXPECT_EQ(decinvoke::ear_readings_of(rec, word), r.readings);
  }
}

// What was said against "cat" (K AE T, a learner's AE>EH at 1 nat), with the letters' margin: the
// word as read, a learner's change as an accent, another word, the letters' strong lead for
// another word counting half, and the ear alone without the letters' margin.
TEST(EarSingleWord, TheCallFromTheFreeReadingAndTheLetters) {
  const auto ear = sure_ear();
  ASSERT_TRUE(ear);
  const std::vector<phone::phone_run> cat = {{"K", "AE", "T"}};
  const auto rules = rules_of({{"AE>EH", 1.0}, {"T$>D", 2.0}});
  struct row {
    const char* what;
    std::vector<std::string> said;
    double letter_margin;
    bool judged;
    phone::word_call call;
    const char* accent_rules;
  } rows[] = {
      {"as read", {"K", "AE", "T"}, 0.0, true, phone::word_call::as_read, ""},
      {"as read, the letters a little behind", {"K", "AE", "T"}, -20.0, true, phone::word_call::as_read, ""},
      {"a learner's change", {"K", "EH", "T"}, 0.0, true, phone::word_call::accent, "AE>EH"},
      {"another word", {"D", "AO", "G"}, -10.0, true, phone::word_call::other, ""},
      {"the word heard, the letters sure of another", {"K", "AE", "T"}, -60.0, true, phone::word_call::other, ""},
      {"the ear alone: as read", {"K", "AE", "T"}, k_no_margin, true, phone::word_call::as_read, ""},
      {"the ear alone: another word", {"D", "AO", "G"}, k_no_margin, true, phone::word_call::other, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    decinvoke::ear_word_call c;
    std::string error;
    ASSERT_TRUE(decinvoke::judge_word_on_ear(*ear, pass_saying(r.said), cat, rules, r.letter_margin, 23.0, &c, &error))
        << error;
    EXPECT_EQ(c.judged, r.judged);
    if (!r.judged) continue;
    EXPECT_EQ(c.call, r.call);
    EXPECT_LE(c.free_margin, 0.0);
    const double letters = std::isfinite(r.letter_margin) ? r.letter_margin : 0.0;
    EXPECT_NEAR(c.lead, c.free_margin + 0.5 * letters, 1e-9);
    if (r.call != phone::word_call::other) EXPECT_EQ(c.accent_rules, r.accent_rules);
    if (r.call == phone::word_call::accent) EXPECT_EQ(c.accent_phones, (phone::phone_run{"K", "EH", "T"}));
    if (r.call == phone::word_call::as_read) EXPECT_GT(c.lead, -23.0 + 0.5 * letters);
  }
}

// A pass that did not keep the head's layer is refused; no readings or an answer too short for
// them leave the word unjudged.
TEST(EarSingleWord, RefusesAnotherLayerAndLeavesWhatItCannotJudge) {
  const auto ear = sure_ear();
  ASSERT_TRUE(ear);
  decinvoke::ear_word_call c;
  std::string error;
  EXPECT_FALSE(decinvoke::judge_word_on_ear(*ear, pass_saying({"K", "AE", "T"}, 8), {{"K", "AE", "T"}}, {}, 0.0, 23.0,
                                            &c, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(c.judged);
  error.clear();
  ASSERT_TRUE(decinvoke::judge_word_on_ear(*ear, pass_saying({"K", "AE", "T"}), {}, {}, 0.0, 23.0, &c, &error)) << error;
  EXPECT_FALSE(c.judged);
  ASSERT_TRUE(decinvoke::judge_word_on_ear(*ear, pass_saying({}), {{"TH", "IH", "NG", "K", "IH", "NG"}}, {}, 0.0, 23.0,
                                           &c, &error))
      << error;
  EXPECT_FALSE(c.judged);
}

}  // namespace
