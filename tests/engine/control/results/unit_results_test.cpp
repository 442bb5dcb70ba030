// Unit results on evaluation trees: item addressing, the flow's result
// node name, the unit walk with its alignment marks, speech exceptions, the text capacity, and
// the score-record and unsigned-value attributes with their pools.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/control/results/unit_results.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/ret_code.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "tests/engine/data/datatrees/testutil/category_store.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

namespace {

using pexa::unit_results;

// Expected codes are spelled as numbers here, so a renumbered engine code fails these tests. In
// decimal, k_no_more is 19 and k_not_found is 2055.
constexpr int k_invalid = 6, k_no_more = 0x13, k_no_level = 0x23, k_too_small = 0x24, k_not_found = 0x807;
constexpr int k_not_evaluated = 0x200D, k_param_not_set = 0x22;

// The evaluation data of category "cat" with items atoms: the root is item node 0 (named after the
// category), further items are its children "item1", "item2", ...
std::unique_ptr<eva_data_mgr> make_data(datatrees_test::category_store* store, heap_mgr* heap, int items) {
  // The empty atom stands for the root and counts as one item: items = 3 gives "", "cat\item1" and
  // "cat\item2".
  std::vector<std::string> atoms{""};
  for (int i = 1; i < items; ++i) atoms.push_back("cat\\item" + std::to_string(i));
  const auto indexes = store->item_indexes;  // the test's own count of configured items stays
  store->category("cat", atoms);
  store->item_indexes = indexes;
  auto dm = std::make_unique<eva_data_mgr>();
  // ASSERT_EQ cannot be used in a function that returns a value, so a failed creation is recorded
  // and the tree is still returned.
  EXPECT_EQ(dm->create_from_category(store, "cat", heap), 0);
  return dm;
}

using test_store = datatrees_test::category_store;

// The instance: parameters from a table, status 3 unless a test changes it.
class test_host final : public pexa::result_host {
 public:
  // Flow type "0" leads to flow0 of the fixture's table, so by default scores come from
  // "NODE_RESULT". Tests change or erase entries to reach the other paths.
  std::map<std::string, std::string> params{{"result_type", "score"}, {"flow_type", "0"}};
  std::int32_t current = pexa::status_final_evaluated;
  int status_checks = 0;

  std::int32_t get_param(const char* name, char* out) override {
    auto it = params.find(name);
    if (it == params.end()) return scom::ret_code(scom::ec::param_not_set);
    std::strcpy(out, it->second.c_str());
    return 0;
  }
  // Calls are counted so that a test can tell a refusal made before the status check from one made
  // by it.
  std::int32_t check_status(std::int32_t expected) override {
    ++status_checks;
    return current == expected ? 0 : k_not_evaluated;
  }
  std::int32_t status() override { return current; }
};

// Fifteen consecutive floats make each field distinct: record_of(40) runs from 40 in words[0] to
// 54 in words[14].
tagPXEScoreResult record_of(float first) {
  tagPXEScoreResult r;
  for (int i = 0; i < 15; ++i) r.words[i] = first + static_cast<float>(i);
  return r;
}

// Everything get_result writes, preset to marks so untouched outputs show.
struct outputs {
  tagPXEScoreResult score = record_of(-100);
  char text[64];
  int capacity = sizeof text;
  int pron_error = -7;
  int exception = -7;
  std::uint32_t begin = 77777;
  std::uint32_t end = 77777;
  // The buffer holds marks only and no zero byte. text_up_to_mark therefore needs at least one
  // mark left after the copied text, and expected texts must not contain '#'. The longest text
  // here is 20 of 64 bytes.
  outputs() { std::memset(text, '#', sizeof text); }
  std::string text_up_to_mark() const { return std::string(text, strcspn(text, "#")); }
};

// Builds the evaluation tree, the paper trees hung on it and their attributes, then reads them
// through get(). A test calls make_tree first, since the other builders need its nodes. Attribute
// values are put through heap_, which is declared first and so destroyed last, after the trees.
// Papers and exceptions are handed over as raw pointers, so the fixture owns them.
class UnitResults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flow number selects the entry: flow type "2" reads "flow2" and gives the result node
    // name "rec_score". The empty "flow3" exercises the fallback to "NODE_RESULT".
    store_.texts["cat\\flow_structure"] = {{"flow0", "NODE_RESULT"}, {"flow1", "rec_paper"}, {"flow2", "rec_score"},
                                           {"flow3", ""}};
    store_.item_indexes["cat"] = 3;
  }

  // The new tree is built before the old one is released. Nodes taken from the former tree are
  // invalid afterwards, so tests that loop over rows build their nodes again for each row.
  void make_tree(int items) { tree_ = make_data(&store_, &heap_, items); }

  // A unit node below parent with its text, span, error and (when given) alignment mark.
  DOMElement* unit(DOMElement* parent, const char* tag, const char* content, std::uint32_t begin, std::uint32_t end,
                   int error, int mark = -1) {
    // The node is created by the current paper_, so new_paper must have run and parent must belong
    // to that same paper. Siblings are later addressed in the order they were created here.
    DOMElement* n = paper_->create_child(parent, -1, tag, paper_info_mgr_i::kind_paper, 1, 1);
    EXPECT_EQ(put_private_attr_text(&heap_, n, "content", content), 0);
    EXPECT_EQ(put_uint_attr(&heap_, "beg_pos", n, begin), 0);
    EXPECT_EQ(put_uint_attr(&heap_, "end_pos", n, end), 0);
    EXPECT_EQ(put_private_value(&heap_, n, "perr_msg", std::int32_t{error}, 0x101), 0);
    // The default of -1 writes no mark at all, which is a different case from a mark of 0.
    if (mark >= 0) {
      EXPECT_EQ(put_private_value(&heap_, n, "dp_message", std::int32_t{mark}, 0x101), 0);
    }
    return n;
  }

  // A result tree of paper information under the item node; returns its root.
  DOMElement* result_tree(DOMElement* item, const char* name) {
    // The holder is a node of the evaluation tree, while the returned root belongs to the paper
    // attached to it. Scores meant for the paper go on the returned root.
    DOMElement* holder = tree_->create_by_path(name, item, 1, 1, 1);
    return new_paper(holder);
  }

  // A new paper tree (root "paper") units are made in from now on, hung on holder when given.
  DOMElement* new_paper(DOMElement* holder) {
    // Older papers stay in the list because holders in the tree still refer to them; only paper_
    // moves on to the newest.
    papers_.push_back(std::make_unique<paper_info_mgr>());
    paper_ = papers_.back().get();
    DOMElement* root = nullptr;
    EXPECT_EQ(paper_->create_root("paper", &root, nullptr), 0);
    if (holder) EXPECT_EQ(tree_->set_paper_info(holder, paper_), 0);
    return root;
  }

  // The item's own score record (and a speech exception when given) on "NODE_RESULT".
  DOMElement* item_scores(DOMElement* item, float first, int exception = 0) {
    DOMElement* n = tree_->create_by_path("NODE_RESULT", item, 1, 1, 1);
    // A negative first value stores no record, which gives a result node without scores.
    if (first >= 0) {
      EXPECT_EQ(put_record_attr(&heap_, n, "score_struct", record_of(first), 0x101), 0);
    }
    if (exception) set_exception(n, exception);
    return n;
  }

  // The node is given a plain pointer, so the exception object is kept in exceptions_ for the rest
  // of the test. A failed assertion leaves only this helper, not the calling test.
  void set_exception(DOMElement* node, int code) {
    exceptions_.push_back(std::make_unique<TException>());
    exceptions_.back()->set_code(code, true);
    ASSERT_EQ(put_exception_attr(&heap_, node, exceptions_.back().get()), 0);
  }

  // The paper of flow 1 below item: two sentences; the first word "hello" has the syllables
  // "hel" (0), "lo" (64), "lo2" (0) and the phones "h" and "e" under "hel".
  void flow1_paper(DOMElement* item) {
    // The root's text and span are put by hand rather than through unit(), which would also write
    // an error. The root must have none, so that a test can see the caller's error value stay.
    DOMElement* root = result_tree(item, "rec_paper");
    EXPECT_EQ(put_private_attr_text(&heap_, root, "content", "hello world good day"), 0);
    EXPECT_EQ(put_uint_attr(&heap_, "beg_pos", root, 0), 0);
    EXPECT_EQ(put_uint_attr(&heap_, "end_pos", root, 900), 0);
    DOMElement* s0 = unit(root, "sentence", "hello world", 0, 400, 1);
    unit(root, "sentence", "good day", 400, 900, 0);
    // Creating the words after the second sentence does not disturb addressing, because indexes
    // count among siblings: "hello" is word 0 and "world" word 1 of sentence 0.
    DOMElement* hello = unit(s0, "word", "hello", 10, 200, 2);
    unit(s0, "word", "world", 200, 400, 3);
    DOMElement* hel = unit(hello, "syll", "hel", 10, 100, 0, 0);
    unit(hello, "syll", "lo", 100, 150, 0, 64);
    unit(hello, "syll", "lo2", 150, 200, 5, 0);
    unit(hel, "phone", "h", 10, 50, 0);
    unit(hel, "phone", "e", 50, 100, 9);
  }

  // A new unit_results is made for each call, so changes to the host, the store or the tree
  // between two calls take effect at once.
  std::int32_t get(int item, int s, int w, int y, int p, outputs* o) {
    unit_results r(host_, tree_.get(), &store_);
    return r.get_result(item, s, w, y, p, &o->score, o->text, o->capacity, &o->pron_error, &o->exception, &o->begin,
                        &o->end);
  }

  heap_mgr heap_;
  test_store store_;
  test_host host_;
  std::unique_ptr<eva_data_mgr> tree_;
  std::vector<std::unique_ptr<paper_info_mgr>> papers_;
  paper_info_mgr* paper_ = nullptr;
  std::vector<std::unique_ptr<TException>> exceptions_;
};

// Item -1 is the root for any tree. In a single-item tree it is the only valid index; with several
// items, 0 is the root too and higher numbers are item nodes. The upper bound is the configured
// count, inclusive: with 2 configured, item 2 is found and item 3 is invalid.
TEST_F(UnitResults, ItemIndexesByItemCount) {
  struct row {
    int tree_items, configured, item, code;
    int node;  // expected item node index (-1: the root)
  };
  const row rows[] = {
      {1, 3, -1, 0, -1},     {1, 3, 0, k_invalid, 0},  {1, 3, 1, k_invalid, 0},   {1, 3, -2, k_invalid, 0},
      {3, 2, -1, 0, -1},     {3, 2, 0, 0, -1},         {3, 2, 1, 0, 1},           {3, 2, 2, 0, 2},
      {3, 2, 3, k_invalid, 0}, {3, 2, -2, k_invalid, 0},
      // The configured count itself passes, but the tree has no node of that index.
      {3, 3, 3, k_no_more, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "items " << r.tree_items << " configured " << r.configured << " item " << r.item);
    make_tree(r.tree_items);
    store_.item_indexes["cat"] = r.configured;
    unit_results results(host_, tree_.get(), &store_);
    // The heap's address serves as a recognisable non-null value that is no tree node. It is
    // compared but never dereferenced.
    DOMElement* node = reinterpret_cast<DOMElement*>(&heap_);
    EXPECT_EQ(results.get_item_node(r.item, &node), r.code);
    DOMElement* want = reinterpret_cast<DOMElement*>(&heap_);  // untouched on failure
    if (r.code == 0) want = r.node < 0 ? tree_->get_root() : tree_->item_at(r.node);
    EXPECT_EQ(node, want);
  }
}

// The root's scores start at 10 and those of item 2 at 50, so the first word alone tells which
// item was read. Item 4 exceeds the configured count of 3 and is refused.
TEST_F(UnitResults, ItemsZeroAndMinusOneReadTheRootsScores) {
  make_tree(3);
  item_scores(tree_->get_root(), 10);
  flow1_paper(tree_->get_root());
  item_scores(tree_->item_at(2), 50);
  flow1_paper(tree_->item_at(2));
  for (int item : {-1, 0}) {
    outputs o;
    ASSERT_EQ(get(item, -1, -1, -1, -1, &o), 0);
    EXPECT_EQ(o.score.words[0], 10);
  }
  outputs o;
  ASSERT_EQ(get(2, -1, -1, -1, -1, &o), 0);
  EXPECT_EQ(o.score.words[0], 50);
  EXPECT_EQ(get(4, -1, -1, -1, -1, &o), k_invalid);
}

// The score belongs to the item and is the same at every level; only text, span and error follow
// the unit address. A node without an exception yields 0, written over the preset -7, whereas a
// missing error leaves the preset alone.
TEST_F(UnitResults, UnitsGiveTheItemsScoreWithTheirOwnTextSpanAndError) {
  make_tree(1);
  item_scores(tree_->get_root(), 10);
  flow1_paper(tree_->get_root());
  struct row {
    int s, w, y, p;
    const char* text;
    std::uint32_t begin, end;
    int error;
  };
  const row rows[] = {
      {-1, -1, -1, -1, "hello world good day", 0, 900, -7},  // the root has no error: caller's value stays
      {1, -1, -1, -1, "good day", 400, 900, 0},
      {0, 0, -1, -1, "hello", 10, 200, 2},
      {0, 1, -1, -1, "world", 200, 400, 3},
      {0, 0, 0, -1, "hel", 10, 100, 0},
      {0, 0, 1, -1, "lo2", 150, 200, 5},  // "lo" is marked 64 and not counted
      {0, 0, 0, 1, "e", 50, 100, 9},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    outputs o;
    ASSERT_EQ(get(-1, r.s, r.w, r.y, r.p, &o), 0);
    const tagPXEScoreResult want = record_of(10);
    EXPECT_EQ(std::memcmp(&o.score, &want, sizeof want), 0);
    EXPECT_EQ(o.text_up_to_mark(), r.text);  // no terminating zero is written
    EXPECT_EQ(o.begin, r.begin);
    EXPECT_EQ(o.end, r.end);
    EXPECT_EQ(o.pron_error, r.error);
    EXPECT_EQ(o.exception, 0);
  }
}

// An index past the last counted unit gives k_no_more, one below -1 gives k_invalid. Syllable 2 of
// "hello" is missing although three syllable nodes exist, since the one marked 64 is skipped and
// only indexes 0 and 1 remain.
TEST_F(UnitResults, MissingOrInvalidUnitAddresses) {
  make_tree(1);
  item_scores(tree_->get_root(), 10);
  flow1_paper(tree_->get_root());
  struct row {
    int s, w, y, p, code;
  };
  const row rows[] = {
      {2, -1, -1, -1, k_no_more}, {0, 2, -1, -1, k_no_more}, {0, 0, 2, -1, k_no_more},
      {0, 0, 0, 2, k_no_more},    {-2, -1, -1, -1, k_invalid}, {0, -5, -1, -1, k_invalid},
      {0, 0, -2, -1, k_invalid},  {0, 0, 0, -2, k_invalid},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.s << " " << r.w << " " << r.y << " " << r.p);
    outputs o;
    EXPECT_EQ(get(-1, r.s, r.w, r.y, r.p, &o), r.code);
    EXPECT_EQ(o.text_up_to_mark(), "");
    EXPECT_EQ(o.begin, 77777u);
  }
}

// Syllables marked 32 or 64 are passed over, and one without a mark takes over the mark before it.
// Of the six, numbers 0, 2 and 5 count and get indexes 0, 1 and 2. The fifth has no mark, inherits
// 32 and drops out, while 7 counts like 0.
TEST_F(UnitResults, AlignmentMarksDecideWhichSyllablesAndPhonesCount) {
  DOMElement* root = new_paper(nullptr);
  // The sentence and word levels are -1 in each address, so the syllables are looked up directly
  // below the paper's root.
  paper_info_mgr* paper = paper_;
  // Marks 0, 64, 0, 32, (none: keeps 32), 7.
  const int marks[] = {0, 64, 0, 32, -1, 7};
  DOMElement* sylls[6];
  for (int i = 0; i < 6; ++i) sylls[i] = unit(root, "syll", std::to_string(i).c_str(), 0, 0, 0, marks[i]);
  // Phones are judged by their syllable's mark: those of syllable 1 (64) are never counted.
  DOMElement* p0 = unit(sylls[0], "phone", "a", 0, 0, 0, 64);
  // The phone before this one carries 64 itself and is still expected at index 0, which puts this
  // one at index 1.
  DOMElement* p1 = unit(sylls[0], "phone", "b", 0, 0, 0);
  unit(sylls[1], "phone", "c", 0, 0, 0, 0);

  struct row {
    int sentence, syllable, phone;
    DOMElement* want;  // null: 19
  };
  const row rows[] = {
      {-1, 0, -1, sylls[0]}, {-1, 1, -1, sylls[2]}, {-1, 2, -1, sylls[5]}, {-1, 3, -1, nullptr},
      {-1, 0, 0, p0},        {-1, 0, 1, p1},        {-1, 0, 2, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.syllable << " " << r.phone);
    DOMElement* node = nullptr;
    const std::int32_t rc = unit_results::get_sub_level_inst(paper, &node, pexa::sub_level{-1, r.sentence, -1, r.syllable, r.phone});
    EXPECT_EQ(rc, r.want ? 0 : k_no_more);
    EXPECT_EQ(node, r.want);
  }
  DOMElement* node = nullptr;
  EXPECT_EQ(unit_results::get_sub_level_inst(nullptr, &node, pexa::sub_level{}), k_invalid);
  EXPECT_EQ(node, nullptr);
}

// With the flow's paper missing, the codes 0x7001 and 0x7011 turn the call into a success without
// scores, but 0x7003 does not. The exception is written even when the call fails with k_not_found
// or k_no_level. It stays at -7 only when the configured result node itself is absent, because
// that ends the call first.
TEST_F(UnitResults, SpeechExceptionsWithMissingResultTrees) {
  struct row {
    int exception;
    const char* flow;  // flow_type
    bool configured_node;  // the flow's configured result node exists (without paper information)
    int code;
  };
  const row rows[] = {
      // NODE_RESULT carries the exception; flow 1's result tree is missing.
      {0x7001, "0", false, 0},
      {0x7011, "0", false, 0},
      {0x7003, "0", false, k_not_found},
      {0, "0", false, k_not_found},
      // Flow 2's result node exists but has no paper information: no level.
      {0, "2", true, k_no_level},
      // Flow 2's configured result node does not exist at all.
      {0x7001, "2", false, k_no_more},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.exception << " flow " << r.flow);
    make_tree(1);
    host_.params["flow_type"] = r.flow;
    // No score record is stored, only the exception, so the score output must keep its preset in
    // every row.
    item_scores(tree_->get_root(), -1, r.exception);
    if (r.configured_node) tree_->create_by_path("rec_score", tree_->get_root(), 1, 1, 1);
    outputs o;
    EXPECT_EQ(get(-1, -1, -1, -1, -1, &o), r.code);
    const tagPXEScoreResult untouched = record_of(-100);
    EXPECT_EQ(std::memcmp(&o.score, &untouched, sizeof untouched), 0);
    EXPECT_EQ(o.exception, r.code == k_no_more ? -7 : r.exception);
    EXPECT_EQ(o.text_up_to_mark(), "");
    EXPECT_EQ(o.pron_error, -7);
    EXPECT_EQ(o.begin, 77777u);
    EXPECT_EQ(o.end, 77777u);
  }
}

// Scores and units come from different trees: flow 2 supplies the score and the exception from
// "rec_score", while the text "hello" can only come from flow 1's "rec_paper", as the second paper
// has no units.
TEST_F(UnitResults, ScoresFromTheFlowsConfiguredResultTree) {
  make_tree(1);
  item_scores(tree_->get_root(), 10);
  flow1_paper(tree_->get_root());
  DOMElement* scored = result_tree(tree_->get_root(), "rec_score");
  // For a configured result tree the record sits on the paper's root; for "NODE_RESULT" it sits on
  // the evaluation tree's node itself.
  ASSERT_EQ(put_record_attr(&heap_, scored, "score_struct", record_of(70), 0x101), 0);
  set_exception(scored, 0x7008);
  host_.params["flow_type"] = "2";
  outputs o;
  ASSERT_EQ(get(-1, 0, 0, -1, -1, &o), 0);
  EXPECT_EQ(o.score.words[0], 70);
  EXPECT_EQ(o.exception, 0x7008);
  EXPECT_EQ(o.text_up_to_mark(), "hello");

  // A flow whose configured result node is empty scores from the item's "NODE_RESULT".
  host_.params["flow_type"] = "3";
  outputs e;
  ASSERT_EQ(get(-1, 0, 0, -1, -1, &e), 0);
  EXPECT_EQ(e.score.words[0], 10);
  EXPECT_EQ(e.exception, 0);
}

// The status stays "evaluating" throughout, so a different code shows a check that comes before
// the status check. The result type is judged first, and a missing tree is also reported ahead of
// the status.
TEST_F(UnitResults, RefusalsBeforeTheTreeIsRead) {
  make_tree(1);
  item_scores(tree_->get_root(), 10);
  flow1_paper(tree_->get_root());
  host_.current = pexa::status_evaluating;

  host_.params["result_type"] = "rec_binary";
  outputs o;
  EXPECT_EQ(get(-1, -1, -1, -1, -1, &o), 3);
  EXPECT_EQ(host_.status_checks, 0);

  host_.params.erase("result_type");
  EXPECT_EQ(get(-1, -1, -1, -1, -1, &o), k_param_not_set);

  host_.params["result_type"] = "score";
  EXPECT_EQ(get(-1, -1, -1, -1, -1, &o), k_not_evaluated);
  // A count of 1 also shows that the earlier call with the missing parameter never reached the
  // status check.
  EXPECT_EQ(host_.status_checks, 1);

  unit_results no_data(host_, nullptr, &store_);
  EXPECT_EQ(no_data.get_result(-1, -1, -1, -1, -1, &o.score, o.text, o.capacity, &o.pron_error, &o.exception, &o.begin,
                               &o.end),
            0x622);
  // The same outputs went through all the refused calls, so the presets still being there covers
  // each of them.
  EXPECT_EQ(o.exception, -7);
  EXPECT_EQ(o.text_up_to_mark(), "");
}

// The flow is taken from the first character of the argument, or from the "flow_type" parameter
// when the argument is null or empty: "12" gives flow1 and so "rec_paper". The name is set even on
// failure, where it falls back to "NODE_RESULT".
TEST_F(UnitResults, ResultNodeNameOfAFlow) {
  make_tree(1);
  unit_results results(host_, tree_.get(), &store_);
  struct row {
    const char* flow;
    const char* flow_type;  // null: not set
    const char* want;
    int code;
  };
  const row rows[] = {
      {"1", "0", "rec_paper", 0},
      {"12", "0", "rec_paper", 0},  // only the first character counts
      {nullptr, "2", "rec_score", 0},
      {"", "1", "rec_paper", 0},
      {"3", "0", "NODE_RESULT", 0},  // configured empty
      {"9", "0", "NODE_RESULT", 0},  // not configured
      {nullptr, nullptr, "NODE_RESULT", k_param_not_set},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << (r.flow ? r.flow : "(none)"));
    if (r.flow_type)
      host_.params["flow_type"] = r.flow_type;
    else
      host_.params.erase("flow_type");
    // The old content shows that the name is replaced in every row, including the failing one.
    std::string name = "old";
    EXPECT_EQ(results.result_node_name(r.flow, &name), r.code);
    EXPECT_EQ(name, r.want);
  }
  // A category without "flow_structure".
  store_.texts.clear();
  std::string name;
  EXPECT_EQ(results.result_node_name("1", &name), 0x17);
  EXPECT_EQ(name, "NODE_RESULT");
}

// The length plus one must fit, although the terminator itself is not written: "hello" needs a
// capacity of 6. The check comes before the text, the begin position and the error are written, so
// a refusal leaves these as they were.
TEST_F(UnitResults, TextMustLeaveRoomForItsTerminator) {
  make_tree(1);
  item_scores(tree_->get_root(), 10);
  flow1_paper(tree_->get_root());
  for (int capacity : {5, 6}) {  // "hello" is 5 bytes
    SCOPED_TRACE(capacity);
    outputs o;
    o.capacity = capacity;
    const std::int32_t rc = get(-1, 0, 0, -1, -1, &o);
    if (capacity == 5) {
      EXPECT_EQ(rc, k_too_small);
      EXPECT_EQ(o.text_up_to_mark(), "");
      EXPECT_EQ(o.begin, 77777u);
      EXPECT_EQ(o.pron_error, -7);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(o.text_up_to_mark(), "hello");
    }
  }
  // A unit without text copies nothing, whatever the capacity.
  DOMElement* hello = nullptr;
  // The test has made a single paper, so the last one is flow 1's; sentence 0, word 0 is "hello".
  ASSERT_EQ(unit_results::get_sub_level_inst(papers_.back().get(), &hello, pexa::sub_level{-1, 0, 0, -1, -1}), 0);
  ASSERT_EQ(put_private_attr_text(&heap_, hello, "content", ""), 0);
  outputs o;
  o.capacity = 0;
  EXPECT_EQ(get(-1, 0, 0, -1, -1, &o), 0);
  EXPECT_EQ(o.text_up_to_mark(), "");
  // The begin position of "hello" is delivered, so empty text skips the copy without ending the
  // call.
  EXPECT_EQ(o.begin, 10u);
}

// A node without an exception and a null node both give 0, so callers cannot tell the two apart by
// the result.
TEST_F(UnitResults, ExceptionCodeOfANode) {
  make_tree(1);
  DOMElement* n = tree_->create_by_path("x", tree_->get_root(), 1, 1, 1);
  EXPECT_EQ(unit_results::get_exception_code(n), 0);
  EXPECT_EQ(unit_results::get_exception_code(nullptr), 0);
  set_exception(n, 0x7011);
  EXPECT_EQ(unit_results::get_exception_code(n), 0x7011);
}

// ---- records and unsigned values ----------------------------------------------------------------

class ScoreAttrs : public ::testing::Test {
 protected:
  // One item gives a tree with just the root, which carries the registry that make_data was
  // passed.
  void SetUp() override {
    tree_ = make_data(&store_, &heap_, 1);
    node_ = tree_->get_root();
  }
  heap_mgr heap_;
  test_store store_;
  std::unique_ptr<eva_data_mgr> tree_;
  DOMElement* node_ = nullptr;
};

TEST_F(ScoreAttrs, RecordsAreStoredAsPooledCopiesOfAllSixtyBytes) {
  tagPXEScoreResult r = record_of(1);
  const std::uint32_t pattern = 0xFFC00001u;  // a signalling NaN: carried fields keep their bits
  std::memcpy(&r.words[11], &pattern, 4);
  // With a null registry the value goes to the one recorded on the node. The pool found in heap_
  // further down proves that this is the same heap.
  ASSERT_EQ(put_record_attr(nullptr, node_, "score_struct", r, 0x101), 0);  // the node's registry
  r.words[0] = 999;  // the stored copy is independent
  const data_mgr_impl::private_attr* rec = find_private_attr("score_struct", node_);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->type, 0);
  EXPECT_EQ(rec->flags, 0x101);
  EXPECT_EQ(rec->size, 60);
  auto* pool = pool_of<tagPXEScoreResult>(&heap_);
  ASSERT_NE(pool, nullptr);
  // The first block holds 20 slots: one is taken by the stored copy and 19 are free.
  EXPECT_EQ(pool->in_use_count(), 1u);
  EXPECT_EQ(pool->free_count(), 19u);
  EXPECT_EQ(pool, heap_.find_pool<pool_no_reset<tagPXEScoreResult>>());

  tagPXEScoreResult back;
  ASSERT_EQ(read_record_attr("score_struct", node_, &back), 0);
  EXPECT_EQ(back.words[0], 1);
  // The field is compared as raw bits because a NaN is not equal to itself as a float.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &back.words[11], 4);
  EXPECT_EQ(bits, pattern);

  // Storing again replaces the node's record.
  ASSERT_EQ(put_record_attr(&heap_, node_, "score_struct", record_of(40), 0x101), 0);
  ASSERT_EQ(read_record_attr("score_struct", node_, &back), 0);
  // The last word of record_of(40) is 40 + 14 = 54, so the whole record was replaced and not just
  // its start.
  EXPECT_EQ(back.words[14], 54);
}

// Each put takes a fresh slot even though the attribute is the same, and the replaced values keep
// theirs. The 21st put adds a block of 10 to the first 20, leaving 30 - 21 = 9 free.
TEST_F(ScoreAttrs, PoolsStartWithTwentyAndGrowByTen) {
  for (int i = 0; i < 21; ++i) ASSERT_EQ(put_uint_attr(&heap_, "beg_pos", node_, static_cast<std::uint32_t>(i)), 0);
  auto* pool = pool_of<std::uint32_t>(&heap_);
  EXPECT_EQ(pool->block_count(), 2u);
  EXPECT_EQ(pool->free_count(), 9u);
  EXPECT_EQ(pool_of<std::uint32_t>(&heap_), pool);
  EXPECT_EQ(pool_of<std::uint32_t>(nullptr), nullptr);
}

TEST_F(ScoreAttrs, UnsignedValuesAndRestoredOnes) {
  // A value above the signed 32-bit range shows that nothing is lost or sign-converted on the way.
  ASSERT_EQ(put_uint_attr(&heap_, "end_pos", node_, 0xFFFFFFF0u), 0);
  const data_mgr_impl::private_attr* rec = find_private_attr("end_pos", node_);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->type, 2);
  EXPECT_EQ(rec->flags, 1);
  EXPECT_EQ(rec->size, 4);
  std::uint32_t v = 0;
  ASSERT_EQ(read_uint_attr(node_, "end_pos", &v, nullptr), 0);
  EXPECT_EQ(v, 0xFFFFFFF0u);

  // A restored value: read from its stored bytes; with a registry it becomes a live value.
  std::uint32_t restored = 1234;
  // The record refers to the local variable itself, without a copy, so the variable must live as
  // long as the node points to it.
  ASSERT_EQ(put_private_record(&heap_, node_, "beg_pos", &restored, 2, 0x111, 4, false), 0);
  ASSERT_EQ(read_uint_attr(node_, "beg_pos", &v, nullptr), 0);
  EXPECT_EQ(v, 1234u);
  EXPECT_EQ(find_private_attr("beg_pos", node_)->data, &restored);
  // Passing a registry makes the read change the node: the value moves into a slot of its own and
  // the flags go from 0x111 to 1. The earlier read without a registry left the record as it was.
  ASSERT_EQ(read_uint_attr(node_, "beg_pos", &v, &heap_), 0);
  // The record is looked up again, since the read may have replaced the one found before.
  rec = find_private_attr("beg_pos", node_);
  EXPECT_NE(rec->data, &restored);
  EXPECT_EQ(rec->flags, 1);
  EXPECT_EQ(*static_cast<std::uint32_t*>(rec->data), 1234u);
}

// Writes are refused for a null node, a null name, or a null registry when the node has none to
// offer. Reads separate bad arguments (k_invalid) from absent or too short values (k_not_found).
TEST_F(ScoreAttrs, RefusalsLeaveOutputsAlone) {
  DOMElement* no_heap = datatrees_test::child(node_, "bare");  // no "heap_mgr" of its own
  std::int16_t small = 5;
  // Two bytes are stored under this name, fewer than the 60 of a score record, so reading it as
  // one must report k_not_found.
  ASSERT_EQ(put_private_record(&heap_, node_, "small", &small, 1, 1, 2, false), 0);

  const tagPXEScoreResult r = record_of(3);
  EXPECT_EQ(put_record_attr(&heap_, nullptr, "s", r, 0x101), k_invalid);
  EXPECT_EQ(put_record_attr(&heap_, node_, nullptr, r, 0x101), k_invalid);
  EXPECT_EQ(put_record_attr(nullptr, no_heap, "s", r, 0x101), k_invalid);
  EXPECT_EQ(put_uint_attr(nullptr, "s", no_heap, 1), k_invalid);
  EXPECT_EQ(put_uint_attr(&heap_, nullptr, node_, 1), k_invalid);

  tagPXEScoreResult out = record_of(-1);
  std::uint32_t v = 99;
  EXPECT_EQ(read_record_attr("missing", node_, &out), k_not_found);
  EXPECT_EQ(read_record_attr("small", node_, &out), k_not_found);  // smaller than a record
  EXPECT_EQ(read_record_attr(nullptr, node_, &out), k_invalid);
  EXPECT_EQ(read_record_attr("s", nullptr, &out), k_invalid);
  EXPECT_EQ(read_uint_attr(node_, "missing", &v, &heap_), k_not_found);
  EXPECT_EQ(read_uint_attr(nullptr, "s", &v, nullptr), k_invalid);
  // Both outputs were passed to every refused read above, so one check at the end covers them all.
  EXPECT_EQ(out.words[0], -1);
  EXPECT_EQ(v, 99u);
}

}  // namespace
