// The feature-extraction module in the shipped sentence chain (textproc, speechproc, decinvoke,
// featextract, outputctl) driven by the step procedure in this program, with the shipped units and
// the staged VAD and acoustic models on an espeak-ng recording: the decoding module aligns and
// recognises the paper's words, the feature sub-module waits for the recognition paper, which the
// decoding module's final run hangs, becomes ready on the final pass and writes the paper's
// feature lists; with the pitch smoothing added by a unit override and a scripted pitch track, every
// aligned word gets its contour; a missing key drops the module at load with the configuration's
// and the step procedure's lines.
#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/control/named/named_data.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/fa_install.h"
#include "engine/features/featextract/feature_extracting.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/data/score_list.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/sentence_chain.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace {

struct featextract_chain {
  featextract_chain() {
    decinvoke::install_fa_submods();
    decinvoke::install_rec_submods();
    // The decoding module's shipped chain: the streaming alignment, then the recognition.
    EXPECT_EQ(cfgunit_ini::parse_text(&shipped, decinvoke_test::shipped_unit_text(), 0, "decinvoke", "decinvoke.cfu"), 0);
    textproc_test::unit_at(&s.w.category, "module\\decinvoke")->copy_to("", shipped.find_child("decinvoke"));
    EXPECT_EQ(cfgunit_ini::parse_text(&category, featextract_test::shipped_category_text(), 0, "read_sentence",
                                      "read_sentence.cfu"),
              0);
    textproc_test::unit_at(&s.w.category, "module\\featextract")
        ->copy_to("", category.find_child("read_sentence\\module\\featextract"));
    // The feature sub-module alone: this chain's speech module tracks no pitch (a case below adds
    // the smoothing over a track of its own).
    textproc_test::unit_at(&s.w.category, "module\\featextract\\sub_module")->put_item("value", "feature_extract", 0);
    cfgunit_ini* flow = textproc_test::unit_at(s.w.common, "flow_msg");
    flow->put_item("ac_ftr_name", "NODE_WORKED_MFCC", 0);
    flow->put_item("rec_paper_name", "rec_paper", 0);
    flow->put_item("resplit_rec_paper_name", "resplit_rec_paper", 0);
    cfgunit_ini* res = textproc_test::unit_at(s.w.common, "res");
    res->put_item("hmm_res", "hmm_main", 0);
    res->put_item("hmm_dict", "dict_main", 0);
    // The feature sub-module's resources in package "en" (added to the process's manager, or to
    // one of this test's own).
    auto* packs = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
    if (!packs) {
      *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&own_packs);
      installed = true;
      packs = &own_packs;
    }
    sres::SRes_Pack* en = packs->find_package("en");
    if (!en) own_packs.packages.push_back(en = &own_pack);
    auto* fake = dynamic_cast<fake_res::pack*>(en);
    EXPECT_NE(fake, nullptr);
    if (fake) {
      // The decoding module's model, error list and the word lists of the paper's vocabulary.
      if (auto model = search_test::staged_model()) {
        fake->resources["hmm_ci"] = model.get();  // the rejection scores' set
        added.emplace_back(fake, "hmm_ci");
        add(fake, "hmm_main", std::move(model));
      }
      for (const char* n : {"error_list", "error_list_rej", "not_envoiced_lst", "not_combine_lst"}) {
        sres::sr_res_cfg rc;
        const std::string path = (search_test::staged_dir() / (std::string(n) + ".txt")).string();
        rc.set_file(path.c_str());
        rc.set_mode(sres::res_mode_text);
        if (std::string(n).rfind("error_list", 0) == 0) {
          auto errors = std::make_unique<sres::err_list_res>();
          EXPECT_EQ(errors->load(&rc), 0) << path;
          add(fake, n, std::move(errors));
        } else {
          auto list = std::make_unique<sres::dict_res>();
          EXPECT_EQ(list->load(&rc), 0) << path;
          add(fake, n, std::move(list));
        }
      }
      for (const char* n : {"time_gauss", "idf_res"}) add(fake, n, std::make_unique<sres::cost_weight_res>());
      for (const char* n : {"stopwords", "synonym", "morph", "styma"}) add(fake, n, std::make_unique<sres::dict_res>());
      add(fake, "trvd_dict", std::make_unique<fake_res::trvd_dict>());
    }
  }
  ~featextract_chain() {
    for (auto& [p, n] : added) p->resources.erase(n);
    if (installed) *pexa::get_res_pack_mngr() = nullptr;
  }
  void add(fake_res::pack* p, const char* name, std::unique_ptr<sres::SRes_Resource> r) {
    p->resources[name] = r.get();
    added.emplace_back(p, name);
    owned.push_back(std::move(r));
  }
  // The item's user model and speaker group, as the instance gives them.
  void give_item(DOMElement* item) {
    textproc_test::world& w = s.w;
    DOMElement* node = w.data->create_by_path("NODE_USER_MODEL", item, 1, 0, 0);
    EXPECT_EQ(set_user_model_data(&w.heap, node, w.data, &user_model), 0);
    param_set ps;
    ps.add_param("group", "string", "adult|pupil");
    ps.set_param("group", "adult");
    put_param_set("ATTR_PARAMETERS", &w.heap, 1, ps, w.data->get_root());
  }
  int open() {
    s.chain.open();
    s.chain.set_config(&s.w.category);
    const pcd_set flow{{"textproc", "speechproc", "decinvoke", "featextract", "outputctl"}, "cat\\module"};
    const int rc = s.chain.load_modules(&flow);
    s.chain.set_data(s.w.data);
    return rc;
  }
  pexa::module_i* module(const char* name) {
    for (const auto& [m, time] : s.chain.run_order())
      if (std::string(m->name()) == name) return m;
    return nullptr;
  }

  speech_test::sentence_chain s;
  cfgunit_ini_root shipped;
  cfgunit_ini_root category;
  module_test::in_process_step_module<decinvoke::decinvoke_mngr> decinvoke_library{"decinvoke"};
  module_test::in_process_step_module<featextract::featextract_mngr> featextract_library{"featextract"};
  fake_res::pack own_pack{"en"};
  fake_res::pack_mngr own_packs;
  bool installed = false;
  std::vector<std::pair<fake_res::pack*, std::string>> added;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  usm::user_model_t user_model;
};

TEST(FeatextractChain, TheFeatureSubModuleWritesThePapersListsOnTheFinalPass) {
  pexapi_test::test_log log;
  speech_test::staged_vad vad;
  featextract_chain c;
  textproc_test::world& w = c.s.w;
  w.put_paper("[content]Good morning.\n" + search_test::vocabulary_element({"good", "morning"}));
  ASSERT_EQ(c.open(), 0);
  pexa::module_i* fx = c.module("featextract");
  ASSERT_NE(fx, nullptr);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  EXPECT_FALSE(fx->is_ready());  // no recording, no recognition paper

  DOMElement* item = w.data->current_item();
  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150.wav"));
  ASSERT_FALSE(samples.empty());
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  c.give_item(item);

  ASSERT_EQ(c.s.chain.process(1000, 0), 0) << log.text();
  EXPECT_FALSE(fx->is_ready());  // the recognition paper comes with decoding's final run
  EXPECT_FALSE(fx->has_run());
  EXPECT_EQ(w.data->find_by_path("rec_paper", item), nullptr);
  ASSERT_EQ(c.s.chain.process(1000, 1), 0);  // ready, then first_run, run, final_run and clear answer 0
  EXPECT_TRUE(c.s.chain.is_finished());
  EXPECT_NE(w.data->find_by_path("rec_paper", item), nullptr);
  EXPECT_TRUE(fx->is_ready());
  EXPECT_TRUE(fx->has_run());  // run set the run mark
  // The recognition paper's root holds the configured score and rejection features.
  DOMElement* root = w.data->find_by_path("rec_paper", item);
  paper_info_mgr_i* rec = w.data->get_paper_info(root);
  ASSERT_NE(rec, nullptr);
  eftr::score_list* scores = nullptr;
  eftr::score_list* rej = nullptr;
  get_private_attr_data("score_eftr", rec->get_root(), &scores);
  get_private_attr_data("rej_eftr", rec->get_root(), &rej);
  ASSERT_NE(scores, nullptr);
  ASSERT_NE(rej, nullptr);
  std::vector<std::string> names;
  for (const auto& [name, s] : *scores) names.push_back(name);
  EXPECT_EQ(names.front(), "time_len");
  EXPECT_EQ(names.size(), 48u);  // the shipped list (the alignment's 38, the network's 9 and the phone ear's judgement)
  for (const auto& [name, s] : *scores) {
    if (name == "std_paper_word_cnt") {
      EXPECT_EQ(s.score, 2.0f);
    }
  }
  // The recognised phones carry their confidence.
  DOMElement* phone = rec->get_descendant(rec->get_root(), 0, "phone", 1);
  ASSERT_NE(phone, nullptr);
  float gwpp = 1.0f;
  EXPECT_EQ(get_private_attr_float("gwpp", phone, nullptr, &gwpp), 0);
  EXPECT_LE(gwpp, 0.0f);
  EXPECT_EQ(rej->size(), 21u);  // the read sentence's rejection list (the network's 6 among them)
  c.s.chain.close();
  // The shipped sections hold no key that nothing reads (the modules', the networks' and the
  // calculators' alike).
  const std::string text = log.text();
  EXPECT_EQ(text.find("unknown cfg"), std::string::npos) << text;
}

TEST(FeatextractChain, PitchSmoothingGivesEveryAlignedWordItsContour) {
  pexapi_test::test_log log;
  speech_test::staged_vad vad;
  feature_buffer<float> track;  // outlives the chain's tree, which holds it at NODE_PITCH
  featextract_chain c;
  textproc_test::world& w = c.s.w;
  // The unit override: pitch smoothing after the feature sub-module.
  textproc_test::unit_at(&w.category, "module\\featextract\\sub_module")->put_item("value", "feature_extract|pitch_smooth", 0);
  w.put_paper("[content]Good morning.\n" + search_test::vocabulary_element({"good", "morning"}));
  ASSERT_EQ(c.open(), 0);
  DOMElement* item = w.data->current_item();
  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150.wav"));
  ASSERT_FALSE(samples.empty());
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  c.give_item(item);
  // The scripted pitch track: a frame per 10 ms, voiced 30 frames of every 40 at a slowly moving
  // pitch; it stops 20 frames before the recording does.
  track.set_dims(1, 3, 24000);
  const std::size_t frames = samples.size() / 160 - 20;
  for (std::size_t i = 0; i < frames; ++i) {
    const float frame[3] = {i % 40 < 30 ? 120.0f + static_cast<float>(i % 40) : 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(track.write(frame, sizeof frame), 0);
  }
  ASSERT_EQ(put_slot_data(&w.heap, w.data->create_by_path("NODE_PITCH", item, 1, 0, 0), w.data, &track), 0);

  ASSERT_EQ(c.s.chain.process(1000, 0), 0) << log.text();
  ASSERT_EQ(c.s.chain.process(1000, 1), 0) << log.text();
  ASSERT_TRUE(c.s.chain.is_finished());
  paper_info_mgr_i* rec = w.data->get_paper_info(w.data->find_by_path("rec_paper", item));
  ASSERT_NE(rec, nullptr);
  int contours = 0;
  for (DOMElement* word = rec->first_at_level(rec->get_root(), "word", 0); word;
       word = rec->next_of_kind(word, 0, nullptr)) {
    std::string content;
    get_private_attr_text("content", word, &content);
    SCOPED_TRACE(content);
    std::int32_t dp = 0, beg = -1, end = -1, first = 0, last = 0;
    get_heap_value("dp_message", word, &dp);
    std::string text;
    const bool has = read_node_text("pitch", &text, word) == 0;
    if (dp == 16) {
      EXPECT_FALSE(has);
      continue;
    }
    ASSERT_TRUE(has);
    ASSERT_EQ(get_heap_value("pitch_beg", word, &beg), 0);
    ASSERT_EQ(get_heap_value("pitch_end", word, &end), 0);
    EXPECT_EQ(text.size(), 8u * static_cast<std::size_t>(end - beg));
    if (DOMElement* p = rec->first_at_level(word, "phone", 0)) {
      get_heap_value("beg_pos", p, &first);
      get_heap_value("end_pos", rec->last_at_level(word, "phone", 0), &last);
      EXPECT_GE(beg, first);
      EXPECT_LE(end, last);
      ++contours;
    }
  }
  EXPECT_GE(contours, 2);  // at least the paper's two words
  c.s.chain.close();
}

TEST(FeatextractChain, AMissingKeyDropsTheModuleAtLoad) {
  pexapi_test::test_log log;
  featextract_chain c;
  c.s.w.category.find_child("module\\featextract\\feature_extract")->remove_item("calc_word_eftr");
  EXPECT_NE(c.open(), 0);
  const std::string text = log.text();
  EXPECT_NE(text.find("featextract::cfghelper::reg_cfg_var1 cannot find cfg \"feature_extract\" - \"calc_word_eftr\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("stepper::load_mod_unit module [featextract]->init have failed!"), std::string::npos) << text;
  c.s.chain.close();
}

}  // namespace
