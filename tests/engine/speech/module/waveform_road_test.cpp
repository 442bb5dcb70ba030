// A speech fixture through the sentence chain (textproc, speechproc with the waveform amplitude
// sub-module, empty, outputctl) driven by the step procedure in this program: the item ends with
// one amplitude value per 10 ms frame in NODE_WAV_AMPLITUDE.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/speech/module/testutil/sentence_chain.h"
#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

TEST(WaveformRoad, AFixtureGetsOneAmplitudePerFrame) {
  pexapi_test::test_log log;
  speech_test::sentence_chain c;
  textproc_test::world& w = c.w;
  textproc_test::unit_at(w.common, "sub_module")->put_item("value", "waveform_feature", 0);
  w.put_paper("[content]Hello, how are you today?");

  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-us_hello_r150.wav"));
  ASSERT_FALSE(samples.empty());
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  DOMElement* item = w.data->current_item();
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(buffer->write(samples.data(), bytes), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);

  pcd::stepper& chain = c.chain;
  ASSERT_EQ(c.open(), 0);
  ASSERT_EQ(chain.process(1000, 0), 0);
  ASSERT_EQ(chain.process(1000, 1), 0);
  EXPECT_TRUE(chain.is_finished());

  DOMElement* node = w.data->find_by_path("NODE_WAV_AMPLITUDE", item);
  ASSERT_NE(node, nullptr) << log.text();
  int32_list* amplitudes = nullptr;
  ASSERT_EQ(get_slot_data(static_cast<eva_data_mgr_i*>(w.data), node, &amplitudes), 0);
  ASSERT_NE(amplitudes, nullptr);
  EXPECT_EQ(amplitudes->size(), (bytes - 800) / 320 + 1);
  EXPECT_GT(*std::max_element(amplitudes->begin(), amplitudes->end()), 1000);
  chain.close();
}

}  // namespace
