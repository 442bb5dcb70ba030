// The free-text factory inside the feature sub-module: a topic paper of two answers, a one-best
// recognition paper (tree type 2) and package "en" holding the word resources the build wrote
// into the staged home; a calculator installed for "word_hit_wfre" scores the answers over the
// base's steps through the shipped stop-word, stem and synonym filter group.
#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "engine/features/featextract/feature_extract.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/freetxt/freetxt_base.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "tests/engine/features/freetxt/testutil_calc.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace freetxt_sub_module_test {

// The record the calculator saw, kept for the test.
eftr::freetxt_input* g_seen = nullptr;

// Both parts come from the base: the input record, and the hit rate worked out with the threshold
// from the unit's settings. The class adds only the recording.
class answer_calc : public eftr::freetxt_calculator_base {
 public:
  using eftr::freetxt_calculator_base::freetxt_calculator_base;
  // Keeps the pointer and not a copy, so the test may read the record only while the module that
  // ran this calculator is still up.
  float compute() override {
    g_seen = input();
    return answer_hit_rate_wfre(input()->answers, input()->onebest_words, rec_threshold());
  }
};
eftr::calculator_i* make_answer_calc(const char* name) { return new answer_calc(name); }

// A resource of the staged package "en" read from its text file.
template <class R>
std::unique_ptr<R> staged(const char* name) {
  // A failed load is reported through EXPECT, so the half-filled resource is still returned and
  // the test goes on; the path in the message tells which file was at fault.
  auto r = std::make_unique<R>();
  sres::sr_res_cfg cfg;
  const std::string path = std::string(VEK_ENGINE_HOME) + "/data/en/" + name + ".txt";
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  EXPECT_EQ(r->load(&cfg), 0) << path;
  return r;
}

// Builds a complete module with its inputs in the constructor and leaves it initialised. The
// module, the tree and the resource manager refer to members by raw address, so an object must
// stay where it was built.
struct topic_world {
  topic_world() {
    EXPECT_EQ(u.load(), 0);
    cfghelper_featextract& c = u.cfg;
    c.res.package = "en";
    c.flow.rec_paper_name = "rec_paper";
    c.hmm_res_rej.clear();
    c.error_list_rej.clear();
    c.eftr_factory = "eftr_freetxt_factory";
    // The one name goes to both the extraction list and the score list; the word, sentence and
    // syllable features below are switched off, so a single score is expected at the end.
    c.eftr_list = c.score_eftr_list = "word_hit_wfre";
    c.rej_eftr_list = c.spg_eftr_list = "";
    c.calc_word_eftr = c.calc_sent_eftr = c.calc_syll_eftr = false;
    cfgunit_ini* own = featextract_test::unit_at(&u.own, "feature_extract\\word_hit_wfre");
    own->put_item("filter", "stop_words-stemmer-synonym", 0);
    // Lies between the two confidences given to the recognised words further down: 0.2 for "a" is
    // under it, 0.9 for the others is over it.
    own->put_item("rec_threshold", "0.5", 0);
    for (const char* n : {"stopwords", "stopwords_rej", "frewords", "synonym", "morph", "styma"})
      add(n, staged<sres::dict_res>(n));
    add("idf_res", staged<sres::cost_weight_res>("idf_res"));
    // Registered empty, with no file loaded: the name can be found in the package but has no
    // entries.
    add("time_gauss", std::make_unique<sres::cost_weight_res>());
    auto dict = std::make_unique<fake_res::trvd_dict>();
    for (const char* w : {"<s>", "</s>", "sil", "<unk>", "sp", "dog", "dogs", "children", "large"}) dict->add_word(w, "d ao g");
    add(c.trvd_dict.c_str(), std::move(dict));
    mngr.packages.push_back(&pack);
    *pexa::get_res_pack_mngr() = &mngr;

    // The topic paper: one point, answer 0 in two sentences, answer 1 in one.
    DOMElement* proot = nullptr;
    paper.create_root("topic", &proot, &t.heap);
    DOMElement* node = paper.create_child(proot, -1, "node", 1, 1, 1);
    put_heap_string(&t.heap, "topic", node, "node_name", 0x101);
    DOMElement* part = paper.create_child(node, -1, "part", 1, 1, 1);
    // This sentence and the next carry the same answer index, which is what joins them into one
    // answer of five words.
    sentence(part, 0, {"i", "have", "a", "big"});
    sentence(part, 0, {"dog"});
    sentence(part, 1, {"my", "children", "like", "cats"});
    t.tree.set_paper_info(t.make_node("NODE_PAPER"), &paper);

    // The one-best recognition: "<s> i have a large dog </s>".
    rec = t.hang_tree("rec_paper");
    put_heap_value(&t.heap, "tree_type", rec->get_root(), std::int32_t{2}, 1);
    DOMElement* s = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
    int at = 0;
    for (const char* w : {"<s>", "i", "have", "a", "large", "dog", "</s>"}) {
      DOMElement* n = rec->create_child(s, -1, "word", 1, 1, 1);
      put_heap_string(&t.heap, w, n, "content", 0x101);
      put_heap_value(&t.heap, "beg_pos", n, static_cast<std::uint32_t>(at), 0x101);
      // Each word spans ten units and starts where the last one ended: "large", fifth in the list,
      // runs from 40 to 50.
      put_heap_value(&t.heap, "end_pos", n, static_cast<std::uint32_t>(at + 10), 0x101);
      put_private_value(&t.heap, n, "gwpp", std::string(w) == "a" ? 0.2f : 0.9f, 0x101);
      at += 10;
    }
    t.make_node("NODE_RESULT");
    put_slot_data(&t.heap, t.make_node("NODE_USER_MODEL"), &t.tree, reinterpret_cast<float*>(&um));
    param_set ps;
    ps.add_param("group", "string", "adult|pupil");
    ps.set_param("group", "adult");
    put_param_set("ATTR_PARAMETERS", &t.heap, 1, ps, t.tree.get_root());
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_map = &t.heap;
    m.set_submod_data(&d);
    // Comes last, once the resources, both papers, the user model and the parameters are in place
    // and the module has been given its data.
    EXPECT_EQ(m.init(), 0);
  }
  // The module is shut down while the manager and its resources still exist. The global pointer is
  // then cleared, since it would otherwise outlive the manager member it points to.
  ~topic_world() {
    m.fini();
    *pexa::get_res_pack_mngr() = nullptr;
  }
  void sentence(DOMElement* part, int ans_index, const std::vector<const char*>& words) {
    DOMElement* s = paper.create_child(part, -1, "sentence", 1, 1, 1);
    put_heap_value(&t.heap, "ans_index", s, static_cast<std::uint32_t>(ans_index), 0x101);
    for (const char* w : words) put_heap_string(&t.heap, w, paper.create_child(s, -1, "word", 1, 1, 1), "content", 0x101);
  }
  // The package gets a bare pointer and the owned list keeps the object alive, so the pointer is
  // taken before the move. Adding a name twice redirects the package to the newer resource, while
  // the older one lives on in the list.
  void add(const char* name, std::unique_ptr<sres::SRes_Resource> r) {
    pack.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  // Gives the expected weight from the same staged table the module uses. A word the table lacks,
  // or a table of another type, counts as 2.0, so an unlisted "cats" would be expected at 2.0 / 4
  // = 0.5.
  float idf(const char* word) {
    auto* res = dynamic_cast<sres::cost_weight_res*>(pack.resources["idf_res"]);
    const auto* item = res ? static_cast<const sres::cost_weight_item*>(res->item_by_key(word)) : nullptr;
    return item ? item->weight : 2.0f;
  }

  featextract_test::units u;
  featextract_test::tree_world t;
  paper_info_mgr paper;
  paper_info_mgr* rec = nullptr;
  usm::user_model_t um;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  featextract::submod_data d;
  featextract::feature_extract m;
};

TEST(FreetxtSubModule, TopicAnswersScoredThroughTheBuiltWordResources) {
  // Installed before the world is built, so that the name already leads to the recording class
  // when init() runs. Being declared first it is also destroyed last, and the former maker returns
  // only after the module has shut down.
  freetxt_test::scoped_maker recorder("word_hit_wfre", make_answer_calc);
  // Cleared so that the null check after the runs proves that compute() was called in this test.
  g_seen = nullptr;
  topic_world w;
  ASSERT_EQ(w.m.ready(), 0);
  ASSERT_EQ(w.m.first_run(0), 0);
  ASSERT_EQ(w.m.final_run(0), 0);
  ASSERT_NE(g_seen, nullptr);
  const eftr::freetxt_input& r = *g_seen;
  ASSERT_EQ(r.answers.size(), 2u);
  EXPECT_EQ(r.answers[0], (eftr::word_list{"i", "have", "a", "big", "dog"}));
  EXPECT_EQ(r.answers[1], (eftr::word_list{"my", "children", "like", "cats"}));
  // Seven words were hung and one is dropped, which moves "large" from index 4 to index 3.
  ASSERT_EQ(r.onebest_words.size(), 6u);  // "<s>" left out, "</s>" kept
  EXPECT_EQ(r.onebest_words[3].content, "large");
  EXPECT_FLOAT_EQ(r.onebest_words[3].gwpp, 0.9f);
  // tf-idf from the built inverse document frequencies.
  ASSERT_EQ(r.answer_tfidf.size(), 2u);
  EXPECT_LT(w.idf("a"), w.idf("dog"));
  // "dog" occurs once among the five words of answer 0, so its weight is divided by 5; answer 1
  // has four words, hence the 4 below.
  EXPECT_FLOAT_EQ(r.answer_tfidf[0].at("dog"), w.idf("dog") / 5);
  EXPECT_FLOAT_EQ(r.answer_tfidf[1].at("cats"), w.idf("cats") / 4);
  ASSERT_EQ(r.tfidf_norms.size(), 3u);
  // "large" counts for "big" (synonyms), "dog" for itself; "i", "have", "a" are stop words.
  eftr::score_list* scores = nullptr;
  ASSERT_EQ(get_private_attr_data("score_eftr", w.rec->get_root(), &scores), 0);
  ASSERT_NE(scores, nullptr);
  ASSERT_EQ(scores->size(), 1u);
  EXPECT_EQ((*scores)[0].first, "word_hit_wfre");
  // Answer 0 keeps "big" and "dog" after the stop words, and both are hit: 2 / 2 = 1. Answer 1
  // shares no content word with the recognition, and the full score shows that it does not pull
  // the result down.
  EXPECT_FLOAT_EQ((*scores)[0].second.score, 1.0f);
  EXPECT_TRUE((*scores)[0].second.valid);
}

}  // namespace freetxt_sub_module_test
