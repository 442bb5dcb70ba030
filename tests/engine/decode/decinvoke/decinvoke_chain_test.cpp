// The decoding module in the shipped sentence chain (textproc, speechproc, decinvoke, empty,
// outputctl) driven by the step procedure in this program, with the shipped units of both
// modules and the staged VAD model: once the item carries an espeak-ng recording, the speech
// module publishes its MFCC frames, the decoding module gets ready, and its final run hangs the
// recogniser's paper under "rec_paper" with its text form.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/frontend/testutil/run_mfcc.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/sentence_chain.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "engine/text/textproc/module/tree_values.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/submods/user_hmm_helper.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/models/matrix_res.h"

namespace {

using decinvoke_test::decinvoke_chain;

// The item's recording as the speech module reads it, and its result node.
void put_recording(textproc_test::world& w, DOMElement* item, const std::vector<std::int16_t>& samples) {
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    ASSERT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    ASSERT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
}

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
  put_recording(w, item, samples);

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
  put_recording(w, item, samples);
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
  put_recording(w, item, samples);
  const int first = c.s.chain.process(1000, 0);
  const int last = first == 0 ? c.s.chain.process(1000, 1) : first;
  EXPECT_NE(last, 0);
  EXPECT_EQ(w.data->find_by_path("rec_paper", item), nullptr);
  c.s.chain.close();
}

}  // namespace

namespace {

// The adaptation in the module's flow: "on_1st_fa|on_1st_rec|adp|off_2ndfa_after_adp" (a unit
// override; no shipped unit runs it yet) over an espeak-ng reading of 14 s: the recognition paper's
// well-read sentence adapts the model, the item's user model holds the transform, and the
// whole-item alignment after it runs on the user's set.
TEST(DecinvokeChain, TheAdaptationFeedsTheSecondAlignment) {
  speech_test::staged_vad vad;
  decinvoke_chain c;
  ASSERT_NE(c.model, nullptr);
  decinvoke::install_adapt_submods();
  const std::string text =
      "good morning the weather is lovely this morning open the window please she sells sea shells good morning "
      "the weather is lovely this morning";
  textproc_test::world& w = c.s.w;
  w.put_paper("[content]" + text + ". " + text + ".\n" +
              search_test::vocabulary_element({"good", "morning", "the", "weather", "is", "lovely", "this", "open",
                                               "window", "please", "she", "sells", "sea", "shells"}));
  auto put = [&](const char* section, const char* key, const char* value) {
    textproc_test::unit_at(&w.category, (std::string("module\\decinvoke\\") + section).c_str())->put_item(key, value, 0);
  };
  put("sub_module", "value", "on_1st_fa|on_1st_rec|adp|off_2ndfa_after_adp");
  put("adp\\attribute", "select_strategy", "sent_segment");
  put("adp\\attribute", "selete_label_gete", "-100.0");
  put("adp\\strategy", "global", "true");
  put("adp\\strategy", "using_rec_module", "on_1st_rec");
  // The process's helper keeps the user's set past the item, where the test finds it.
  put("fa_decoder_base\\strategy", "is_check_same_user_hmm", "true");
  c.model->set_package(c.pack);
  c.model->set_type(1);
  c.pack->make_typed = [](const char*, int type) -> std::unique_ptr<sres::SRes_Resource> {
    if (type == 9) return std::make_unique<sres::matrix_res>();
    return std::make_unique<sres::hmm_res>();
  };
  ASSERT_EQ(c.open(), 0);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  DOMElement* item = w.data->current_item();
  usm::user_model_t um;
  ASSERT_EQ(put_slot_data(&w.heap, w.data->create_by_path("NODE_USER_MODEL", item, 1, 0, 0), w.data,
                          reinterpret_cast<float*>(&um)),
            0);
  std::vector<std::int16_t> samples(16000, 0);
  const std::vector<std::int16_t> speech = search_test::speak("fa_submods", text);
  ASSERT_FALSE(speech.empty());
  // The text twice: over 700 frames of well-read speech.
  for (int k = 0; k < 2; ++k) {
    samples.insert(samples.end(), speech.begin(), speech.end());
    samples.insert(samples.end(), 16000, 0);
  }
  put_recording(w, item, samples);
  ASSERT_EQ(c.s.chain.process(1000, 0), 0);
  ASSERT_EQ(c.s.chain.process(1000, 1), 0);
  EXPECT_TRUE(c.s.chain.is_finished());
  // The entry of the flow's user_model_name.
  usm::adapt_entry* entry = nullptr;
  for (auto& e : um.adapt)
    if (e.name[0]) entry = &e;
  if (!entry) c.s.chain.close();
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->matrix, nullptr);
  EXPECT_GT(entry->matrix->matrix_count(), 0);
  // The second alignment made the user's set from it ("hmm_res_" and the matrix's identity).
  pexa::user_hmm_helper_i* helper = submods::get_user_hmm_helper();
  ASSERT_NE(helper, nullptr);
  submods::hmm_set_ptr user = helper->get_hmm();
  auto* made = dynamic_cast<sres::SRes_Resource*>(user.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made->name()), std::string("hmm_res_") + entry->res_name);
  user.reset();
  helper->release_hmm();
  c.s.chain.close();
  c.pack->make_typed = nullptr;
  c.model->set_package(nullptr);
}

}  // namespace
