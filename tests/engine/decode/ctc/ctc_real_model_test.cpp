// The CTC evidence on the hub's speech network's posteriors (facebook/wav2vec2-base-960h, from the
// standard cache) of the first sentence prompts of the real-speech set's fitting part, clean takes:
// right readings matched with their gop near 0, a paper with one word changed substituted there,
// a paper with a word the speaker never said deleted there, a said word the paper lacks inserted
// after the right paper word. Pinned at the level the shipped rules reach on these prompts
// (docs/models.md has the whole fitting part). Skipped, saying why, when the model is not cached
// or the recordings are not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/scorefit/real_set.h"

namespace {

const char* const k_repo = "facebook/wav2vec2-base-960h";
constexpr int k_prompts = 8;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(CtcRealModel, OutcomesOnRecordedPrompts) {
  std::string error;
  const std::string folder = w2v::locate_hub_snapshot(k_repo, "main", &error);
  if (folder.empty()) GTEST_SKIP() << "the hub's model is not cached: " << error;
  if (!std::filesystem::exists(scorefit::k_real_listing) || !std::filesystem::exists(scorefit::k_real_sounds) ||
      !std::filesystem::exists(scorefit::k_real_dict))
    GTEST_SKIP() << "the recorded prompts or the dictionary are not installed (asterisk-core-sounds-en-g722, "
                    "asterisk-core-sounds-en, pocketsphinx-en-us)";
  const auto model = w2v::model::load(folder, &error);
  ASSERT_TRUE(model) << error;
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
  const auto prompts = scorefit::read_real_set_prompts(scorefit::k_real_sounds, scorefit::k_real_listing, dict);
  const auto answers = scorefit::real_answer_set(prompts, dict);
  const std::string scratch = std::filesystem::temp_directory_path().string() + "/ctc_real_" + std::to_string(getpid());
  std::filesystem::create_directories(scratch);

  std::map<std::size_t, w2v::letter_posteriors> heard;  // the first sentence prompts' clean takes
  struct tally {
    int answers = 0, right_words = 0, right_matched = 0, changed_found = 0, inserted_any = 0;
  };
  std::map<std::string, tally> kinds;
  for (const scorefit::real_answer& a : answers) {
    if (a.held_out || a.set != "sentence" || a.take.effect != "clean" || a.take.half || a.kind == "offtopic" ||
        a.kind == "incomplete")
      continue;
    if (!heard.count(a.prompt)) {
      if (static_cast<int>(heard.size()) >= k_prompts) continue;
      const scorefit::real_prompt& p = prompts[a.prompt];
      std::vector<std::int16_t> pcm;
      ASSERT_TRUE(scorefit::wav_samples(scorefit::real_take_wav(scorefit::k_real_sounds, p, a.take, scratch), &pcm))
          << p.name;
      std::vector<float> x(pcm.size());
      for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(pcm[i]) / 32768.0f;
      ASSERT_EQ(model->forward(x.data(), x.size(), 2, &heard[a.prompt], &error), 0) << error;
    }
    ctc::evidence ev;
    ASSERT_EQ(ctc::word_evidence(heard[a.prompt], model->letters(), a.reference, {}, &ev, &error), 0) << error;
    ASSERT_TRUE(ev.aligned) << prompts[a.prompt].name;
    tally& t = kinds[a.kind];
    ++t.answers;
    const bool changes_word = a.kind == "misread" || a.kind == "mispronounced" || a.kind == "skipped";
    for (std::size_t i = 0; i < ev.words.size(); ++i) {
      const ctc::paper_word_evidence& w = ev.words[i];
      if (changes_word && static_cast<int>(i) == a.edit_at) {
        const ctc::word_outcome want =
            a.kind == "skipped" ? ctc::word_outcome::deleted : ctc::word_outcome::substituted;
        t.changed_found += w.outcome == want;
        EXPECT_LT(w.gop, -0.3) << prompts[a.prompt].name << " " << a.kind << " " << w.word;
        continue;
      }
      ++t.right_words;
      t.right_matched += w.outcome == ctc::word_outcome::matched;
      if (w.outcome == ctc::word_outcome::matched && !w.near_sound)
        EXPECT_GT(w.gop, -0.5) << prompts[a.prompt].name << " " << a.kind << " " << w.word;
    }
    if (a.kind == "inserted") {
      bool found = false;
      for (const ctc::inserted_word& in : ev.inserted)
        found = found || (in.after_word == a.edit_at - 1 && in.text == upper(a.said));
      t.changed_found += found;
      t.inserted_any += !ev.inserted.empty();
    }
  }
  std::filesystem::remove_all(scratch);
  ASSERT_EQ(static_cast<int>(heard.size()), k_prompts);
  for (const char* kind : {"correct", "misread", "mispronounced", "skipped", "inserted"}) {
    SCOPED_TRACE(kind);
    const tally& t = kinds[kind];
    ASSERT_GT(t.answers, 0);
    // Right words: at least 85 % matched (the letter model writes a few otherwise: this speaker's
    // "enter" as UNTO in several of these prompts).
    EXPECT_GE(t.right_matched * 100, t.right_words * 85) << t.right_matched << " of " << t.right_words;
    const std::string k = kind;
    if (k == "misread" || k == "mispronounced" || k == "skipped")
      EXPECT_GE(t.changed_found, t.answers - 1) << t.changed_found << " of " << t.answers;
    // A said word the paper lacks: an inserted word in every answer, that word after the right
    // paper word in all but two (the letters sometimes join it to its neighbour or write it
    // otherwise).
    if (k == "inserted") {
      EXPECT_EQ(t.inserted_any, t.answers);
      EXPECT_GE(t.changed_found, t.answers - 2) << t.changed_found << " of " << t.answers;
    }
  }
}

}  // namespace
