// The free-text factory: calculator names with numeric suffixes, the input record built from
// "topic" and "choices" papers, the recognition tree and the binary paper's word-vector entries,
// and the tf-idf weights.
#include "engine/features/freetxt/freetxt_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "engine/decode/rectree/cn_cell_arr.h"
#include "engine/features/featextract/generator.h"
#include "engine/features/freetxt/calc_wordvec.h"
#include "engine/features/freetxt/freetxt_base.h"
#include "tests/engine/features/freetxt/testutil_bin_paper.h"
#include "tests/engine/features/freetxt/testutil_words.h"
#include "engine/res/lexical/list_res.h"
#include "engine/text/textproc/seri_arrays.h"

namespace freetxt_factory_test {

// Returned when the recognition has no real word. warm_data passes it on to its caller.
constexpr int k_no_speech = 28673;
// Returned when a node, an attribute or the re-split tree that a step needs is absent.
constexpr int k_not_found = 2055;

// A calculator the tests install under a name of the table without a class yet.
class named_calc : public eftr::freetxt_calculator_base {
 public:
  using eftr::freetxt_calculator_base::freetxt_calculator_base;
  // The tests recognise this class by its type and don't read the value.
  float compute() override { return 1.0f; }
};
eftr::calculator_i* make_named(const char* name) { return new named_calc(name); }

using freetxt_test::bin_paper;
using freetxt_test::float_bytes;
using freetxt_test::len_block;
using freetxt_test::model_entry;

// A paper, a recognition tree and an evaluation tree whose item has NODE_PAPER.
struct ft_world {
  // The tag names the paper's root and so picks the paper form, "topic" or "choices". The factory
  // is given the context's address, which is why tests can still add an idf table or a re-split
  // tree, or take a resource away, after construction. The context points at members of this
  // object, so a world must not be copied or moved.
  explicit ft_world(const char* tag = "topic") : eval(nullptr) {
    paper.create_root(tag, &proot, &heap);
    rec.create_root("rec_paper", &rroot, &heap);
    paper_node = eval.make_node("NODE_PAPER");
    ctx.data_mgr = &eval.tree;
    ctx.paper = &paper;
    ctx.paper_root = proot;
    ctx.rec_tree = &rec;
    ctx.current_node = rroot;
    ctx.attr_map = &heap;
    // Three groups, one for each word order. Each names its model entry first, then the two weight
    // entries that go with it.
    ctx.rbm_type_names = {"uni_model", "uni_ww", "uni_lso", "bi_model", "bi_ww", "bi_lso",
                          "tri_model", "tri_ww", "tri_lso"};
    f.set_context(&ctx);
  }
  // Sections of the paper are told apart by their "node_name" attribute; the level is the same
  // "node" for all of them.
  DOMElement* named(const char* node_name) {
    DOMElement* n = paper.create_child(proot, -1, "node", 1, 1, 1);
    put_heap_string(&heap, node_name, n, "node_name", 0x101);
    return n;
  }
  DOMElement* pchild(DOMElement* parent, const char* level) { return paper.create_child(parent, -1, level, 1, 1, 1); }
  void words(DOMElement* parent, const std::vector<std::string>& ws) {
    for (const std::string& w : ws) put_heap_string(&heap, w.c_str(), pchild(parent, "word"), "content", 0x101);
  }
  // A topic sentence of words with its answer index.
  void sentence(DOMElement* part, int ans_index, const std::vector<std::string>& ws) {
    DOMElement* s = pchild(part, "sentence");
    put_heap_value(&heap, "ans_index", s, std::int32_t{ans_index}, 0x101);
    words(s, ws);
  }
  // Every word gets the same positions, 1 to 2. Without the gwpp attribute gen_onebest leaves the
  // word out, which differs from a word whose gwpp is 0.
  DOMElement* rec_word(const char* content, float gwpp, bool with_gwpp = true) {
    DOMElement* n = rec.create_child(rroot, -1, "word", 1, 1, 1);
    put_heap_string(&heap, content, n, "content", 0x101);
    put_heap_value(&heap, "beg_pos", n, std::uint32_t{1}, 0x101);
    put_heap_value(&heap, "end_pos", n, std::uint32_t{2}, 0x101);
    if (with_gwpp) put_private_value(&heap, n, "gwpp", gwpp, 0x101);
    return n;
  }
  // The bytes are first copied into the member, because the attribute is given their address and
  // the size goes into an attribute of its own. Calling this again replaces the bytes the earlier
  // address pointed to.
  void bin_paper(const std::string& bytes, bool old_paper = false) {
    bin = bytes;
    put_bin_paper_data(&heap, paper_node, bin.data());
    put_heap_value(&heap, "ATTR_BIN_PAPER_SIZE", paper_node, static_cast<std::int32_t>(bin.size()), 0x101);
    put_heap_bool(&heap, "ATTR_OLD_PAPER", paper_node, old_paper);
  }
  // An absent mark and a mark set to false both read as false.
  bool rbm_marked() {
    bool v = false;
    return get_private_value("ATTR_CONTAIN_RBM_MODEL", rroot, &v) == 0 && v;
  }

  submod_test::tree_world eval;
  heap_mgr heap;
  paper_info_mgr paper, rec;
  DOMElement* proot = nullptr;
  DOMElement* rroot = nullptr;
  DOMElement* paper_node = nullptr;
  std::string bin;
  eftr::generator_context ctx;
  // Declared last and so destroyed first, while the context, trees and heap it was given still
  // exist.
  eftr::eftr_freetxt_factory f;
};

// Covers the way from a configured name to a calculator: the suffix is stripped, the rest is
// looked up in the table, and the product keeps the full name it was asked for.
TEST(FreetxtFactory, NumericSuffixesNameTheCalculators) {
  struct strip_case {
    const char* name;
    const char* stripped;
  } cases[] = {{"word_hit1", "word_hit"}, {"word_hit12", "word_hit"}, {"word_hit21", "word_hit2"},
               {"word_hit", "word_hit"}, {"lcs_norm", "lcs_norm"}, {"1wpp0", "wpp"}};
  // Stripping isn't simply dropping all the digits at the end: "word_hit12" loses both, while
  // "word_hit21" keeps its 2. Digits in front go too, so "1wpp0" becomes "wpp".
  for (const strip_case& c : cases) EXPECT_EQ(eftr::eftr_freetxt_factory::strip_suffix(c.name), c.stripped) << c.name;

  // The table belongs to the class and outlives a factory object. The maker returned here has to
  // be kept and put back, or later tests would get named_calc under "word_hit".
  const eftr::freetxt_maker kept = eftr::eftr_freetxt_factory::replace_maker("word_hit", make_named);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(eftr::eftr_freetxt_factory::replace_maker("no_such_calculator", make_named), nullptr);
  pexapi_test::test_log log;
  {
    ft_world w;
    // Seven names give five calculators. "word_hit21" strips to "word_hit2", which isn't in the
    // table, and "no_such_calculator" isn't either; produce still returns 0.
    ASSERT_EQ(w.f.produce("word_hit1|word_hit2|word_hit12|word_hit21|lcs|no_such_calculator|freetxt_calculator_base"), 0);
    EXPECT_EQ(w.f.count(), 5u);
    for (const char* name : {"word_hit1", "word_hit2", "word_hit12"}) {
      ASSERT_NE(w.f.find(name), nullptr) << name;
      EXPECT_STREQ(w.f.find(name)->name(), name);
      EXPECT_NE(dynamic_cast<named_calc*>(w.f.find(name)), nullptr);
    }
    EXPECT_EQ(w.f.find("word_hit21"), nullptr);
    EXPECT_NE(w.f.find("lcs"), nullptr);
    EXPECT_EQ(w.f.find("no_such_calculator"), nullptr);  // logged, skipped
  }
  // Putting the old maker back returns the one it replaces, which shows that make_named was in
  // force until now.
  EXPECT_EQ(eftr::eftr_freetxt_factory::replace_maker("word_hit", kept), make_named);
  ft_world w;
  ASSERT_EQ(w.f.produce("freetxt_calculator_base"), 0);
  // Every product has the filter factory, produced once with the fixed filter list; the plain
  // filter the delivery calculators name is among them.
  ASSERT_NE(w.f.filter_factory(), nullptr);
  EXPECT_EQ(w.f.filter_factory()->count(), 12u);
  EXPECT_NE(w.f.filter_factory()->find("com_filter"), nullptr);
  auto* base = dynamic_cast<eftr::freetxt_calculator_base*>(w.f.find("freetxt_calculator_base"));
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->name(), "freetxt_calculator_base");
  // The pointer is compared across two produce calls: the second one keeps the filter factory
  // instead of building another.
  eftr::eftr_filter_factory* first = w.f.filter_factory();
  ASSERT_EQ(w.f.produce("freetxt_calculator_base"), 0);
  EXPECT_EQ(w.f.filter_factory(), first);
}

// Consecutive sentences with the same index are joined into one run, and each run is appended to
// the answer of its index across all parts.
TEST(FreetxtFactory, TopicAnswersByAnswerIndexRuns) {
  ft_world w;
  DOMElement* topic = w.named("topic");
  DOMElement* p1 = w.pchild(topic, "part");
  w.sentence(p1, 0, {"i", "like"});
  w.sentence(p1, 0, {"apples"});
  w.sentence(p1, 1, {"pears", "too"});
  DOMElement* p2 = w.pchild(topic, "part");
  w.sentence(p2, 1, {"late"});  // its first run is answer 1: answer 0 gets nothing
  ASSERT_EQ(w.f.gen_std_word(), 0);
  const auto& a = w.f.record().answers;
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], (eftr::word_list{"i", "like", "apples"}));
  EXPECT_EQ(a[1], (eftr::word_list{"pears", "too", "late"}));

  ft_world empty0;
  DOMElement* q = empty0.pchild(empty0.named("topic"), "part");
  // Index 1 without an index 0 still gives two answers, the first one empty. Positions in the list
  // follow the index, not the order in which runs are found.
  empty0.sentence(q, 1, {"x"});
  ASSERT_EQ(empty0.f.gen_std_word(), 0);
  ASSERT_EQ(empty0.f.record().answers.size(), 2u);
  EXPECT_TRUE(empty0.f.record().answers[0].empty());
  EXPECT_EQ(empty0.f.record().answers[1], (eftr::word_list{"x"}));

  ft_world missing;
  DOMElement* r = missing.pchild(missing.named("topic"), "part");
  missing.words(missing.pchild(r, "sentence"), {"x"});  // no ans_index
  EXPECT_EQ(missing.f.gen_std_word(), k_not_found);
  ft_world none;
  EXPECT_EQ(none.f.gen_std_word(), k_not_found);  // no "topic" node
  // A root that is neither paper form succeeds with no answers, unlike a topic paper that lacks
  // its "topic" node.
  ft_world other("read_sentence");
  EXPECT_EQ(other.f.gen_std_word(), 0);
  EXPECT_TRUE(other.f.record().answers.empty());
}

// The points each reference answer makes: the paper's points where it gives several (answer g's
// are each point's variant g), else the sentences of the one point's variant g, or the clauses of
// its one sentence.
TEST(FreetxtFactory, TopicPointsByReferenceAnswer) {
  ft_world one;
  DOMElement* p = one.pchild(one.named("topic"), "part");
  // With a single part, the two sentences of variant 0 become two points.
  one.sentence(p, 0, {"i", "have", "a", "dog"});
  one.sentence(p, 0, {"he", "runs", "fast"});
  // Variant 1 has one sentence, so its clauses are the points. The split falls before "because",
  // which stays with the second clause.
  one.sentence(p, 1, {"noodles", "are", "best", "because", "mum", "cooks", "them"});
  ASSERT_EQ(one.f.gen_std_word(), 0);
  using points = std::vector<eftr::word_list>;
  ASSERT_EQ(one.f.record().answer_points.size(), 2u);
  EXPECT_EQ(one.f.record().answer_points[0], (points{{"i", "have", "a", "dog"}, {"he", "runs", "fast"}}));
  EXPECT_EQ(one.f.record().answer_points[1], (points{{"noodles", "are", "best"}, {"because", "mum", "cooks", "them"}}));

  ft_world two;
  DOMElement* topic = two.named("topic");
  // With several parts, each part is one point and its sentences of the same index are joined: "at
  // seven" and "sharp" become one point.
  DOMElement* first = two.pchild(topic, "part");
  two.sentence(first, 0, {"at", "seven"});
  two.sentence(first, 0, {"sharp"});
  two.sentence(first, 1, {"seven", "o'clock"});
  DOMElement* second = two.pchild(topic, "part");
  // This part has no variant 1, so answer 1 ends up with one point, while answer 0 has two.
  two.sentence(second, 0, {"by", "the", "gate"});
  ASSERT_EQ(two.f.gen_std_word(), 0);
  ASSERT_EQ(two.f.record().answer_points.size(), 2u);
  EXPECT_EQ(two.f.record().answer_points[0], (points{{"at", "seven", "sharp"}, {"by", "the", "gate"}}));
  EXPECT_EQ(two.f.record().answer_points[1], (points{{"seven", "o'clock"}}));
}

// In a choices paper each part of the "choice" node is a whole answer, and each part of a key-word
// node is one list.
TEST(FreetxtFactory, ChoicesAnswersKeywordsAndTitle) {
  ft_world w("choices");
  DOMElement* choice = w.named("choice");
  w.words(w.pchild(choice, "part"), {"a", "cat"});
  w.words(w.pchild(choice, "part"), {"a", "dog"});
  DOMElement* keywords = w.named("keywords");
  w.words(w.pchild(keywords, "part"), {"cat"});
  seri::str_arr question;
  question.items = {"what", "pet"};
  put_private_value(&w.heap, w.named("question"), "word_arr", question, 0x11);
  ASSERT_EQ(w.f.gen_std_word(), 0);
  ASSERT_EQ(w.f.gen_keyword("keywords", &w.f.record().keywords), 0);
  // Here an absent key-word node is reported as not found. A topic paper returns 0 for the same
  // request.
  EXPECT_EQ(w.f.gen_keyword("antikeywords", &w.f.record().antikeywords), k_not_found);
  ASSERT_EQ(w.f.gen_title(), 0);
  EXPECT_EQ(w.f.record().answers, (std::vector<eftr::word_list>{{"a", "cat"}, {"a", "dog"}}));
  EXPECT_EQ(w.f.record().keywords, (std::vector<eftr::word_list>{{"cat"}}));
  EXPECT_EQ(w.f.record().title_words, (eftr::word_list{"what", "pet"}));

  // The title falls back to "macanswer", whose words may be stored as bytes.
  ft_world m("choices");
  seri::str_arr mac;
  mac.items = {"my", "pet"};
  // The size is asked for first, so that the buffer is large enough before the array is written
  // into it.
  std::int32_t size = 0;
  mac.get_serialize_size(&size);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  mac.serialize(bytes.data(), &size);
  put_private_record(&m.heap, m.named("macanswer"), "word_arr", bytes.data(), 4, 0x101, size, true);
  // This paper has no "question" node, which is what sends gen_title to "macanswer". The words
  // come out the same as from an array stored as an object.
  ASSERT_EQ(m.f.gen_title(), 0);
  EXPECT_EQ(m.f.record().title_words, (eftr::word_list{"my", "pet"}));
}

// A topic paper's key words are on its points: one list of them all, each word once; a point
// without key words adds none, and the paper has no half or anti key words.
TEST(FreetxtFactory, TopicKeywordsFromThePoints) {
  ft_world w;
  DOMElement* topic = w.named("topic");
  // Stores the key words as an array attribute on the part itself, not as word nodes below it as
  // in a choices paper.
  auto point = [&](const std::vector<std::string>& words) {
    DOMElement* part = w.pchild(topic, "part");
    seri::str_arr k;
    k.items = words;
    put_private_value(&w.heap, part, "keywords", k, 0x11);
  };
  point({"dog", "brown", "small"});
  w.pchild(topic, "part");
  point({"dog", "park"});
  ASSERT_EQ(w.f.gen_keyword("keywords", &w.f.record().keywords), 0);
  // "dog" is on two points and stays at its first place, so "park" is the one word the last point
  // adds.
  EXPECT_EQ(w.f.record().keywords, (std::vector<eftr::word_list>{{"dog", "brown", "small", "park"}}));
  EXPECT_EQ(w.f.gen_keyword("halfkeywords", &w.f.record().halfkeywords), 0);
  EXPECT_EQ(w.f.gen_keyword("antikeywords", &w.f.record().antikeywords), 0);
  EXPECT_TRUE(w.f.record().halfkeywords.empty());
  EXPECT_TRUE(w.f.record().antikeywords.empty());

  // No key words on any point (or no topic node): no list, and no failure.
  ft_world bare;
  bare.pchild(bare.named("topic"), "part");
  ASSERT_EQ(bare.f.gen_keyword("keywords", &bare.f.record().keywords), 0);
  EXPECT_TRUE(bare.f.record().keywords.empty());
  ft_world none;
  EXPECT_EQ(none.f.gen_keyword("keywords", &none.f.record().keywords), 0);
}

TEST(FreetxtFactory, OneBestWordsAndNetworkCells) {
  ft_world marks;
  // The start mark is dropped and the end mark is kept in the record, yet neither counts as
  // speech. The list can therefore be non-empty when the result is k_no_speech, and a caller has
  // to go by the return code.
  marks.rec_word("<s>", 0.9f);
  marks.rec_word("</s>", 0.9f);
  EXPECT_EQ(marks.f.gen_onebest(), k_no_speech);
  ASSERT_EQ(marks.f.record().onebest_words.size(), 1u);
  EXPECT_EQ(marks.f.record().onebest_words[0].content, "</s>");
  ft_world none;
  EXPECT_EQ(none.f.gen_onebest(), k_no_speech);
  EXPECT_EQ(none.f.gen_cn_net(), k_no_speech);

  ft_world w;
  w.rec_word("hello", 0.7f);
  w.rec_word("skipped", 0.0f, false);  // no gwpp
  DOMElement* world = w.rec_word("world", 0.95f);
  seri::seri_cn_cell_arr cells;
  // The candidates go in with scores 0.2, 0.7 and 0.1, and are expected back from the highest
  // score to the lowest. Spelling out the first pair's type lets the other braces convert to it.
  for (auto [text, score] : {std::pair{"word", 0.2f}, {"world", 0.7f}, {"whirl", 0.1f}}) {
    seri::cn_cell c;
    c.set_text(text);
    c.score = score;
    c.value1 = 3;
    cells.cells.push_back(c);
  }
  put_private_value(&w.heap, world, "cn_net_cell", cells, 0x11);
  ASSERT_EQ(w.f.gen_onebest(), 0);
  // Three words were added, but the one without gwpp is left out, so "world" is at index 1.
  ASSERT_EQ(w.f.record().onebest_words.size(), 2u);
  EXPECT_EQ(w.f.record().onebest_words[1].content, "world");
  EXPECT_FLOAT_EQ(w.f.record().onebest_words[1].gwpp, 0.95f);
  EXPECT_EQ(w.f.record().onebest_words[1].end_pos, 2);
  ASSERT_EQ(w.f.gen_cn_net(), 0);
  ASSERT_EQ(w.f.record().cn_cells.size(), 1u);  // words without cells are skipped
  const eftr::cn_cell_list& cell = w.f.record().cn_cells[0];
  ASSERT_EQ(cell.size(), 3u);
  EXPECT_EQ(cell[0].word, "world");
  EXPECT_EQ(cell[1].word, "word");
  EXPECT_EQ(cell[2].word, "whirl");
  EXPECT_EQ(cell[0].value, 3);
}

// A topic paper of two answers with its recognition, and an idf table that knows "the" only.
struct tfidf_world : ft_world {
  // The base constructor has already handed over the context's address, so the resources set here
  // still reach the factory. The recognised "the" is needed because warm_data stops when no word
  // was heard.
  tfidf_world() {
    DOMElement* part = pchild(named("topic"), "part");
    sentence(part, 0, {"the", "cat", "the"});
    sentence(part, 1, {"a", "dog"});
    rec_word("the", 0.9f);
    ctx.idf = &idf;
    // A word and its idf value, separated by a tab. Words that aren't listed get 2.0 in the
    // weights tested below.
    EXPECT_EQ(idf.LoadFromText("the\t0.5\n"), 0);
    const eftr::filter_resources r = words.resources();
    ctx.trvd_dict = r.trvd_dict;
    ctx.stopwords = r.stopwords;
    ctx.stopwords_rej = r.stopwords_rej;
    ctx.synonym = r.synonym;
    ctx.morph = r.morph;
    ctx.styma = r.styma;
    ctx.frewords = r.frewords;
  }
  sres::cost_weight_res idf;
  freetxt_test::word_world words;
};

TEST(FreetxtFactory, TfIdfWeightsAndEveryWarmUpAlike) {
  pexapi_test::test_log log;
  tfidf_world w;
  // An empty list asks for no calculators, but the filter factory is still produced and warm_data
  // still builds the record.
  ASSERT_EQ(w.f.produce(""), 0);
  ASSERT_EQ(w.f.warm_data(), 0);
  const eftr::freetxt_input& r = w.f.record();
  ASSERT_EQ(r.answer_tfidf.size(), 2u);
  // A weight is the word's share of its answer times its idf. "the" is 2 of 3 words at 0.5, which
  // gives 1/3.
  EXPECT_FLOAT_EQ(r.answer_tfidf[0].at("the"), 0.5f * 2 / 3);
  EXPECT_FLOAT_EQ(r.answer_tfidf[0].at("cat"), 2.0f / 3);  // unknown: 2.0 x its frequency
  // The joint weights count over both answers: "dog" is 1 of 5 words, and 0.2 x 2.0 = 0.4.
  EXPECT_FLOAT_EQ(r.all_tfidf.at("dog"), 1.0f / 5 * 2.0f);
  ASSERT_EQ(r.tfidf_norms.size(), 3u);
  // A norm is the sum of the weights of the distinct words. "a" and "dog" are each half of answer
  // 1, so each weighs 1.0.
  EXPECT_FLOAT_EQ(r.tfidf_norms[1], 2.0f);
  // The last norm covers both answers: 0.2 for "the" and 0.4 each for "cat", "a" and "dog", 1.4
  // together.
  EXPECT_FLOAT_EQ(r.tfidf_norms[2], 2.0f / 5 * 0.5f + 3 * (1.0f / 5 * 2.0f));
  // No word-vector entries: one line per model, no mark on the recognition root.
  const std::string text = log.text();
  std::size_t lines = 0;
  // Each search starts one character after the last hit, so the loop moves on and ends when
  // nothing more is found.
  for (std::size_t at = text.find("isn't in paper head"); at != std::string::npos;
       at = text.find("isn't in paper head", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u);
  EXPECT_FALSE(w.rbm_marked());

  // These have to be copies: r refers to the factory's own record, which the second warm-up fills
  // again.
  const auto first_answers = r.answer_tfidf;
  const auto first_all = r.all_tfidf;
  const auto first_norms = r.tfidf_norms;
  w.f.reset_all();
  ASSERT_EQ(w.f.warm_data(), 0);
  EXPECT_EQ(r.answer_tfidf, first_answers);
  EXPECT_EQ(r.all_tfidf, first_all);
  EXPECT_EQ(r.tfidf_norms, first_norms);
}

TEST(FreetxtFactory, WordVectorModelsFromTheBinaryPaper) {
  // Two names and two hidden units: each inner list is one unit's weights over the names, and the
  // last list holds one bias for each unit.
  const std::string model = model_entry({"cat", "dog"}, {{0.5f, -0.5f}, {1.0f, 1.0f}}, {0.1f, 0.2f});
  tfidf_world w;
  // The groups are incomplete on purpose: the first has no "uni_lso", the second has an empty
  // "bi_ww", and the third is absent. The warm-up still succeeds and reads what is there.
  w.bin_paper(bin_paper({{"uni_model", model}, {"uni_ww", float_bytes({1, 2, 3})}, {"bi_model", model},
                            {"bi_lso", float_bytes({4})}, {"bi_ww", std::string()}}));
  ASSERT_EQ(w.f.produce(""), 0);
  ASSERT_EQ(w.f.warm_data(), 0);
  const eftr::freetxt_input& r = w.f.record();
  EXPECT_EQ(r.rbm_uni.names, (eftr::word_list{"cat", "dog"}));
  ASSERT_EQ(r.rbm_uni.weights.size(), 2u);
  EXPECT_EQ(r.rbm_uni.weights[1], (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(r.rbm_uni.bias, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(r.ww_uni, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(r.lso_bi, (std::vector<float>{4}));
  EXPECT_TRUE(r.rbm_tri.names.empty());
  // The mark on the recognition root is set once models were read; the test above, without any
  // entries, expects none.
  EXPECT_TRUE(w.rbm_marked());
  // A second warm-up rebuilds the models instead of extending them.
  w.f.reset_all();
  ASSERT_EQ(w.f.warm_data(), 0);
  EXPECT_EQ(r.rbm_uni.names.size(), 2u);
  EXPECT_EQ(r.ww_uni.size(), 3u);

  // An old paper's "rbm_ww_u_rbm_res_1" is the model entry; the paper is left as it was.
  tfidf_world old;
  // The true flag marks the paper as old, which lets a request for "uni_model" find the entry
  // under its older name.
  old.bin_paper(bin_paper({{"rbm_ww_u_rbm_res_1", model}, {"uni_ww", float_bytes({1})}}), true);
  // A copy to compare with afterwards, since the factory reads the world's own bytes and must not
  // rename the entry in place.
  const std::string before = old.bin;
  EXPECT_EQ(old.f.gen_rbm_ww_res("uni_model", "uni_ww", "uni_lso", &old.f.record().rbm_uni, &old.f.record().ww_uni,
                                 &old.f.record().lso_uni),
            0);
  EXPECT_EQ(old.f.record().rbm_uni.names.size(), 2u);
  EXPECT_EQ(old.bin, before);
}

// Each case spoils one thing in an otherwise readable paper and expects an error code with no
// names left in the model.
TEST(FreetxtFactory, DamagedBinaryPapersGiveNoModels) {
  const std::string model = model_entry({"cat"}, {{0.5f}}, {0.1f});
  std::string past_end = bin_paper({{"uni_model", model}, {"uni_ww", float_bytes({1})}});
  // An offset of 1048576, far beyond the few hundred bytes of this paper. memcpy writes it because
  // the place in the string need not be aligned for an integer.
  const std::int32_t far = 1 << 20;
  std::memcpy(past_end.data() + 208 + 64, &far, 4);  // the model entry's offset leaves the paper
  std::string huge_count = bin_paper({{"uni_model", model}, {"uni_ww", float_bytes({1})}});
  // A count of 268435456 entries, which a reader has to compare with the paper's size before it
  // walks the entries.
  const std::int32_t many = 1 << 28;
  std::memcpy(huge_count.data() + 204, &many, 4);
  // A name of 64 characters leaves no room for an ending zero, so reading it as a plain C string
  // would run on into the bytes that follow.
  std::string unterminated = bin_paper({{std::string(64, 'u'), model}, {"uni_ww", float_bytes({1})}});
  // The directory is in order here and the fault lies inside the model entry, which is why this
  // case expects a different code from the others.
  std::string bad_names = bin_paper({{"uni_model", len_block(std::string(8, '\xff'))}, {"uni_ww", float_bytes({1})}});
  struct damage_case {
    const char* what;
    const std::string* bytes;
    int rc;
  } cases[] = {{"offset past the end", &past_end, 28693},
               {"count past the end", &huge_count, 28693},
               {"unterminated name", &unterminated, 28693},
               {"names block too short", &bad_names, static_cast<int>(0x80000000u)}};
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so that names read in one case can't hide or cause a failure in
    // the next.
    tfidf_world w;
    w.bin_paper(*c.bytes);
    eftr::freetxt_input& r = w.f.record();
    EXPECT_EQ(w.f.gen_rbm_ww_res("uni_model", "uni_ww", "uni_lso", &r.rbm_uni, &r.ww_uni, &r.lso_uni), c.rc);
    EXPECT_TRUE(r.rbm_uni.names.empty());
  }
  // A paper that isn't there gives the same code as a damaged directory, so the code alone doesn't
  // tell the two apart.
  tfidf_world no_data;  // no "ATTR_BIN_PAPER_DATA"
  eftr::freetxt_input& r = no_data.f.record();
  EXPECT_EQ(no_data.f.gen_rbm_ww_res("uni_model", "uni_ww", "uni_lso", &r.rbm_uni, &r.ww_uni, &r.lso_uni), 28693);
}

TEST(FreetxtFactory, ResplitSentencesPhonemesAndTheFiniteStateText) {
  ft_world w;
  EXPECT_EQ(w.f.gen_onebest_sents(), k_not_found);  // no re-split tree
  EXPECT_EQ(w.f.gen_fsm_content(), k_not_found);
  // The text is taken over as it stands, line break included; this step doesn't parse it.
  put_heap_string(&w.heap, "T 0 1 hello\nF 1", w.named("fsm"), "content", 0x101);
  ASSERT_EQ(w.f.gen_fsm_content(), 0);
  EXPECT_EQ(w.f.record().fsm, "T 0 1 hello\nF 1");

  paper_info_mgr resplit;
  DOMElement* root = nullptr;
  resplit.create_root("resplit", &root, &w.heap);
  // Set after the factory got the context, and still seen by it, because the context is read when
  // the sentences are generated.
  w.ctx.resplit_tree = &resplit;
  w.ctx.resplit_root = root;
  // Sentences, words and phones carry the same attributes, so one helper builds all three levels.
  auto node = [&](DOMElement* parent, const char* level, const char* content, int beg, int end, float gwpp) {
    DOMElement* n = resplit.create_child(parent, -1, level, 1, 1, 1);
    put_heap_string(&w.heap, content, n, "content", 0x101);
    put_heap_value(&w.heap, "beg_pos", n, static_cast<std::uint32_t>(beg), 0x101);
    put_heap_value(&w.heap, "end_pos", n, static_cast<std::uint32_t>(end), 0x101);
    put_private_value(&w.heap, n, "gwpp", gwpp, 0x101);
    return n;
  };
  // The sentence's own positions are 0 and 0, while 3 and 9 are expected below: the start of its
  // first phone and the end of its last. Content and gwpp do come from the sentence node.
  DOMElement* s = node(root, "sentence", "hi you", 0, 0, 0.7f);
  DOMElement* hi = node(s, "word", "hi", 3, 9, 0.8f);
  node(hi, "phone", "hh", 3, 5, 0.5f);
  node(hi, "phone", "ay", 6, 9, 0.6f);
  // Its own positions 9 to 12 are ignored, as the expected zeros show.
  node(root, "sentence", "sil", 9, 12, 0.1f);  // no phones: 0 .. 0
  ASSERT_EQ(w.f.gen_onebest_sents(), 0);
  ASSERT_EQ(w.f.gen_onebest_phoneme(), 0);
  const auto& sents = w.f.record().onebest_sents;
  ASSERT_EQ(sents.size(), 2u);
  EXPECT_EQ(sents[0].content, "hi you");
  EXPECT_EQ(sents[0].beg_pos, 3);
  EXPECT_EQ(sents[0].end_pos, 9);
  EXPECT_FLOAT_EQ(sents[0].gwpp, 0.7f);
  EXPECT_EQ(sents[1].beg_pos, 0);
  EXPECT_EQ(sents[1].end_pos, 0);
  const auto& phones = w.f.record().onebest_phonemes;
  // The phones of all sentences go into one flat list, and a sentence without phones adds nothing
  // to it.
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_EQ(phones[1].content, "ay");
  EXPECT_FLOAT_EQ(phones[1].gwpp, 0.6f);
}

TEST(FreetxtFactory, AFilterWithoutItsResourceStopsTheWarmUp) {
  pexapi_test::test_log log;
  tfidf_world w;
  // Takes away one resource that the filters need; everything else the warm-up reads is still in
  // place.
  w.ctx.stopwords = nullptr;
  ASSERT_EQ(w.f.produce(""), 0);
  // The filters' code is passed on unchanged.
  EXPECT_EQ(w.f.warm_data(), 1282);
  EXPECT_NE(log.text().find("filter_factory_ warm_data failed!"), std::string::npos);
  ft_world silent;  // a topic answer, no recognised word
  silent.sentence(silent.pchild(silent.named("topic"), "part"), 0, {"cat"});
  ASSERT_EQ(silent.f.produce(""), 0);
  // This world gives the filters no stop words either, yet the missing speech is what gets
  // reported, so the recognised words are read before the filters are warmed.
  EXPECT_EQ(silent.f.warm_data(), k_no_speech);
  EXPECT_NE(log.text().find("gen onebest words failed!"), std::string::npos);
}

// An order calculator reading the paper entry "fc" (what "rbm_ww_name" configures).
struct fc_order : eftr::freetxt_onebest_uni_rbm_ww_hit_order {
  // Sets the entry name directly in the member, so the test needs no configuration and no init
  // call.
  fc_order() : eftr::freetxt_onebest_uni_rbm_ww_hit_order("uni_rbm_ww_hit_fc") { rbm_ww_name_ = "fc"; }
};

// Each case checks the look-up twice: by its return code, and by the value the calculator gives
// when it does the look-up itself.
TEST(FreetxtFactory, OrderCalculatorsReadTheirWeightsFromThePaper) {
  const std::string model = model_entry({"the", "dog"}, {{0.5f, -0.5f}, {1.0f, 1.0f}}, {0.1f, 0.2f});
  auto sig = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
  // "the" heard at 0.9: inputs (0.9, 0); the later "fc" entry's weights count.
  const double want = 1 + 2 * sig(0.1 + 0.5 * 0.9) + 3 * sig(0.2 + 0.9);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    int code;
    double value;
  } cases[] = {
      {"the later of two entries", {{"uni_model", model}, {"uni_ww", float_bytes({9})}, {"fc", float_bytes({7, 7, 7})},
                                    {"fc", float_bytes({1, 2, 3})}}, 0, want},
      {"no entry of the name", {{"uni_model", model}, {"uni_ww", float_bytes({9})}, {"fcx", float_bytes({1, 2, 3})}},
       28693, 0},
      {"an entry without values", {{"uni_model", model}, {"uni_ww", float_bytes({9})}, {"fc", std::string()}},
       static_cast<int>(0x80000000), 0},
  };
  for (const auto& c : cases) {
    tfidf_world w;
    w.bin_paper(bin_paper(c.entries));
    ASSERT_EQ(w.f.produce(""), 0);
    // The warm-up succeeds in all three cases, since it doesn't read "fc"; a missing or empty
    // entry shows first in the calculator.
    ASSERT_EQ(w.f.warm_data(), 0);
    fc_order calc;
    ASSERT_EQ(calc.set_input(&w.f.record()), 0);
    std::vector<float> got;
    // Names are compared in full, so "fcx" doesn't serve for "fc". An entry that is found but
    // empty gets a different code from one that isn't found.
    EXPECT_EQ(calc.load_paper_weights("fc", &got), c.code) << c.what;
    // When the weights can't be read the value is 0. The calculator doesn't fall back to "uni_ww",
    // although that entry is in the paper.
    EXPECT_NEAR(calc.value(), c.value, 1e-5) << c.what;
  }
  // No binary paper at all: the entry is not found.
  tfidf_world none;
  fc_order calc;
  // The record is passed on without a warm-up, since this case is about the look-up in the paper
  // and no value is taken.
  ASSERT_EQ(calc.set_input(&none.f.record()), 0);
  std::vector<float> got;
  EXPECT_EQ(calc.load_paper_weights("fc", &got), 28693);
}

}  // namespace freetxt_factory_test
