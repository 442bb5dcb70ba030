// The speech-processing module in the shipped sentence chain (textproc, speechproc, empty,
// outputctl) driven by the step procedure in this program, with the staged model-VAD resource:
// the offline MFCC and the model VAD wait until the item carries its audio, then publish the raw
// and worked MFCC and the speech bounds of a recording.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/sentence_chain.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "engine/speech/submodules/feature_frames.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/featdump/featdump.h"

namespace {

// How often the log holds the text.
std::size_t count_in(const std::string& log, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

// The front-end settings of the shipped speech unit.
mfcc_cfg mfcc_cfg_of_shipped() {
  cfgunit_ini_root root;
  cfgunit_ini::parse_text(&root, speech_test::shipped_unit_text(), 0, "speechproc", "speechproc.cfu");
  cfghelper_speechproc cfg;
  EXPECT_EQ(cfg.load_cfg_vars(root.find_child("speechproc"), nullptr, nullptr), 0);
  return cfg.mfcc;
}

audio_buffer* put_audio(speech_test::sentence_chain& c, const char* name) {
  audio_buffer* buffer = nullptr;
  EXPECT_EQ(alloc_pooled(&c.w.heap, &buffer), 0);
  EXPECT_EQ(put_audio_buffer(&c.w.heap, c.w.data->create_by_path(name, c.w.data->current_item(), 1, 0, 0), buffer), 0);
  return buffer;
}

TEST(SpeechprocChain, TheSentenceChainRunsTheSpeechModuleOnceTheAudioIsThere) {
  speech_test::staged_vad vad;
  pexapi_test::test_log log;
  speech_test::sentence_chain c;
  textproc_test::world& w = c.w;
  pcd::stepper& chain = c.chain;
  w.put_paper("[content]Good morning.");
  ASSERT_EQ(c.open(), 0);
  // Without audio the speech module stays not ready, pass after pass.
  const std::string refused = "speechproc::module_proxy::ready mfcc_off_cmn execute failed!";
  ASSERT_EQ(chain.process(1000, 0), 0);
  const std::size_t first_pass = count_in(log.text(), refused);
  EXPECT_GT(first_pass, 0u);
  ASSERT_EQ(chain.process(1000, 0), 0);
  EXPECT_GT(count_in(log.text(), refused), first_pass);
  EXPECT_FALSE(chain.is_finished());
  EXPECT_NE(w.data->get_paper_info(w.paper_node()), nullptr);  // the text module has run
  put_audio(c, "NODE_ORI_WAV");
  put_audio(c, "NODE_WORKED_WAV");
  w.data->create_by_path("NODE_RESULT", w.data->current_item(), 1, 1, 0);
  const std::size_t refusals = count_in(log.text(), refused);
  ASSERT_EQ(chain.process(1000, 0), 0);
  ASSERT_EQ(chain.process(1000, 1), 0);
  EXPECT_TRUE(chain.is_finished());
  EXPECT_EQ(count_in(log.text(), refused), refusals);  // ready at once
  chain.close();
}

TEST(SpeechprocChain, ARecordingGetsItsFeaturesAndSpeechBounds) {
  // The shipped chain of sub-modules in the module, stepped as the procedure steps it.
  speech_test::staged_vad vad;
  pexapi_test::test_log log;
  speech_test::world w;
  auto m = w.make_module();
  ASSERT_EQ(m->init(), 0);
  const std::string file = "en-us_hello_r150_padded.wav";
  const std::vector<std::int16_t> samples = speech_test::read_wav(speech_test::fixture_path(file));
  ASSERT_FALSE(samples.empty());
  w.put_item_samples(samples.data(), samples.size());
  ASSERT_EQ(m->ready(), 0);
  ASSERT_TRUE(m->is_ready());
  ASSERT_EQ(m->first_run(0), 0) << log.text();
  ASSERT_EQ(m->run(0), 0);
  ASSERT_EQ(m->final_run(1), 0) << log.text();

  eva_data_mgr_i* dm = &w.tree;
  DOMElement* item = dm->current_item();
  auto features = [&](const char* name) {
    feature_buffer<float>* b = nullptr;
    get_slot_data(dm, dm->find_by_path(name, item), &b);
    return speechproc::all_frames(b);
  };
  const std::size_t bytes = samples.size() * 2;
  const std::vector<float> raw = features("NODE_ORI_MFCC");
  EXPECT_EQ(raw.size() / 39, (bytes - 800) / 320 + 1);
  // The worked frames are those of featdump: the raw frames less the mean of all frames.
  std::vector<float> dumped;
  std::string error;
  ASSERT_TRUE(featdump::worked_frames(mfcc_cfg_of_shipped(), samples, &dumped, &error)) << error;
  EXPECT_EQ(features("NODE_WORKED_MFCC"), dumped);
  // The speech bounds lie within 100 ms of the known span.
  std::ifstream spans(speech_test::fixture_path("spans.txt"));
  std::string line;
  int begin = -1, end = -1;
  while (std::getline(spans, line)) {
    std::istringstream in(line);
    std::string name;
    if (in >> name >> begin >> end && name == file) break;
  }
  vad_ns::vad_endpoint* bounds = nullptr;
  get_slot_data(dm, dm->find_by_path("NODE_WORKED_VAD_BOUND", item), &bounds);
  ASSERT_NE(bounds, nullptr);
  ASSERT_EQ(bounds->segments.size(), 1u);
  EXPECT_NEAR(bounds->segments[0].first, begin / 160, 10);
  EXPECT_NEAR(bounds->segments[0].second, end / 160, 10);
  EXPECT_EQ(m->clear(), 0);
  EXPECT_EQ(m->fini(), 0);
}

}  // namespace
