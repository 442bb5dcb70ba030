// The speech-processing module in the shipped sentence chain (textproc, speechproc, empty,
// outputctl) driven by the step procedure in this program: the real module with the bare
// sub-module waits until the item carries its audio, while the text module builds the paper tree.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/testutil/test_log.h"
#include "engine/speech/module/testutil/sentence_chain.h"

namespace {

// How often the log holds the text.
std::size_t count_in(const std::string& log, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

TEST(SpeechprocChain, TheSentenceChainRunsTheSpeechModuleOnceTheAudioIsThere) {
  pexapi_test::test_log log;
  speech_test::sentence_chain c;
  textproc_test::world& w = c.w;
  pcd::stepper& chain = c.chain;
  w.put_paper("[content]Good morning.");
  ASSERT_EQ(c.open(), 0);
  // Without audio the speech module stays not ready, pass after pass.
  const std::string refused = "speechproc::module_proxy::ready speechproc_sub_module execute failed!";
  ASSERT_EQ(chain.process(1000, 0), 0);
  const std::size_t first_pass = count_in(log.text(), refused);
  EXPECT_GT(first_pass, 0u);
  ASSERT_EQ(chain.process(1000, 0), 0);
  EXPECT_GT(count_in(log.text(), refused), first_pass);
  EXPECT_FALSE(chain.is_finished());
  DOMElement* item = w.data->current_item();
  EXPECT_NE(w.data->get_paper_info(w.paper_node()), nullptr);  // the text module has run
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  const std::size_t refusals = count_in(log.text(), refused);
  const std::size_t readies = count_in(log.text(), "speechproc::sub_module_base::ready | leave.");
  ASSERT_EQ(chain.process(1000, 0), 0);
  ASSERT_EQ(chain.process(1000, 1), 0);
  EXPECT_TRUE(chain.is_finished());
  const std::string text = log.text();
  EXPECT_EQ(count_in(text, refused), refusals);  // ready at once, asked once more
  EXPECT_EQ(count_in(text, "speechproc::sub_module_base::ready | leave."), readies + 1);
  chain.close();
}

}  // namespace
