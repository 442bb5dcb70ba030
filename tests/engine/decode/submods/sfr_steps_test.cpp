// The segmenting alignment's steps: which recognised sentences are taken (marks only, the
// threshold's equality, a word without gwpp), a word's pronunciations (the sources' order, a
// hyphenated word from its halves, refusals), the paper's new words and the gwpp of competitors.
#include "engine/decode/submods/sfr_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/control/named/heap_forms.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/decode/search/search_score.h"
#include "tests/engine/decode/submods/testutil/bin_paper.h"
#include "engine/res/lexical/dict_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

struct w_def {
  const char* content;
  std::optional<float> gwpp;
  std::optional<int> beg, end;
};

struct sentence_world {
  decinvoke_test::world w;
  paper_info_mgr* rec = w.make_tree(true, false, "trvd_rec");
  DOMElement* sentence(const std::vector<w_def>& words) {
    DOMElement* s = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
    for (const w_def& d : words) {
      DOMElement* n = rec->create_child(s, -1, "word", 1, 1, 1);
      put_private_attr_text(&w.heap, n, "content", d.content);
      if (d.gwpp) put_private_value(&w.heap, n, "gwpp", *d.gwpp, 0x101);
      if (d.beg) put_heap_value(&w.heap, "beg_pos", n, std::int32_t{*d.beg}, 0x101);
      if (d.end) put_heap_value(&w.heap, "end_pos", n, std::int32_t{*d.end}, 0x101);
    }
    return s;
  }
};

TEST(SfrSelection, WhichSentencesAreTakenWithWhichWordsAndFrames) {
  struct row {
    const char* what;
    std::vector<w_def> words;
    bool sel_data;
    float threshold;
    bool selected;
    std::vector<std::string> taken;
    int first, last;
  } rows[] = {
      {"plain", {{"<s>", 0.9f, 0, 5}, {"good", 0.8f, 5, 20}, {"day", 0.6f, 20, 30}, {"</s>", 0.9f, 30, 35}}, false, 0,
       true, {"good", "day"}, 0, 35},
      {"only marks", {{"<s>", 0.9f, 0, 5}, {"</s>", 0.9f, 5, 9}}, false, 0, false, {}, 0, 9},
      {"only marks, threshold below", {{"<s>", 0.9f, 0, 5}, {"</s>", 0.9f, 5, 9}}, true, -1.0f, false, {}, 0, 9},
      // Mean gwpp 0.5 (0.25 and 0.75) against 0.5: strictly above is needed.
      {"mean at the threshold", {{"a", 0.25f, 3, 5}, {"b", 0.75f, 5, 9}}, true, 0.5f, false, {"a", "b"}, 3, 9},
      {"mean above the threshold", {{"a", 0.25f, 3, 5}, {"b", 0.75f, 5, 9}}, true, 0.49f, true, {"a", "b"}, 3, 9},
      // The second word has no gwpp: only the first is taken, the last frame still follows.
      {"second word without gwpp", {{"a", 0.9f, 3, 5}, {"b", std::nullopt, 5, 9}, {"c", 0.9f, 9, 14}}, false, 0, true,
       {"a"}, 3, 14},
      // The first word without beg_pos starts at 0 and is the only word taken.
      {"first word without beg_pos", {{"a", 0.9f, std::nullopt, 5}, {"b", 0.9f, 5, 9}}, false, 0, true, {"a"}, 0, 9},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sentence_world s;
    const sfr::sentence_pick p = sfr::select_sentence(s.rec, s.sentence(r.words), r.sel_data, r.threshold);
    EXPECT_EQ(p.selected, r.selected);
    EXPECT_EQ(p.words, r.taken);
    EXPECT_EQ(p.first, r.first);
    EXPECT_EQ(p.last, r.last);
  }
}

struct dicts {
  sres::dict_res customer, embedded;
  std::map<std::string, std::string> fresh{{"zork", "z ao r k"}, {"hollow", "h aa l ow"}};
  dicts() {
    EXPECT_EQ(sres::test::load_text_lines(&customer, "customer", "hollow|h ow l ow\n"), 0);
    EXPECT_EQ(sres::test::load_text_lines(&embedded, "embedded",
                                          "well|w eh l|w ih l\nknown|n ow n|n ow ah n\nhollow|h aa l ax\nbare|\n"),
              0);
  }
  sfr::vocabulary_sources sources() { return {&customer, &fresh, &embedded}; }
};

TEST(SfrVocabulary, SourcesInOrderHyphenHalvesAndRefusals) {
  dicts d;
  struct row {
    const char* word;
    int code;
    std::vector<std::string> prons;
  } rows[] = {
      {"hollow", 0, {"h ow l ow"}},  // the customer dictionary first
      {"zork", 0, {"z ao r k"}},     // then the paper's new words
      {"well", 0, {"w eh l", "w ih l"}},
      // Every left pronunciation joined to every right one, the left half outer.
      {"well-known", 0, {"w eh l n ow n", "w eh l n ow ah n", "w ih l n ow n", "w ih l n ow ah n"}},
      {"well-zork", 0, {"w eh l z ao r k", "w ih l z ao r k"}},
      {"well-nothing", 2055, {}},
      {"nothing", 2055, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    std::vector<std::string> p;
    EXPECT_EQ(sfr::vocabulary(d.sources(), r.word, &p), r.code);
    if (r.code == 0) EXPECT_EQ(p, r.prons);
  }
  // A new-word entry longer than 2047 characters is kept whole.
  std::string longer;
  for (int i = 0; i < 700; ++i) longer += (i ? "|" : "") + std::string("aa");
  d.fresh["lengthy"] = longer;
  std::vector<std::string> p;
  ASSERT_EQ(sfr::vocabulary(d.sources(), "lengthy", &p), 0);
  EXPECT_EQ(p.size(), 700u);
  // An entry of only separators has no pronunciation.
  d.fresh["empty"] = "| |";
  EXPECT_EQ(sfr::vocabulary(d.sources(), "empty", &p), 1290);
}

TEST(SfrNewWords, FromTheBinaryPaperOrRefused) {
  const bin_paper::bytes with = bin_paper::make_paper(
      {{"FORWARD_LM", {}}, {"NEW_WORDS", bin_paper::new_words_block({{"zork", "z ao r k"}, {"blorp", "b l ao r p"}})}});
  std::map<std::string, std::string> words;
  ASSERT_EQ(sfr::load_new_words(with.data(), static_cast<std::int32_t>(with.size()), &words), 0);
  EXPECT_EQ(words.size(), 2u);
  EXPECT_EQ(words["blorp"], "b l ao r p");
  const bin_paper::bytes without = bin_paper::make_paper({{"FORWARD_LM", {}}});
  EXPECT_EQ(sfr::load_new_words(without.data(), static_cast<std::int32_t>(without.size()), &words), 28693);
  EXPECT_EQ(sfr::load_new_words(nullptr, 0, &words), 28693);
}

decinvoke::decoded_unit competitor(std::uint8_t code, int start, int end, float score) {
  decinvoke::decoded_unit u;
  u.mark[1] = code;
  u.start = start;
  u.end = end;
  u.total_likelihood = score;
  return u;
}

TEST(SfrGwpp, CompetitorsAgainstTheReferenceWithTheCap) {
  // Four frames; scores per frame -10, 0 and +10 from the reference (the last capped at 8).
  std::vector<decinvoke::decoded_unit> list = {competitor(7, 10, 14, -140.0f), competitor(3, 10, 14, -100.0f),
                                               competitor(9, 10, 14, -60.0f)};
  float g = 1.0f;
  ASSERT_EQ(sfr::calc_gwpp(&list, 3, &g, 8.0f), 0);
  const double want = -std::log(std::exp(-10.0) + 1.0 + std::exp(8.0));
  EXPECT_NEAR(g, want, 1e-5);
  EXPECT_FLOAT_EQ(list[0].gwpp, g);  // stored on the first competitor, not the reference
  EXPECT_EQ(list[1].gwpp, 0.0f);
  // No reference, no competitor: FAIL, nothing stored.
  g = 1.0f;
  EXPECT_EQ(sfr::calc_gwpp(&list, 42, &g, 8.0f), static_cast<int>(0x80000000u));
  EXPECT_EQ(g, 1.0f);
  std::vector<decinvoke::decoded_unit> none;
  EXPECT_EQ(sfr::calc_gwpp(&none, 3, &g, 8.0f), static_cast<int>(0x80000000u));
  // A first competitor of no frame: 0 stored, no division.
  std::vector<decinvoke::decoded_unit> flat = {competitor(3, 10, 10, -5.0f)};
  ASSERT_EQ(sfr::calc_gwpp(&flat, 3, &g, 8.0f), 0);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(flat[0].gwpp, 0.0f);
}

TEST(SfrNeuralSums, TheLastSixOutputsOfEachFramesRowMinusTheLast) {
  // Rows of 3999 outputs: output 3993 + k of frame j is 10 j + k + 1, output 3998 is 1.
  std::vector<std::vector<float>> rows(10, std::vector<float>(3999, 0.0f));
  for (std::size_t j = 0; j < rows.size(); ++j) {
    for (int k = 0; k < 5; ++k) rows[j][3993 + k] = static_cast<float>(10 * j + k + 1);
    rows[j][3998] = 1.0f;
  }
  auto row_of = [&](int j) -> const float* {
    return j >= 0 && j < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(j)].data() : nullptr;
  };
  std::vector<decinvoke::decoded_unit> path(3);
  path[0].set_label("ah");  // frames 1..2 of the segment, 3..4 of the item
  path[0].start = 1;
  path[0].end = 3;
  path[1].set_label("sil");  // never summed
  path[1].start = 3;
  path[1].end = 5;
  path[2].set_label("t");  // frames 8..9 of the item and 10, which has no row: adds nothing
  path[2].start = 6;
  path[2].end = 9;
  sfr::sum_neural_rows(&path, 2, 3999, row_of);
  // Value k over frames 3 and 4: (30 + k) + (40 + k); stored as sums 0, 1, 3, 4, 2.
  EXPECT_FLOAT_EQ(path[0].abn_sing_like, 70.0f);
  EXPECT_FLOAT_EQ(path[0].abn_dialect_like, 72.0f);
  EXPECT_FLOAT_EQ(path[0].abn_speakcn_like, 74.0f);
  EXPECT_FLOAT_EQ(path[0].abn_hum_like, 76.0f);
  EXPECT_FLOAT_EQ(path[0].abn_common_like, 78.0f);
  EXPECT_FLOAT_EQ(path[1].abn_sing_like, 0.0f);
  EXPECT_FLOAT_EQ(path[2].abn_sing_like, 80.0f + 90.0f);
  // Another output count leaves the sums as they were.
  std::vector<decinvoke::decoded_unit> kept(1);
  kept[0].set_label("ah");
  kept[0].end = 3;
  kept[0].abn_sing_like = 5.0f;
  sfr::sum_neural_rows(&kept, 0, 3998, row_of);
  EXPECT_FLOAT_EQ(kept[0].abn_sing_like, 5.0f);
}

// An output layer of 10 hidden values (8 used: a remainder of 2 is not summed), blocks of 4 units
// over a period of 2 and a delay of 6. Unit u's weight row is c^2 at value 0 and 100 in the
// ignored remainder, its bias c, where c = u - 3990; the hidden vector is 2 at value 0 and 7 in
// the remainder; the prior of output 3993 + k is k. With multiplier 3 and scale 0.5,
// a_k = 3 c^2 + 0.5 c and the values are 1.2 (a_k - a_5 - (k - 5)).
struct hidden_layer {
  std::vector<std::int16_t> weights;
  std::vector<std::int32_t> bias;
  std::vector<float> priors = std::vector<float>(3999, 0.0f);
  hid_layer_record layer{};
  explicit hidden_layer(int units = 4001, int multiplier = 3) {
    weights.assign(static_cast<std::size_t>(units) * 10, 0);
    bias.assign(static_cast<std::size_t>(units), 0);
    for (int u = 3993; u < units; ++u) {
      const int c = u - 3990;
      weights[static_cast<std::size_t>(u) * 10] = static_cast<std::int16_t>(c * c);
      weights[static_cast<std::size_t>(u) * 10 + 8] = weights[static_cast<std::size_t>(u) * 10 + 9] = 100;
      bias[static_cast<std::size_t>(u)] = c;
    }
    for (int k = 0; k < 6; ++k) priors[static_cast<std::size_t>(3993 + k)] = static_cast<float>(k);
    layer = {10, 4, 6, 2, multiplier, 0.5f, weights.data(), bias.data(), units};
  }
};

const std::vector<std::int16_t> k_hidden = {2, 0, 0, 0, 0, 0, 0, 0, 7, 7};
// The values of row offset 0 and 2 (multiplier 3), and of offset 0 without a multiplier.
const std::vector<float> k_at_0 = {-195.0f, -170.4f, -138.6f, -99.6f, -53.4f};
const std::vector<float> k_at_2 = {-267.0f, -228.0f, -181.8f, -128.4f, -67.8f};
const std::vector<float> k_plain = {-63.0f, -55.2f, -45.0f, -32.4f, -17.4f};

TEST(SfrHiddenSums, TheFramesRowOffsetAndTheOutputLayer) {
  struct row {
    const char* what;
    int j;
    bool skip;
    int units, multiplier, count, priors;
    bool ok;
    std::vector<float> want;
  } rows[] = {
      {"before half the delay", 2, false, 4001, 3, 10, 3999, true, k_at_0},
      {"at half the delay", 3, false, 4001, 3, 10, 3999, true, k_at_0},
      {"one past: offset 4 x 1 / 2", 4, false, 4001, 3, 10, 3999, true, k_at_2},
      {"one past with skip: made even", 4, true, 4001, 3, 10, 3999, true, k_at_0},
      {"three past", 6, false, 4001, 3, 10, 3999, true, k_at_2},
      {"three past with skip", 6, true, 4001, 3, 10, 3999, true, k_at_0},
      {"no multiplier", 2, false, 4001, 0, 10, 3999, true, k_plain},
      // Rows 3995 .. 4000 are past a layer of 4000 units; offset 0 still fits.
      {"offset past the layer", 4, false, 4000, 3, 10, 3999, false, {}},
      {"offset 0 in the smaller layer", 2, false, 4000, 3, 10, 3999, true, k_at_0},
      {"vector shorter than the layer", 2, false, 4001, 3, 9, 3999, false, {}},
      {"priors short of output 3998", 2, false, 4001, 3, 10, 3998, false, {}},
      {"no priors", 2, false, 4001, 3, 10, 0, false, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    hidden_layer h(r.units, r.multiplier);
    std::vector<float> v(5, 42.0f);
    EXPECT_EQ(sfr::hidden_frame_values(h.layer, r.priors ? h.priors.data() : nullptr, r.priors, k_hidden.data(),
                                       r.count, r.j, r.skip, v.data()),
              r.ok);
    if (!r.ok) {
      EXPECT_EQ(v, std::vector<float>(5, 42.0f));
      continue;
    }
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(k)], r.want[static_cast<std::size_t>(k)]) << k;
  }
}

TEST(SfrHiddenSums, PerLabelSumsSkipPausesAndFramesWithoutAVector) {
  hidden_layer h;
  std::vector<decinvoke::decoded_unit> path(3);
  path[0].set_label("ah");  // frames 0..1 of the segment, 1..2 of the item: row offset 0 twice
  path[0].start = 0;
  path[0].end = 2;
  path[1].set_label("sil");  // never summed
  path[1].start = 2;
  path[1].end = 3;
  path[2].set_label("t");  // frames 4 (row offset 2) and 5, which has no vector
  path[2].start = 3;
  path[2].end = 5;
  std::vector<int> asked;
  sfr::sum_hidden_rows(&path, 1, h.layer, h.priors.data(), 3999, false, [&](int j, std::vector<std::int16_t>* out) {
    asked.push_back(j);
    if (j == 5) return false;
    *out = k_hidden;
    return true;
  });
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 4, 5}));
  EXPECT_FLOAT_EQ(path[0].abn_sing_like, 2 * k_at_0[0]);
  EXPECT_FLOAT_EQ(path[0].abn_dialect_like, 2 * k_at_0[1]);
  EXPECT_FLOAT_EQ(path[0].abn_speakcn_like, 2 * k_at_0[2]);
  EXPECT_FLOAT_EQ(path[0].abn_hum_like, 2 * k_at_0[3]);
  EXPECT_FLOAT_EQ(path[0].abn_common_like, 2 * k_at_0[4]);
  EXPECT_EQ(path[1].abn_sing_like, 0.0f);
  EXPECT_FLOAT_EQ(path[2].abn_sing_like, k_at_2[0]);
  EXPECT_FLOAT_EQ(path[2].abn_common_like, k_at_2[4]);
}

TEST(SfrScoreRows, AnAlignedSegmentLetsGoOfTheRowsBeforeItsLastFrame) {
  struct row {
    const char* what;
    std::int32_t last;
    bool skip;
    std::uint32_t passed;
  } rows[] = {
      {"a sentence ending at frame 6", 6, false, 6},
      {"with skip: halved", 7, true, 3},
      {"the whole item: the frames the feature reader holds", -1, false, 9},
      {"the whole item with skip", -1, true, 4},
      {"beyond the rows written: all of them", 40, false, 12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    feature_buffer<float> scores, features;
    ASSERT_GT(scores.set_dims(2, 1, 100), 0);
    ASSERT_GT(features.set_dims(2, 1, 100), 0);
    auto* s = static_cast<ring_reader<float>*>(scores.reader_by_kind(feature_buffer<float>::k_frame_reader, "for_online_rec"));
    auto* f = static_cast<ring_reader<float>*>(features.reader_by_kind(feature_buffer<float>::k_frame_reader, "for_sfr"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(f, nullptr);
    const std::vector<float> frame(2, 1.0f);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(scores.write(frame.data(), 2 * sizeof(float)), 0);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(features.write(frame.data(), 2 * sizeof(float)), 0);
    sfr::release_score_rows(s, f, r.last, r.skip);
    EXPECT_EQ(s->frames_advanced(), r.passed);
  }
  sfr::release_score_rows(nullptr, nullptr, 5, false);  // no score reader: nothing to do
}

TEST(SfrNeuralSums, VectorRowsWithSkippedFramesFollowTheParity) {
  struct row {
    int j;
    bool skip;
    int q;
    int want;
  } rows[] = {{0, false, 1, 0}, {5, false, 0, 5}, {4, true, 0, 4}, {5, true, 0, 4}, {5, true, 1, 5},
              {4, true, 1, 3}, {0, true, 1, -1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.j);
    EXPECT_EQ(sfr::neural_vector_row(r.j, r.skip, r.q), r.want);
  }
}

}  // namespace
