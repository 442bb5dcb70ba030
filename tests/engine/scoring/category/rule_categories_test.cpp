// The rule and percentage categories on real paper trees: the paper-type branches, the skipped
// statuses, the syllable error rule, the sentence pass, the keyword sentences and the feature
// percentages.
#include "engine/scoring/category/rule_categories.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/scoring/category/free_answer_rule.h"
#include "engine/scoring/category/score_regression.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

// The shipped configuration on 0-5, an item whose standard paper's root names the paper type,
// and a rec paper whose root carries a feature list; nodes get lists and values on request.
class rule_world {
 public:
  // The type string becomes the root name of the standard paper, which sits in the tree under
  // NODE_PAPER. The rec paper is a separate tree, and the tests build their sentences, words and
  // scores there. The root gets an empty feature list at once, so a test that adds none still has
  // a list on the root.
  explicit rule_world(const char* type) {
    // EXPECT, because gtest's ASSERT macros return from the function and can't be used in a
    // constructor. A failed load is reported and construction goes on.
    EXPECT_EQ(u.load(), 0);
    u.cfg.score_mapping.min_score = 0;
    // The expected scores in the tables below are written for this 0 to 5 range, so changing
    // either bound changes them.
    u.cfg.score_mapping.max_score = 5;
    data.cfg = &u.cfg;
    data.data_mgr = &t.tree;
    data.attr_pools = &t.heap;
    rec = t.rec_paper(u.cfg.flow.rec_paper_name.c_str(), {});
    DOMElement* r = nullptr;
    paper.create_root(type, &r, &t.heap);
    t.tree.set_paper_info(t.make_node("NODE_PAPER"), &paper);
    features(root(), {});
  }
  DOMElement* root() { return rec->get_root(); }
  DOMElement* child(DOMElement* parent, const char* level) {
    return rec->create_child(parent, -1, level, paper_info_mgr_i::kind_paper, 1, 1);
  }
  // The node's record is given a bare pointer, so the list has to stay alive and in place. Holding
  // each one by unique_ptr keeps its address fixed while the vector grows. A second call for the
  // same node and name leaves the earlier list in the vector, and the tests rely on the newer one
  // being read, as with the root's empty list from the constructor.
  void features(DOMElement* node, eftr::score_list items, const char* name = "score_eftr") {
    lists.push_back(std::make_unique<eftr::score_list>(std::move(items)));
    put_private_record(&t.heap, node, name, lists.back().get(), 0, 0x101, 4, false);
  }
  // The stored type is deduced from the argument, which is why callers spell out std::int32_t{32}
  // or 4.0f.
  template <class T>
  void put(DOMElement* node, const char* name, T v) {
    put_private_value(&t.heap, node, name, v, k_attr_kind_output);
  }
  float get(DOMElement* node, const char* name) {
    // The return code is ignored on purpose: when the attribute is absent v keeps -99, a value
    // outside the 0 to 5 range, so an expected -99 in a table means the score was not written.
    float v = -99;
    get_ref_attr(name, node, &t.tree, &v);
    return v;
  }
  std::int32_t get_int(DOMElement* node, const char* name) {
    std::int32_t v = -99;
    get_ref_attr(&t.tree, node, name, &v, nullptr);
    return v;
  }
  // The caller owns the category, but the category is handed a pointer to this world's data, so
  // the world must be declared first and outlive it.
  std::unique_ptr<scorecalc::score_category_i> make(const char* name) {
    std::unique_ptr<scorecalc::score_category_i> c(scorecalc::create_category(name));
    EXPECT_NE(c, nullptr) << name;
    if (c) c->set_submod_data(&data);
    return c;
  }
  // ready and calc: calc's code (ready must succeed).
  int run(scorecalc::score_category_i& c) {
    // A failed ready is reported but does not stop calc, and only calc's code is returned. The
    // pair may be run again on the same category after the tree has changed.
    EXPECT_EQ(c.ready(), 0);
    return c.calc();
  }

  pexapi_test::test_log log;
  // Members are destroyed in reverse order, so u and t outlast data, which points into both, and
  // paper, whose nodes are created with t's heap.
  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  paper_info_mgr paper;
  // Not owned here. A test that drops the rec node has to point this at the new paper before using
  // root() or child().
  paper_info_mgr* rec = nullptr;
  std::vector<std::unique_ptr<eftr::score_list>> lists;
};

TEST(RuleSyllWord, TheFeatureByPaperType) {
  // The word count matters on a sentence paper, where 5 words give the plain accuracy and 4 the
  // rule accuracy. The chapter row has a count of 1 and still expects the plain one.
  struct row {
    const char* what;
    const char* type;
    const char* category;
    float word_count;
    std::int32_t serr;
    float expected;
  } rows[] = {
      {"sentence paper, 5 standard words: the plain accuracy", "read_sentence", "score_rule_syll", 5, 0, 3.0f},
      {"sentence paper, 4 standard words: the rule accuracy", "read_sentence", "score_rule_syll", 4, 0, 2.0f},
      {"word paper: the rule accuracy", "read_word", "score_rule_syll", 5, 0, 2.0f},
      {"word paper, serr 0x0801: 0.76 of it", "read_word", "score_rule_syll", 5, 0x0801, 2.0f * 0.76f},
      {"word paper, serr 0x0400: unchanged", "read_word", "score_rule_syll", 5, 0x0400, 2.0f},
      {"chapter paper: the plain accuracy", "read_chapter", "score_rule_syll", 1, 0, 3.0f},
      {"topic paper: mode stays 0 (the rule)", "topic", "score_rule_syll", 5, 0x0801, 2.0f * 0.76f},
      {"the word category reads the word features", "read_sentence", "score_rule_word", 5, 0x0801, 4.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rule_world w(r.type);
    DOMElement* word = w.child(w.child(w.root(), "sentence"), "word");
    DOMElement* syll = w.child(word, "syll");
    // Each accuracy has a value of its own, so the score shows which feature was read: 3 and 2 for
    // the syllable's plain and rule accuracy, 4 and 1 for the word's.
    const eftr::score_list items{{"std_paper_word_cnt", {r.word_count, true}}, {"syll_accuracy", {3.0f, true}},
                                 {"syll_accuracy_rule", {2.0f, true}}, {"word_accuracy", {4.0f, true}},
                                 {"word_accuracy_rule", {1.0f, true}}};
    // Word and syllable carry the same list, so the result does not depend on which of the two
    // nodes a category takes its features from.
    w.features(word, items);
    w.features(syll, items);
    // With 0x0801 the syllable's rule accuracy drops to 2.0 x 0.76 = 1.52, while 0x0400 leaves it
    // at 2. The word category's row also sets 0x0801 and still expects its full 4.
    w.put(syll, "serr_msg", r.serr);
    auto c = w.make(r.category);
    ASSERT_EQ(w.run(*c), 0);
    const bool words = std::string(r.category) == "score_rule_word";
    // The two categories write to different places: total_score on the word, syll_score on the
    // syllable.
    EXPECT_FLOAT_EQ(w.get(words ? word : syll, words ? "total_score" : "syll_score"), r.expected);
  }
}

TEST(RuleSyllWord, SkippedStatusesAndFaults) {
  rule_world w("read_word");
  DOMElement* s = w.child(w.root(), "sentence");
  DOMElement* words[3] = {w.child(s, "word"), w.child(s, "word"), w.child(s, "word")};
  w.put(words[0], "dp_message", std::int32_t{32});
  w.put(words[1], "dp_message", std::int32_t{64});
  // All three words have usable features, so the two left unscored are skipped for their
  // dp_message of 32 or 64 and not for want of data.
  for (DOMElement* n : words) w.features(n, {{"word_accuracy_rule", {2.5f, true}}});
  auto c = w.make("score_rule_word");
  ASSERT_EQ(w.run(*c), 0);
  EXPECT_FLOAT_EQ(w.get(words[0], "total_score"), -99);
  EXPECT_FLOAT_EQ(w.get(words[1], "total_score"), -99);
  EXPECT_FLOAT_EQ(w.get(words[2], "total_score"), 2.5f);  // no dp_message: scored
  // A scored word without features fails the category.
  w.child(s, "word");
  // The word just added has neither a dp_message to skip it nor a feature list. The same category
  // object is run again and sees it, because the tree is walked anew.
  EXPECT_EQ(w.run(*c), -1);
}

TEST(PercRuleChpt, ByPaperType) {
  {
    rule_world w("read_word");  // every word skipped: 0
    DOMElement* s = w.child(w.root(), "sentence");
    for (int i = 0; i < 2; ++i) {
      DOMElement* n = w.child(s, "word");
      w.put(n, "dp_message", std::int32_t{32});
      // The skipped words carry a score of 4 that must not leak into the mean. With no word left
      // to average, the totals are written as 0 and not left unset.
      w.put(n, "total_score", 4.0f);
    }
    auto c = w.make("score_perc_rule_chpt");
    ASSERT_EQ(w.run(*c), 0);
    EXPECT_FLOAT_EQ(w.get(w.root(), "accuracy_score"), 0.0f);
    EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), 0.0f);
  }
  {
    rule_world w("read_word");  // the mean of the scored words
    DOMElement* s = w.child(w.root(), "sentence");
    // Neither word has a dp_message, so both count: (4 + 3) / 2 = 3.5.
    for (float v : {4.0f, 3.0f}) w.put(w.child(s, "word"), "total_score", v);
    auto c = w.make("score_perc_rule_chpt");
    ASSERT_EQ(w.run(*c), 0);
    EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), 3.5f);
  }
  // The sentences' scores give 3 by either formula, (4 + 2) / 2 or (4 + 2 + 3) / 3, so the root's
  // total is what tells the branches apart: (3 + 2) / 2 = 2.5 against (3 + 2 + 4) / 3 = 3.
  struct row {
    const char* what;
    const char* type;
    float standard_words;
    float sentence_total, root_total;
  } rows[] = {
      {"chapter: (f + a) / 2", "read_chapter", 9, 3.0f, 2.5f},
      {"sentence with 5 standard words: (f + a + s) / 3", "read_sentence", 5, 3.0f, 3.0f},
      {"topic with 4 standard words: (f + a) / 2", "topic", 4, 3.0f, 2.5f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rule_world w(r.type);
    // The root's standard word count is read from a list under another name, so the default
    // "score_eftr" would not do here.
    w.features(w.root(), {{"std_paper_word_cnt", {r.standard_words, true}}}, "sent_score_eftr");
    w.put(w.root(), "accuracy_score", 2.0f);
    w.put(w.root(), "fluency_score", 3.0f);
    w.put(w.root(), "standard_score", 4.0f);
    DOMElement* s[2] = {w.child(w.root(), "sentence"), w.child(w.root(), "sentence")};
    for (DOMElement* n : s) {
      // 2.7 makes the order of truncation visible: 2, then 2 + 2.7 cut to 4. Summing first would
      // give 5.4 and a count of 5.
      w.features(n, {{"sent_word_cnt", {2.7f, true}}});
      w.put(n, "accuracy_score", 2.0f);
      w.put(n, "fluency_score", 4.0f);
      w.put(n, "standard_score", 3.0f);
    }
    auto c = w.make("score_perc_rule_chpt");
    ASSERT_EQ(w.run(*c), 0);
    EXPECT_FLOAT_EQ(w.get(s[1], "total_score"), r.sentence_total);
    EXPECT_EQ(w.get_int(s[0], "word_count"), 2);
    EXPECT_EQ(w.get_int(w.root(), "word_count"), 4);  // truncated after each addition: 2, then 4
    EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), r.root_total);
  }
}

TEST(PercRuleChpt1, PhoneAndTopicScores) {
  struct row {
    const char* type;
    eftr::score_list items;
    // -99 marks a score that must stay unwritten. A sentence paper gets no accuracy even with
    // word_hit123 in its list, while a topic paper gets 1.2 x 5 = 6, held to 5, and its speed
    // copied as it is. An empty list is no error: calc still returns 0.
    float phone, accuracy, speed;
  } rows[] = {
      {"read_sentence", {{"rsp_gwpp", {-2.0f, true}}, {"word_hit123", {0.5f, true}}}, 2.75f, -99, -99},
      {"read_sentence", {{"rsp_gwpp", {0.0f, true}}}, 5.0f, -99, -99},
      {"read_sentence", {}, -99, -99, -99},
      // A feature not computed (an answer without a spoken phone) holds the rule back: no phone
      // score, not the 5 of a value 0.
      {"read_sentence", {{"rsp_gwpp", {0.0f, false}}}, -99, -99, -99},
      {"topic", {{"speeking_speed", {3.3f, true}}, {"word_hit123", {1.2f, true}}, {"rsp_gwpp", {-4.0f, true}}}, 0.0f,
       5.0f, 3.3f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    rule_world w(r.type);
    w.features(w.root(), r.items);
    auto c = w.make("rule_perc_score");
    ASSERT_EQ(w.run(*c), 0);
    EXPECT_FLOAT_EQ(w.get(w.root(), "phone_score"), r.phone);
    EXPECT_FLOAT_EQ(w.get(w.root(), "accuracy_score"), r.accuracy);
    EXPECT_FLOAT_EQ(w.get(w.root(), "speeking_speed"), r.speed);
  }
}

// The free-answer units' three rows in their order, the percentage row set as those units set it:
// the total row's code (the first two must succeed).
int run_free_answer_rows(rule_world& w) {
  // A reference into this world's own configuration. The edits come before the rows are made, so
  // the percentage row finds them whenever it reads its settings.
  score_percent_chpt_cfg& c = *w.u.cfg.score_mapping.percent_chpt_items.at("perc_total_integ_score");
  c.score_eftr_list = "word_ave_wpp|good_word_ratio";
  c.score_name = "fluency_score";
  auto accuracy = w.make("rule_perc_score");
  auto fluency = w.make("perc_total_integ_score");
  auto total = w.make("score_perc_rule_chpt");
  // The order is fixed: the last row computes the total from the accuracy and fluency that the
  // first two leave on the root.
  EXPECT_EQ(w.run(*accuracy), 0);
  EXPECT_EQ(w.run(*fluency), 0);
  return w.run(*total);
}

// The free-answer units' three rows in their order on a topic paper: the rule row's accuracy
// (word_hit123 x 5), the percentage row's fluency (the mean confidences x 5) and the paper's row's
// total (fluency + accuracy) / 2. A sentence without its own feature list stops the paper's row:
// no total, which is why those units compute the sentence level.
TEST(FreeAnswerRows, AccuracyFluencyAndTotalInTheirOrder) {
  struct row {
    const char* what;
    float hit, wpp, good;
    bool sentence_list;
    int rc;
    // Worked for "part of them": accuracy 0.4 x 5 = 2, fluency (0.9 + 0.8) / 2 x 5 = 4.25, total
    // (2 + 4.25) / 2 = 3.125.
    float accuracy, fluency, total;
  } rows[] = {
      {"every reference word said", 1.0f, 0.9f, 0.8f, true, 0, 5.0f, 4.25f, 4.625f},
      {"part of them", 0.4f, 0.9f, 0.8f, true, 0, 2.0f, 4.25f, 3.125f},
      {"a share above the whole is held to 5", 1.5f, 1.0f, 1.0f, true, 0, 5.0f, 5.0f, 5.0f},
      {"nothing heard", 0.0f, 0.0f, 0.0f, true, 0, 0.0f, 0.0f, 0.0f},
      {"a sentence without features", 1.0f, 0.9f, 0.8f, false, -1, 5.0f, 4.25f, -99},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rule_world w("topic");
    w.features(w.root(), {{"word_hit123", {r.hit, true}}, {"word_ave_wpp", {r.wpp, true}},
                          {"good_word_ratio", {r.good, true}}, {"speeking_speed", {150.0f, true}}});
    DOMElement* s = w.child(w.root(), "sentence");
    if (r.sentence_list) w.features(s, {{"word_ave_wpp", {r.wpp, true}}, {"good_word_ratio", {r.good, true}}});
    // EXPECT and not ASSERT, since the failing row goes on to check that accuracy and fluency were
    // already written and only the total is missing.
    EXPECT_EQ(run_free_answer_rows(w), r.rc);
    EXPECT_FLOAT_EQ(w.get(w.root(), "accuracy_score"), r.accuracy);
    EXPECT_FLOAT_EQ(w.get(w.root(), "fluency_score"), r.fluency);
    EXPECT_FLOAT_EQ(w.get(w.root(), "speeking_speed"), 150.0f);
    EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), r.total);
  }
}

// With the meaning features on the paper and the speech network's evidence on its root, the same
// three rows score the answer by what it means: the accuracy from the gap (free_answer_rule.h),
// the fluency from the delivery, the total the accuracy weighed by it. Without the model's
// features (the similarity -2) or without the network's evidence the rows score as above.
TEST(FreeAnswerRows, ByMeaningWhenTheNetworkHeardIt) {
  // Expected values are computed with the shipped rule itself, so a change of its shares does not
  // break this test. What is checked is that the rows choose the rule and feed it the right
  // features.
  const scorecalc::free_answer_rule& rule = scorecalc::shipped_free_answer_rule();
  struct row {
    const char* what;
    // The "no meaning model" row has a gap of 0, which the rule would take as a perfect match, so
    // only the answer's -2 can be what turns the rule off.
    float answer, gap;
    bool heard_by_network;
    bool by_meaning;
  } rows[] = {
      {"a right answer", 0.9f, 0.1f, true, true},
      {"another question's answer", 0.1f, 0.95f, true, true},
      {"no meaning model", -2.0f, 0.0f, true, false},
      {"the decoder's words", 0.9f, 0.1f, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rule_world w("topic");
    w.features(w.root(), {{"word_hit123", {0.4f, true}}, {"word_ave_wpp", {0.9f, true}}, {"good_word_ratio", {0.8f, true}},
                          {"speeking_speed", {150.0f, true}}, {"long_pause", {2.0f, true}},
                          {"meaning_answer", {r.answer, true}}, {"meaning_gap", {r.gap, true}},
                          {"keyword_hit", {0.5f, true}}});
    // The attribute is left out altogether for the decoder's words; its absence is what sends the
    // rows back to the plain formulas.
    if (r.heard_by_network) w.put(w.root(), "ctc_heard_words", std::int32_t{6});
    DOMElement* s = w.child(w.root(), "sentence");
    w.features(s, {{"word_ave_wpp", {0.9f, true}}, {"good_word_ratio", {0.8f, true}}});
    ASSERT_EQ(run_free_answer_rows(w), 0);
    const float a = w.get(w.root(), "accuracy_score"), f = w.get(w.root(), "fluency_score");
    if (r.by_meaning) {
      EXPECT_FLOAT_EQ(a, rule.accuracy(r.gap, 0.4f, 0.5f));
      // The arguments are the speaking rate, the long pauses and good_word_ratio; word_ave_wpp
      // counts only in the plain percentage formula.
      EXPECT_FLOAT_EQ(f, rule.fluency(150.0f, 2.0f, 0.8f));
      // The total is derived from the two scores read back from the tree, so this line checks only
      // how they are combined.
      EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), rule.total(a, f));
    } else {
      // The plain formulas: 0.4 x 5 = 2, and (0.9 + 0.8) / 2 x 5 = 4.25.
      EXPECT_FLOAT_EQ(a, 2.0f);
      EXPECT_FLOAT_EQ(f, 4.25f);
      EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), (a + f) / 2);
    }
  }
}

// With the paper's points among the meaning features ("meaning_points": the share, then each
// point's cover), the accuracy is what they cover, and the root names each point's cover for the
// result; without a share (-1: no points or no model) the gap decides as above.
TEST(FreeAnswerRows, ByThePointsCovered) {
  const scorecalc::free_answer_rule& rule = scorecalc::shipped_free_answer_rule();
  struct row {
    const char* what;
    // One feature name repeated, so order carries the meaning: the first entry is the share and
    // the rest are covers. Shares 0.5 with covers 1 and 0 give the text "1.00|0.00", in which the
    // share itself does not appear.
    eftr::score_list points;
    bool heard_by_network;
    float accuracy;
    // Null means the root must not have the attribute at all.
    const char* cover;
  } rows[] = {
      {"half the points", {{"meaning_points", {0.5f, true}}, {"meaning_points", {1.0f, true}}, {"meaning_points", {0.0f, true}}},
       true, rule.accuracy_by_points(0.5f, 0.4f), "1.00|0.00"},
      {"no point covered", {{"meaning_points", {0.0f, true}}, {"meaning_points", {0.0f, true}}}, true,
       rule.accuracy_by_points(0.0f, 0.4f), "0.00"},
      {"no points on the paper", {{"meaning_points", {-1.0f, true}}}, true, rule.accuracy(0.1f, 0.4f, 0.5f), nullptr},
      {"the decoder's words", {{"meaning_points", {0.5f, true}}}, false, 2.0f, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rule_world w("topic");
    eftr::score_list items{{"word_hit123", {0.4f, true}}, {"word_ave_wpp", {0.9f, true}}, {"good_word_ratio", {0.8f, true}},
                           {"speeking_speed", {150.0f, true}}, {"long_pause", {2.0f, true}},
                           {"meaning_answer", {0.9f, true}}, {"meaning_gap", {0.1f, true}}, {"keyword_hit", {0.5f, true}}};
    items.insert(items.end(), r.points.begin(), r.points.end());
    w.features(w.root(), items);
    if (r.heard_by_network) w.put(w.root(), "ctc_heard_words", std::int32_t{6});
    w.features(w.child(w.root(), "sentence"), {{"word_ave_wpp", {0.9f, true}}, {"good_word_ratio", {0.8f, true}}});
    ASSERT_EQ(run_free_answer_rows(w), 0);
    EXPECT_FLOAT_EQ(w.get(w.root(), "accuracy_score"), r.accuracy);
    std::string cover;
    // The return code tells a missing attribute from an empty text, which the string alone could
    // not.
    const bool has_cover = get_private_attr_text("point_cover", w.root(), &cover) == 0;
    EXPECT_EQ(has_cover, r.cover != nullptr) << cover;
    if (r.cover) EXPECT_EQ(cover, r.cover);
  }
}

TEST(PercentChpt, TheMeanOfTheListedFeatures) {
  // Both the bar and blanks separate names, and (0.6 + 0.8) / 2 x 5 = 3.5 either way. One unknown
  // name fails the whole row and writes nothing, while an empty list succeeds with a score of 0.
  struct row {
    const char* list;
    int rc;
    float score;
  } rows[] = {{"a|b", 0, 3.5f}, {" a  b ", 0, 3.5f}, {"a|c", -1, -99}, {"", 0, 0.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    rule_world w("read_chapter");
    w.features(w.root(), {{"a", {0.6f, true}}, {"b", {0.8f, true}}});
    score_percent_chpt_cfg& c = *w.u.cfg.score_mapping.percent_chpt_items.at("perc_total_acc_score");
    c.score_eftr_list = r.list;
    c.score_name = "accuracy_score";
    auto cat = w.make("perc_total_acc_score");
    EXPECT_EQ(w.run(*cat), r.rc);
    EXPECT_FLOAT_EQ(w.get(w.root(), "accuracy_score"), r.score);
  }
}

TEST(SentRuleChpt, KeywordSentences) {
  // Sentences (index, gppp); keywords 1 and 2; right 0.5, wrong 0.7.
  struct row {
    // The score is all or nothing: one keyword of two earns 0, not half. A keyword has to be
    // strictly above 0.5. The wrong threshold applies to other sentences only, since keyword 2
    // passes at 0.9 while sentence 3 voids the result at 0.8.
    const char* what;
    std::vector<std::pair<int, float>> sentences;
    float score;
  } rows[] = {
      {"both keywords above right", {{1, 0.6f}, {3, 0.2f}, {2, 0.9f}}, 5.0f},
      {"a keyword repeated counts once", {{1, 0.6f}, {1, 0.6f}}, 0.0f},
      {"the repeat of a hit is not read again", {{1, 0.6f}, {1, 0.0f}, {2, 0.8f}}, 5.0f},
      {"another sentence above wrong voids all", {{1, 0.6f}, {2, 0.9f}, {3, 0.8f}}, 0.0f},
      {"a keyword at or under right is no hit", {{1, 0.5f}, {2, 0.9f}}, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rule_world w("read_chapter");
    w.u.cfg.score_mapping.sent_rule_chpt.right_threshold = 0.5f;
    w.u.cfg.score_mapping.sent_rule_chpt.wrong_threshold = 0.7f;
    // The keywords belong to the standard paper and the sentences below to the rec paper; they
    // meet through answer_id and each sentence's index.
    DOMElement* k = w.paper.create_child(w.paper.get_root(), -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&w.t.heap, k, "node_name", "keywords");
    seri::seri_arr<int> ids;
    ids.items = {1, 2};
    put_private_value(&w.t.heap, k, "answer_id", ids, k_attr_kind_output);
    for (const auto& [index, g] : r.sentences) {
      DOMElement* s = w.child(w.root(), "sentence");
      w.put(s, "index", std::int32_t{index});
      w.features(s, {{"weighted_avg_gppp", {g, true}}});
    }
    auto c = w.make("perc_sent_rule_score");
    ASSERT_EQ(w.run(*c), 0);
    EXPECT_FLOAT_EQ(w.get(w.root(), "score"), r.score);
    EXPECT_FLOAT_EQ(w.get(w.root(), "total_score"), r.score);
  }
}

TEST(RuleCategories, MadeByName) {
  for (const char* n : {"score_rule_syll", "score_rule_word", "score_perc_rule_chpt", "rule_perc_score",
                        "perc_total_acc_score", "perc_total_integ_score", "perc_sent_rule_score"}) {
    std::unique_ptr<scorecalc::score_category_i> c(scorecalc::create_category(n));
    ASSERT_NE(c, nullptr) << n;
    EXPECT_STREQ(c->name(), n);
  }
  rule_world w("read_chapter");  // a chapter category without the root's feature list
  w.lists.clear();
  // The constructor always gives the root a feature list, so the only way to a root without one is
  // to drop the rec paper and make it afresh under the same name.
  w.t.drop_node(w.u.cfg.flow.rec_paper_name.c_str());
  w.rec = w.t.rec_paper(w.u.cfg.flow.rec_paper_name.c_str(), {});
  auto c = w.make("perc_total_acc_score");
  // ready is called directly because the fault shows there already, and run would report any ready
  // code other than 0 as a test failure.
  EXPECT_EQ(c->ready(), -1);
}

}  // namespace
