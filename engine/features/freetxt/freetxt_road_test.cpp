// Road test: the free-text factory in the sentence chain (textproc, speechproc, decinvoke,
// featextract) driven by the step procedure in this program, on a topic paper of two answers and
// an espeak-ng recording of a spoken answer. The decoding module recognises the answer with the
// Trellis recognition ("trc") over the staged decoder resources and the paper's own models (a
// binary paper made in this program as the paper compiler writes it); the feature sub-module picks
// the free-text factory by the tree's type, builds its record from the paper's answers, the
// one-best words with their posteriors, the confusion-network cells and the word resources the
// build wrote into the staged package "en", and a calculator installed for "word_hit_wfre" scores
// the answer.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/testutil/test_log.h"
#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/fa_install.h"
#include "engine/features/featextract/feature_extracting.h"
#include "engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/freetxt/freetxt_base.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "engine/features/score_list.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/speech/module/testutil/sentence_chain.h"
#include "engine/speech/module/testutil/staged_vad.h"
#include "platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "engine/decode/submods/testutil/trc_bin_paper.h"
#include "engine/decode/submods/testutil/staged_decoder.h"

namespace freetxt_road_test {

// A copy of the record the calculator saw (the factory's record lives as long as its node).
eftr::freetxt_input g_seen;
bool g_called = false;

class answer_calc : public eftr::freetxt_calculator_base {
 public:
  using eftr::freetxt_calculator_base::freetxt_calculator_base;
  float compute() override {
    g_seen = *input();
    g_called = true;
    return answer_hit_rate_wfre(input()->answers, input()->onebest_words, rec_threshold());
  }
};
eftr::calculator_i* make_answer_calc(const char* name) { return new answer_calc(name); }

struct topic_chain {
  topic_chain() {
    decinvoke::install_fa_submods();
    decinvoke::install_rec_submods();
    decinvoke::install_trc_submod();
    eftr::eftr_freetxt_factory::install_maker("word_hit_wfre", make_answer_calc);
    textproc_test::world& w = s.w;
    textproc_test::world::set(w.own, "param", "parser_type", "pt_topic");
    // The paper comes compiled (its models in its directory), as the product's papers do.
    textproc_test::world::set(w.own, "param", "is_md5_check", "true");
    EXPECT_EQ(cfgunit_ini::parse_text(&shipped, decinvoke_test::shipped_unit_text(), 0, "decinvoke", "decinvoke.cfu"), 0);
    textproc_test::unit_at(&w.category, "module\\decinvoke")->copy_to("", shipped.find_child("decinvoke"));
    // The recognition is the Trellis recognition's alone; its tree is the flow's recognition paper.
    textproc_test::unit_at(&w.category, "module\\decinvoke\\sub_module")->put_item("value", "trc", 0);
    textproc_test::unit_at(&w.category, "module\\decinvoke\\trc\\strategy")->put_item("rec_paper_name", "rec_paper", 0);
    EXPECT_EQ(cfgunit_ini::parse_text(&category, featextract_test::shipped_category_text(), 0, "read_sentence",
                                      "read_sentence.cfu"),
              0);
    cfgunit_ini* fx = textproc_test::unit_at(&w.category, "module\\featextract");
    fx->copy_to("", category.find_child("read_sentence\\module\\featextract"));
    cfgunit_ini* fe = textproc_test::unit_at(fx, "feature_extract");
    fe->put_item("eftr_factory", "eftr_freetxt_factory", 0);
    fe->put_item("eftr_list", "word_hit_wfre", 0);
    fe->put_item("score_eftr_list", "word_hit_wfre", 0);
    fe->put_item("rej_eftr_list", "", 0);
    fe->put_item("spg_eftr_list", "", 0);
    for (const char* k : {"calc_sent_eftr", "calc_word_eftr", "calc_syll_eftr"}) fe->put_item(k, "false", 0);
    cfgunit_ini* calc = textproc_test::unit_at(fe, "word_hit_wfre");
    calc->put_item("filter", "stop_words-stemmer-synonym", 0);
    calc->put_item("rec_threshold", "0.5", 0);
    cfgunit_ini* res = textproc_test::unit_at(fx, "sub_module\\res");
    res->put_item("hmm_res_rej", "", 0);
    res->put_item("error_list_rej", "", 0);
    cfgunit_ini* flow = textproc_test::unit_at(w.common, "flow_msg");
    flow->put_item("ac_ftr_name", "NODE_WORKED_MFCC", 0);
    flow->put_item("rec_paper_name", "rec_paper", 0);
    cfgunit_ini* common_res = textproc_test::unit_at(w.common, "res");
    common_res->put_item("hmm_res", "hmm_main", 0);
    common_res->put_item("hmm_dict", "dict_main", 0);

    auto* packs = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
    fake = packs ? dynamic_cast<fake_res::pack*>(packs->find_package("en")) : nullptr;
    EXPECT_NE(fake, nullptr);
    if (!fake) return;
    if (auto model = search_test::staged_model()) {
      hmm = model.get();
      add("hmm_main", std::move(model));
    }
    {
      auto errors = std::make_unique<sres::err_list_res>();
      EXPECT_EQ(load_text(errors.get(), search_test::staged_dir() / "error_list.txt"), 0);
      add("error_list", std::move(errors));
    }
    for (const char* n : {"not_envoiced_lst", "not_combine_lst"}) {
      auto list = std::make_unique<sres::dict_res>();
      EXPECT_EQ(load_text(list.get(), search_test::staged_dir() / (std::string(n) + ".txt")), 0) << n;
      add(n, std::move(list));
    }
    // The word resources of the staged package "en".
    const std::filesystem::path en = std::filesystem::path(VEK_ENGINE_HOME) / "data" / "en";
    for (const char* n : {"stopwords", "stopwords_rej", "frewords", "synonym", "morph", "styma"}) {
      auto dict = std::make_unique<sres::dict_res>();
      EXPECT_EQ(load_text(dict.get(), en / (std::string(n) + ".txt")), 0) << n;
      add(n, std::move(dict));
    }
    auto idf = std::make_unique<sres::cost_weight_res>();
    EXPECT_EQ(load_text(idf.get(), en / "idf_res.txt"), 0);
    idf_res = idf.get();
    add("idf_res", std::move(idf));
    add("time_gauss", std::make_unique<sres::cost_weight_res>());
    // The decoder's resources of the staged package, and the decoder libraries in the home's bin.
    decoder = std::make_unique<trc_test::staged_decoder>(fake, hmm, w.folder());
    EXPECT_EQ(decoder->rc, 0);
  }
  ~topic_chain() {
    decoder.reset();
    if (fake)
      for (const std::string& n : added) fake->resources.erase(n);
    if (hmm) hmm->set_package(nullptr);
  }
  static int load_text(sres::SRes_Resource* r, const std::filesystem::path& path) {
    sres::sr_res_cfg rc;
    rc.set_file(path.string().c_str());
    rc.set_mode(sres::res_mode_text);
    return r->load(&rc);
  }
  void add(const char* name, std::unique_ptr<sres::SRes_Resource> r) {
    fake->resources[name] = r.get();
    added.push_back(name);
    owned.push_back(std::move(r));
  }
  float idf(const char* word) const {
    const auto* item = static_cast<const sres::cost_weight_item*>(idf_res->item_by_key(word));
    return item ? item->weight : 2.0f;
  }
  int open() {
    s.chain.open();
    s.chain.set_config(&s.w.category);
    const pcd_set flow{{"textproc", "speechproc", "decinvoke", "featextract"}, "cat\\module"};
    const int rc = s.chain.load_modules(&flow);
    s.chain.set_data(s.w.data);
    return rc;
  }
  void give_item(DOMElement* item) {
    textproc_test::world& w = s.w;
    EXPECT_EQ(set_user_model_data(&w.heap, w.data->create_by_path("NODE_USER_MODEL", item, 1, 0, 0), w.data, &user_model),
              0);
    param_set ps;
    ps.add_param("group", "string", "adult|pupil");
    ps.set_param("group", "adult");
    put_param_set("ATTR_PARAMETERS", &w.heap, 1, ps, w.data->get_root());
  }

  speech_test::sentence_chain s;
  cfgunit_ini_root shipped;
  cfgunit_ini_root category;
  module_test::in_process_step_module<decinvoke::decinvoke_mngr> decinvoke_library{"decinvoke"};
  module_test::in_process_step_module<featextract::featextract_mngr> featextract_library{"featextract"};
  fake_res::pack* fake = nullptr;
  sres::SRes_Resource* hmm = nullptr;
  std::unique_ptr<trc_test::staged_decoder> decoder;
  sres::cost_weight_res* idf_res = nullptr;
  std::vector<std::string> added;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  usm::user_model_t user_model;
};

// What one evaluation left: the calculator's record, its value on the root, the idf weights.
struct outcome {
  eftr::freetxt_input record;
  bool scored = false;
  float score = -1.0f;
  bool valid = false;
  float idf_a = 0.0f, idf_dog = 0.0f, idf_cats = 0.0f;
};

// Evaluates the recording of spoken (its words in order) against the topic paper of two answers.
void evaluate(const std::string& spoken, const std::vector<std::string>& words, outcome* out) {
  pexapi_test::test_log log;
  speech_test::staged_vad vad;
  topic_chain c;
  g_called = false;
  textproc_test::world& w = c.s.w;
  // One point, answer 0 ("I have a big dog.") and answer 1 ("My children like cats."), compiled
  // with its models of the two answers.
  ASSERT_TRUE(c.decoder);
  const std::string paper = trc_test::compiled_paper(
      *c.decoder, "[topic]1. pets||dog\n1.1. I have a big dog.\n1.2. My children like cats.\n",
      {{"i", "have", "a", "big", "dog"}, {"my", "children", "like", "cats"}});
  ASSERT_FALSE(paper.empty());
  w.put_paper(paper);
  ASSERT_EQ(c.open(), 0) << log.text();
  ASSERT_EQ(c.s.chain.process(1000, 0), 0) << log.text();

  const espeak_fixture::recording r = espeak_fixture::find("freetxt_road", spoken);
  ASSERT_FALSE(r.samples.empty()) << "no recording of \"" << spoken << "\" (target espeak_fixtures)";
  ASSERT_EQ(r.word_ms.size(), words.size());

  DOMElement* item = w.data->current_item();
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(r.samples.data(), static_cast<std::uint32_t>(r.samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  c.give_item(item);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0) << log.text();
  ASSERT_EQ(c.s.chain.process(1000, 1), 0) << log.text();
  ASSERT_TRUE(g_called) << log.text();
  out->record = g_seen;
  std::string heard;
  for (const auto& w : out->record.onebest_words) heard += w.content + " ";
  std::printf("said \"%s\", heard: %s\n", spoken.c_str(), heard.c_str());
  // The words lie within the recording, each later than the one before.
  const int frames = static_cast<int>((r.samples.size() * 2 - 800) / 320 + 1);
  for (std::size_t i = 0; i < out->record.onebest_words.size(); ++i) {
    const auto& w = out->record.onebest_words[i];
    EXPECT_LE(w.end_pos, frames) << w.content;
    if (i > 0) EXPECT_GE(w.beg_pos, out->record.onebest_words[i - 1].beg_pos) << w.content;
  }
  out->idf_a = c.idf("a");
  out->idf_dog = c.idf("dog");
  out->idf_cats = c.idf("cats");

  DOMElement* node = w.data->find_by_path("rec_paper", item);
  ASSERT_NE(node, nullptr);
  paper_info_mgr_i* tree = w.data->get_paper_info(node);
  ASSERT_NE(tree, nullptr);
  eftr::score_list* scores = nullptr;
  ASSERT_EQ(get_private_attr_data("score_eftr", tree->get_root(), &scores), 0) << log.text();
  ASSERT_NE(scores, nullptr);
  ASSERT_EQ(scores->size(), 1u);
  EXPECT_EQ((*scores)[0].first, "word_hit_wfre");
  out->scored = true;
  out->score = (*scores)[0].second.score;
  out->valid = (*scores)[0].second.valid;
  c.s.chain.close();
}

TEST(FreetxtRoad, ASpokenTopicAnswerIsScoredThroughTheBuiltWordResources) {
  outcome o;
  const std::vector<std::string> spoken{"i", "have", "a", "large", "dog"};
  evaluate("I have a large dog.", spoken, &o);
  ASSERT_TRUE(o.scored);
  const eftr::freetxt_input& rec = o.record;
  ASSERT_EQ(rec.answers.size(), 2u);
  EXPECT_EQ(rec.answers[0], (eftr::word_list{"i", "have", "a", "big", "dog"}));
  EXPECT_EQ(rec.answers[1], (eftr::word_list{"my", "children", "like", "cats"}));
  // "<s>" left out, "</s>" kept last; every word with its posterior in the network (a log value);
  // the network's cells reach the record, each sorted by weight.
  ASSERT_GE(rec.onebest_words.size(), 2u);
  EXPECT_EQ(rec.onebest_words.back().content, "</s>");
  for (const auto& w : rec.onebest_words) {
    EXPECT_NE(w.content, "<s>");
    EXPECT_LE(w.gwpp, 0.0f) << w.content;
  }
  ASSERT_FALSE(rec.cn_cells.empty());
  for (const auto& cell : rec.cn_cells) {
    ASSERT_FALSE(cell.empty());
    for (std::size_t i = 1; i < cell.size(); ++i) EXPECT_GE(cell[i - 1].weight, cell[i].weight);
  }
  // tf-idf from the built inverse document frequencies.
  EXPECT_LT(o.idf_a, o.idf_dog);
  ASSERT_EQ(rec.answer_tfidf.size(), 2u);
  EXPECT_FLOAT_EQ(rec.answer_tfidf[0].at("dog"), o.idf_dog / 5);
  EXPECT_FLOAT_EQ(rec.answer_tfidf[1].at("cats"), o.idf_cats / 4);
  EXPECT_FLOAT_EQ(rec.all_tfidf.at("dog"), o.idf_dog / 9);
  ASSERT_EQ(rec.tfidf_norms.size(), 3u);
  // The calculator's hit rate over what was heard ("large" counts for "big", "dog" for itself).
  EXPECT_GE(o.score, 0.0f);
  EXPECT_LE(o.score, 1.0f);
  EXPECT_TRUE(o.valid);
}

TEST(FreetxtRoad, AnAnswerMissingMostKeyWordsScoresBelowAFullOne) {
  // "small" is no synonym of "big" and "cat" none of "dog"; "cat" is the stem of answer 1's "cats"
  // (whatever the recognition hears of it, the key words of both answers are not all there).
  outcome o;
  evaluate("I have a small cat.", {"i", "have", "a", "small", "cat"}, &o);
  ASSERT_TRUE(o.scored);
  EXPECT_EQ(o.record.answers.size(), 2u);
  EXPECT_GE(o.record.onebest_words.size(), 2u);
  EXPECT_GE(o.score, 0.0f);
  EXPECT_LT(o.score, 1.0f);
  EXPECT_TRUE(o.valid);
}

}  // namespace freetxt_road_test
