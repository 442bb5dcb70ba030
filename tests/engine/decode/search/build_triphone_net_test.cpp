// The triphone expansion: regions of the paper, node names, contexts and arcs, and the count pass
// reserving exactly what the fill pass makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/search/build_lattice_net.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "engine/decode/search/build_test_net.h"

namespace {

using net_test::named;
using net_test::paper;
using net_test::pred_names;
using net_test::sentence_text;

// Builds small papers from text, expands them into triphone networks and compares node names,
// predecessors, penalties and return codes with hand-traced values. Most tests fill a paper, hand
// its tree and optional parameters to a builder, run CNetworkManager::BuildNetworkNode and then
// read the node array and the separate end node. Some cases run one builder through count and fill
// and require the two to agree. A return of 0 is success, and k_fail, the lowest int, is the
// failure code expected here.
constexpr int k_fail = static_cast<int>(0x80000000u);

// Gives the names in array order, so comparing with this list also pins the order in which nodes
// were filled. The start and end nodes are not in the array: "cat" as "k ah t" gives three names.
std::vector<std::string> names_of(const CBuildNetNode& b) {
  std::vector<std::string> out;
  for (int i = 0; i < b.node_count(); ++i) out.push_back(b.nodes()[i].name);
  return out;
}

// Records a test failure unless exactly one node has the name, but does not stop the test. With
// duplicates it returns the first match, with none it returns null, so check the result before
// reading through it.
const build_node* only(const CBuildNetNode& b, const std::string& name) {
  const auto found = named(b, name);
  EXPECT_EQ(found.size(), 1u) << name;
  return found.empty() ? nullptr : found[0];
}

// Tests membership only. Where a test compares the whole pred_names list instead, it also rules
// out extra arcs and fixes their order.
bool has_pred(const build_node* n, const std::string& name) {
  const auto p = pred_names(n);
  return std::find(p.begin(), p.end(), name) != p.end();
}

// Builds the sentences with a plain triphone builder (all counters 0) and the given parameters.
struct built {
  // The build runs inside the constructor, while the by-value param is still alive. A constructor
  // cannot use ASSERT macros, so the result goes into code for the test to assert.
  explicit built(const std::vector<sentence_text>& sentences, CBuildTriphoneNet::TTriphoneParam param = {}) {
    p.text(sentences);
    b.SetPaper(&p.tree);
    EXPECT_EQ(b.SetParam(&param), 0);
    code = CNetworkManager::BuildNetworkNode(&b);
  }
  // Declared before the builder, so it is destroyed after it: the builder holds a pointer to this
  // paper's tree.
  paper p;
  CBuildTriphoneNet b;
  int code = -1;
};

// The three penalties get different values, so a mix-up between silence, filler and speech shows
// up as a wrong number. The last two rows fill only the replacement list: their nodes carry a "0"
// after the phone and cost 30, which is none of the values set here. A filler costs 2 as an
// ordinary reading but 30 as a replacement, where it also gets a full triphone name.
TEST(TriphoneExpansion, EntryPenaltiesOfSilenceFillerReplacementAndSpeech) {
  CBuildTriphoneNet::TTriphoneParam param;
  param.sil_juxta_penl = 1.0f;
  param.fil_juxta_penl = 2.0f;
  param.speech_penalty = 3.0f;
  struct penalty_case {
    net_test::word_text word;
    const char* first_node;
    float penalty;
  };
  for (const penalty_case& c : {penalty_case{{"x", {"sil"}}, "sil", 1.0f},
                                {{"x", {"fil"}}, "fil", 2.0f},
                                {{"x", {"k ah t"}}, "sil-k+ah", 3.0f},
                                {{"x", {}, {"eh b"}}, "sil-eh0+b", 30.0f},
                                {{"x", {}, {"fil"}}, "sil-fil0+sil", 30.0f}}) {
    SCOPED_TRACE(c.first_node);
    built t({{c.word}}, param);
    ASSERT_EQ(t.code, 0);
    const build_node* n = only(t.b, c.first_node);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->label_info->penalty, c.penalty);
    EXPECT_EQ(n->label_info->kind, 1);
    net_test::expect_complete(t.b);
  }
}

// Traces one word through names, arcs, links, word boundaries and level entries. The outer
// contexts are "sil" because nothing stands before or after the word.
TEST(TriphoneExpansion, APronunciationAfterTheStartNode) {
  CBuildTriphoneNet::TTriphoneParam param;
  param.speech_penalty = 5.0f;
  built t({{{"cat", {"k ah t"}}}}, param);
  ASSERT_EQ(t.code, 0);
  const CBuildNetNode& b = t.b;
  EXPECT_EQ(names_of(b), (std::vector<std::string>{"sil-k+ah", "k-ah+t", "ah-t+sil"}));
  const build_node* n = b.nodes();
  EXPECT_EQ(pred_names(&n[0]), (std::vector<std::string>{"start"}));
  EXPECT_EQ(pred_names(&n[1]), (std::vector<std::string>{"sil-k+ah"}));
  EXPECT_EQ(pred_names(&n[2]), (std::vector<std::string>{"k-ah+t"}));
  EXPECT_EQ(pred_names(b.end_node()), (std::vector<std::string>{"ah-t+sil"}));
  EXPECT_FLOAT_EQ(n[0].label_info->penalty, 5.0f);
  // The speech penalty is charged once, on entering the word: 5 on the first phone and 0 on the
  // next.
  EXPECT_FLOAT_EQ(n[1].label_info->penalty, 0.0f);
  EXPECT_STREQ(n[1].label, "ah");
  EXPECT_STREQ(n[2].detail->left, "ah");
  EXPECT_STREQ(n[2].detail->label, "t");
  EXPECT_STREQ(n[2].detail->right, "sil");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(n[i].link, &n[i]);
    EXPECT_EQ(n[i].link_flag, 1);
  }
  // The indexes run alternative, sentence, word. With a single reading the word has one entry node
  // and one exit node, the first and last of the array.
  const TWordEntry& w = t.b.alternatives()[0][0].words[0];
  EXPECT_EQ(w.first_nodes, (node_set{&t.b.nodes()[0]}));
  EXPECT_EQ(w.last_nodes, (node_set{&t.b.nodes()[2]}));
  // Level entries: phone, word and sentence.
  const node_label_info* info = n[1].label_info;
  ASSERT_EQ(info->entry_count, 3);
  EXPECT_STREQ(info->entries[0].level, "phone");
  EXPECT_EQ(info->entries[0].index, 1);
  // Index 1 of three phones leaves one phone after it: 3 - 1 - 1 = 1.
  EXPECT_EQ(info->entries[0].remaining, 1);
  EXPECT_STREQ(info->entries[1].level, "word");
  EXPECT_STREQ(info->entries[2].level, "sentence");
  // Looking up a level that the node has no entry for gives null.
  EXPECT_EQ(find_level_entry(info, "syll"), nullptr);
}

// For "k ah fil" the middle node is named "k-ah+sil", yet its detail still says "fil" on the
// right. Only contexts are renamed: the filler or pause node itself keeps its bare name.
TEST(TriphoneExpansion, PauseAndFillerContextsAreNamedSilenceWhileTheDetailKeepsThem) {
  for (const char* last : {"fil", "sp"}) {
    SCOPED_TRACE(last);
    built t({{{"x", {std::string("k ah ") + last}}}});
    ASSERT_EQ(t.code, 0);
    const build_node* ah = only(t.b, "k-ah+sil");
    ASSERT_NE(ah, nullptr);
    EXPECT_STREQ(ah->detail->right, last);
    const build_node* tail = only(t.b, last);
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(tail->detail->label, last);
    net_test::expect_complete(t.b);
  }
}

// The final "d" of "bad" is made once for each phone that can follow, "k" and "g". Comparing whole
// predecessor lists shows that "ae-d+k" does not also lead into "d-g+ae", and the reverse.
TEST(TriphoneExpansion, APredecessorWithAnotherRightContextIsNotConnected) {
  built t({{{"bad", {"b ae d"}}, {"cat", {"k ae t", "g ae t"}}}});
  ASSERT_EQ(t.code, 0);
  EXPECT_EQ(pred_names(only(t.b, "d-k+ae")), (std::vector<std::string>{"ae-d+k"}));
  EXPECT_EQ(pred_names(only(t.b, "d-g+ae")), (std::vector<std::string>{"ae-d+g"}));
  net_test::expect_complete(t.b);
}

// "bad" can end in "d", in "d sp" or in "sil", so "cat" gets one entry node for left context "d"
// and one for "sil". The pause joins the "d" entry although its context name would normalise to
// "sil", and the "sil" entry accepts the real silence only.
TEST(TriphoneExpansion, AShortPauseJoinsEveryGroupButSilence) {
  built t({{{"bad", {"b ae d", "b ae d sp", "sil"}}, {"cat", {"k ae t"}}}});
  ASSERT_EQ(t.code, 0);
  const build_node* after_d = only(t.b, "d-k+ae");
  const build_node* after_sil = only(t.b, "sil-k+ae");
  EXPECT_TRUE(has_pred(after_d, "ae-d+k"));
  EXPECT_TRUE(has_pred(after_d, "sp"));
  EXPECT_EQ(pred_names(after_sil), (std::vector<std::string>{"sil"}));
  net_test::expect_complete(t.b);
}

TEST(TriphoneExpansion, AWordThatStartsWithFillerIsEnteredFromItsNeighbour) {
  built t(std::vector<sentence_text>{{{"cat", {"k ae t"}}, {"um", {"fil"}}}});
  ASSERT_EQ(t.code, 0);
  const build_node* fil = only(t.b, "fil");
  ASSERT_NE(fil, nullptr);
  EXPECT_TRUE(has_pred(fil, "ae-t+sil"));  // right context "fil" stands for silence
  net_test::expect_complete(t.b);
}

// The option is off by default. When it is on, the start is appended after the ordinary word ends,
// so the expected order matters.
TEST(TriphoneExpansion, StartToEndLetsTheEndFollowTheStart) {
  CBuildTriphoneNet::TTriphoneParam param;
  built plain({{{"cat", {"k ae t"}}}}, param);
  EXPECT_FALSE(has_pred(plain.b.end_node(), "start"));
  param.start_to_end = true;
  built t({{{"cat", {"k ae t"}}}}, param);
  ASSERT_EQ(t.code, 0);
  EXPECT_EQ(pred_names(t.b.end_node()), (std::vector<std::string>{"ae-t+sil", "start"}));
}

// A region from the first text node to the second gives two alternatives. They run side by side:
// "dog" is entered from the start, not from the end of "cat", and both last phones lead to the
// common end.
TEST(TriphoneExpansion, AlternativesShareTheStartAndTheEnd) {
  paper p;
  DOMElement* first = p.text({{{"cat", {"k ae t"}}}});
  DOMElement* second = p.text({{{"dog", {"d ao g"}}}});
  CBuildTriphoneNet b;
  CBuildTriphoneNet::TTriphoneParam param;
  param.region_start = first;
  param.region_end = second;
  ASSERT_EQ(b.SetParam(&param), 0);
  // The paper is set after the parameters here and before them in the struct built. Both calls
  // come before the build.
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  EXPECT_EQ(b.alternatives().size(), 2u);
  EXPECT_EQ(pred_names(only(b, "sil-k+ae")), (std::vector<std::string>{"start"}));
  EXPECT_EQ(pred_names(only(b, "sil-d+ao")), (std::vector<std::string>{"start"}));
  EXPECT_EQ(pred_names(b.end_node()), (std::vector<std::string>{"ae-t+sil", "ao-g+sil"}));
  net_test::expect_complete(b);
}

// Runs the count pass alone, since that already settles which sentences are read. The rows vary
// the root, the node name and the region limits.
TEST(TriphoneExpansion, RegionChoice) {
  struct region_case {
    const char* label;
    const char* root;
    const char* node_name;
    // A null entry becomes an empty std::function, which the loop tests before calling, so the
    // region stays at its defaults. The last argument is the node that holds the text.
    std::function<void(CBuildTriphoneNet::TTriphoneParam*, paper&, DOMElement*)> region;
    int code;
    std::size_t sentences;
  };
  // Counts sentences from 0 below the root: starting at index 1 of three leaves two sentences, and
  // ending at index 0 leaves one.
  auto sentence_at = [](paper& p, int i) { return p.tree.get_descendant(p.root, i, "sentence", 0); };
  const std::vector<region_case> cases = {
      {"content by default", "read_chapter", "content", nullptr, 0, 3},
      {"free_choice reads the choice", "free_choice", "choice", nullptr, 0, 3},
      {"free_choice without choice", "free_choice", "content", nullptr, k_fail, 0},
      {"read_word reads the word node", "read_word", "word", nullptr, 0, 3},
      {"no content node", "read_chapter", "topic", nullptr, k_fail, 0},
      {"start only runs to the last of its level", "read_chapter", "content",
       [&](auto* prm, paper& p, DOMElement*) { prm->region_start = sentence_at(p, 1); }, 0, 2},
      {"end only starts at the first of its level", "read_chapter", "content",
       [&](auto* prm, paper& p, DOMElement*) { prm->region_end = sentence_at(p, 0); }, 0, 1},
      {"levels differ", "read_chapter", "content",
       [&](auto* prm, paper& p, DOMElement* node) {
         // The start is the content node and the end is a sentence, so the limits lie on different
         // levels and the count must fail.
         prm->region_start = node;
         prm->region_end = sentence_at(p, 0);
       },
       k_fail, 0},
      {"a word range is one sentence", "read_chapter", "content",
       [&](auto* prm, paper& p, DOMElement*) {
         // The words are a, cat, sat, on, so indexes 1 to 2 select "cat" and "sat". They come from
         // different sentences of the paper, yet the region is read as one.
         prm->region_start = p.tree.get_descendant(p.root, 1, "word", 0);
         prm->region_end = p.tree.get_descendant(p.root, 2, "word", 0);
       },
       0, 1},
  };
  for (const region_case& c : cases) {
    SCOPED_TRACE(c.label);
    paper p(c.root);
    DOMElement* node = p.text({{{"a", {"ah"}}, {"cat", {"k ae t"}}}, {{"sat", {"s ae t"}}}, {{"on", {"aa n"}}}},
                              c.node_name);
    CBuildTriphoneNet::TTriphoneParam param;
    if (c.region) c.region(&param, p, node);
    CBuildTriphoneNet b;
    ASSERT_EQ(b.SetParam(&param), 0);
    b.SetPaper(&p.tree);
    ASSERT_EQ(b.CalcNodeCnt(), c.code);
    // After an expected failure the alternatives are not inspected, so the sentence number in
    // those rows has no effect.
    if (c.code != 0) continue;
    ASSERT_EQ(b.alternatives().size(), 1u);
    EXPECT_EQ(b.alternatives()[0].size(), c.sentences);
  }
}

// ---- count pass against fill pass -----------------------------------------------------------------

using edit_fn = std::function<void(TSentenceEntry*)>;

struct count_case {
  const char* label;
  std::vector<sentence_text> sentences;
  edit_fn edit;  // readings added to the sentence with that many words
};

// Runs the count and fill passes on one case. For two alternatives the same text is added twice
// and the region spans both copies. A failed ASSERT leaves only this helper, so the caller goes on
// with its next case.
template <class Builder>
void run_count_case(const count_case& c, bool two_alternatives) {
  paper p;
  DOMElement* first = p.text(c.sentences);
  DOMElement* second = two_alternatives ? p.text(c.sentences) : nullptr;
  net_test::scripted<Builder> b;
  b.edit = c.edit;
  if (second) {
    // This object ends with the block, before the build starts, so SetParam must have read what it
    // needs by the time it returns.
    CBuildLatticeNet::TLatticeParam param;
    param.region_start = first;
    param.region_end = second;
    param.start_to_end = true;
    // The plain builder takes a triphone set: a lattice set is derived from it.
    ASSERT_EQ(b.SetParam(&param), 0);
  }
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  // Stays 0 as long as the fill pass asks for no node beyond the count; the overfilling test shows
  // the other outcome.
  EXPECT_EQ(b.fill_error(), 0);
}

TEST(TriphoneExpansion, TheCountReservesExactlyWhatTheFillMakes) {
  // Attaches a reading to the word where it ends and notes the word where it starts: (2, 1) covers
  // "cat sat". The inner lambda captures by copy because it outlives this call. The size check
  // skips sentences too short to have the word.
  auto spanning = [](int word, int start, pron_list prons) {
    return [=](TSentenceEntry* s) {
      if (static_cast<int>(s->words.size()) > word) s->words[word].spanning.push_back({prons, start, 0});
    };
  };
  // A segmented reading is a list of segments, each with its own choice of pronunciations. "k ae"
  // followed by "t" or "d" therefore allows "k ae t" and "k ae d".
  auto segmented = [](int word, segmented_reading r) {
    return [=](TSentenceEntry* s) {
      if (static_cast<int>(s->words.size()) > word) s->words[word].segmented.push_back(r);
    };
  };
  const sentence_text cat_sat{{"the", {"dh ah", "dh iy"}}, {"cat", {"k ae t"}}, {"sat", {"s ae t"}}};
  // The rows aim at places where the two passes could disagree on copies per context. The reading
  // ending in "z", for example, gives "sat" a left neighbour that no plain reading of "cat"
  // provides.
  const std::vector<count_case> cases = {
      {"plain", {cat_sat}, nullptr},
      {"replacement readings", {{{"bed", {"b eh d"}, {"b ae d", "eh"}}, {"end", {"eh n d"}, {"ae n d"}}}}, nullptr},
      {"one-phone words", {{{"a", {"ah"}}, {"i", {"ay", "sil"}}, {"o", {"ow"}}}}, nullptr},
      {"silence inside a pronunciation", {{{"a", {"ah sil b"}}, {"b", {"sil k", "k fil", "fil"}}}}, nullptr},
      {"pause phones", {{{"x", {"sp k"}}, {"y", {"k sp"}}, {"z", {"sp"}}}}, nullptr},
      {"several sentences", {cat_sat, {{"on", {"aa n"}}}, {{"um", {"fil"}}, {"mat", {"m ae t"}}}}, nullptr},
      {"spanning reading", {cat_sat}, spanning(2, 1, {{"k", "ae", "t", "s", "ae", "t"}, {"k", "ae", "z"}})},
      {"spanning from the first word", {cat_sat}, spanning(1, 0, {{"dh", "ah", "k", "ae", "t"}})},
      {"spanning reading ending in a new phone", {cat_sat}, spanning(1, 0, {{"dh", "ah", "k", "ae", "z"}})},
      {"two segments", {cat_sat}, segmented(1, {{{"k", "ae"}}, {{"t"}, {"d"}}})},
      {"three segments", {cat_sat}, segmented(2, {{{"s", "ah"}}, {{"m"}}, {{"ay", "t"}, {"t"}}})},
      {"segments of the first word", {cat_sat}, segmented(0, {{{"dh"}}, {{"ah"}}})},
      {"segments with silence", {cat_sat}, segmented(1, {{{"sil"}}, {{"k", "ae", "t"}}})},
  };
  // Four runs per case: both builders, with one alternative and with two.
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      SCOPED_TRACE("base counters");
      run_count_case<CBuildTriphoneNet>(c, false);
    }
    {
      SCOPED_TRACE("test builder counters");
      run_count_case<CBuildTestNet>(c, false);
    }
    {
      SCOPED_TRACE("two alternatives");
      run_count_case<CBuildTestNet>(c, true);
      run_count_case<CBuildTriphoneNet>(c, true);
    }
  }
}

// Adds a reading across "cat sat" and a two-segment reading of "cat", then finds their nodes by
// the start word and segment number in the label info.
TEST(TriphoneExpansion, ReadingNodesCarryTheirStartWordAndSegment) {
  paper p;
  p.text({{{"the", {"dh ah"}}, {"cat", {"k ae t"}}, {"sat", {"s ae t"}}}});
  net_test::scripted<CBuildTestNet> b;
  b.edit = [](TSentenceEntry* s) {
    s->words[2].spanning.push_back({{{"k", "ae", "t", "s", "ae", "t"}}, 1, 0});
    s->words[1].segmented.push_back({{{"k", "ae"}}, {{"t"}}});
  };
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  int spanning = 0, segments = 0, pauses = 0;
  for (int i = 0; i < b.node_count(); ++i) {
    const node_label_info* info = b.nodes()[i].label_info;
    if (info->start_word == 1) ++spanning;
    if (info->segment >= 0) {
      ++segments;
      // The text holds no "sp", so this node is the pause the builder puts between segments. It is
      // numbered with the segment before it, 0, and has one segment left.
      if (std::string(b.nodes()[i].name) == "sp") {
        ++pauses;
        EXPECT_EQ(info->segment, 0);
        EXPECT_EQ(info->segments_left, 1);
      }
    }
  }
  EXPECT_GT(spanning, 0);
  EXPECT_GT(segments, 0);
  // Two segments have one gap, so the pause count is exact, while the two checks above ask only
  // that such nodes exist.
  EXPECT_EQ(pauses, 1);
}

// The expected numbers follow from the gaps: only the first sentence has two words, so there is
// one word gap, and both sentences are followed by a gap.
TEST(TriphoneExpansion, TheTestBuilderPutsSilencesBetweenWordsAndAfterSentences) {
  paper p;
  p.text({{{"the", {"dh ah"}}, {"cat", {"k ae t"}}}, {{"sat", {"s ae t"}}}});
  CBuildTestNet b;
  b.SetPaper(&p.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  // Two sentences: four sentence-gap nodes; one word gap.
  EXPECT_EQ(named(b, "sil").size(), 3u);
  // Each sentence gap has one "sil" and one "fil". The single word gap adds another "sil", which
  // makes three and two.
  EXPECT_EQ(named(b, "fil").size(), 2u);
  EXPECT_EQ(pred_names(only(b, "sil-k+ae")), (std::vector<std::string>{"sil"}));
  EXPECT_EQ(pred_names(b.end_node()), (std::vector<std::string>{"sil"}));
}

// A hook that fills one node more than the count reserved.
struct overfilling_net : CBuildTestNet {
  // Takes a slot during the fill that the inherited count did not plan for. The old frontier is
  // stored as the new node's predecessors before it is replaced. It is replaced only when SetNode
  // returns 0, so no pointer to a refused slot enters the frontier.
  void AddHeadFiller(node_list& frontier) override {
    const int k = cursor_++;
    if (SetNode("sil", k_node_hmm, k, arena().store(frontier), static_cast<int>(frontier.size()), nullptr, nullptr, 0,
                nullptr) == 0)
      frontier.assign(1, &nodes_[k]);
  }
};

// The log is opened before the build so that it can catch both messages: the one naming the limit
// and the one from the manager that gives up.
TEST(TriphoneExpansion, FillingBeyondTheCountStopsTheBuild) {
  net_test::module_log log;
  paper p;
  p.text({{{"the", {"dh ah"}}, {"cat", {"k ae t"}}}});
  overfilling_net b;
  b.SetPaper(&p.tree);
  EXPECT_EQ(CNetworkManager::BuildNetworkNode(&b), k_fail);
  EXPECT_EQ(b.fill_error(), k_fail);
  const std::string text = log.text();
  // node_count() is the number reserved by the count pass, so it matches the limit in the message
  // even after the overflow.
  EXPECT_NE(text.find("beyond the " + std::to_string(b.node_count()) + " counted."), std::string::npos);
  EXPECT_NE(text.find("CNetworkManager::BuildNetworkNode set node info failed."), std::string::npos);
}

// Filler and pause become silence, and one trailing "0", the mark seen in "sil-eh0+b", is removed.
// Only one is taken off, so "eh00" becomes "eh0" and not "eh".
TEST(TriphoneExpansion, PhoneNormalisation) {
  EXPECT_EQ(CBuildTriphoneNet::NormalisePhone("fil"), "sil");
  EXPECT_EQ(CBuildTriphoneNet::NormalisePhone("sp"), "sil");
  EXPECT_EQ(CBuildTriphoneNet::NormalisePhone("eh0"), "eh");
  EXPECT_EQ(CBuildTriphoneNet::NormalisePhone("eh00"), "eh0");
  EXPECT_EQ(CBuildTriphoneNet::NormalisePhone("sil"), "sil");
}

}  // namespace
