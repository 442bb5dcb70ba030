// The Trellis recognition over the real decoder (libTrellis.so of the build) and the decoder
// resources over the built Trellisres: the 50-word dictionary of the fixtures with the CMU-phone
// model, general models of its words, and binary papers carrying new words and their own models.
// Cases: the resources of an item (private copies, their names, merges, the release at clear and
// fini), the paper's refusals, the general models alone, study mode, the cutting into utterances
// with the results the tree and the client get, and the user's model copy.
#include "engine/decode/submods/trvd_rec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/heap_forms.h"
#include "tests/engine/data/datatrees/testutil/in_process_module.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/data/vad_endpoint.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/decode/rectree/cn_cell_arr.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"
#include "tests/engine/decode/submods/testutil/bin_paper.h"
#include "engine/decode/submods/w2v_shared_model.h"
#include "tests/engine/decode/trellis_dec/testutil/trvd_home.h"
#include "engine/decode/trellis_dec/trellis_wrapper.h"
#include "tests/engine/res/decdict/testutil/decdict_fixture.h"
#include "engine/res/models/matrix_res.h"
#include "engine/res/models/w2v_model_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "engine/text/textproc/seri_arrays.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using bin_paper::bytes;

// The package "en" of the program, published once as the process's package manager.
fake_res::pack& package() {
  static fake_res::pack pack{"en"};
  static fake_res::pack_mngr packs{&pack};
  static const bool published = [] {
    paper_test::publish("SRes_Pack_Mngr", static_cast<sres::SRes_Pack_Mngr*>(&packs));
    return true;
  }();
  (void)published;
  return pack;
}

using bin_paper::entry;
using bin_paper::get_i32;
using bin_paper::make_paper;
using bin_paper::new_words_block;
using bin_paper::put_i32;

// A model of the 50 words plus the paper's words "zebra" and "okapi": the paper's own.
std::string paper_arpa(int order) {
  std::string a =
      "\\data\\\nngram 1=6\nngram 2=4\n" + std::string(order == 3 ? "ngram 3=1\n" : "") +
      "\n\\1-grams:\n-1.0 <s> -0.5\n-1.0 </s>\n-0.8 the -0.3\n-0.9 zebra -0.2\n-0.9 okapi -0.2\n-1.2 cat -0.2\n"
      "\n\\2-grams:\n-0.2 <s> the -0.1\n-0.3 the zebra -0.1\n-0.3 the okapi\n-0.2 zebra </s>\n";
  if (order == 3) a += "\n\\3-grams:\n-0.1 <s> the zebra\n";
  return a + "\n\\end\\\n";
}

const std::vector<std::pair<std::string, std::string>>& paper_words() {
  static const std::vector<std::pair<std::string, std::string>> w = {{"zebra", "Z IY B R AH|Z EH B R AH"},
                                                                      {"okapi", "OW K AA P IY"}};
  return w;
}

// The resources of the package: the fixture's dictionary and tree (as staged binaries), the CMU
// model, general forward (bigram) and backward (trigram) models; resources the recogniser makes
// are real decoder resources of their type.
struct res_world {
  decdict_test::saved_dict saved;
  sres::trvd_dict_res dict{decdict_test::lib()};
  sres::trvd_lexnet_res lex{decdict_test::lib()};
  bytes forward_image, backward_image;  // the general models point into them
  sres::trvd_lm_res forward{decdict_test::lib()}, backward{decdict_test::lib()};
  int rc = -1;

  res_world() {
    fake_res::pack& p = package();
    if (!saved.ok()) return;
    rc = dict.LoadFromBinaryFile(saved.bin().c_str(), true);
    if (rc == 0) rc = lex.LoadFromBinaryFile(saved.lex_bin().c_str(), true);
    dict.set_hmm_res(&decdict_test::hmm());
    lex.set_dict_res(&dict);
    forward.set_dict_res(&dict);
    backward.set_dict_res(&dict);
    // The general models as staged: binary images over the dictionary.
    forward_image = model_image(bin_paper::bigram_of(trellis_fixture::trigram_arpa()), false);
    backward_image = model_image(trellis_fixture::trigram_arpa(), false);
    if (rc == 0 && (forward_image.empty() || backward_image.empty())) rc = -1;
    if (rc == 0) rc = forward.LoadFromMemory(forward_image.data(), static_cast<std::int64_t>(forward_image.size()), true);
    if (rc == 0) rc = backward.LoadFromMemory(backward_image.data(), static_cast<std::int64_t>(backward_image.size()), true);
    const std::pair<const char*, sres::SRes_Resource*> named[] = {{"trvd_dict", &dict}, {"trvd_lexnet", &lex},
                                                                 {"trvd_lm_forward", &forward},
                                                                 {"trvd_lm_backward", &backward},
                                                                 {"hmm_main", &decdict_test::hmm()}};
    for (const auto& [name, res] : named) {
      res->set_name(name);
      res->set_package(&p);
      p.resources[name] = res;
    }
    p.make_typed = [](const char*, int type) -> std::unique_ptr<sres::SRes_Resource> {
      if (type == 22) return std::make_unique<sres::trvd_dict_res>(decdict_test::lib());
      if (type == 23) return std::make_unique<sres::trvd_lexnet_res>(decdict_test::lib());
      if (type == sres::k_trvd_lm_type) return std::make_unique<sres::trvd_lm_res>(decdict_test::lib());
      return std::make_unique<sres::hmm_res>();
    };
  }
  ~res_world() {
    fake_res::pack& p = package();
    for (const char* n : {"trvd_dict", "trvd_lexnet", "trvd_lm_forward", "trvd_lm_backward", "hmm_main"})
      p.resources.erase(n);
    p.held.clear();
    p.make_typed = nullptr;
  }

  // A model image of an ARPA text over the fixture's words and, with paper_words, the paper's
  // after them in their order (as the paper's compiler leaves them).
  bytes model_image(const std::string& arpa, bool with_paper_words) {
    sres::trvd_dict_res working(decdict_test::lib());
    working.set_hmm_res(&decdict_test::hmm());
    if (working.clone_from(&dict) != 0) return {};
    sres::trvd_lexnet_res tree(decdict_test::lib());
    if (tree.clone_from(&lex, &working) != 0) return {};
    if (with_paper_words && tree.add_new_words(paper_words()) != 0) return {};
    sres::trvd_lm_res lm(decdict_test::lib());
    lm.set_dict_res(&working);
    if (lm.load_from_memory(arpa.c_str(), 0) != 0) return {};
    bytes out(static_cast<std::size_t>(lm.image_size()));
    std::int64_t size = static_cast<std::int64_t>(out.size());
    if (lm.save_to_memory(out.data(), &size, 1) != 0) return {};
    return out;
  }
  bytes image(int order) { return model_image(paper_arpa(order), true); }
  bytes paper(bool sentence_models = false) {
    return make_paper({{"NEW_WORDS", new_words_block(paper_words())},
                       {sentence_models ? "SENT_FORWARD_LM" : "FORWARD_LM", image(2)},
                       {sentence_models ? "SENT_BACKWARD_LM" : "BACKWARD_LM", image(3)}});
  }
};

// Events the recogniser sent: (event, first value, second value).
std::vector<std::vector<int>>& events() {
  static std::vector<std::vector<int>> e;
  return e;
}
int record_event(int a, int b, int c, void*) {
  events().push_back({a, b, c});
  return 0;
}

// One recogniser over one item: the evaluation tree, the shared record, frames and segments.
struct trc_world {
  pexapi_test::test_log log;
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  decinvoke::submod_data d;
  trvd_home::home_table home{{trvd_home::ssse3_build(), trvd_home::sse2_build()}, trvd_home::k_sse3 | trvd_home::k_ssse3};
  res_world res;
  testutil::ScratchDir logs{"/tmp/vek-trc-XXXXXX"};
  feature_buffer<float> frames;
  vad_ns::vad_endpoint vad;
  bytes paper;
  std::unique_ptr<decinvoke::trvd_rec> rec;

  trc_world() {
    EXPECT_EQ(w.load(), 0);
    cfghelper_decinvoke& c = w.cfg.cfg;
    c.trc_strategy.rec_paper_name = "rec_paper";
    c.trc_strategy.max_segment_len = 100;
    c.trc_strategy.lm_lamada = 0.5f;
    c.flow.is_output_str = true;
    d.set_refs(w.refs());
    d.callback = reinterpret_cast<void*>(&record_event);
    events().clear();
    frames.set_dims(13, 3, 6000);
    d.mfcc_buf_ = &frames;
    rec = std::make_unique<decinvoke::trvd_rec>("trc");
    rec->set_submod_data(&d);
    rec->set_debug_folder(logs.path());
  }
  cfghelper_decinvoke& cfg() { return w.cfg.cfg; }
  // n frames of a slow pattern after those already written.
  void add_frames(int n) {
    std::vector<float> f(39);
    const int from = static_cast<int>(frames.data_size() / (39 * sizeof(float)));
    for (int k = from; k < from + n; ++k) {
      for (int i = 0; i < 39; ++i) f[static_cast<std::size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(k * (i + 1)));
      frames.write(f.data(), static_cast<std::uint32_t>(f.size() * sizeof(float)));
    }
  }
  void give_paper(const bytes& p) {
    paper = p;
    DOMElement* node = w.make_node("NODE_PAPER");
    put_bin_paper_data(&w.heap, node, paper.data());
    put_heap_value(&w.heap, "ATTR_BIN_PAPER_SIZE", node, static_cast<std::int32_t>(paper.size()), 1);
  }
  int start() {
    if (const int rc = rec->init()) return rc;
    return rec->first_run(0);
  }
  DOMElement* root() { return rec->tree() ? rec->tree()->get_root() : nullptr; }
  std::string node_text(const char* path) {
    std::string s;
    DOMElement* n = w.node(path);
    if (n) get_private_attr_text(slot_name(&w.tree), n, &s);
    return s;
  }
  bool in_package(const std::string& name) {
    for (const auto& h : package().held)
      if (h && name == h->name()) return true;
    return false;
  }
};

TEST(TrvdRec, AnItemGetsPrivateResourcesAndMergedModelsWhichClearReleases) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.give_paper(t.res.paper());
  const int general_words = t.res.dict.word_count();
  ASSERT_EQ(t.start(), 0);
  decinvoke::trvd_rec& r = *t.rec;
  ASSERT_NE(r.dict(), nullptr);
  // The private copies, named with a unique text and the thread, stored below the item.
  EXPECT_EQ(r.dict_name().rfind("trvd_dict_", 0), 0u);
  EXPECT_NE(r.dict_name().find("0x"), std::string::npos);
  EXPECT_EQ(t.node_text("trvd_dict_node_name"), r.dict_name());
  EXPECT_EQ(t.node_text("trvd_lexnet_node_name"), r.lexnet_name());
  EXPECT_TRUE(t.in_package(r.dict_name()));
  EXPECT_TRUE(t.in_package(r.lexnet_name()));
  // The paper's new words are in the private dictionary only.
  EXPECT_EQ(r.dict()->word_to_id("zebra"), general_words);
  EXPECT_EQ(r.dict()->word_to_id("okapi"), general_words + 1);
  EXPECT_EQ(t.res.dict.word_to_id("zebra"), -1);
  // The final models are the merge of the general and the paper's models (lambda 0.5), of their
  // own; the paper's models are gone.
  ASSERT_NE(r.final_forward(), nullptr);
  EXPECT_NE(r.final_forward(), r.base_forward());
  EXPECT_EQ(r.final_forward()->lm_order(), 2);
  EXPECT_EQ(r.final_backward()->lm_order(), 3);
  EXPECT_NEAR(r.final_forward()->bi_prob("the", "zebra"), std::log10(0.5 * std::pow(10.0, -0.3)), 0.02);
  EXPECT_NEAR(r.final_forward()->bi_prob("the", "dog"), std::log10(0.5 * std::pow(10.0, -0.4)), 0.02);
  for (const auto& h : package().held) EXPECT_EQ(std::string(h->name()).rfind("user_", 0), std::string::npos) << h->name();
  EXPECT_TRUE(r.decoder()->opened());
  // The scales of the model's feature record.
  EXPECT_GT(r.scales()[0], 0.0f);

  const std::string dict_name = r.dict_name(), lex_name = r.lexnet_name();
  const std::size_t made = package().held.size();
  EXPECT_EQ(made, 4u);  // dictionary, tree, two final models
  EXPECT_EQ(r.clear(), 0);
  EXPECT_FALSE(t.in_package(dict_name));
  EXPECT_FALSE(t.in_package(lex_name));
  EXPECT_TRUE(package().held.empty());
  EXPECT_EQ(r.fini(), 0);
}

TEST(TrvdRec, ResetGivesTheItemsResourcesBack) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.cfg().trc_strategy.is_check_same_lm = true;
  t.give_paper(t.res.paper());
  ASSERT_EQ(t.start(), 0);
  EXPECT_FALSE(package().held.empty());
  EXPECT_EQ(t.rec->reset(), 0);
  EXPECT_TRUE(package().held.empty());
  // The next item works as the first.
  ASSERT_EQ(t.rec->init(), 0);
  ASSERT_EQ(t.rec->first_run(0), 0);
  EXPECT_TRUE(t.rec->decoder()->opened());
  t.rec->fini();
  EXPECT_TRUE(package().held.empty());
}

TEST(TrvdRec, TwoInstancesNameTheirPrivateResourcesApart) {
  trc_world a;
  ASSERT_EQ(a.res.rc, 0);
  a.give_paper(a.res.paper());
  ASSERT_EQ(a.start(), 0);
  decinvoke::trvd_rec second("trc");
  second.set_submod_data(&a.d);
  ASSERT_EQ(second.init(), 0);
  ASSERT_EQ(second.first_run(0), 0);
  EXPECT_NE(second.dict_name(), a.rec->dict_name());
  EXPECT_NE(second.lexnet_name(), a.rec->lexnet_name());
  EXPECT_NE(second.final_forward(), a.rec->final_forward());
  EXPECT_EQ(package().held.size(), 8u);
  second.fini();
  a.rec->fini();
  EXPECT_TRUE(package().held.empty());
}

TEST(TrvdRec, InitMakesTheConfiguredTreeMaker) {
  struct row {
    const char* maker;
    int expect;
  } rows[] = {{"tree_en_common", 0}, {"tree_cn_common", 0}, {"tree_fr_common", 6}, {"", 6}};
  for (const row& r : rows) {
    trc_world t;
    t.cfg().sub_module.tree_maker = r.maker;
    EXPECT_EQ(t.rec->init(), r.expect) << r.maker;
    t.rec->fini();
  }
}

TEST(TrvdRec, ThePapersRefusalsReachFirstRun) {
  struct row {
    const char* what;
    std::function<void(bytes&)> damage;
    int expect;
  } rows[] = {
      {"the size attribute one byte larger than the size field", [](bytes& p) { p.push_back('\0'); }, 7},
      {"the size field one short", [](bytes& p) { put_i32(p, 200, get_i32(p, 200) - 1); }, 7},
      {"an empty forward model", [](bytes& p) { put_i32(p, 208 + 72 + 68, 0); }, 28693},
      {"no backward model", [](bytes& p) { std::memcpy(p.data() + 208 + 144, "BACKWARD_XX", 11); }, 28693},
  };
  for (const row& r : rows) {
    trc_world t;
    ASSERT_EQ(t.res.rc, 0);
    bytes p = t.res.paper();
    r.damage(p);
    t.give_paper(p);
    EXPECT_EQ(t.start(), r.expect) << r.what;
    // What was made so far goes at clear.
    t.rec->clear();
    EXPECT_TRUE(package().held.empty()) << r.what;
  }
}

TEST(TrvdRec, TheGeneralModelsAloneAddNoWords) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.cfg().trc_strategy.is_use_common_lm = true;
  t.give_paper(t.res.paper());
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.rec->dict()->word_to_id("zebra"), -1);
  EXPECT_EQ(t.rec->final_forward(), t.rec->base_forward());
  EXPECT_EQ(package().held.size(), 2u);  // the dictionary and the tree only
  t.rec->fini();
  EXPECT_TRUE(package().held.empty());
  EXPECT_NE(package().resources.count("trvd_lm_forward"), 0u);
}

TEST(TrvdRec, ModelsNamedFromThePaperGoWhenTheNextItemMakesItsOwn) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.cfg().trc_strategy.is_check_same_lm = true;
  t.cfg().trc_strategy.is_save_mergered_lm = true;
  t.give_paper(t.res.paper());
  ASSERT_EQ(t.start(), 0);
  const std::string first = t.rec->merged_forward_name();
  EXPECT_EQ(first.rfind("forward_lm_", 0), 0u);
  EXPECT_EQ(first.size(), std::string("forward_lm_").size() + 32 + 1 + std::string(first).substr(44).size());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(t.logs.path()) / "lm_model_forward.txt"));
  // The saved text reads back with the merged values.
  sres::trvd_lm_res back(decdict_test::lib());
  back.set_dict_res(t.rec->dict());
  EXPECT_EQ(back.load_form_txt((std::filesystem::path(t.logs.path()) / "lm_model_forward.txt").c_str()), 0);
  EXPECT_NEAR(back.bi_prob("the", "zebra"), t.rec->final_forward()->bi_prob("the", "zebra"), 0.01);
  // clear keeps them (named from the paper); the next item's load lets them go.
  t.rec->clear();
  EXPECT_TRUE(t.in_package(first));
  ASSERT_EQ(t.rec->init(), 0);
  ASSERT_EQ(t.rec->first_run(0), 0);
  EXPECT_NE(t.rec->merged_forward_name(), first);
  EXPECT_FALSE(t.in_package(first));
  t.rec->fini();
  EXPECT_TRUE(package().held.empty());
}

TEST(TrvdRec, StudyModeWithoutSentenceModelsDoesNothing) {
  struct row {
    const char* what;
    std::function<bytes(res_world&)> paper;
  } rows[] = {
      // The paper's ordinary models are no sentence models.
      {"ordinary models", [](res_world& r) { return r.paper(false); }},
      {"no SENT_BACKWARD_LM",
       [](res_world& r) {
         return make_paper({{"NEW_WORDS", new_words_block(paper_words())},
                            {"SENT_FORWARD_LM", r.image(2)},
                            {"BACKWARD_LM", r.image(3)}});
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_world t;
    ASSERT_EQ(t.res.rc, 0);
    t.cfg().trc_strategy.is_calc_edit_dist = true;
    t.cfg().trc_strategy.is_realtime_get_onebest = true;
    t.give_paper(r.paper(t.res));
    ASSERT_EQ(t.start(), 0);
    EXPECT_FALSE(t.rec->sentence_models());
    t.add_frames(150);
    EXPECT_EQ(t.rec->run(0), 0);
    EXPECT_EQ(t.rec->final_run(0), 0);
    EXPECT_TRUE(package().held.empty());
    EXPECT_EQ(t.root(), nullptr);
    EXPECT_TRUE(events().empty());
  }
}

TEST(TrvdRec, StudyModeStoresTheMeasures) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.cfg().trc_strategy.is_calc_edit_dist = true;
  t.cfg().trc_strategy.using_fa_module = "on_1st_fa";
  t.cfg().res.hmm_res_study_part = "hmm_main";
  t.give_paper(t.res.paper(true));
  // The aligner's four expected tokens; no frame is recognised.
  std::vector<decinvoke::decoded_unit> aligned(6);
  const char* labels[] = {"sil", "dh", "ah", "sp", "k", "ae"};
  for (std::size_t i = 0; i < aligned.size(); ++i) std::strcpy(aligned[i].label, labels[i]);
  t.d.work_list.push_back(decinvoke::make_worked_entry("on_1st_fa", &aligned, true, false));
  ASSERT_EQ(t.start(), 0);
  EXPECT_TRUE(t.rec->sentence_models());
  ASSERT_EQ(t.rec->final_run(0), 0);
  ASSERT_NE(t.root(), nullptr);
  float dist = -1, ratio = -1;
  EXPECT_EQ(get_private_value("edit_dist", t.root(), &dist), 0);
  EXPECT_EQ(get_private_value("integrity_lcs_ratio", t.root(), &ratio), 0);
  EXPECT_FLOAT_EQ(dist, 1.0f);
  EXPECT_FLOAT_EQ(ratio, 1.0f);
  t.rec->fini();
}

// Utterances from the segments: each one decoded, its words in the tree with their posteriors,
// the client told at once, the item's texts on the tree's root.
TEST(TrvdRec, SegmentsAreDecodedAsUtterancesWhoseWordsReachTheTreeAndTheClient) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.cfg().trc_strategy.is_realtime_get_onebest = true;
  t.cfg().sub_module_strategy.is_output_result = true;
  t.give_paper(t.res.paper());
  t.d.vad_bound = &t.vad;
  ASSERT_EQ(t.start(), 0);
  // 2M + 1 = 201 frames: two utterances of 100, the last frame not decoded; then a segment of
  // M + 25 frames: utterances of 100 and 25.
  t.add_frames(400);
  t.vad.segments = {{0, 200}, {250, 374}};
  ASSERT_EQ(t.rec->run(0), 0);
  ASSERT_EQ(t.rec->final_run(0), 0);
  ASSERT_EQ(events().size(), 4u);
  for (std::size_t i = 0; i < events().size(); ++i) {
    EXPECT_EQ(events()[i][0], 14);
    EXPECT_EQ(events()[i][1], static_cast<int>(i));
  }
  // The one-best words lie inside their utterances, moved by the utterances' first frames.
  const auto& words = t.rec->one_best();
  ASSERT_FALSE(words.empty());
  int in_first = 0, in_last = 0;
  for (const trvd_word_result& w : words) {
    EXPECT_TRUE((w.start >= 0 && w.end <= 200) || (w.start >= 250 && w.end <= 375)) << w.text << " " << w.start;
    in_first += w.end <= 100;
    in_last += w.start >= 350;
  }
  EXPECT_GT(in_first, 0);
  EXPECT_GT(in_last, 0);
  // The tree: tree type 2, a sentence per utterance, every word with its gwpp (a probability).
  DOMElement* root = t.root();
  ASSERT_NE(root, nullptr);
  std::int32_t type = -1;
  EXPECT_EQ(get_private_value("tree_type", root, &type), 0);
  EXPECT_EQ(type, 2);
  paper_info_mgr_i* tree = t.rec->tree();
  EXPECT_EQ(tree->count_descendants(root, "sentence", 1), 4);
  int counted = 0;
  for (DOMElement* s = tree->first_at_level(root, "sentence", 1); s; s = tree->next_of_kind(s, 1, root))
    for (DOMElement* wn = tree->first_at_level(s, "word", 1); wn; wn = tree->next_of_kind(wn, 1, s)) {
      float g = 1.0f;
      EXPECT_EQ(get_private_value("gwpp", wn, &g), 0);
      EXPECT_GE(g, 0.0f);
      EXPECT_LE(g, 1.0f);
      ++counted;
    }
  EXPECT_GT(counted, 0);
  std::string one_best, cn;
  EXPECT_EQ(get_private_attr_text("one_best", root, &one_best), 0);
  EXPECT_EQ(get_private_attr_text("cn_net", root, &cn), 0);
  EXPECT_EQ(one_best.substr(one_best.size() - 2), ".\n");
  EXPECT_EQ(cn.rfind("align 0 ", 0), 0u) << cn;
  // The debug files in the instance's folder; the lattice file has its count line only.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(t.logs.path()) / "trvd_one_best.mlf"));
  EXPECT_EQ(testutil::ReadText(std::filesystem::path(t.logs.path()) / "trvd_lattice.lat"), "N=0\tL=0\n");
  t.rec->fini();
  EXPECT_TRUE(package().held.empty());
}

TEST(TrvdRec, WithoutVoiceActivityTheItemIsOneSegmentFedAsItArrives) {
  trc_world t;
  ASSERT_EQ(t.res.rc, 0);
  t.cfg().trc_strategy.is_realtime_get_onebest = true;
  t.give_paper(t.res.paper());
  ASSERT_EQ(t.start(), 0);
  t.add_frames(60);
  ASSERT_EQ(t.rec->run(0), 0);
  EXPECT_TRUE(events().empty());  // the utterance is open
  t.add_frames(90);
  ASSERT_EQ(t.rec->run(0), 0);
  EXPECT_EQ(events().size(), 1u);  // frames 0-99 made a whole utterance
  ASSERT_EQ(t.rec->final_run(0), 0);
  ASSERT_EQ(events().size(), 2u);  // the end closed 100-149
  EXPECT_EQ(t.rec->tree()->count_descendants(t.root(), "sentence", 1), 2);
  // A second item after clear works as the first (wrapper and tree maker made again).
  t.rec->clear();
  events().clear();
  ASSERT_EQ(t.rec->first_run(0), 0);
  ASSERT_EQ(t.rec->final_run(0), 0);
  EXPECT_EQ(events().size(), 2u) << t.log.text();
  EXPECT_EQ(t.rec->tree()->count_descendants(t.root(), "sentence", 1), 2);
  t.rec->fini();
}

TEST(TrvdRec, OneBestAndNetworkForTheTree) {
  trvd_word_result w[3] = {};
  std::strcpy(w[0].text, "<s>");
  std::strcpy(w[1].text, "cat");
  std::strcpy(w[2].text, "</s>");
  w[0].start = 0, w[0].end = 3, w[0].confidence = 0.0f;
  w[1].start = 3, w[1].end = 40, w[1].confidence = 0.7f;
  w[2].start = 40, w[2].end = 41, w[2].confidence = 1.0f;
  trvd_cn_entry cat{}, hat{};
  std::strcpy(cat.word, "cat");
  cat.posterior = 0.6f, cat.start_time = 5, cat.end_time = 38;
  std::strcpy(hat.word, "hat");
  hat.posterior = 0.4f, hat.start_time = 5, hat.end_time = 38;
  const std::vector<trvd_cn_bin> bins{{&cat, &hat}};
  const auto words = decinvoke::onebest_for_tree({w, w + 3}, bins, 100);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[1].beg, 103);
  EXPECT_EQ(words[1].end, 140);
  // Posteriors as probabilities, the form the free-text features' thresholds take.
  EXPECT_FLOAT_EQ(words[1].wpp, 0.6f);  // the network's posterior
  EXPECT_FLOAT_EQ(words[2].wpp, 1.0f);  // none there: the decoder's 1.0
  EXPECT_FLOAT_EQ(words[0].wpp, 0.0f);  // the decoder's 0 of "<s>"
  const auto slots = decinvoke::slots_for_tree(bins, 32760);
  ASSERT_EQ(slots.size(), 1u);
  ASSERT_EQ(slots[0].size(), 2u);
  EXPECT_EQ(slots[0][1].text, "hat");
  EXPECT_EQ(slots[0][0].value1, 32765);
  EXPECT_EQ(slots[0][0].value2, 32767);  // held in 16 bits
  EXPECT_FLOAT_EQ(slots[0][0].score, 0.6f);
}

// The user's model: an identity transform gives a copy that decodes as the configured model.
TEST(TrvdRec, TheUsersCopyWithAnIdentityMatrixDecodesAsTheModel) {
  std::vector<std::string> plain, adapted;
  for (int pass = 0; pass < 2; ++pass) {
    trc_world t;
    ASSERT_EQ(t.res.rc, 0);
    t.give_paper(t.res.paper());
    usm::user_model_t um;
    sres::matrix_res matrix;
    if (pass == 1) {
      t.cfg().trc_strategy.is_check_user_hmm = true;
      t.cfg().flow.user_model_name = "user_model";
      // One transform, the identity matrix without bias, bound to every HMM of the model.
      std::vector<float> cells(39 * 39, 0.0f), bias(39, 0.0f);
      for (int i = 0; i < 39; ++i) cells[static_cast<std::size_t>(i * 39 + i)] = 1.0f;
      sres::matrix_block block{39, cells.data()};
      sres::matrix_transform tr{};
      tr.block_count = 1;
      tr.block_size = 39;
      tr.blocks = &block;
      tr.bias = bias.data();
      std::vector<const char*> names;
      const sres::hmm_set_head* set = decdict_test::hmm().GetHMMSet();
      for (std::uint32_t h = 0; set && h < set->hmm_count; ++h) names.push_back(set->hmms[h]->name);
      matrix.initialise(39);
      ASSERT_EQ(matrix.AddMatrix(&tr, names.data(), static_cast<int>(names.size())), 0);
      matrix.set_name("user_matrix");
      matrix.set_package(&package());
      package().resources["user_matrix"] = &matrix;
      ASSERT_EQ(um.set_adapt("user_model", "user_matrix", &matrix), 0);
      ASSERT_EQ(put_slot_data(&t.w.heap, t.w.make_node("NODE_USER_MODEL"), &t.w.tree, reinterpret_cast<float*>(&um)), 0);
    }
    ASSERT_EQ(t.start(), 0);
    if (pass == 1) {
      EXPECT_NE(t.rec->hmm(), static_cast<sres::hmm_res_i*>(&decdict_test::hmm()));
      EXPECT_EQ(t.node_text("NODE_USER_HMM").rfind("hmm_res_", 0), 0u);
      // The item's dictionary decodes with the user's copy; the shared one keeps the package's
      // model (the user's copy goes with the item, and other instances clone the shared one).
      auto* own = dynamic_cast<sres::trvd_dict_res*>(t.rec->dict());
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->hmm(), t.rec->hmm());
      EXPECT_EQ(t.res.dict.hmm(), static_cast<sres::hmm_res_i*>(&decdict_test::hmm()));
    }
    t.add_frames(90);
    ASSERT_EQ(t.rec->final_run(0), 0);
    for (const trvd_word_result& w : t.rec->one_best())
      (pass ? adapted : plain).push_back(std::string(w.text) + " " + std::to_string(w.start) + "-" + std::to_string(w.end));
    t.rec->fini();
    package().resources.erase("user_matrix");
    EXPECT_TRUE(package().held.empty());
  }
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(adapted, plain);
}

// Hears `heard` (upper-case words) in any audio: every letter two frames and a blank, 20 blank
// frames around.
class fake_network : public w2v::model {
 public:
  explicit fake_network(std::vector<std::string> heard, bool fails = false) : heard_(std::move(heard)), fails_(fails) {}
  const w2v::letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return 16000; }
  int forward(const float*, std::size_t, int, w2v::letter_posteriors* out, std::string* error) const override {
    ++calls;
    if (fails_) {
      *error = "out of memory";
      return w2v::forward_no_memory;
    }
    *out = ctc_test::posteriors_of(letters_, ctc_test::reading(heard_, 20));
    return 0;
  }
  static inline int calls = 0;

 private:
  w2v::letter_set letters_ = ctc_test::english_letters();
  std::vector<std::string> heard_;
  bool fails_ = false;
};

// The package's speech network resource (its head names a folder; the test's loader makes the
// model) and the item's recording.
struct network_world {
  sres::test::temp_folder dir;
  sres::w2v_model_res res;
  explicit network_world(trc_world& t) {
    sres::test::write_file(dir.file("w2v_model.txt"), "Norvane Resource File\n[head]\nname = w2v_model\nres_type = 33\nsource = folder " +
                                                          dir.path() + "\n[data]\n");
    sres::sr_res_cfg cfg;
    cfg.set_file(dir.file("w2v_model.txt").c_str());
    cfg.set_mode(sres::res_mode_text);
    EXPECT_EQ(res.load(&cfg), 0);
    package().resources["w2v_model"] = &res;
    t.cfg().ctc.model_res = "w2v_model";
    t.cfg().trc_strategy.is_use_speech_network = true;
    audio_buffer* buffer = nullptr;
    EXPECT_EQ(alloc_pooled(&t.w.heap, &buffer), 0);
    EXPECT_EQ(put_audio_buffer(&t.w.heap, t.w.make_node("NODE_ORI_WAV"), buffer), 0);
    const std::vector<std::int16_t> samples(16000, 100);
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  ~network_world() {
    package().resources.erase("w2v_model");
    decinvoke::w2v_shared_model::set_loader_for_tests({});
  }
};

// The words of the tree's sentences, sentence marks kept, and their gwpp.
std::vector<std::pair<std::string, float>> tree_words(trc_world& t) {
  std::vector<std::pair<std::string, float>> out;
  paper_info_mgr_i* tree = t.rec->tree();
  DOMElement* root = t.root();
  if (!root) return out;
  for (DOMElement* s = tree->first_at_level(root, "sentence", 1); s; s = tree->next_of_kind(s, 1, root))
    for (DOMElement* wn = tree->first_at_level(s, "word", 1); wn; wn = tree->next_of_kind(wn, 1, s)) {
      std::string content;
      float g = -1.0f;
      get_private_attr_text("content", wn, &content);
      get_private_value("gwpp", wn, &g);
      out.emplace_back(content, g);
    }
  return out;
}

// With the network, the item's words are what it heard over the private dictionary (the paper's
// new word "zebra" among them) in the decoder's form: "<s>", the words with their posteriors and
// confusion cells, "</s>", and the decoder is left out; without it (no resource, a model that
// does not load) the decoder's words stand; a network whose pass fails at the end leaves the item
// to the decoder then.
TEST(TrvdRec, TheSpeechNetworksWordsReplaceTheDecodersWhenThePackageHasIt) {
  struct row {
    const char* name;
    bool resource;
    bool loads;
    bool fails;
  };
  for (const row& c : {row{"the network", true, true, false}, row{"no resource", false, true, false},
                       row{"a model that does not load", true, false, false}, row{"a pass that fails", true, true, true}}) {
    SCOPED_TRACE(c.name);
    trc_world t;
    ASSERT_EQ(t.res.rc, 0);
    t.give_paper(t.res.paper());
    std::unique_ptr<network_world> net;
    if (c.resource) net = std::make_unique<network_world>(t);
    decinvoke::w2v_shared_model::set_loader_for_tests([loads = c.loads, fails = c.fails](const std::string&, std::string* error) {
      if (!loads) {
        *error = "config.json names another architecture";
        return std::unique_ptr<w2v::model>();
      }
      return std::unique_ptr<w2v::model>(
          std::make_unique<fake_network>(std::vector<std::string>{"THE", "ZEBRA", "CAN", "JUMP"}, fails));
    });
    fake_network::calls = 0;
    ASSERT_EQ(t.start(), 0);
    t.add_frames(90);
    ASSERT_EQ(t.rec->run(0), 0);
    ASSERT_EQ(t.rec->final_run(0), 0);
    const auto words = tree_words(t);
    std::string one_best, cn;
    get_private_attr_text("one_best", t.root(), &one_best);
    get_private_attr_text("cn_net", t.root(), &cn);
    // The root tells the checks whose words these are: the network's (how many it heard) or not.
    const netev::answer_evidence ev = netev::read_answer_evidence(t.root());
    if (c.resource && c.loads && !c.fails) {
      EXPECT_TRUE(ev.present);
      EXPECT_EQ(ev.heard_words, 4);
      EXPECT_TRUE(t.rec->heard_by_network());
      EXPECT_TRUE(t.rec->decoder_left_out());
      EXPECT_EQ(fake_network::calls, 1);
      ASSERT_EQ(words.size(), 6u) << t.log.text();
      const char* expected[] = {"<s>", "the", "zebra", "can", "jump", "</s>"};
      for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].first, expected[i]);
        EXPECT_GT(words[i].second, 0.5f);
        EXPECT_LE(words[i].second, 1.0f);
      }
      EXPECT_NE(one_best.find("zebra"), std::string::npos) << one_best;
      EXPECT_EQ(cn.rfind("align 0 ", 0), 0u) << cn;
      // The words' times: 20 ms network frames as two 10 ms decoder frames; "THE" starts after
      // 20 blank frames.
      const auto& best = t.rec->one_best();
      ASSERT_EQ(best.size(), 6u);
      EXPECT_EQ(best[1].start, 40);
      EXPECT_EQ(best[1].end, 2 * (20 + 8));  // T, H, E two frames each with a blank: frames 20-27
      EXPECT_LT(best[1].end, best[2].start);
      // Each word its confusion cell.
      paper_info_mgr_i* tree = t.rec->tree();
      DOMElement* zebra = tree->get_descendant(t.root(), 2, "word", 1);
      seri::seri_cn_cell_arr cells;
      ASSERT_EQ(get_private_value("cn_net_cell", zebra, &cells), 0);
      ASSERT_FALSE(cells.cells.empty());
      EXPECT_STREQ(cells.cells[0].text, "zebra");
      EXPECT_EQ(cells.cells[0].word_id, t.rec->dict()->word_to_id("zebra"));
    } else {
      EXPECT_FALSE(ev.present);
      EXPECT_FALSE(t.rec->heard_by_network());
      EXPECT_FALSE(t.rec->decoder_left_out());
      EXPECT_EQ(fake_network::calls, c.fails ? 1 : 0);
      // The decoder's own words (it hears something in the test's frames).
      for (const auto& w : words) EXPECT_NE(w.first, "zebra");
      EXPECT_FALSE(words.empty());
    }
    t.rec->fini();
    net.reset();
    EXPECT_TRUE(package().held.empty());
  }
}

}  // namespace
