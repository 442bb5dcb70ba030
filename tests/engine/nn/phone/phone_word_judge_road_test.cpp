// Road: single words judged on the shipped phone head over the hub's speech network, as the bench
// judges them (phone_word_judge_bench, docs/models.md): the dictionary's readings
// (pocketsphinx-en-us), the shipped transfer rules and margin, the rivals the letters heard, the
// free phone reading's words and the paper's neighbours one phone away. The words of the demo's
// homework said as other words ("apple" said "often", "orange" "garden", "cat" "happy", "banana"
// "pencil") are another word; the words said right, natively or by the Mandarin voice, are not
// (one of six at most), and "think" said "sink" is a learner's TH (an accent); and the same of
// both ears against the free phone reading (the phone ear's lead over it with half the letter
// judgement's margin). Skipped when the network is not cached.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/decode/ctc/free_decode.h"
#include "engine/decode/ctc/spelling.h"
#include "engine/decode/ctc/word_judge.h"
#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/phone/phone_word_judge.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tests/engine/nn/phone/testutil/judge_inputs.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/real_set.h"

namespace {

TEST(PhoneWordJudgeRoad, OtherWordsSaidAreOtherRightOnesAndAnAccentAreNot) {
  std::string error;
  const std::string folder = w2v::locate_hub_snapshot("facebook/wav2vec2-base-960h", "main", &error);
  if (folder.empty()) GTEST_SKIP() << "the hub's model is not cached: " << error;
  const auto net = w2v::model::load(folder, &error);
  ASSERT_TRUE(net) << error;
  const auto ear = phone::ear::load(VEK_PHONE_HEAD, &error);
  ASSERT_TRUE(ear) << error;
  const phone::head& head = ear->phone_head();
  const std::vector<phone::transfer_rule> rules = phone_testutil::table_rules(VEK_TRANSFER_RULES);
  ASSERT_GT(rules.size(), 30u);
  const phone::phone_lexicon lexicon = phone_testutil::dictionary_lexicon();
  ASSERT_GT(lexicon.words(), 100000u) << scorefit::k_real_dict << " (pocketsphinx-en-us)";
  const std::vector<std::string> inventory = phone_testutil::head_inventory(head);
  // The letter judgement's side of both ears: the shipped letter rules, the dictionary's words.
  std::vector<ctc::accent_rule> letter_rules;
  {
    std::ifstream in(VEK_ACCENT_RULES);
    bool data = false;
    for (std::string line; std::getline(in, line);) {
      if (line == "[data]") data = true;
      std::istringstream f(line);
      std::string key;
      double w = 0;
      ctc::accent_rule r;
      if (data && f >> key >> w && ctc::parse_accent_rule(key, w, &r)) letter_rules.push_back(r);
    }
  }
  ASSERT_GT(letter_rules.size(), 20u);
  ctc::word_lexicon letter_words;
  for (const auto& [w, p] : scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict)))
    letter_words.insert(ctc::fold_key(w));
  phone::joint_options against_free;
  against_free.free_reading = true;
  against_free.other_margin = phone::k_free_joint_margin;
  const auto list = espeak_fixture::read_list("word_judge_road");
  ASSERT_EQ(list.size(), 10u) << "target espeak_fixtures";
  const ctc::greedy_decoder greedy;
  int right = 0, right_refused = 0, right_refused_free = 0;
  for (const espeak_fixture::recording& r : list) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(r.samples.empty());
    const std::string paper = r.name.substr(0, r.name.find('_'));
    const bool other = paper != r.text && !(paper == "think" && r.text == "sink");
    // A quarter of a second of silence on either side, as a microphone's answer has around a
    // word and as the bench's words have (the synthesiser's word alone is cut to its sound).
    const std::size_t pad = 4000;
    std::vector<float> x(r.samples.size() + 2 * pad, 0.0f);
    for (std::size_t i = 0; i < r.samples.size(); ++i) x[pad + i] = r.samples[i] / 32768.0f;
    w2v::pass_options how;
    how.threads = 2;
    how.keep_layer = ear->keep_layer();
    w2v::letter_posteriors pass;
    ASSERT_EQ(net->forward_with(x.data(), x.size(), how, &pass, &error), w2v::forward_ok) << error;
    phone::phone_posteriors post;
    ASSERT_TRUE(head.posteriors(pass, &post, &error)) << error;
    std::vector<std::string> heard;
    for (const ctc::heard_word& h : greedy.decode(pass, net->letters())) heard.push_back(h.text);
    const auto* readings = lexicon.readings(paper);
    ASSERT_NE(readings, nullptr);
    std::vector<phone::phone_variant> variants;
    for (const phone::phone_run& p : *readings)
      for (phone::phone_variant& v : phone::phone_variants(p, rules)) variants.push_back(std::move(v));
    const auto rivals =
        phone::phone_rivals(lexicon, paper, *readings, heard, {}, phone::free_phones(post, head), inventory);
    const phone::phone_word_judgement j = phone::judge_word(post, head, *readings, variants, rivals);
    ASSERT_TRUE(j.judged);
    const bool judged_other = j.call == phone::word_call::other;
    // Every other word said is another word: the demo's homework passes none of them.
    if (other) EXPECT_TRUE(judged_other) << phone::call_name(j.call) << " margin " << j.margin;
    if (!other) {
      ++right;
      if (judged_other) {
        ++right_refused;
        std::printf("%s judged another word: margin %.1f, rival \"%s\"\n", r.name.c_str(), j.margin,
                    j.rival_text.c_str());
      }
    }
    if (r.name == "think_sink_enus") EXPECT_EQ(j.call, phone::word_call::accent) << j.rival_text;
    // Both ears against the free phone reading (no phone dictionary): the same calls.
    const ctc::word_judgement letters = ctc::judge_word(pass, net->letters(), paper,
                                                        ctc::accent_variants(paper, letter_rules),
                                                        ctc::word_rivals(paper, heard, {}, letter_words));
    const bool free_other = phone::joint_call(j, letters.margin, against_free) == phone::word_call::other;
    if (other) EXPECT_TRUE(free_other) << "free margin " << j.free_margin << ", letters " << letters.margin;
    if (!other && free_other) {
      ++right_refused_free;
      std::printf("%s judged another word against the free reading: %.1f, letters %.1f\n", r.name.c_str(),
                  j.free_margin, letters.margin);
    }
  }
  // Pinned at the level reached: the Mandarin voice's "water" is heard nearer other words
  // ("waughtal") than its own phones.
  EXPECT_EQ(right, 6);
  EXPECT_LE(right_refused, 1);
  EXPECT_LE(right_refused_free, 1);
}

}  // namespace
