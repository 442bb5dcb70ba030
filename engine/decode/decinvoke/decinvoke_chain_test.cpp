// The decoding module in the shipped sentence chain (textproc, speechproc, decinvoke, empty,
// outputctl) driven by the step procedure in this program, with the shipped units of both
// modules and the staged VAD model: once the item carries an espeak-ng recording, the speech
// module publishes its MFCC frames, the decoding module gets ready, and its final run hangs the
// recogniser's paper under "rec_paper" with its text form.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/frontend/testutil/run_mfcc.h"
#include "engine/speech/frontend/testutil/signals.h"
#include "engine/speech/module/testutil/sentence_chain.h"
#include "engine/speech/module/testutil/staged_vad.h"
#include "engine/text/textproc/module/testutil/paper_reader.h"
#include "engine/text/textproc/module/tree_values.h"
#include "engine/data/inner/tree_values.h"

namespace {

using decinvoke_test::decinvoke_chain;

// The recogniser alone (no alignment before it): nothing to recognise, and the paper it hangs has
// every word of the paper unread.
TEST(DecinvokeChain, TheRecogniserAloneHangsAnUnreadPaper) {
  speech_test::staged_vad vad;
  decinvoke_chain c;
  textproc_test::world& w = c.s.w;
  textproc_test::unit_at(&w.category, "module\\decinvoke\\sub_module")->put_item("value", "on_1st_rec", 0);
  w.put_paper("[content]Good morning.\n" + search_test::vocabulary_element({"good", "morning"}));
  ASSERT_EQ(c.open(), 0);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  DOMElement* item = w.data->current_item();
  EXPECT_EQ(w.data->find_by_path("rec_paper", item), nullptr);  // no audio yet: not ready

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
  ASSERT_EQ(c.s.chain.process(1000, 1), 0);
  EXPECT_TRUE(c.s.chain.is_finished());
  DOMElement* hung = w.data->find_by_path("rec_paper", item);
  ASSERT_NE(hung, nullptr);
  paper_info_mgr_i* rec = w.data->get_paper_info(hung);
  ASSERT_NE(rec, nullptr);
  DOMElement* root = rec->get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(rec->count_descendants(root, "word", 1), 2);
  for (int i = 0; i < 2; ++i) {
    std::int32_t dp = -1;
    get_heap_value("dp_message", rec->get_descendant(root, i, "word", 1), &dp);
    EXPECT_EQ(dp, 16) << i;
  }
  c.s.chain.close();
}

}  // namespace

namespace {

// The shipped chain: the streaming alignment runs before the recogniser over the readings of the
// paper's vocabulary element, and the recognition paper carries the aligned times (every word is
// found, in order, between the padded recording's leading and trailing silence) and per phone the
// recognition's confidence and its one-best and runner-up phones.
TEST(DecinvokeChain, TheStreamingAlignmentGivesTheRecogniserItsTimes) {
  speech_test::staged_vad vad;
  decinvoke_chain c;
  ASSERT_NE(c.model, nullptr);
  textproc_test::world& w = c.s.w;
  w.put_paper("[content]The weather is lovely this morning.\n" +
              search_test::vocabulary_element({"the", "weather", "is", "lovely", "this", "morning"}));
  ASSERT_EQ(c.open(), 0);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  DOMElement* item = w.data->current_item();

  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150_padded.wav"));
  ASSERT_FALSE(samples.empty());
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  ASSERT_EQ(c.s.chain.process(1000, 1), 0);
  EXPECT_TRUE(c.s.chain.is_finished());
  DOMElement* hung = w.data->find_by_path("rec_paper", item);
  ASSERT_NE(hung, nullptr);
  paper_info_mgr_i* rec = w.data->get_paper_info(hung);
  ASSERT_NE(rec, nullptr);
  DOMElement* root = rec->get_root();
  std::string mlf;
  get_private_attr_text("rec_mlf", root, &mlf);
  std::int32_t tree_type = -1;
  get_heap_value("tree_type", root, &tree_type);
  EXPECT_EQ(tree_type, 0);  // a paper-shaped result
  ASSERT_EQ(rec->count_descendants(root, "word", 1), 6) << mlf;
  const std::int32_t frames = static_cast<std::int32_t>((samples.size() * 2 - 800) / 320 + 1);
  std::int32_t last_end = -1;
  for (int i = 0; i < 6; ++i) {
    DOMElement* word = rec->get_descendant(root, i, "word", 1);
    std::int32_t beg = -1, end = -1, dp = -1;
    get_heap_value("beg_pos", word, &beg);
    get_heap_value("end_pos", word, &end);
    get_heap_value("dp_message", word, &dp);
    EXPECT_EQ(dp, 0) << i << "\n" << mlf;  // every word read
    EXPECT_LT(beg, end) << i;
    EXPECT_GT(beg, last_end) << i;
    last_end = end;
    // The speech of the padded recording spans samples 16208 to 44248 (frames 101 to 276).
    if (i == 0) EXPECT_NEAR(beg, 101, 10) << mlf;
  }
  EXPECT_NEAR(last_end, 276, 10) << mlf;
  EXPECT_LT(last_end, frames);
  const int phones = rec->count_descendants(root, "phone", 1);
  EXPECT_GE(phones, 15) << mlf;
  int own = 0;
  for (int i = 0; i < phones; ++i) {
    DOMElement* p = rec->get_descendant(root, i, "phone", 1);
    float gwpp = 1.0f;
    std::string content, best, runner;
    EXPECT_EQ(get_private_attr_float("gwpp", p, nullptr, &gwpp), 0) << i;
    EXPECT_LE(gwpp, 0.0f) << i;
    get_private_attr_text("content", p, &content);
    EXPECT_EQ(get_private_attr_text("first_best", p, &best), 0) << i;
    EXPECT_EQ(get_private_attr_text("first_best_noself", p, &runner), 0) << i;
    EXPECT_NE(runner, content) << i;
    own += best == content;
  }
  // The clean reading keeps most of its phones.
  EXPECT_GE(own * 10, phones * 6) << mlf;
  c.s.chain.close();
}

}  // namespace

namespace {

// A paper without a vocabulary element gives its words no readings: the alignment cannot build
// its network, and the chain stops with the paper's error instead of making up a path.
TEST(DecinvokeChain, APaperWithoutReadingsStopsTheAlignment) {
  speech_test::staged_vad vad;
  decinvoke_chain c;
  ASSERT_NE(c.model, nullptr);
  textproc_test::world& w = c.s.w;
  w.put_paper("[content]The weather is lovely this morning.\n");
  ASSERT_EQ(c.open(), 0);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  DOMElement* item = w.data->current_item();
  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150_padded.wav"));
  ASSERT_FALSE(samples.empty());
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  const int first = c.s.chain.process(1000, 0);
  const int last = first == 0 ? c.s.chain.process(1000, 1) : first;
  EXPECT_NE(last, 0);
  EXPECT_EQ(w.data->find_by_path("rec_paper", item), nullptr);
  c.s.chain.close();
}

}  // namespace
