// A speech fixture through the sentence chain (textproc, speechproc with the waveform amplitude
// sub-module, empty, outputctl) driven by the step procedure in this program: the item ends with
// one amplitude value per 10 ms frame in NODE_WAV_AMPLITUDE.
#include <gtest/gtest.h>

#include "engine/api/testutil/test_log.h"
#include "engine/control/empty/empty.h"
#include "engine/control/module/testutil/in_process_step_module.h"
#include "engine/control/outputctl/outputctl.h"
#include "engine/control/stepper/stepper.h"
#include "engine/speech/frontend/testutil/signals.h"
#include "engine/speech/module/speech_processing.h"
#include "engine/speech/module/testutil/speech_world.h"
#include "engine/text/textproc/module/testutil/textproc_world.h"

namespace {

// Builds the flow by hand: configuration, modules, paper and audio first, then two passes, then a
// check of the list left on the item's node.
TEST(WaveformRoad, AFixtureGetsOneAmplitudePerFrame) {
  pexapi_test::test_log log;
  textproc_test::world w;
  textproc_test::unit_at(w.common, "strategy")->put_item("xml_result_type", "read_sentence<node,content", 0);
  cfgunit_ini_root shipped;
  ASSERT_EQ(cfgunit_ini::parse_text(&shipped, speech_test::shipped_unit_text(), 0, "speechproc", "speechproc.cfu"), 0);
  cfgunit_ini* section = textproc_test::unit_at(&w.category, "module\\speechproc");
  section->copy_to("", shipped.find_child("speechproc"));
  // Names the one sub-module this run needs; the setting goes into the common unit, not the
  // category's own section.
  textproc_test::unit_at(w.common, "sub_module")->put_item("value", "waveform_feature", 0);
  // The four names must match the flow list below. Declared before the chain, these objects are
  // destroyed after it.
  module_test::in_process_step_module<textproc::textproc_mngr> textproc_library("textproc");
  module_test::in_process_step_module<speechproc::speechproc_mngr> speechproc_library("speechproc");
  module_test::in_process_step_module<ept::empty_mngr> empty_library("empty");
  module_test::in_process_step_module<outputctl::outputctl_mngr> outputctl_library("outputctl");
  w.put_paper("[content]Hello, how are you today?");

  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-us_hello_r150.wav"));
  ASSERT_FALSE(samples.empty());
  // Two bytes per 16-bit sample; the write and the expected frame count both work in bytes.
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  DOMElement* item = w.data->current_item();
  // Each node gets a buffer of its own with the same samples, filled before the first pass so the
  // speech module need not wait for audio.
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(buffer->write(samples.data(), bytes), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);

  pcd::stepper chain;
  chain.open();
  chain.set_config(&w.category);
  const pcd_set flow{{"textproc", "speechproc", "empty", "outputctl"}, "cat\\module"};
  ASSERT_EQ(chain.load_modules(&flow), 0);
  chain.set_data(w.data);
  ASSERT_EQ(chain.process(1000, 0), 0);
  // Only the second argument differs between the passes; the chain has to be finished after the
  // one with 1.
  ASSERT_EQ(chain.process(1000, 1), 0);
  EXPECT_TRUE(chain.is_finished());

  DOMElement* node = w.data->find_by_path("NODE_WAV_AMPLITUDE", item);
  ASSERT_NE(node, nullptr) << log.text();
  int32_list* amplitudes = nullptr;
  ASSERT_EQ(get_slot_data(static_cast<eva_data_mgr_i*>(w.data), node, &amplitudes), 0);
  ASSERT_NE(amplitudes, nullptr);
  // A frame spans 800 bytes and the next starts 320 bytes later; a tail too short for a whole
  // frame gives no value. With 32000 bytes, 31200 / 320 rounds down to 97, and 1 more makes 98.
  EXPECT_EQ(amplitudes->size(), (bytes - 800) / 320 + 1);
  EXPECT_GT(*std::max_element(amplitudes->begin(), amplitudes->end()), 1000);
  chain.close();
}

}  // namespace
