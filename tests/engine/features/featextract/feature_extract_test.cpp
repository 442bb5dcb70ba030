// The feature sub-module over an evaluation tree with a paper, a recognition paper, a user model
// and a test resource package: the first run's resources and failures, the level passes and the
// root lists, sharing with the user model, and the selection of root features.
#include "engine/features/featextract/feature_extract.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/heap_forms.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/fixtxt/fixtxt_posterior.h"
#include "engine/framework/getters.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace {

// The hexadecimal literal is unsigned and too large for int, so the cast turns it into the lowest
// 32-bit int, -2147483648.
constexpr int k_fail = static_cast<int>(0x80000000u);

// The getter's return code is dropped. The pointer starts as null, so a node without such a list
// answers null. The result is the stored list itself, not a copy, which lets tests compare
// addresses to see whether a list was replaced.
eftr::score_list* list_of(DOMElement* n, const char* name = "score_eftr") {
  eftr::score_list* l = nullptr;
  get_private_attr_data(name, n, &l);
  return l;
}

// A null list gives an empty vector, so an absent list and an empty one look alike here. Tests
// that must tell them apart look at list_of first.
std::vector<std::string> names_of(const eftr::score_list* l) {
  std::vector<std::string> out;
  if (l)
    for (const auto& e : *l) out.push_back(e.first);
  return out;
}

// The constructor builds everything a first run looks up: configuration, resources, a paper, a
// recognition tree, a user model and the group parameter. The sub-module under test is declared
// last, so it is destroyed before the objects it points to.
struct world {
  explicit world(bool shipped_lists = false) {
    EXPECT_EQ(u.load(), 0);
    cfghelper_featextract& c = u.cfg;
    c.res.package = "en";
    c.flow.rec_paper_name = "rec_paper";
    // With shipped_lists true the feature lists loaded by u.load() stay in force. Otherwise
    // set_lists swaps in four features whose results can be worked out by hand.
    if (!shipped_lists) set_lists();
    // The pack below holds no rejection resources. A name left in hmm_res_rej would make first_run
    // answer 1294, as FirstRunFailures shows.
    c.hmm_res_rej.clear();
    c.error_list_rej.clear();
    for (const char* n : {"time_gauss", "idf_res"}) add(n, std::make_unique<sres::cost_weight_res>());
    for (const char* n : {"stopwords", "synonym", "morph", "styma"}) add(n, std::make_unique<sres::dict_res>());
    // The key comes from the configuration, so the resource is registered under the same name the
    // configuration gives.
    add(c.trvd_dict.c_str(), std::make_unique<fake_res::trvd_dict>());
    mngr.packages.push_back(&pack);
    *pexa::get_res_pack_mngr() = &mngr;

    DOMElement* proot = nullptr;
    paper.create_root("read_sentence", &proot, &t.heap);
    DOMElement* node = paper.create_child(proot, -1, "node", 1, 1, 1);
    // In put_heap_string the value comes before the node and the attribute name after it: this
    // stores the text "content" under node_name. In put_heap_value the attribute name comes first
    // and the value last.
    put_heap_string(&t.heap, "content", node, "node_name", 0x101);
    DOMElement* ps = paper.create_child(node, -1, "sentence", 1, 1, 1);
    for (const char* w : {"a", "b"}) put_heap_string(&t.heap, w, paper.create_child(ps, -1, "word", 1, 1, 1), "content", 0x101);
    t.tree.set_paper_info(t.make_node("NODE_PAPER"), &paper);

    // The tree is hung under the same name that flow.rec_paper_name was given above; the two must
    // stay equal.
    rec = t.hang_tree("rec_paper");
    DOMElement* root = rec->get_root();
    sent = child(root, "sentence", "a b", 0, 12);
    // Each word has one syllable and one phone with the word's own bounds. For i = 0 that is 0 to
    // 6 and for i = 1 it is 6 to 12, so the words fill the sentence's 0 to 12 without a gap.
    for (int i = 0; i < 2; ++i) {
      DOMElement* w = child(sent, "word", i ? "b" : "a", i * 6, i * 6 + 6);
      words.push_back(w);
      DOMElement* y = child(w, "syll", i ? "b" : "a", i * 6, i * 6 + 6);
      DOMElement* p = child(y, "phone", i ? "b" : "a", i * 6, i * 6 + 6);
      put_heap_value(&t.heap, "phone_dp_message", p, std::int32_t{0}, 0x101);
    }
    t.make_node("NODE_RESULT");
    // The slot setter takes a float pointer, hence the cast. The address of um goes in, so what
    // the sub-module shares can be read back through um.find_shared.
    put_slot_data(&t.heap, t.make_node("NODE_USER_MODEL"), &t.tree, reinterpret_cast<float*>(&um));
    group("adult");
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_map = &t.heap;
    // The record has to be filled before it is handed over and init is called. It holds a pointer
    // to u.cfg, so tests can still change the configuration between this constructor and ready.
    m.set_submod_data(&d);
    EXPECT_EQ(m.init(), 0);
  }
  // ros stands in both score_eftr_list and spg_eftr_list, while delete_ratio is only in the second
  // of them. The root list therefore gets one repeated feature to drop and one new feature to
  // append, which makes four entries.
  void set_lists() {
    cfghelper_featextract& c = u.cfg;
    c.eftr_factory = c.eftr_factory_word = c.eftr_factory_sent = "eftr_fixtxt_factory";
    c.eftr_list = "delete_ratio|ros|std_paper_word_cnt|integrity";
    c.score_eftr_list = "ros|std_paper_word_cnt|integrity";
    c.rej_eftr_list = "delete_ratio";
    c.spg_eftr_list = "delete_ratio|ros";
    c.eftr_list_word = "ros";
    c.eftr_list_sent = "ros|std_paper_word_cnt";
    c.calc_word_eftr = c.calc_sent_eftr = true;
  }
  // fini runs here, in the destructor's body, while the trees, the heap and the user model still
  // exist. Tests that call fini themselves reach it a second time, so it has to bear being
  // repeated. The global manager pointer is cleared because mngr dies with this object.
  ~world() {
    m.fini();
    *pexa::get_res_pack_mngr() = nullptr;
  }
  // The pack gets a plain pointer and owned keeps the resource alive, so erasing a name from the
  // pack does not free anything. The pointer must be taken before the move, which leaves r empty.
  void add(const char* name, std::unique_ptr<sres::SRes_Resource> r) {
    pack.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  DOMElement* child(DOMElement* parent, const char* level, const char* content, int beg, int end) {
    DOMElement* n = rec->create_child(parent, -1, level, 1, 1, 1);
    put_heap_string(&t.heap, content, n, "content", 0x101);
    put_heap_value(&t.heap, "beg_pos", n, static_cast<std::uint32_t>(beg), 0x101);
    put_heap_value(&t.heap, "end_pos", n, static_cast<std::uint32_t>(end), 0x101);
    put_heap_value(&t.heap, "dp_message", n, std::int32_t{0}, 0x101);
    return n;
  }
  // The parameter is declared before it is set. Calling this again replaces the group on the
  // tree's root, and the next final_run sees the new value.
  void group(const char* value) {
    param_set ps;
    ps.add_param("group", "string", "adult|pupil");
    ps.set_param("group", value);
    put_param_set("ATTR_PARAMETERS", &t.heap, 1, ps, t.tree.get_root());
  }
  // The first non-zero code ends the sequence and is returned. run is left out on purpose of the
  // sequence's shape: final_run alone has to produce the lists of all levels.
  int evaluate() {
    if (const int rc = m.ready()) return rc;
    if (const int rc = m.first_run(0)) return rc;
    return m.final_run(0);
  }
  DOMElement* rec_root() { return rec->get_root(); }

  featextract_test::units u;
  featextract_test::tree_world t;
  paper_info_mgr paper;
  paper_info_mgr* rec = nullptr;
  DOMElement* sent = nullptr;
  std::vector<DOMElement*> words;
  usm::user_model_t um;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  featextract::submod_data d;
  featextract::feature_extract m;
};

TEST(FeatextractFeatureExtract, FinalRunWritesLevelAndRootLists) {
  world w;
  ASSERT_EQ(w.evaluate(), 0);
  const eftr::score_list* root = list_of(w.rec_root());
  ASSERT_NE(root, nullptr);
  // The score features, then the phone features that differ from them.
  EXPECT_EQ(names_of(root), (std::vector<std::string>{"ros", "std_paper_word_cnt", "integrity", "delete_ratio"}));
  EXPECT_FLOAT_EQ((*root)[0].second.score, 6.0f);  // 12 voiced frames over 2 right phones
  // The fixture's paper has two words, "a" and "b".
  EXPECT_FLOAT_EQ((*root)[1].second.score, 2.0f);
  std::int32_t size = 0;
  get_private_value("score_eftr_size", w.rec_root(), &size);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(names_of(list_of(w.rec_root(), "rej_eftr")), (std::vector<std::string>{"delete_ratio"}));
  EXPECT_EQ(names_of(list_of(w.sent)), (std::vector<std::string>{"ros", "std_paper_word_cnt"}));
  EXPECT_EQ(names_of(list_of(w.words[1])), (std::vector<std::string>{"ros"}));
  // The mark starts as true, so a read that finds nothing leaves it true and fails the check. Only
  // a stored false passes.
  bool mark = true;
  get_private_value("is_calc_ftr", w.words[0], &mark);
  EXPECT_FALSE(mark);
  EXPECT_EQ(list_of(w.rec_root(), "sent_score_eftr"), nullptr);  // not a pupil

  // A pupil's root also gets the sentence features of the whole utterance.
  w.group("pupil");
  // final_run is repeated without a new ready or first_run; what the first run loaded is still in
  // use.
  ASSERT_EQ(w.m.final_run(0), 0);
  EXPECT_EQ(names_of(list_of(w.rec_root(), "sent_score_eftr")), (std::vector<std::string>{"ros", "std_paper_word_cnt"}));
  // Without a group the passes stop after the sentences.
  put_param_set("ATTR_PARAMETERS", &w.t.heap, 1, param_set{}, w.t.tree.get_root());
  EXPECT_EQ(w.m.final_run(0), 35);
  EXPECT_EQ(w.m.clear(), 0);
  EXPECT_NE(list_of(w.rec_root()), nullptr);  // lists stay until fini
}

TEST(FeatextractFeatureExtract, TheShippedListsAreAllMade) {
  world w(true);
  ASSERT_EQ(w.evaluate(), 0);
  std::vector<std::string> wanted, rej;
  scom::split_str("|", w.u.cfg.score_eftr_list.c_str(), &wanted, true, true);
  scom::split_str("|", w.u.cfg.rej_eftr_list.c_str(), &rej, true, true);
  ASSERT_FALSE(wanted.empty());
  // single_phone_gppp gives one record per phone of its set, under the phone's name.
  std::vector<std::string> records;
  // A plain name stands for one record, while single_phone_gppp is replaced in place by all the
  // names of its phone set. The order of the configured list is kept, because the comparison below
  // is by position.
  for (const std::string& n : wanted)
    if (n == "single_phone_gppp")
      records.insert(records.end(), std::begin(eftr::fixtxt_single_phone_gppp::k_phone_set),
                     std::end(eftr::fixtxt_single_phone_gppp::k_phone_set));
    else
      records.push_back(n);
  // Exact equality also shows that no further phone feature was appended behind the score features
  // with the shipped lists.
  EXPECT_EQ(names_of(list_of(w.rec_root())), records);
  EXPECT_EQ(names_of(list_of(w.rec_root(), "rej_eftr")), rej);
  EXPECT_FALSE(names_of(list_of(w.sent)).empty());
  EXPECT_FALSE(names_of(list_of(w.words[0])).empty());
}

// Each case builds its own world, because a failed first run may leave the sub-module half set up.
TEST(FeatextractFeatureExtract, FirstRunFailures) {
  {
    world w;
    w.t.drop_node("NODE_USER_MODEL");
    ASSERT_EQ(w.m.ready(), 0);
    EXPECT_EQ(w.m.first_run(0), k_fail);
  }
  {
    world w;
    w.u.cfg.hmm_res_rej = "hmm_rej";  // named, absent
    ASSERT_EQ(w.m.ready(), 0);
    EXPECT_EQ(w.m.first_run(0), 1294);
  }
  // These four resources are required one by one: taking out a single name is enough for 1294.
  // morph and styma are in the pack too, but their absence is not tried here.
  for (const char* required : {"time_gauss", "stopwords", "synonym", "idf_res"}) {
    world w;
    w.pack.resources.erase(required);
    ASSERT_EQ(w.m.ready(), 0);
    EXPECT_EQ(w.m.first_run(0), 1294) << required;
  }
  {
    world w;  // no paper SVM node: nothing made, the run goes on
    w.u.cfg.svm_ppr_type = "svm_node";
    ASSERT_EQ(w.m.ready(), 0);
    EXPECT_EQ(w.m.first_run(0), 0);
    EXPECT_EQ(w.m.context().paper_svm, nullptr);
    // The configuration names one factory for each pass, and the context still holds a single
    // entry.
    EXPECT_EQ(w.m.context().entries.size(), 1u);
    EXPECT_EQ(w.m.context().entries[0].name, "eftr_fixtxt_factory");  // no tree_type
  }
  {
    world w;  // tree type 1 names no factory: the passes fail
    put_heap_value(&w.t.heap, "tree_type", w.rec_root(), std::int32_t{1}, 0x101);
    EXPECT_EQ(w.evaluate(), k_fail);
  }
}

TEST(FeatextractFeatureExtract, RunsWaitForTheAudioAndSkipComputedNodes) {
  world w;
  // The test keeps the pointer to the amplitude list and lengthens it later, so the sub-module
  // sees the audio grow between runs.
  int32_list* amp = w.t.put_list("NODE_WAV_AMPLITUDE");
  amp->assign(8, 1);  // the last word ends at 12
  ASSERT_EQ(w.m.ready(), 0);
  ASSERT_EQ(w.m.first_run(0), 0);
  // Too little audio is not an error. The sentence ends at 12 and only 8 values exist, so run
  // answers 0 and leaves the sentence without a list.
  EXPECT_EQ(w.m.run(0), 0);
  EXPECT_EQ(list_of(w.sent), nullptr);
  // Twelve values are just enough for an end position of 12, so the bound itself counts as
  // covered.
  amp->assign(12, 1);
  EXPECT_EQ(w.m.run(0), 0);
  eftr::score_list* first = list_of(w.words[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w.m.run(0), 0);  // computed nodes are not computed again
  // An unchanged address shows that the list was kept and not built again with equal values.
  EXPECT_EQ(list_of(w.words[0]), first);
  put_private_value(&w.t.heap, w.words[0], "is_calc_ftr", true, 1);
  EXPECT_EQ(w.m.run(0), 0);
  EXPECT_EQ(list_of(w.words[0]), first);  // its sentence is not marked
  // The word's mark from the step before is still set, since that run passed over its sentence.
  // With both marks set the word gets a new list.
  put_private_value(&w.t.heap, w.sent, "is_calc_ftr", true, 1);
  EXPECT_EQ(w.m.run(0), 0);
  EXPECT_NE(list_of(w.words[0]), first);
  // The second word was not marked. Its list still has one entry, so repeated runs do not add to
  // it.
  EXPECT_EQ(list_of(w.words[1])->size(), 1u);
}

TEST(FeatextractFeatureExtract, ShareThenAttachAndFini) {
  world w;
  w.u.cfg.is_share_ftr = w.u.cfg.is_attach_ftr = true;
  // The names are configured in the opposite order to the one expected below: "ros" sorts before
  // "std_paper_word_cnt". The four own features plus two attached ones make six entries.
  w.u.cfg.shared_ftr_name = "std_paper_word_cnt|ros";
  ASSERT_EQ(w.evaluate(), 0);
  const eftr::score_list* root = list_of(w.rec_root());
  // Attached in name order after the evaluation's own features.
  EXPECT_EQ(names_of(root), (std::vector<std::string>{"ros", "std_paper_word_cnt", "integrity", "delete_ratio", "ros",
                                                      "std_paper_word_cnt"}));
  ASSERT_NE(w.um.find_shared("rec_paper"), nullptr);
  // The user model outlives the sub-module's lists, so fini must take its share out of the model.
  // The pointer in root must not be read after this call.
  w.m.fini();
  EXPECT_EQ(w.um.find_shared("rec_paper"), nullptr);  // no pointer to a freed map stays
  EXPECT_EQ(w.m.list_count(), 0u);
}

TEST(FeatextractFeatureExtract, AResplitTreeNeedsItsFactoryInEveryPass) {
  {
    world w;
    w.t.hang_tree("resplit_rec_paper");
    w.u.cfg.flow.resplit_rec_paper_name = "resplit_rec_paper";
    EXPECT_EQ(w.evaluate(), k_fail);  // the word pass lacks the re-split factory
  }
  {
    world w;
    paper_info_mgr* resplit = w.t.hang_tree("resplit_rec_paper");
    w.u.cfg.flow.resplit_rec_paper_name = "resplit_rec_paper";
    // All three passes get both factories. Naming the second one in only some of them would bring
    // back the failure of the case above.
    w.u.cfg.eftr_factory = w.u.cfg.eftr_factory_word = w.u.cfg.eftr_factory_sent =
        "eftr_fixtxt_factory|eftr_fixtxt_respl_factory";
    ASSERT_EQ(w.evaluate(), 0);
    // Stops the test before entries[1] is read if there is no second entry. Three wanted names
    // from two factories give six records, and delete_ratio, kept once, makes the seven expected
    // below.
    ASSERT_EQ(w.m.context().entries.size(), 2u);
    EXPECT_EQ(w.m.context().entries[1].tree, resplit);
    EXPECT_EQ(w.m.context().resplit_tree, resplit);
    // Both factories give their features; the score list takes every entry of a wanted name, and
    // a phone feature equal to one already there (name, value, validity) only once.
    EXPECT_EQ(names_of(list_of(w.rec_root())),
              (std::vector<std::string>{"ros", "ros", "std_paper_word_cnt", "std_paper_word_cnt", "integrity",
                                        "integrity", "delete_ratio"}));
  }
}

TEST(FeatextractFeatureExtract, FeatureTexts) {
  world w;
  w.u.cfg.flow.is_output_str = true;
  ASSERT_EQ(w.evaluate(), 0);
  std::string text, rej;
  ASSERT_EQ(get_private_attr_text("feature_str", w.rec_root(), &text), 0);
  // One row of names and one of values, each item followed by a tab, with a newline between the
  // rows. Values have six decimals. delete_ratio is in the root list but not in this text.
  EXPECT_EQ(text, "ros\tstd_paper_word_cnt\tintegrity\t\n6.000000\t2.000000\t1.000000\t");
  ASSERT_EQ(get_private_attr_text("rej_feature_str", w.rec_root(), &rej), 0);
  // "delete_ratio" has 12 characters, and the tab makes 13.
  EXPECT_EQ(rej.substr(0, 13), "delete_ratio\t");
  EXPECT_EQ(get_private_attr_text("phone_reg_ftr", w.rec_root(), &text), 0);
}

TEST(FeatextractFeatureExtract, AShareWithoutAFreeSlotIsSkipped) {
  world w;
  w.u.cfg.is_share_ftr = w.u.cfg.is_attach_ftr = true;
  w.u.cfg.shared_ftr_name = "ros";
  usm::score_map others;
  // The three sets succeed and use up the model's slots, so the evaluation finds none for
  // rec_paper. It still answers 0.
  for (const char* n : {"x", "y", "z"}) ASSERT_EQ(w.um.set_shared(n, &others), 0);
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.um.find_shared("rec_paper"), nullptr);
  // With ros attached there would be five entries.
  EXPECT_EQ(names_of(list_of(w.rec_root())).size(), 4u);  // nothing attached
  w.m.fini();
  EXPECT_EQ(w.um.find_shared("x")->scores, &others);  // not the sub-module's: left alone
}

TEST(FeatextractFeatureExtract, RootFeaturesFromAll) {
  // x and y are not the names of calculators in any row. They stand for records that
  // single_phone_gppp gave, which follow it up to the next calculator's name.
  const eftr::score_list all = {{"a", {1, true}},   {"single_phone_gppp", {2, true}}, {"x", {3, true}},
                                {"y", {4, true}},   {"b", {5, true}}};
  struct row {
    const char* wanted;
    const char* calcs;
    int rc;
    std::vector<std::string> names;
  } rows[] = {
      {"b|a", "a|single_phone_gppp|b", 0, {"b", "a"}},
      {"single_phone_gppp", "a|single_phone_gppp|b", 0, {"single_phone_gppp", "x", "y"}},
      {"single_phone_gppp", "a|single_phone_gppp", 0, {"single_phone_gppp", "x", "y", "b"}},
      {"single_phone_gppp", "a|b", k_fail, {}},
      {"a|nope", "a", k_fail, {"a"}},
      {" | ", "a", 0, {}},
  };
  // Output follows the wanted order, so "b|a" gives b, a. Wanting single_phone_gppp copies its
  // entry and what follows until a name in calcs: b ends the run when listed there, otherwise the
  // run goes on to the end. It fails if calcs lacks it. An unknown name fails too, but what was
  // already copied stays in out.
  for (const row& r : rows) {
    eftr::score_list out;
    EXPECT_EQ(featextract::get_eftr_from_all(&out, r.wanted, r.calcs, all), r.rc) << r.wanted;
    EXPECT_EQ(names_of(&out), r.names) << r.wanted;
  }
}

}  // namespace
