// The free-text calculators of the factory's table, each made by name, configured through the
// feature units and run on a scripted input record: hit rates, sequences, word weights and
// vectors, delivery, language and the off-topic classifier.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/features/alg/crf.h"
#include "tests/engine/features/alg/testutil_crf.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/freetxt/calc_delivery.h"
#include "engine/features/freetxt/calc_hits.h"
#include "engine/features/freetxt/calc_sequence.h"
#include "engine/features/freetxt/calc_wordvec.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "tests/engine/features/freetxt/testutil_words.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/models/svm_res.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace freetxt_calc_test {

using eftr::calculator_base;
using eftr::calculator_i;
using eftr::cn_cell_list;
using eftr::freetxt_input;
using eftr::onebest_rec;
using eftr::word_list;

// The confidence comes before the times here but goes last in the record, so the many cases that
// need no times can leave them at 0.
onebest_rec w(const char* text, float gwpp, int beg = 0, int end = 0) { return {text, beg, end, 0, gwpp}; }

// Gives all the words one confidence. The default 0.9 passes both the 0.5 rec_threshold of bind
// and the 0.85 limit of the tf_idf cases. Begin and end stay 0, so the cases on speed and pauses
// build their records with w instead.
std::vector<onebest_rec> heard(const word_list& texts, float gwpp = 0.9f) {
  std::vector<onebest_rec> out;
  for (const std::string& t : texts) out.push_back({t, 0, 0, 0, gwpp});
  return out;
}

float sigmoid(float x) { return 1.0f / (std::exp(-x) + 1.0f); }

using keys = std::vector<std::pair<const char*, const char*>>;

// Calculators of the factory over the test word resources' filters; rec_threshold 0.5.
struct calc_world {
  // Declared ahead of filters, whose context points at these resources. Members are destroyed in
  // reverse order, so the calculators in made go first and the word resources last.
  freetxt_test::word_world words;
  eftr::eftr_filter_factory filters;
  featextract_test::units u;
  eftr::eftr_freetxt_factory factory{"freetxt"};
  std::vector<std::unique_ptr<calculator_i>> made;

  calc_world() {
    EXPECT_EQ(filters.produce(eftr::k_freetxt_filters), 0);
    filters.set_context(words.resources());
    EXPECT_EQ(filters.warm_data(), 0);
    EXPECT_EQ(u.load(), 0);
  }
  // Configures and binds c (named name) to in.
  calculator_i* bind(calculator_i* c, const std::string& name, freetxt_input* in, const keys& extra = {},
                     const char* filter = "com_filter") {
    // Ownership is taken before any expectation runs, so the calculator is freed with the world
    // even when a step below fails. The pointer must come from new and belong to nobody else.
    made.emplace_back(c);
    // The keys are written into the calculator's own unit, "feature_extract\" plus its name,
    // before init is handed the configuration. The name must therefore be the one the calculator
    // was made with.
    cfgunit_ini* own = featextract_test::unit_at(&u.own, ("feature_extract\\" + name).c_str());
    if (filter) own->put_item("filter", filter, 0);
    own->put_item("rec_threshold", "0.5", 0);
    for (const auto& [k, v] : extra) own->put_item(k, v, 0);
    c->init(&u.cfg, "feature_extract");
    EXPECT_EQ(c->load_res(&filters), 0);
    EXPECT_EQ(c->check(), 0);
    EXPECT_EQ(c->set_input(in), 0);
    return c;
  }
  // Returns null, after a failed expectation, for a name the factory does not know; callers that
  // use the pointer directly rely on the name being in the table.
  calculator_i* make(const char* name, freetxt_input* in, const keys& extra = {}) {
    calculator_i* c = factory.create(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? bind(c, name, in, extra) : nullptr;
  }
  // A calculator that could not be made yields NAN, which no EXPECT_NEAR accepts, so the case
  // fails instead of crashing on a null pointer.
  float value(const char* name, freetxt_input* in, const keys& extra = {}) {
    calculator_i* c = make(name, in, extra);
    return c ? c->value() : NAN;
  }
};

// One row of a table test: setup fills an empty input, name and extra choose and configure the
// calculator, and want is compared within 1e-5. The text in what is printed on failure.
struct calc_case {
  const char* what;
  const char* name;
  keys extra;
  std::function<void(freetxt_input&)> setup;
  float want;
};

// A new world and input are built for each row, so no cached weight, key or word passes from one
// case to the next. The setup runs before value, because the calculator is bound to an input that
// is already filled.
void run_cases(const std::vector<calc_case>& cases) {
  for (const calc_case& c : cases) {
    calc_world world;
    freetxt_input in;
    c.setup(in);
    EXPECT_NEAR(world.value(c.name, &in, c.extra), c.want, 1e-5) << c.what;
  }
}

TEST(FreetxtCalculators, EveryNameOfTheTableMakesACalculatorOfThatName) {
  const char* names[] = {"wpp", "lcs", "lcs_norm", "word_count", "meteor", "cn_weight_lcs", "kp_inc_word_hit",
                         "match_rate", "uni_rbm_ww_hit_fc", "tri_rbm_lso_hit", "off_topic", "nlp_sent_ros",
                         "speeking_speed", "long_pause", "tri_gram_sacle", "title_answer_hit", "tf_idf_lcs"};
  eftr::eftr_freetxt_factory f("freetxt");
  for (const char* n : names) {
    std::unique_ptr<calculator_i> c(f.create(n));
    ASSERT_NE(c, nullptr) << n;
    EXPECT_STREQ(c->name(), n);
  }
  // This name is served by the class of the word-weight variant, so the type is checked rather
  // than the name.
  std::unique_ptr<calculator_i> lso(f.create("bi_rbm_lso_hit"));
  EXPECT_NE(dynamic_cast<eftr::freetxt_onebest_bi_rbm_ww_hit*>(lso.get()), nullptr);
  EXPECT_EQ(f.create("no_such_calculator"), nullptr);
}

TEST(FreetxtCalculators, HitRates) {
  // The expected value for an answer word wanted twice and said once: log(1 + 1) / log(1 + 2),
  // about 0.631, where a linear rate would give 0.5.
  const float ln2_3 = static_cast<float>(std::log(2.0) / std::log(3.0));
  run_cases({
      {"word_hit", "word_hit", {}, [](freetxt_input& in) {
         // With the threshold at 0.5, "cat" at 0.9 counts and "dog" at 0.3 does not: 1 of 2 answer
         // words.
         in.answers = {{"cat", "dog"}};
         in.onebest_words = {w("cat", 0.9f), w("dog", 0.3f)};
       }, 0.5f},
      {"word_hit_wfre is word_hit", "word_hit_wfre", {}, [](freetxt_input& in) {
         in.answers = {{"cat", "dog"}};
         in.onebest_words = {w("cat", 0.9f), w("dog", 0.3f)};
       }, 0.5f},
      {"word_hit weighs a twice-said answer word", "word_hit", {}, [](freetxt_input& in) {
         in.answers = {{"go", "go"}};
         in.onebest_words = heard({"go"});
       }, ln2_3},
      {"keyword_hit, half check without half lists: the plain rate", "keyword_hit", {{"is_check_halfkeyword", "1"}},
       [](freetxt_input& in) {
         in.keywords = {{"cat", "dog"}};
         in.onebest_words = heard({"cat"});
       }, 0.5f},
      {"keyword_hit, half check: the larger rate", "keyword_hit", {{"is_check_halfkeyword", "1"}},
       [](freetxt_input& in) {
         // The full list gives 1 of 2 and the half list 1 of 1; the larger, 1.0, is the value.
         in.keywords = {{"cat", "dog"}};
         in.halfkeywords = {{"cat"}};
         in.onebest_words = heard({"cat"});
       }, 1.0f},
      {"keyword_hit without the check ignores half lists", "keyword_hit", {}, [](freetxt_input& in) {
         in.keywords = {{"cat", "dog"}};
         in.halfkeywords = {{"cat"}};
         in.onebest_words = heard({"cat"});
       }, 0.5f},
      {"antikeyword_hit", "antikeyword_hit", {}, [](freetxt_input& in) {
         // The rate is over the listed words and not over the heard ones: "bad" is 1 of 1, and the
         // extra "so" does not lower it.
         in.antikeywords = {{"bad"}};
         in.onebest_words = heard({"so", "bad"});
       }, 1.0f},
      {"cn_weight_keyword_hit, half check", "cn_weight_keyword_hit", {{"is_check_halfkeyword", "1"}},
       [](freetxt_input& in) {
         // The network weight enters as it is: "cat" gives the half list 0.8. The logarithmic
         // scale of cn_weight_word_hit would give log 1.8 / log 2, about 0.848.
         in.keywords = {{"cat", "dog"}};
         in.halfkeywords = {{"cat"}};
         in.cn_cells = {{{"cat", 0, 0.8f}}};
       }, 0.8f},
      {"all_word_hit joins the answers", "all_word_hit", {}, [](freetxt_input& in) {
         // Joined, the answers hold four words and two were said, so 0.5. Taken one by one, the
         // first answer alone would reach 1.
         in.answers = {{"cat"}, {"dog", "big", "red"}};
         in.onebest_words = heard({"cat", "dog"});
       }, 0.5f},
      {"all_word_unhit: every confidence counts", "all_word_unhit", {}, [](freetxt_input& in) {
         // "fish" and "bird" lie outside the joined answers: 2 of the 4 heard words.
         in.answers = {{"cat"}, {"dog"}};
         in.onebest_words = {w("cat", 0.01f), w("fish", 0.01f), w("bird", 0.9f), w("dog", 0.9f)};
       }, 0.5f},
      {"kp_word_hit without key points", "kp_word_hit", {}, [](freetxt_input& in) {
         in.onebest_words = heard({"cat"});
       }, 0.0f},
      {"kp_keyword_hit, mean over key points", "kp_keyword_hit", {}, [](freetxt_input& in) {
         // A key point holds two groups of word lists, and this calculator reads the first. The
         // rates are 1 of 1 and 1 of 2, so the mean is 0.75.
         in.keypoints = {{{{"cat"}}, {}}, {{{"dog", "cow"}}, {}}};
         in.onebest_words = heard({"cat", "cow"});
       }, 0.75f},
      {"kp_all_word_hit joins a key point's answers", "kp_all_word_hit", {}, [](freetxt_input& in) {
         // Here the lists stand in the key point's second group, the answers. Joined they are
         // "cat" and "dog", of which one was said.
         in.keypoints = {{{}, {{"cat"}, {"dog"}}}};
         in.onebest_words = heard({"cat"});
       }, 0.5f},
      // Key point 1: "cat" in 2 of 4 lists is taken; key point 2: "dog" in 1 of 3 is not; key
      // point 3: "cat" was taken before, so its answer is empty.
      {"kp_inc_word_hit", "kp_inc_word_hit", {}, [](freetxt_input& in) {
         // In the first key point "x", "z" and "y" stand in one list of four each and are dropped,
         // so "cat" is its whole answer. The three key points score 1, 0 and 0, which makes the
         // mean 1/3.
         in.keypoints = {{{{"cat", "x"}, {"cat", "cat"}, {"z"}, {"y"}}, {}},
                         {{{"dog"}, {"e"}, {"f"}}, {}},
                         {{{"cat"}, {"cat"}}, {}}};
         in.onebest_words = heard({"cat", "dog"});
       }, 1.0f / 3.0f},
      {"cn_weight_word_hit", "cn_weight_word_hit", {}, [](freetxt_input& in) {
         // Each word counts log(1 + weight) / log 2: about 0.678 for 0.6 and 0.263 for 0.2, then
         // the mean over the two answer words, about 0.471.
         in.answers = {{"cat", "dog"}};
         in.cn_cells = {{{"cat", 0, 0.6f}, {"dog", 0, 0.2f}}};
       }, static_cast<float>((std::log(1.6) + std::log(1.2)) / std::log(2.0) / 2)},
      {"tf_idf_word_hit at 0.85", "tf_idf_word_hit", {}, [](freetxt_input& in) {
         // "dog" at 0.8 passes the unit's 0.5 but not the 0.85 this calculator goes by, so the
         // weight 1 of "cat" over the norm 4 is left.
         in.answers = {{"cat", "dog"}};
         in.answer_tfidf = {{{"cat", 1.0f}, {"dog", 3.0f}}};
         in.tfidf_norms = {4.0f, 4.0f};
         in.onebest_words = {w("cat", 0.9f), w("dog", 0.8f)};
       }, 0.25f},
      {"tf_idf_all_word_hit counts any confidence", "tf_idf_all_word_hit", {}, [](freetxt_input& in) {
         in.answers = {{"cat"}, {"dog"}};
         in.all_tfidf = {{"cat", 1.0f}, {"dog", 3.0f}};
         // One norm per answer, then the norm of all the answers joined. This calculator divides
         // by that last one: (1 + 3) / 4 = 1.
         in.tfidf_norms = {1.0f, 3.0f, 4.0f};
         in.onebest_words = {w("cat", 0.01f), w("dog", 0.02f)};
       }, 1.0f},
  });
}

TEST(FreetxtCalculators, MidWordUnhitWindows) {
  // Each word's text is its own index, so the text of a window's first word tells where the window
  // starts.
  auto sizes = [](std::size_t n) {
    std::vector<onebest_rec> words;
    for (std::size_t i = 0; i < n; ++i) words.push_back(w(std::to_string(i).c_str(), 0.9f));
    std::vector<std::pair<std::string, std::size_t>> out;  // first word, size
    for (const auto& win : eftr::freetxt_onebest_mid_word_unhit::windows(words))
      out.emplace_back(win.front().content, win.size());
    return out;
  };
  using v = std::vector<std::pair<std::string, std::size_t>>;
  // Up to eight words make a single window. Beyond that, windows of five start at each word in
  // turn until eight words remain, and the last window takes those eight: n words give n - 7
  // windows.
  EXPECT_EQ(sizes(4), (v{{"0", 4}}));
  EXPECT_EQ(sizes(8), (v{{"0", 8}}));
  EXPECT_EQ(sizes(9), (v{{"0", 5}, {"1", 8}}));
  EXPECT_EQ(sizes(10), (v{{"0", 5}, {"1", 5}, {"2", 8}}));
  EXPECT_TRUE(sizes(0).empty());

  // 12 words: windows 0-4, 1-5, 2-6, 3-7, 4-11. Only the first window is inside the answer, so the
  // value is the whole rate (7 of 12 words outside).
  run_cases({
      {"only the first window good: the whole rate", "mid_word_unhit", {}, [](freetxt_input& in) {
         // The second window already holds "x1", so the run of good windows ends at the first one.
         // That is too little for a windowed value, and the rate over all the words is used.
         in.answers = {{"a", "b", "c", "d", "e"}};
         in.onebest_words = heard({"a", "b", "c", "d", "e", "x1", "x2", "x3", "x4", "x5", "x6", "x7"});
       }, 7.0f / 12.0f},
      // 10 words: windows 0-4, 1-5, 2-9; the last two are good (unhit 0), the first is not
      // (1 of 5 outside): from window 1 to window 2, weighted 5 and 8: 0.
      {"good windows from the second on", "mid_word_unhit", {}, [](freetxt_input& in) {
         // The rate over all ten words would be 1/10 because of "x", so a result of 0 shows that
         // the value came from the good windows.
         in.answers = {{"a", "b", "c", "d", "e", "f", "g", "h", "i"}};
         in.onebest_words = heard({"x", "a", "b", "c", "d", "e", "f", "g", "h", "i"});
       }, 0.0f},
  });
}

TEST(FreetxtCalculators, Sequences) {
  // The weighted mean of precision 2/3 (two of three heard words matched) and recall 1 (both
  // answer words matched), about 0.976. The weights 0.95 and 0.05 make it lean towards recall.
  const float fmean_2_3 = (2.0f / 3.0f) / (0.05f + (2.0f / 3.0f) * 0.95f);
  run_cases({
      {"lcs: 3 of 4 in order", "lcs", {}, [](freetxt_input& in) {
         // "a", "b" and "d" are found in order, and lcs divides by the four answer words. The next
         // case divides the same three by the six heard words.
         in.answers = {{"a", "b", "c", "d"}};
         in.onebest_words = heard({"a", "x", "b", "y", "d", "z"});
       }, 0.75f},
      {"lcs_norm: 3 of 6 heard", "lcs_norm", {}, [](freetxt_input& in) {
         in.answers = {{"a", "b", "c", "d"}};
         in.onebest_words = heard({"a", "x", "b", "y", "d", "z"});
       }, 0.5f},
      {"lcs below the threshold", "lcs", {}, [](freetxt_input& in) {
         in.answers = {{"a", "b"}};
         in.onebest_words = heard({"a", "b"}, 0.4f);
       }, 0.0f},
      {"lcs_norm without words", "lcs_norm", {}, [](freetxt_input& in) { in.answers = {{"a"}}; }, 0.0f},
      {"tf_idf_lcs over the norm", "tf_idf_lcs", {}, [](freetxt_input& in) {
         // Only "a" passes the 0.85 limit, so its weight 1 is divided by the answer's norm 4.
         in.answers = {{"a", "b"}};
         in.answer_tfidf = {{{"a", 1.0f}, {"b", 3.0f}}};
         in.tfidf_norms = {4.0f, 4.0f};
         in.onebest_words = {w("a", 0.9f), w("b", 0.6f)};  // b below 0.85
       }, 0.25f},
      {"meteor a b c, one chunk", "meteor", {}, [](freetxt_input& in) {
         // Precision and recall are both 1; one chunk over three matches costs 0.9 * 1/3, which
         // leaves 0.7.
         in.answers = {{"a", "b", "c"}};
         in.onebest_words = heard({"a", "b", "c"});
       }, 0.7f},
      {"meteor a b: the short-string penalty", "meteor", {}, [](freetxt_input& in) {
         // One chunk over two matches would cost 0.45. With just two words on both sides the cost
         // is held at 0.3, so the value is again 0.7.
         in.answers = {{"a", "b"}};
         in.onebest_words = heard({"a", "b"});
       }, 0.7f},
      {"meteor a b against b a b: the run pairs both, one chunk", "meteor", {}, [=](freetxt_input& in) {
         // Pairing the answer's "b" with the first heard "b" would split the matches into two
         // chunks. Matching the run "a b" keeps one chunk, which costs 0.9 * 1/2, and the value is
         // 0.55 * 0.976, about 0.537.
         in.answers = {{"a", "b"}};
         in.onebest_words = heard({"b", "a", "b"});
       }, (1.0f - 0.9f * 0.5f) * fmean_2_3},
      {"meteor with nothing matching", "meteor", {}, [](freetxt_input& in) {
         in.answers = {{"a", "b"}};
         in.onebest_words = heard({"x", "y"});
       }, 0.0f},
      {"title_word_hit without words or title", "title_word_hit", {}, [](freetxt_input&) {}, 0.0f},
      {"title_word_hit without words", "title_word_hit", {}, [](freetxt_input& in) {
         in.title_words = {"my", "pet"};
       }, 0.0f},
      {"title_word_hit: every title word said (markers and confidence aside)", "title_word_hit", {},
       [](freetxt_input& in) {
         // Both words are at 0.1, far below rec_threshold, and still count. The markers are in the
         // input to show that they do not disturb the rate.
         in.title_words = {"my", "pet"};
         in.onebest_words = {w("<s>", 0.9f), w("my", 0.1f), w("pet", 0.1f), w("</s>", 0.9f)};
       }, 1.0f},
      {"title_answer_hit: the best answer", "title_answer_hit", {}, [](freetxt_input& in) {
         // This calculator compares the title with the answers, so no heard words are needed. The
         // first answer shares nothing with the title and the second is the title itself; the
         // larger rate is taken.
         in.title_words = {"my", "pet"};
         in.answers = {{"a", "dog"}, {"my", "pet"}};
       }, 1.0f},
      {"cn_weight_lcs: the third candidate's weight", "cn_weight_lcs", {}, [](freetxt_input& in) {
         // The candidate need not be the best of its cell: "x" is found in third place and brings
         // its own weight, 0.2, over an answer of one word.
         in.answers = {{"x"}};
         in.cn_cells = {{{"y", 0, 0.5f}, {"z", 0, 0.3f}, {"x", 0, 0.2f}}};
       }, 0.2f},
      {"cn_weight_lcs over cells in order", "cn_weight_lcs", {}, [](freetxt_input& in) {
         // The "b" at 0.9 comes before "a" and cannot follow it, so the path is "a" at 0.6 and the
         // later "b" at 0.8: 1.4 / 2 = 0.7.
         in.answers = {{"a", "b"}};
         in.cn_cells = {{{"b", 0, 0.9f}}, {{"a", 0, 0.6f}}, {{"b", 0, 0.8f}}};
       }, 0.7f},
      {"cn_weight_tf_idf_lcs", "cn_weight_tf_idf_lcs", {}, [](freetxt_input& in) {
         // The tf-idf weight 2 times the candidate's weight 0.2, over the norm 1.
         in.answers = {{"x"}};
         in.answer_tfidf = {{{"x", 2.0f}}};
         in.tfidf_norms = {1.0f, 1.0f};
         in.cn_cells = {{{"y", 0, 0.5f}, {"x", 0, 0.2f}}};
       }, 0.4f},
  });
}

// The heard word equals the answer, so the 0 does not come from a mismatch. The valid flag is what
// tells this missing value from a real score of 0.
TEST(FreetxtCalculators, TfIdfLcsWithoutNormsGivesNoValue) {
  calc_world world;
  freetxt_input in;
  in.answers = {{"a"}};
  in.onebest_words = heard({"a"});
  calculator_i* c = world.make("tf_idf_lcs", &in);
  EXPECT_EQ(c->value(), 0.0f);
  EXPECT_FALSE(static_cast<calculator_base*>(c)->valid());
}

// Cell weights are kept under the word and the cell's index. The first answer scores 0.5 / 2 and
// the second 0.5 / 1, so the best is 0.5.
TEST(FreetxtCalculators, TheCellWeightCacheServesOneEvaluation) {
  calc_world world;
  freetxt_input in;
  in.answers = {{"a", "b"}, {"a"}};
  in.cn_cells = {{{"a", 0, 0.5f}}};
  // An unchecked cast, made to reach cached(); it holds because the factory makes this class for
  // the name.
  auto* c = static_cast<eftr::freetxt_cn_weight_lcs*>(world.make("cn_weight_lcs", &in));
  EXPECT_FLOAT_EQ(c->value(), 0.5f);
  EXPECT_EQ(c->cached(), 2u);  // "a_0" and "b_0", shared by both answers
  // The cache key does not contain the weight, so reset has to come before the cells change;
  // otherwise "a_0" would still answer 0.5.
  c->reset();
  EXPECT_EQ(c->cached(), 0u);
  // The calculator keeps the pointer it was bound to, so a change to the record is seen without
  // another set_input.
  in.cn_cells = {{{"a", 0, 0.25f}}};
  EXPECT_FLOAT_EQ(c->value(), 0.25f);
}

TEST(FreetxtCalculators, WordWeightsAndVectors) {
  // About 0.711. The word-weight list then gives 0.5 + 2 * 0.711 = 1.922 and the lasso list 1 + 3
  // * 0.711 = 3.133.
  const float h = sigmoid(0.9f);  // one hidden unit of weight 1 over "cat" heard at 0.9
  auto cat_model = [](freetxt_input& in) {
    // The vocabulary, the weights of the one hidden unit and that unit's bias. In both regression
    // lists below, the first number is the bias and the next is the weight of the hidden unit.
    in.rbm_uni = {{"cat"}, {{1.0f}}, {0.0f}};
    in.ww_uni = {0.5f, 2.0f};
    in.lso_uni = {1.0f, 3.0f};
    in.onebest_words = {w("cat", 0.4f), w("cat", 0.9f)};  // the larger confidence counts
  };
  run_cases({
      {"res_ww_hit: the bias alone", "res_ww_hit", {}, [](freetxt_input& in) {
         // "cat" at 0.3 is under the threshold, so its weight 2 is not added.
         in.word_weights = {{"--WW_BIAS--", 0.5f}, {"cat", 2.0f}};
         in.onebest_words = heard({"cat"}, 0.3f);
       }, 0.5f},
      {"res_ww_hit without a bias entry", "res_ww_hit", {}, [](freetxt_input& in) {
         in.word_weights = {{"cat", 2.0f}};
         in.onebest_words = heard({"cat"}, 0.3f);
       }, 0.0f},
      {"res_ww_hit of heard words", "res_ww_hit", {}, [](freetxt_input& in) {
         // "cat" is said twice but adds its weight once: 0.5 + 2. The unsaid "dog" adds nothing.
         in.word_weights = {{"--WW_BIAS--", 0.5f}, {"cat", 2.0f}, {"dog", 4.0f}};
         in.onebest_words = heard({"cat", "cat"});
       }, 2.5f},
      {"cn_res_ww_hit: weights times the best network weight, bias unscaled", "cn_res_ww_hit", {},
       [](freetxt_input& in) {
         // "cat" takes the larger of 0.4 and 0.8, and "dog" counts even at 0.1: 0.5 + 1.6 + 0.3 =
         // 2.4. "cow" is in no cell and adds nothing.
         in.word_weights = {{"--WW_BIAS--", 0.5f}, {"cat", 2.0f}, {"dog", 3.0f}, {"cow", 9.0f}};
         in.cn_cells = {{{"cat", 0, 0.4f}, {"dog", 0, 0.1f}}, {{"cat", 0, 0.8f}}};
       }, 0.5f + 2.0f * 0.8f + 3.0f * 0.1f},
      {"uni_rbm_ww_hit: the word-weight list", "uni_rbm_ww_hit", {}, cat_model, 0.5f + 2.0f * h},
      {"uni_rbm_lso_hit with reg_res_type 0: the word-weight list", "uni_rbm_lso_hit", {}, cat_model,
       0.5f + 2.0f * h},
      {"uni_rbm_lso_hit with reg_res_type 1: the lasso list", "uni_rbm_lso_hit", {{"reg_res_type", "1"}}, cat_model,
       1.0f + 3.0f * h},
      {"no vocabulary", "bi_rbm_ww_hit", {}, cat_model, 0.0f},
  });
  // A regression kind outside the two is refused when the calculator checks its keys.
  pexapi_test::test_log log;
  // Set up by hand instead of through make, because bind expects check to succeed and here it has
  // to fail.
  calc_world world;
  calculator_i* c = world.factory.create("uni_rbm_lso_hit");
  ASSERT_NE(c, nullptr);
  world.made.emplace_back(c);
  featextract_test::unit_at(&world.u.own, "feature_extract\\uni_rbm_lso_hit")->put_item("reg_res_type", "2", 0);
  c->init(&world.u.cfg, "feature_extract");
  EXPECT_NE(c->check(), 0);
  EXPECT_NE(log.text().find("\"feature_extract\\uni_rbm_lso_hit\" - reg_res_type = 2: from 0 to 1"), std::string::npos)
      << log.text();
}

TEST(FreetxtCalculators, WordVectorInputs) {
  // "cat" and "dog" each come twice with different confidences, so every lookup below has to
  // choose between occurrences or sequences.
  const std::vector<onebest_rec> words = {w("<s>", 1), w("cat", 0.6f), w("dog", 0.8f), w("cow", 0.4f),
                                          w("cat", 0.2f), w("dog", 1.0f), w("</s>", 1)};
  // The result follows the order of the names, not of the speech. Each name takes its largest
  // confidence; an unsaid word is 0, and so is a marker, even when it was heard at 1.
  EXPECT_EQ(eftr::unigram_input(words, {"dog", "cat", "bird", "<s>"}, nullptr),
            (std::vector<float>{1.0f, 0.6f, 0.0f, 0.0f}));
  // Pairs: the largest mean per pair; a name without "_" is 0; (first, last) part of a longer one.
  const std::vector<float> bi = eftr::bigram_input(words, {"cat_dog", "catdog", "cat_x_dog", "dog_cat"}, nullptr);
  ASSERT_EQ(bi.size(), 4u);
  EXPECT_FLOAT_EQ(bi[0], 0.7f);  // (0.6 + 0.8) / 2 over (0.2 + 1.0) / 2
  EXPECT_EQ(bi[1], 0.0f);
  EXPECT_FLOAT_EQ(bi[2], 0.7f);
  // After "dog" come "cow" and then the closing marker, never "cat", and a pair counts in spoken
  // order.
  EXPECT_EQ(bi[3], 0.0f);
  // A name needs three parts, so "cat_cow" is 0 although both words were said. The others are
  // means over three neighbouring words, such as (0.6 + 0.8 + 0.4) / 3 = 0.6.
  const std::vector<float> tri = eftr::trigram_input(words, {"cat_dog_cow", "dog_cow_cat", "cat_cow", "cow_cat_dog"},
                                                     nullptr);
  EXPECT_FLOAT_EQ(tri[0], 0.6f);
  EXPECT_FLOAT_EQ(tri[1], (0.8f + 0.4f + 0.2f) / 3.0f);
  EXPECT_EQ(tri[2], 0.0f);
  EXPECT_FLOAT_EQ(tri[3], (0.4f + 0.2f + 1.0f) / 3.0f);
  // One word makes no pair, not even with itself.
  EXPECT_EQ(eftr::bigram_input({w("cat", 1)}, {"cat_cat"}, nullptr), (std::vector<float>{0.0f}));
}

// A language model that knows the trigrams it is given and records the questions.
struct scripted_lm : fake_res::trvd_lm {
  std::vector<std::string> known, asked;
  int contains(const char* w1, const char* w2, const char* w3) override {
    const std::string q = std::string(w1) + " " + w2 + " " + w3;
    // Recorded before the lookup, so asked also holds the trigrams that the model does not know.
    asked.push_back(q);
    for (const std::string& k : known)
      if (k == q) return 1;
    return 0;
  }
};

TEST(FreetxtCalculators, Delivery) {
  run_cases({
      {"speeking_speed: 3 words in 50 frames", "speeking_speed", {}, [](freetxt_input& in) {
         // The time is the sum of the word lengths, 10 + 20 + 20 = 50 frames, and 3 / 50 * 6000 =
         // 360. The gaps between words are left out; the span from 100 to 170 would give about
         // 257.
         in.onebest_words = {w("<s>", 1, 0, 100), w("a", 1, 100, 110), w("b", 1, 120, 140), w("c", 1, 150, 170),
                             w("</s>", 1, 170, 300)};
       }, 360.0f},
      {"speeking_speed without duration", "speeking_speed", {}, [](freetxt_input& in) {
         // A word of no length leaves nothing to divide by, and the speed is 0.
         in.onebest_words = {w("a", 1, 5, 5)};
       }, 0.0f},
      {"long_pause: a first word at frame 11", "long_pause", {}, [](freetxt_input& in) {
         in.onebest_words = {w("a", 1, 11, 20)};
       }, 1.0f},
      {"long_pause: a first word at frame 10", "long_pause", {}, [](freetxt_input& in) {
         // Ten frames of silence are still no long pause; the count starts above ten.
         in.onebest_words = {w("a", 1, 10, 20)};
       }, 0.0f},
      {"long_pause between words, markers aside", "long_pause", {}, [](freetxt_input& in) {
         // The stretch before "b" is the long one: it starts at 51, while "a" ends at 20 and "sil"
         // at 40. The 5 frames before "a" and the 10 between "b" and "c" do not count.
         in.onebest_words = {w("<s>", 1, 0, 5), w("a", 1, 5, 20), w("sil", 1, 20, 40), w("b", 1, 51, 60),
                             w("c", 1, 70, 80)};
       }, 1.0f},
      {"word_ave_wpp limits each confidence", "word_ave_wpp", {}, [](freetxt_input& in) {
         // The plain mean of 0.5 and 1.2 would be 0.85. The result is higher, so low confidences
         // are raised as well as high ones cut, and the closing marker is left out of the mean.
         in.onebest_words = {w("a", 0.5f), w("b", 1.2f), w("</s>", 0.1f)};
       }, 0.9f},
      {"word_ave_wpp without words", "word_ave_wpp", {}, [](freetxt_input&) {}, 0.0f},
      {"good_word_ratio: above 0.93", "good_word_ratio", {}, [](freetxt_input& in) {
         // 0.95 and 0.99 count, while 0.93 itself does not: 2 of 4.
         in.onebest_words = {w("a", 0.95f), w("b", 0.93f), w("c", 0.5f), w("d", 0.99f)};
       }, 0.5f},
      {"wpp: the words of the answers", "wpp", {}, [](freetxt_input& in) {
         // "cat" and "dog" belong to different answers and both count: (0.8 + 0.6) / 2. "bird" is
         // in no answer and is left out of the mean.
         in.answers = {{"cat"}, {"dog"}};
         in.onebest_words = {w("cat", 0.8f), w("bird", 0.2f), w("dog", 0.6f)};
       }, 0.7f},
      {"word_count: distinct texts", "word_count", {}, [](freetxt_input& in) {
         in.onebest_words = {w("<s>", 1), w("cat", 0.1f), w("cat", 0.9f), w("dog", 0.9f)};
       }, 2.0f},
      {"ori_word_count: every word", "ori_word_count", {}, [](freetxt_input& in) {
         in.onebest_words = {w("<s>", 1), w("cat", 0.1f), w("cat", 0.9f), w("dog", 0.9f), w("</s>", 1)};
       }, 3.0f},
      {"match_rate over the answer network", "match_rate", {}, [](freetxt_input& in) {
         // T lines are arcs from state to state with a word, and the F line names the final state.
         // "hello there" is a full path through the network, and the extra "well" in front does
         // not lower the rate.
         in.fsm = "T 0 1 hello\nT 1 2 world\nT 1 2 there\nF 2\n";
         in.onebest_words = {w("<s>", 1), w("well", 1), w("hello", 1), w("there", 1), w("</s>", 1)};
       }, 1.0f},
      {"match_rate without a network", "match_rate", {}, [](freetxt_input& in) {
         in.onebest_words = {w("hello", 1)};
       }, 0.0f},
      {"match_rate of a network that does not load", "match_rate", {}, [](freetxt_input& in) {
         // Without an F line the network has no final state and is not loaded; the value is 0, as
         // it is with no network at all.
         in.fsm = "T 0 1 hello\n";
         in.onebest_words = {w("hello", 1)};
       }, 0.0f},
  });
}

TEST(FreetxtCalculators, TrigramShare) {
  struct lm_case {
    const char* what;
    word_list words;
    std::vector<std::string> known;
    std::vector<std::string> asked;
    float want;
  };
  // There is one question per word, with that word in the middle and the sentence markers filling
  // in at the edges. Of the three questions for "a b c" two are known, so the share is 2/3.
  const lm_case cases[] = {
      {"one word asks only the closing trigram", {"hi"}, {"<s> hi </s>"}, {"<s> hi </s>"}, 1.0f},
      {"one unknown word", {"hi"}, {}, {"<s> hi </s>"}, 0.0f},
      {"three words", {"a", "b", "c"}, {"<s> a b", "b c </s>"}, {"<s> a b", "a b c", "b c </s>"}, 2.0f / 3.0f},
      {"no words", {}, {}, {}, 0.0f},
  };
  for (const lm_case& c : cases) {
    calc_world world;
    scripted_lm lm;
    lm.known = c.known;
    freetxt_input in;
    in.res.lm_special = &lm;
    // The opening marker is in the input but no closing one is, so the "</s>" in the expected
    // questions is put there by the calculator.
    in.onebest_words.push_back(w("<s>", 1));
    // At 0.1 the words are below rec_threshold and are still asked about.
    for (const std::string& t : c.words) in.onebest_words.push_back(w(t.c_str(), 0.1f));
    EXPECT_NEAR(world.value("tri_gram_sacle", &in), c.want, 1e-6) << c.what;
    EXPECT_EQ(lm.asked, c.asked) << c.what;
  }
}

// The off-topic calculator with the vector it gives the classifier kept.
struct kept_topic : eftr::freetxt_onebest_off_topic {
  using eftr::freetxt_onebest_off_topic::freetxt_onebest_off_topic;
  // Stays empty as long as the classifier is not asked, which the last case of the off-topic test
  // relies on.
  std::vector<float> given;
  int topic_probability(const std::vector<float>& values, int count, double* probability) override {
    // Keeps the first count values, the part the classifier is told to read; count must not exceed
    // the vector's size.
    given.assign(values.begin(), values.begin() + count);
    return eftr::freetxt_onebest_off_topic::topic_probability(values, count, probability);
  }
};

TEST(FreetxtCalculators, OffTopicFeatureVector) {
  // Two classes, no support vectors: the decision is -threshold, class 0's sigmoid 1/(1+e^-1).
  sres::svm_res svm;
  // Single words and pairs share one list of names, and the feature vector has one place per name
  // in this order: 1 when the word or pair was heard, -1 when not.
  ASSERT_EQ(svm.load_from_text_content("ftrname = 1:cat 2:cat_dog 3:dog_cat 4:bird\nthreshold = 0\nnr_class = 2\n"
                                       "kernel_type = 0\nnr_support_vector = 1:0 2:0\nmultic_threshold = 1:0\nprobA = 1:0\nprobB = 1:-1\n"),
            0);
  struct topic_case {
    const char* what;
    word_list words;
    std::vector<float> want;
  };
  // In the last row "dog" and "cat" are neighbours once the marker is dropped, yet dog_cat stays
  // -1: a pair may not reach across a marker.
  const topic_case cases[] = {
      {"no words: all -1", {}, {-1, -1, -1, -1}},
      {"words and pairs", {"<s>", "cat", "dog", "</s>"}, {1, 1, -1, -1}},
      {"markers break pairs", {"dog", "</s>", "cat"}, {1, -1, -1, -1}},
  };
  for (const topic_case& c : cases) {
    calc_world world;
    freetxt_input in;
    in.res.paper_svm = &svm;
    for (const std::string& t : c.words) in.onebest_words.push_back(w(t.c_str(), 0.9f));
    // The world takes ownership in bind, so the plain pointer is good until the end of this loop
    // pass.
    auto* calc = new kept_topic("off_topic");
    world.bind(calc, "off_topic", &in);
    const float v = calc->value();
    EXPECT_EQ(calc->given, c.want) << c.what;
    EXPECT_GT(v, 0.0f) << c.what;
  }
  calc_world world;
  freetxt_input none;
  EXPECT_EQ(world.value("off_topic", &none), 0.0f);  // no classifier

  // probA's three values make the model's dimension 3 over two names: 0, the classifier unasked.
  sres::svm_res short_names;
  ASSERT_EQ(short_names.load_from_text_content("ftrname = 1:cat 2:dog\nthreshold = 0\nnr_class = 2\n"
                                               "probA = 1:0 2:0 3:0\n"),
            0);
  ASSERT_EQ(short_names.get_dim_count(), 3);
  freetxt_input in;
  in.res.paper_svm = &short_names;
  in.onebest_words = {w("cat", 0.9f)};
  auto* calc = new kept_topic("off_topic");
  world.bind(calc, "off_topic", &in);
  EXPECT_EQ(calc->value(), 0.0f);
  // An empty vector shows that the classifier was never called, and so that the 0 is not its
  // answer.
  EXPECT_TRUE(calc->given.empty());
}

// Tagger models of our own: every word "NN"; "end" ends a sentence ("." 10 against "O" 3).
std::unique_ptr<sres::binary_data_res> model_res(const sres::test::temp_folder& dir, const char* name,
                                                 const alg::crf_model& m) {
  auto res = crf_testutil::data_res_of(dir, name, m.image());
  EXPECT_NE(res, nullptr);
  return res;
}
// With a single label there is nothing to choose between, so the model needs no features or
// weights to tag each word "NN".
alg::crf_model pos_model() {
  alg::crf_model m;
  m.columns = 1;
  m.labels = {"NN"};
  m.template_texts = {"U00:%x[0,0]"};
  EXPECT_TRUE(m.compile());
  return m;
}
// The first column is the word and the second its tag from the model above; each template reads
// one of them at the current position.
alg::crf_model boundary_model() {
  alg::crf_model m;
  m.columns = 2;
  m.labels = {"O", "."};
  m.template_texts = {"U00:%x[0,0]", "U01:%x[0,1]"};
  EXPECT_TRUE(m.compile());
  // A feature's number is the place of its first weight, with one weight per label from there on.
  // "U00:end" gives "O" 0 and "." 10; "U01:NN" gives "O" 3 and "." 0. So "end" is tagged "." by 10
  // to 3, and other words "O" by 3 to 0.
  m.features = {{"U00:end", 0}, {"U01:NN", 2}};
  m.weights = {0.0f, 10.0f, 3.0f, 0.0f};
  return m;
}

TEST(FreetxtCalculators, RateOfSpeechPerTaggedSentence) {
  sres::test::temp_folder dir;
  const auto pos = model_res(dir, "crf_pos", pos_model());
  const auto bound = model_res(dir, "crf_sent_boundary", boundary_model());
  // The number of units per word is what the rate divides by: "a" and "c" have 1, "b" has 2 and
  // "end" has 3.
  fake_res::trvd_dict dict;
  dict.add_word("a", "ah");
  dict.add_word("b", "ah iy");
  dict.add_word("end", "ah iy uw");
  dict.add_word("c", "ah");
  struct ros_case {
    const char* what;
    std::vector<onebest_rec> words;
    bool with_boundary;
    float want;
  };
  // The value is frames per unit, so a larger one means slower speech. In the first row (45 - 5) /
  // (1 + 2) leaves out both the length and the three units of "end". In the two-sentence row 30
  // frames over "a" and 20 over "c" and "b" give 50 / 4 = 12.5.
  const ros_case cases[] = {
      // The last word the only end: from the first begin to the last begin, without its units.
      {"last word ends the sentence", {w("<s>", 1, 0, 5), w("a", 1, 5, 10), w("b", 1, 20, 30), w("end", 1, 45, 50)},
       true, 40.0f / 3.0f},
      // No end: the whole span over all units.
      {"no sentence end", {w("a", 1, 0, 10), w("b", 1, 20, 34)}, true, 34.0f / 3.0f},
      // Two sentences: (30 - 0) + (60 - 40) over a, b, c.
      {"two sentences", {w("a", 1, 0, 10), w("end", 1, 30, 35), w("c", 1, 40, 50), w("b", 1, 52, 58),
                         w("end", 1, 60, 70)}, true, 50.0f / 4.0f},
      // The sentence's end begins before the sentence does (damaged times): no time, not 2^32.
      {"an end before its sentence's start", {w("a", 1, 50, 60), w("end", 1, 20, 30)}, true, 0.0f},
      {"no words", {w("<s>", 1, 0, 10)}, true, 0.0f},
      {"no boundary model", {w("a", 1, 0, 10)}, false, 0.0f},
  };
  for (const ros_case& c : cases) {
    calc_world world;
    freetxt_input in;
    in.res.trvd_dict = &dict;
    in.res.crf_pos = pos.get();
    // A null model stands for a resource that was not loaded; the calculator then answers 0 even
    // though there are words.
    in.res.crf_sent_boundary = c.with_boundary ? bound.get() : nullptr;
    in.onebest_words = c.words;
    EXPECT_NEAR(world.value("nlp_sent_ros", &in), c.want, 1e-5) << c.what;
  }
}

}  // namespace freetxt_calc_test
