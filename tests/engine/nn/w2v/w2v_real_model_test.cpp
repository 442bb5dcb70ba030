// The hub's speech network (facebook/wav2vec2-base-960h, from the standard cache) on a few short
// recorded prompts of the real-speech set's fitting part, decoded as the score fitter decodes
// them: the greedy reading of its letters is the prompt's text. Skipped, saying why, when the
// model is not cached or the recordings are not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/stream_pass.h"
#include "tests/engine/nn/w2v/testutil/greedy_ctc.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/scorefit/real_set.h"

namespace {

const char* const k_repo = "facebook/wav2vec2-base-960h";

struct recorded {
  std::string name, text;
  std::vector<float> samples;
};

class W2vRealModel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    folder_ = w2v::locate_hub_snapshot(k_repo, "main", &error);
    if (folder_.empty()) GTEST_SKIP() << "the hub's model is not cached: " << error;
    if (!std::filesystem::exists(scorefit::k_real_listing) || !std::filesystem::exists(scorefit::k_real_sounds))
      GTEST_SKIP() << "the recorded prompts are not installed (asterisk-core-sounds-en-g722, asterisk-core-sounds-en)";
    model_ = w2v::model::load(folder_, &error);
    ASSERT_TRUE(model_) << error;
  }

  // A prompt of the fitting part, decoded to 16 kHz (a quarter second of silence each side).
  recorded prompt(const std::string& name) {
    static const std::vector<scorefit::real_prompt> all =
        scorefit::read_real_prompts(scorefit::read_gz_text(scorefit::k_real_listing), [](const std::string&) { return true; });
    recorded r;
    for (const scorefit::real_prompt& p : all) {
      if (p.name != name) continue;
      EXPECT_FALSE(p.held_out) << name << " is in the held-out part";
      const std::string scratch =
          std::filesystem::temp_directory_path().string() + "/w2v_real_" + std::to_string(getpid());
      std::filesystem::create_directories(scratch);
      std::vector<std::int16_t> pcm;
      EXPECT_TRUE(scorefit::wav_samples(scorefit::real_take_wav(scorefit::k_real_sounds, p, scorefit::real_take(), scratch), &pcm))
          << name << ": ffmpeg could not decode it";
      std::filesystem::remove_all(scratch);
      r.name = name;
      r.text = w2v::testutil::normalised_words(p.words);
      for (std::int16_t s : pcm) r.samples.push_back(s / 32768.0f);
    }
    EXPECT_FALSE(r.samples.empty()) << name << " is not a usable prompt with a recording";
    return r;
  }

  std::string folder_;
  std::unique_ptr<w2v::model> model_;
};

TEST_F(W2vRealModel, ReadsRecordedPromptsAsTheirTexts) {
  struct row {
    const char* name;
    int edits;  // word edits allowed (0 unless the row says why)
  };
  const row rows[] = {
      {"all-circuits-busy-now", 0},
      {"call-fwd-no-ans", 0},
      {"conf-extended", 0},
      {"conf-locked", 0},
      {"conf-muted", 0},
      // "tone" is heard as "town": one phone apart, and the prompt's telephone band (G.722 from a
      // studio take) leaves the nasal's vowel ambiguous for a model trained on read audiobooks.
      {"at-tone-time-exactly", 1},
  };
  EXPECT_EQ(model_->sample_rate(), 16000);
  EXPECT_EQ(model_->letters().size(), 32);
  EXPECT_EQ(model_->letters().tokens[model_->letters().blank], "<pad>");
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const recorded p = prompt(r.name);
    if (p.samples.empty()) continue;
    w2v::letter_posteriors out;
    std::string error;
    ASSERT_EQ(model_->forward(p.samples.data(), p.samples.size(), 2, &out, &error), w2v::forward_ok) << error;
    EXPECT_EQ(out.frames, static_cast<int>((p.samples.size() - 400) / 320 + 1));
    const std::string got = w2v::testutil::greedy_transcript(out, model_->letters());
    EXPECT_LE(w2v::testutil::word_edits(got, p.text), r.edits) << "heard \"" << got << "\", the text is \"" << p.text << "\"";
  }
}

// A long answer runs in windows (here 1 s kept with the default 3 s of context each side, so that a
// 7.6 s prompt crosses seven boundaries). The input's normalisation and the first layer's group
// norm are the whole input's, the positional convolution (+-64 frames) sees all its frames, so
// the windows differ from the whole pass only by the attention's frames beyond the context.
// The trained model's attention does reach that far: on this prompt 15 of 370 frames change
// their best letter (4 %), the mean probability moves by 0.003 and one letter of the reading
// changes ("LOCK" read "LUCK"); the bounds hold those levels with a little room.
// docs/models.md gives the figures of the default windows (20 s) on a long answer.
TEST_F(W2vRealModel, WindowedPassReadsAsTheWholePass) {
  const recorded p = prompt("confbridge-lock-extended");
  ASSERT_FALSE(p.samples.empty());
  w2v::letter_posteriors whole, windowed;
  std::string error;
  ASSERT_EQ(model_->forward(p.samples.data(), p.samples.size(), 2, &whole, &error), w2v::forward_ok) << error;
  model_.reset();
  w2v::load_options o;
  o.chunk_frames = 50;  // windows of 1 s kept, the default 3 s of context each side: eight here
  o.context_frames = 150;
  auto windows = w2v::model::load(folder_, o, &error);
  ASSERT_TRUE(windows) << error;
  ASSERT_EQ(windows->forward(p.samples.data(), p.samples.size(), 2, &windowed, &error), w2v::forward_ok) << error;
  ASSERT_EQ(windowed.frames, whole.frames);
  ASSERT_GT(whole.frames, 300);
  double worst = 0, sum = 0;
  int best_differs = 0;
  for (int t = 0; t < whole.frames; ++t) {
    const float* a = whole.row(t);
    const float* b = windowed.row(t);
    int ia = 0, ib = 0;
    for (int k = 0; k < whole.tokens; ++k) {
      const double d = std::abs(std::exp(a[k]) - std::exp(b[k]));  // in probabilities
      worst = std::max(worst, d);
      sum += d;
      if (a[k] > a[ia]) ia = k;
      if (b[k] > b[ib]) ib = k;
    }
    best_differs += ia != ib;
  }
  std::printf("windowed against whole: largest probability difference %.3g, mean %.3g, best letter differs in %d of %d frames\n",
              worst, sum / (whole.frames * whole.tokens), best_differs, whole.frames);
  EXPECT_LE(w2v::testutil::word_edits(w2v::testutil::greedy_transcript(windowed, windows->letters()),
                                      w2v::testutil::greedy_transcript(whole, windows->letters())),
            1);
  EXPECT_LT(sum / (whole.frames * whole.tokens), 0.005);
  EXPECT_LE(best_differs, whole.frames / 16);
  // The same windows side by side (up to four at once where the processors allow), the whole pass's
  // and a recording given whole to a stream of the same windows: bit for bit the windows in turn.
  w2v::letter_posteriors side;
  ASSERT_EQ(windows->forward_with(p.samples.data(), p.samples.size(), {2, false, 0, 0, 4}, &side, &error),
            w2v::forward_ok)
      << error;
  EXPECT_EQ(side.logprob, windowed.logprob);
  w2v::stream_options cut;
  cut.chunk_frames = 50;
  cut.context_frames = 150;
  cut.deferred = true;
  std::vector<float> given_whole[2];
  for (int k = 0; k < 2; ++k) {
    std::unique_ptr<w2v::stream_pass> s = windows->open_stream({2, false, 0, 0, k == 0 ? 1 : 4}, cut);
    ASSERT_EQ(s->append(p.samples.data(), p.samples.size(), &error), w2v::forward_ok) << error;
    w2v::letter_posteriors out;
    ASSERT_EQ(s->finish(&out, &error), w2v::forward_ok) << error;
    EXPECT_GT(s->figures().at_end, 4);
    given_whole[k] = out.logprob;
  }
  EXPECT_EQ(given_whole[1], given_whole[0]);
}

// An answer of several prompts (8-20 s) appended 100 ms at a time as a recording arrives, once as
// read and once after 2 s of a quiet room (the first steps' statistics then are the quiet's
// alone): the front end run as it came (its setting on, the default bound) reads as the whole
// pass, the best letter the same in all but one frame in a hundred.
TEST_F(W2vRealModel, AStreamedAnswerReadsAsTheWholePass) {
  std::vector<float> read;
  for (const char* name : {"conf-extended", "conf-locked", "all-circuits-busy-now", "call-fwd-no-ans"}) {
    const recorded p = prompt(name);
    ASSERT_FALSE(p.samples.empty());
    read.insert(read.end(), p.samples.begin(), p.samples.end());
  }
  std::vector<float> quiet_first(32000);
  std::uint32_t seed = 7;
  for (float& v : quiet_first) {
    seed = seed * 1664525u + 1013904223u;
    v = ((seed >> 8) / 16777216.0f - 0.5f) * 0.002f;
  }
  quiet_first.insert(quiet_first.end(), read.begin(), read.end());
  for (const std::vector<float>* answer : {&read, &quiet_first}) {
    const double seconds = answer->size() / 16000.0;
    SCOPED_TRACE(std::to_string(seconds) + " s");
    ASSERT_GE(seconds, 8.0);
    ASSERT_LE(seconds, 20.0);
    w2v::letter_posteriors whole, streamed;
    std::string error;
    ASSERT_EQ(model_->forward(answer->data(), answer->size(), 2, &whole, &error), w2v::forward_ok) << error;
    w2v::stream_options cut;
    cut.early_features = true;
    std::unique_ptr<w2v::stream_pass> s = model_->open_stream({2, false, 0}, cut);
    for (std::size_t at = 0; at < answer->size(); at += 1600)
      ASSERT_EQ(s->append(answer->data() + at, std::min<std::size_t>(1600, answer->size() - at), &error), w2v::forward_ok)
          << error;
    ASSERT_EQ(s->finish(&streamed, &error), w2v::forward_ok) << error;
    const w2v::stream_figures f = s->figures();
    ASSERT_EQ(streamed.frames, whole.frames);
    const w2v::testutil::posterior_difference d = w2v::testutil::compare_posteriors(whole, streamed);
    const int best_differs = d.best_differs;
    std::printf("%.1f s streamed: %d front-end steps, %ld frames redone as it came, %ld at the end; best letter differs "
                "in %d of %d frames, log-probabilities by %.4f at most\n",
                seconds, f.feature_steps, f.features_redone, f.features_at_end, best_differs, whole.frames, d.largest);
    EXPECT_GT(f.feature_steps, 10);
    EXPECT_LT(f.features_at_end, whole.frames / 4);
    EXPECT_EQ(w2v::testutil::greedy_transcript(streamed, model_->letters()),
              w2v::testutil::greedy_transcript(whole, model_->letters()));
    EXPECT_LE(best_differs, whole.frames / 100);
  }
}

}  // namespace

namespace {

// The engine's own load: the staged copy in the user's cache (written now when it is missing or
// no longer fits the cached snapshot, read and checked otherwise) gives the source's
// log-probabilities bit for bit, and a second load reads it (or the reordered copy beside it).
TEST_F(W2vRealModel, TheStagedCopyGivesTheSourcesLogProbabilities) {
  const std::string stage = w2v::default_stage_folder();
  if (stage.empty()) GTEST_SKIP() << "no cache folder ($XDG_CACHE_HOME, $HOME)";
  const recorded p = prompt("conf-locked");
  ASSERT_FALSE(p.samples.empty());
  w2v::letter_posteriors source, staged;
  std::string error;
  ASSERT_EQ(model_->forward(p.samples.data(), p.samples.size(), 2, &source, &error), w2v::forward_ok) << error;
  model_.reset();
  w2v::load_options o;
  o.stage_folder = stage;
  for (int load = 0; load < 2; ++load) {
    auto m = w2v::model::load(folder_, o, &error);
    ASSERT_TRUE(m) << error;
    std::printf("%s\n", m->load_note().c_str());
    // The second reads a checked copy: the staged one, or on oneDNN's products the reordered one.
    if (load == 1)
      EXPECT_TRUE(m->load_note().rfind("checked the staged copy ", 0) == 0 ||
                  m->load_note().rfind("checked the reordered copy ", 0) == 0)
          << m->load_note();
    ASSERT_EQ(m->forward(p.samples.data(), p.samples.size(), 2, &staged, &error), w2v::forward_ok) << error;
    EXPECT_EQ(staged.logprob, source.logprob);
  }
}

}  // namespace
