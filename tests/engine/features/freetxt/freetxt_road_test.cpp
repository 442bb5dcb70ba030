// Road test: the free-text factory in the sentence chain (textproc, speechproc, decinvoke,
// featextract) driven by the step procedure in this program, on a topic paper of two answers and
// an espeak-ng recording of a spoken answer. The decoding module recognises the answer with the
// Trellis recognition ("trc") over the staged decoder resources and the paper's own models (a
// binary paper made in this program as the paper compiler writes it, its directory holding the
// free-text calculators' models when a test gives them); the feature sub-module picks the
// free-text factory by the tree's type, builds its record from the paper's answers, the one-best
// words with their posteriors, the confusion-network cells and the word resources the build wrote
// into the staged package "en", and a calculator of the test's put under "word_hit_wfre" (or the
// factory's own named calculators) scores the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/fa_install.h"
#include "engine/features/featextract/feature_extracting.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/freetxt/freetxt_base.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "tests/engine/features/freetxt/testutil_bin_paper.h"
#include "tests/engine/features/freetxt/testutil_calc.h"
#include "engine/data/score_list.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/speech/module/testutil/sentence_chain.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tests/engine/decode/submods/testutil/trc_bin_paper.h"
#include "tests/engine/decode/submods/testutil/staged_decoder.h"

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

// A calculator of the factory's table that keeps a copy of the record it reads: the table's own
// maker makes the calculator it stands for.
eftr::freetxt_maker g_table_maker = nullptr;
class recording_calc : public eftr::calculator_i {
 public:
  explicit recording_calc(eftr::calculator_i* inner) : inner_(inner) {}
  ~recording_calc() override { delete inner_; }
  void set_name(const char* name) override { inner_->set_name(name); }
  const char* name() override { return inner_->name(); }
  void init(cfghelper_featextract* cfg, const char* section) override { inner_->init(cfg, section); }
  int load_res(void* resources) override { return inner_->load_res(resources); }
  int set_input(void* input) override {
    record_ = static_cast<eftr::freetxt_input*>(input);
    return inner_->set_input(input);
  }
  void set_peers(eftr::calculator_map* peers) override { inner_->set_peers(peers); }
  int check() override { return inner_->check(); }
  void reset() override { inner_->reset(); }
  float value() override {
    if (record_) g_seen = *record_;
    g_called = true;
    return inner_->value();
  }
  int output(eftr::score_list* list) override { return inner_->output(list); }
  float calc(const char* key) override { return inner_->calc(key); }
  int debug_line(std::string* names, std::string* values, void* pool_owner, DOMElement* node) override {
    return inner_->debug_line(names, values, pool_owner, node);
  }
  float compute() override { return inner_->compute(); }

 private:
  eftr::calculator_i* inner_;
  eftr::freetxt_input* record_ = nullptr;
};
eftr::calculator_i* make_recording_calc(const char* name) {
  eftr::calculator_i* inner = g_table_maker ? g_table_maker(name) : nullptr;
  return inner ? new recording_calc(inner) : nullptr;
}

// Whether the chain takes the shipped topic unit's feature section instead of the test's lists.
bool g_topic_unit = false;

// The calculators' shipped "rec_threshold": a word counts as heard above this posterior.
constexpr float k_shipped_threshold = 0.85f;

// The package's resources every chain reads, loaded once a process and lent to each chain (the
// cases only read them, as the engine's answers read the loaded package): the acoustic model, the
// decoder's word lists, the word resources and tables the build wrote into the staged package
// "en", the taggers and the special trigram model with its dictionary.
struct package_resources {
  std::vector<std::pair<std::string, std::unique_ptr<sres::SRes_Resource>>> named;
  sres::SRes_Resource* hmm = nullptr;
  sres::cost_weight_res* idf = nullptr;

  static int load_text(sres::SRes_Resource* r, const std::filesystem::path& path) {
    sres::sr_res_cfg rc;
    rc.set_file(path.string().c_str());
    rc.set_mode(sres::res_mode_text);
    return r->load(&rc);
  }
  void add(const char* name, std::unique_ptr<sres::SRes_Resource> r) { named.emplace_back(name, std::move(r)); }

  package_resources() {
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
    const std::filesystem::path en = std::filesystem::path(VEK_ENGINE_HOME) / "data" / "en";
    for (const char* n : {"stopwords", "stopwords_rej", "frewords", "synonym", "morph", "styma"}) {
      auto dict = std::make_unique<sres::dict_res>();
      EXPECT_EQ(load_text(dict.get(), en / (std::string(n) + ".txt")), 0) << n;
      add(n, std::move(dict));
    }
    auto idf_table = std::make_unique<sres::cost_weight_res>();
    EXPECT_EQ(load_text(idf_table.get(), en / "idf_res.txt"), 0);
    idf = idf_table.get();
    add("idf_res", std::move(idf_table));
    add("time_gauss", std::make_unique<sres::cost_weight_res>());
    for (const char* n : {"crf_pos", "crf_sent_boundary"}) {
      auto data = std::make_unique<sres::binary_data_res>();
      EXPECT_EQ(data->LoadFromBinaryFile((en / (std::string(n) + ".bin")).c_str(), true), 0) << n;
      add(n, std::move(data));
    }
    auto special_dict = std::make_unique<sres::trvd_dict_res>(trc_test::staged_lib());
    EXPECT_EQ(special_dict->LoadFromBinaryFile((en / "dict_special.bin").c_str(), true), 0);
    auto special_lm = std::make_unique<sres::trvd_lm_res>(trc_test::staged_lib());
    EXPECT_EQ(special_lm->LoadFromBinaryFile((en / "lm_special.bin").c_str(), true), 0);
    add("dict_special", std::move(special_dict));
    add("lm_special", std::move(special_lm));
  }
  static package_resources& loaded() {
    static package_resources r;
    return r;
  }
};

// The chain's free-text calculators: the test's own under "word_hit_wfre", or the named ones of
// the factory's table.
struct topic_chain {
  // keys: more configuration keys per calculator name.
  explicit topic_chain(const std::vector<std::string>& calcs = {},
                       const std::map<std::string, std::map<std::string, std::string>>& keys = {}) {
    if (!calcs.empty()) {
      maker.reset();
      maker = std::make_unique<freetxt_test::scoped_maker>(calcs.front().c_str(), make_recording_calc);
      g_table_maker = maker->kept();
    }
    decinvoke::install_fa_submods();
    decinvoke::install_rec_submods();
    decinvoke::install_trc_submod();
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
    // A topic answer's features only, as the topic category lists them (no pitch track here).
    textproc_test::unit_at(fx, "sub_module")->put_item("value", "feature_extract", 0);
    cfgunit_ini* fe = textproc_test::unit_at(fx, "feature_extract");
    fe->put_item("eftr_factory", "eftr_freetxt_factory", 0);
    std::string list = "word_hit_wfre";
    if (!calcs.empty()) {
      list.clear();
      for (const std::string& n : calcs) list += (list.empty() ? "" : "|") + n;
    }
    fe->put_item("eftr_list", list.c_str(), 0);
    fe->put_item("score_eftr_list", list.c_str(), 0);
    fe->put_item("rej_eftr_list", "", 0);
    fe->put_item("spg_eftr_list", "", 0);
    for (const char* k : {"calc_sent_eftr", "calc_word_eftr", "calc_syll_eftr"}) fe->put_item(k, "false", 0);
    for (const std::string& n : calcs.empty() ? std::vector<std::string>{"word_hit_wfre"} : calcs) {
      cfgunit_ini* calc = textproc_test::unit_at(fe, n.c_str());
      calc->put_item("filter", "stop_words-stemmer-synonym", 0);
      // "rec_threshold" is left at its shipped default, as the product's units leave it.
      if (auto it = keys.find(n); it != keys.end())
        for (const auto& [k, v] : it->second) calc->put_item(k.c_str(), v.c_str(), 0);
    }
    if (g_topic_unit) {
      // The shipped topic unit's feature section (its lists and calculator keys) and resources.
      EXPECT_EQ(cfgunit_ini::parse_text(&topic, submod_test::shipped_cfg_text("category/topic.cfu"), 0, "topic",
                                        "topic.cfu"),
                0);
      EXPECT_EQ(fe->clear(topic.find_child("topic\\module\\featextract\\feature_extract")), 0);
      EXPECT_EQ(textproc_test::unit_at(fx, "sub_module\\res")
                    ->clear(topic.find_child("topic\\module\\featextract\\sub_module\\res")),
                0);
    }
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
    // The package's resources, loaded once a process; the decoder's resources of the staged
    // package and the decoder libraries in the home's bin, per chain (the paper adds its words).
    package_resources& loaded = package_resources::loaded();
    hmm = loaded.hmm;
    idf_res = loaded.idf;
    for (const auto& [name, r] : loaded.named) {
      fake->resources[name] = r.get();
      added.push_back(name);
    }
    decoder = std::make_unique<trc_test::staged_decoder>(fake, hmm, w.folder());
    EXPECT_EQ(decoder->rc, 0);
    // The taggers and the special trigram model under the names the shipped topic unit gives them.
    res->put_item("lm_special_name", "lm_special", 0);
    res->put_item("dict_special_name", "dict_special", 0);
  }
  ~topic_chain() {
    decoder.reset();
    if (fake)
      for (const std::string& n : added) fake->resources.erase(n);
    if (hmm) hmm->set_package(nullptr);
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

  // The test's calculator under "word_hit_wfre" while the chain lives (without named ones; with
  // them, the recording stand-in of the first).
  std::unique_ptr<freetxt_test::scoped_maker> maker = std::make_unique<freetxt_test::scoped_maker>(
      "word_hit_wfre", make_answer_calc);
  speech_test::sentence_chain s;
  cfgunit_ini_root shipped;
  cfgunit_ini_root category;
  cfgunit_ini_root topic;
  module_test::in_process_step_module<decinvoke::decinvoke_mngr> decinvoke_library{"decinvoke"};
  module_test::in_process_step_module<featextract::featextract_mngr> featextract_library{"featextract"};
  fake_res::pack* fake = nullptr;
  sres::SRes_Resource* hmm = nullptr;
  std::unique_ptr<trc_test::staged_decoder> decoder;
  sres::cost_weight_res* idf_res = nullptr;
  std::vector<std::string> added;
  usm::user_model_t user_model;
};

// What one evaluation left: the calculator's record, its value on the root, the idf weights.
struct outcome {
  eftr::freetxt_input record;
  bool scored = false;
  float score = -1.0f;
  bool valid = false;
  float idf_a = 0.0f, idf_dog = 0.0f, idf_cats = 0.0f;
  std::map<std::string, std::pair<float, bool>> values;  // every calculator's value and validity
};

// Evaluates the recording of spoken (its words in order) against the topic paper of two answers
// (point: the point's title and key words, "pets||dog" by default).
// With calcs, the chain runs those calculators of the factory's table (with keys) instead of the
// test's (the first of them keeping the record); with entries, the paper's directory holds them.
void evaluate(const std::string& spoken, const std::vector<std::string>& words, outcome* out,
              const std::vector<std::string>& calcs = {},
              const std::map<std::string, std::map<std::string, std::string>>& keys = {},
              const std::vector<std::pair<std::string, std::string>>& entries = {},
              const std::string& point = "pets||dog") {
  pexapi_test::test_log log;
  speech_test::staged_vad vad;
  topic_chain c(calcs, keys);
  g_called = false;
  textproc_test::world& w = c.s.w;
  // One point, answer 0 ("I have a big dog.") and answer 1 ("My children like cats."), compiled
  // with its models of the two answers and the test's entries.
  ASSERT_TRUE(c.decoder);
  std::vector<bin_paper::entry> extra;
  for (const auto& [name, bytes] : entries) extra.push_back({name, bin_paper::bytes(bytes.begin(), bytes.end())});
  const std::string paper = trc_test::compiled_paper(
      *c.decoder, "[topic]1. " + point + "\n1.1. I have a big dog.\n1.2. My children like cats.\n",
      {{"i", "have", "a", "big", "dog"}, {"my", "children", "like", "cats"}}, extra);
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
  for (const auto& w : out->record.onebest_words) heard += w.content + "(" + std::to_string(w.gwpp) + ") ";
  std::printf("said \"%s\", heard: %s\n", spoken.c_str(), heard.c_str());
  // The words lie within the recording, each later than the one before.
  const int frames = static_cast<int>((r.samples.size() * 2 - 800) / 320 + 1);
  for (std::size_t i = 0; i < out->record.onebest_words.size(); ++i) {
    const auto& w = out->record.onebest_words[i];
    EXPECT_LE(w.end_pos, frames) << w.content;
    if (i > 0) {
      EXPECT_GE(w.beg_pos, out->record.onebest_words[i - 1].beg_pos) << w.content;
    }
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
  for (const auto& [name, v] : *scores) out->values[name] = {v.score, v.valid};
  if (!calcs.empty()) {
    EXPECT_EQ(scores->size(), calcs.size());
    out->scored = true;
    c.s.chain.close();
    return;
  }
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
  // The synthetic voice is heard with posteriors near 0.8 here: this answer's hit rate is taken
  // above one half (the threshold is a probability like the record's posteriors).
  evaluate("I have a large dog.", spoken, &o, {}, {{"word_hit_wfre", {{"rec_threshold", "0.5"}}}});
  ASSERT_TRUE(o.scored);
  const eftr::freetxt_input& rec = o.record;
  ASSERT_EQ(rec.answers.size(), 2u);
  EXPECT_EQ(rec.answers[0], (eftr::word_list{"i", "have", "a", "big", "dog"}));
  EXPECT_EQ(rec.answers[1], (eftr::word_list{"my", "children", "like", "cats"}));
  // "<s>" left out, "</s>" kept last; every word with its posterior in the network (a probability);
  // the network's cells reach the record, each sorted by weight.
  ASSERT_GE(rec.onebest_words.size(), 2u);
  EXPECT_EQ(rec.onebest_words.back().content, "</s>");
  for (const auto& w : rec.onebest_words) {
    EXPECT_NE(w.content, "<s>");
    EXPECT_GE(w.gwpp, 0.0f) << w.content;
    EXPECT_LE(w.gwpp, 1.0f) << w.content;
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
  EXPECT_GT(o.score, 0.0f);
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

// The paper's key words reach the features: the share of them heard ("keyword_hit", compared
// through the stop words, stems and synonyms) against the paper's own key words, of which the
// decoder hears "children" at least, and against the same paper with another item's (about the
// weather), which the answer does not say.
TEST(FreetxtRoad, ThePapersKeyWordsAndAnotherItemsGiveTheirShareHeard) {
  struct row {
    const char* point;
    std::vector<std::string> keywords;
    float low, high;
  } rows[] = {
      {"pets||cat|children", {"cat", "children"}, 0.5f, 1.0f},
      {"weather||weather|rain|sunny", {"weather", "rain", "sunny"}, 0.0f, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.point);
    outcome o;
    // Every word heard counts, however sure the decoder is of it.
    evaluate("My children like cats.", {"my", "children", "like", "cats"}, &o, {"keyword_hit"},
             {{"keyword_hit", {{"rec_threshold", "0"}}}}, {}, r.point);
    ASSERT_TRUE(o.scored);
    EXPECT_EQ(o.record.keywords, (std::vector<eftr::word_list>{r.keywords}));
    ASSERT_EQ(o.values.count("keyword_hit"), 1u);
    EXPECT_TRUE(o.values["keyword_hit"].second);
    EXPECT_GE(o.values["keyword_hit"].first, r.low);
    EXPECT_LE(o.values["keyword_hit"].first, r.high);
  }
}

}  // namespace freetxt_road_test

namespace freetxt_road_test {

// Every calculator of the table on one answer read aloud and on another paper's text read to the
// same item, then on the first answer again.
TEST(FreetxtRoad, TheCalculatorsFollowTheWordsHeardOfAnAnswerAndOfAnotherPapersText) {
  const std::vector<std::string> calcs = {
      "wpp", "lcs", "lcs_norm", "word_count", "ori_word_count", "word_hit", "word_hit_wfre", "keyword_hit",
      "antikeyword_hit", "all_word_hit", "all_word_unhit", "mid_word_unhit", "res_ww_hit", "meteor",
      "cn_weight_lcs", "cn_weight_word_hit", "cn_res_ww_hit", "cn_weight_keyword_hit", "kp_word_hit",
      "kp_inc_word_hit", "match_rate", "uni_rbm_ww_hit_fc", "uni_rbm_ww_hit", "bi_rbm_lso_hit", "tri_rbm_ww_hit",
      "off_topic", "nlp_sent_ros", "speeking_speed", "long_pause", "tri_gram_sacle", "good_word_ratio",
      "word_ave_wpp", "title_word_hit", "title_answer_hit", "cn_weight_tf_idf_word_hit", "tf_idf_all_word_hit",
      "cn_weight_tf_idf_lcs", "tf_idf_word_hit", "tf_idf_lcs"};
  outcome on, off;
  evaluate("My children like cats.", {"my", "children", "like", "cats"}, &on, calcs);
  evaluate("The weather is cold today.", {"the", "weather", "is", "cold", "today"}, &off, calcs);
  ASSERT_TRUE(on.scored);
  ASSERT_TRUE(off.scored);
  for (const std::string& n : calcs) {
    ASSERT_EQ(on.values.count(n), 1u) << n;
    EXPECT_TRUE(std::isfinite(on.values[n].first)) << n;
    EXPECT_TRUE(std::isfinite(off.values[n].first)) << n;
  }
  // The recognition decodes with the paper's own models, whose words are the two answers': the
  // other paper's text can be heard as answer words and the answer read aloud as some of them
  // below the threshold, so which of the two hits the answers is the recognition's to say, not the
  // text's. The comparisons made for the one-best of the synthesiser's words are therefore taken
  // from what each record holds: the record whose confidently heard words include more of answer
  // 1's scores higher on the hit and sequence calculators.
  auto covered = [](const outcome& o) {
    int n = 0;
    for (const auto& w : o.record.onebest_words)
      for (const char* a : {"children", "like", "cats"}) n += (w.content == a && w.gwpp > k_shipped_threshold) ? 1 : 0;
    return n;
  };
  ASSERT_NE(covered(on), covered(off)) << "the two records hear answer 1 alike";
  outcome& more = covered(on) > covered(off) ? on : off;
  outcome& less = covered(on) > covered(off) ? off : on;
  for (const char* n : {"word_hit", "word_hit_wfre", "lcs", "meteor", "all_word_hit"})
    EXPECT_GT(more.values[n].first, less.values[n].first) << n;
  // The delivery means take the same posteriors: a word heard above the threshold lifts the mean
  // of the posteriors held in [0.8, 1] above its floor.
  EXPECT_GT(more.values["word_ave_wpp"].first, 0.8f);
  EXPECT_LE(more.values["word_ave_wpp"].first, 1.0f);
  if (covered(less) == 0) {
    for (const char* n : {"word_hit", "lcs", "meteor", "all_word_hit"}) EXPECT_EQ(less.values[n].first, 0.0f) << n;
  }
  for (outcome* o : {&on, &off}) {
    // The confusion network of either holds answer words as candidates.
    for (const char* n : {"cn_weight_lcs", "cn_weight_word_hit"}) EXPECT_GT(o->values[n].first, 0.0f) << n;
    // Delivery from the recognition's word spans: 150 words a minute read, so tens to hundreds.
    EXPECT_GT(o->values["speeking_speed"].first, 30.0f);
    EXPECT_LT(o->values["speeking_speed"].first, 600.0f);
    // Counts of the heard words the filter keeps (stop words and "</s>" left out).
    const float heard = static_cast<float>(o->record.onebest_words.size() - 1);
    for (const char* n : {"word_count", "ori_word_count"}) {
      EXPECT_GE(o->values[n].first, 1.0f) << n;
      EXPECT_LE(o->values[n].first, heard) << n;
    }
    // No models in this paper: word weights, vectors, the classifier and the grammar give 0.
    for (const char* n : {"res_ww_hit", "uni_rbm_ww_hit_fc", "uni_rbm_ww_hit", "off_topic", "match_rate",
                          "kp_word_hit"})
      EXPECT_EQ(o->values[n].first, 0.0f) << n;
    // The package's taggers split the heard words into sentences: the rate of speech per unit of
    // the dictionary's readings is a span of milliseconds over a handful of units.
    EXPECT_GT(o->values["nlp_sent_ros"].first, 0.0f);
    EXPECT_LT(o->values["nlp_sent_ros"].first, 1000.0f);
  }
  // The package's special trigram model holds the free-text road's answer texts among its
  // sentences: of the heard words' trigrams (from "<s>" to "</s>", one per word), at least those
  // that one of these texts holds are known to it.
  std::set<std::vector<std::string>> seen;
  for (const char* text : {"i have a large dog", "i have a small cat", "my children like cats",
                           "the weather is cold today"}) {
    std::vector<std::string> t{"<s>"};
    std::istringstream in(text);
    for (std::string word; in >> word;) t.push_back(word);
    t.push_back("</s>");
    for (std::size_t i = 2; i < t.size(); ++i) seen.insert({t[i - 2], t[i - 1], t[i]});
  }
  float best = 0.0f;
  for (outcome* o : {&on, &off}) {
    std::vector<std::string> heard{"<s>"};
    for (const auto& w : o->record.onebest_words)
      if (w.content != "<s>" && w.content != "</s>") heard.push_back(w.content);
    heard.push_back("</s>");
    const std::size_t n = heard.size() - 2;
    ASSERT_GT(n, 0u);
    std::size_t known = 0;
    for (std::size_t i = 2; i < heard.size(); ++i) known += seen.count({heard[i - 2], heard[i - 1], heard[i]});
    const float tri = o->values["tri_gram_sacle"].first;
    EXPECT_GE(tri, static_cast<float>(known) / static_cast<float>(n) - 1e-6f);
    EXPECT_LE(tri, 1.0f);
    best = std::max(best, static_cast<float>(known) / static_cast<float>(n));
  }
  EXPECT_GT(best, 0.0f) << "neither record heard a trigram of the road's texts";

  // The first answer scored again after the other: the process keeps the package's resources and
  // the word filters' shared tables between answers, and every value is what the answer had
  // before, to the bit.
  outcome again;
  evaluate("My children like cats.", {"my", "children", "like", "cats"}, &again, calcs);
  ASSERT_TRUE(again.scored);
  ASSERT_EQ(again.record.onebest_words.size(), on.record.onebest_words.size());
  for (const std::string& n : calcs) {
    EXPECT_EQ(again.values[n].first, on.values[n].first) << n;
    EXPECT_EQ(again.values[n].second, on.values[n].second) << n;
  }
}

}  // namespace freetxt_road_test

namespace freetxt_road_test {

// The shipped topic unit's features on an answer read aloud: every listed calculator computes
// and is scored, the package's taggers and special trigram model among them.
TEST(FreetxtRoad, TheShippedTopicUnitScoresEveryListedFeature) {
  cfgunit_ini_root topic;
  ASSERT_EQ(
      cfgunit_ini::parse_text(&topic, submod_test::shipped_cfg_text("category/topic.cfu"), 0, "topic", "topic.cfu"), 0);
  cfgunit* fe = topic.find_child("topic\\module\\featextract\\feature_extract");
  ASSERT_NE(fe, nullptr);
  std::string list, scored;
  ASSERT_EQ(fe->get_value("eftr_list", &list), 0);
  ASSERT_EQ(fe->get_value("score_eftr_list", &scored), 0);
  EXPECT_EQ(scored, list);
  std::vector<std::string> calcs;
  std::istringstream in(list);
  for (std::string n; std::getline(in, n, '|');) calcs.push_back(n);
  for (const char* n : {"word_hit", "lcs", "meteor", "tf_idf_word_hit", "speeking_speed", "nlp_sent_ros",
                        "tri_gram_sacle", "match_rate"})
    EXPECT_NE(std::find(calcs.begin(), calcs.end(), n), calcs.end()) << n;
  g_topic_unit = true;
  outcome o;
  evaluate("My children like cats.", {"my", "children", "like", "cats"}, &o, calcs);
  g_topic_unit = false;
  ASSERT_TRUE(o.scored);
  for (const std::string& n : calcs) {
    ASSERT_EQ(o.values.count(n), 1u) << n;
    EXPECT_TRUE(std::isfinite(o.values[n].first)) << n;
  }
  EXPECT_GT(o.values["cn_weight_word_hit"].first, 0.0f);
  // The score's accuracy reads the word hit under its own name: a second calculator of that kind
  // with the same filter, so the same value (the host's road test of the score sees it above 0).
  EXPECT_EQ(o.values["word_hit123"].first, o.values["word_hit"].first);
  EXPECT_GT(o.values["speeking_speed"].first, 30.0f);
  EXPECT_GT(o.values["nlp_sent_ros"].first, 0.0f);
  EXPECT_GT(o.values["tri_gram_sacle"].first, 0.0f);
}

// A binary paper with a unigram word-vector model, its word-weight and lasso lists and an entry of
// weights for the "_order" form: the regressions on the spoken answer are the test's own sums.
TEST(FreetxtRoad, WordVectorRegressionsFromTheBinaryPaper) {
  using freetxt_test::float_bytes;
  const std::vector<std::string> names = {"children", "cats", "dog"};
  const std::vector<std::vector<float>> rows = {{0.5f, -0.25f, 2.0f}, {-1.0f, 0.75f, 0.5f}};
  const std::vector<float> bias = {0.1f, -0.2f};
  const std::vector<float> ww = {0.3f, 1.5f, -0.5f};                    // w0, then per hidden unit
  const std::vector<float> lso = {-0.1f, 0.2f, 0.4f, 0.6f, 1.0f, -2.0f};  // w0, the inputs, the units
  const std::vector<float> fc = {1.0f, 2.0f, 3.0f};
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"rbm_model_uni", freetxt_test::model_entry(names, rows, bias)}, {"rbm_ww_uni", float_bytes(ww)},
      {"rbm_lso_uni", float_bytes(lso)}, {"fc_weights", float_bytes({9.0f})}, {"fc_weights", float_bytes(fc)}};
  outcome o;
  evaluate("My children like cats.", {"my", "children", "like", "cats"}, &o,
           {"uni_rbm_ww_hit", "uni_rbm_lso_hit", "uni_rbm_ww_hit_fc"},
           {{"uni_rbm_lso_hit", {{"reg_res_type", "1"}}}, {"uni_rbm_ww_hit_fc", {{"rbm_ww_name", "fc_weights"}}}},
           entries);
  ASSERT_TRUE(o.scored);
  // The input is each name's posterior as the record holds it (the recognition's posterior, the
  // best of the heard words that are the name; 0 for a name not heard): the words heard decide it,
  // so at least one of the model's words must be among them for the sums to test its rows.
  std::vector<double> x;
  bool heard_any = false;
  for (const std::string& n : names) {
    double best = 0.0;
    bool heard = false;
    for (const auto& w : o.record.onebest_words)
      if (w.content == n) {
        best = heard ? std::max(best, static_cast<double>(w.gwpp)) : w.gwpp;
        heard = true;
      }
    x.push_back(best);
    heard_any = heard_any || heard;
  }
  ASSERT_TRUE(heard_any) << "none of the model's words heard";
  std::vector<double> h;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    double a = bias[i];
    for (std::size_t j = 0; j < x.size(); ++j) a += rows[i][j] * x[j];
    h.push_back(1.0 / (1.0 + std::exp(-a)));
  }
  const double want_ww = ww[0] + ww[1] * h[0] + ww[2] * h[1];
  double want_lso = lso[0];
  for (std::size_t j = 0; j < x.size(); ++j) want_lso += lso[1 + j] * x[j];
  want_lso += lso[4] * h[0] + lso[5] * h[1];
  const double want_fc = fc[0] + fc[1] * h[0] + fc[2] * h[1];  // the later "fc_weights" entry
  EXPECT_NEAR(o.values["uni_rbm_ww_hit"].first, want_ww, 1e-5);
  EXPECT_NEAR(o.values["uni_rbm_lso_hit"].first, want_lso, 1e-5);
  EXPECT_NEAR(o.values["uni_rbm_ww_hit_fc"].first, want_fc, 1e-5);
  EXPECT_TRUE(o.values["uni_rbm_ww_hit_fc"].second);
}

}  // namespace freetxt_road_test
