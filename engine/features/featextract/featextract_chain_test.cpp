// The feature-extraction module in the shipped sentence chain (textproc, speechproc, decinvoke,
// featextract, outputctl) driven by the step procedure in this program, with the shipped units and
// the staged VAD model on an espeak-ng recording: the plain sub-module waits for the recognition
// paper, which the decoding module's final run hangs, and becomes ready on the final pass; a
// missing key drops the module at load with the configuration's and the step procedure's lines.
#include <gtest/gtest.h>

#include "engine/api/testutil/test_log.h"
#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/features/featextract/feature_extracting.h"
#include "engine/features/featextract/testutil/featextract_world.h"
#include "engine/speech/frontend/testutil/signals.h"
#include "engine/speech/module/testutil/sentence_chain.h"
#include "engine/speech/module/testutil/staged_vad.h"
#include "tools/fake_decinvoke/fake_offline_fa.h"

namespace {

struct featextract_chain {
  featextract_chain() {
    fake_decinvoke::install();
    EXPECT_EQ(cfgunit_ini::parse_text(&shipped, decinvoke_test::shipped_unit_text(), 0, "decinvoke", "decinvoke.cfu"), 0);
    textproc_test::unit_at(&s.w.category, "module\\decinvoke")->copy_to("", shipped.find_child("decinvoke"));
    EXPECT_EQ(cfgunit_ini::parse_text(&category, featextract_test::shipped_category_text(), 0, "read_sentence",
                                      "read_sentence.cfu"),
              0);
    textproc_test::unit_at(&s.w.category, "module\\featextract")
        ->copy_to("", category.find_child("read_sentence\\module\\featextract"));
    cfgunit_ini* flow = textproc_test::unit_at(s.w.common, "flow_msg");
    flow->put_item("ac_ftr_name", "NODE_WORKED_MFCC", 0);
    flow->put_item("rec_paper_name", "rec_paper", 0);
    flow->put_item("resplit_rec_paper_name", "resplit_rec_paper", 0);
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
};

TEST(FeatextractChain, ThePlainSubModuleBecomesReadyOnTheFinalPass) {
  speech_test::staged_vad vad;
  featextract_chain c;
  textproc_test::world& w = c.s.w;
  w.put_paper("[content]Good morning.");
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

  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  EXPECT_FALSE(fx->is_ready());  // the recognition paper comes with decoding's final run
  EXPECT_FALSE(fx->has_run());
  EXPECT_EQ(w.data->find_by_path("rec_paper", item), nullptr);
  ASSERT_EQ(c.s.chain.process(1000, 1), 0);  // ready, then first_run, run, final_run and clear answer 0
  EXPECT_TRUE(c.s.chain.is_finished());
  EXPECT_NE(w.data->find_by_path("rec_paper", item), nullptr);
  EXPECT_TRUE(fx->is_ready());
  EXPECT_TRUE(fx->has_run());  // run set the run mark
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
