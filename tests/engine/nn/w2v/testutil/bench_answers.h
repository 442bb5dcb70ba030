#pragma once
// The speech network benches' answers: the real-speech set's prompts of one part as float
// samples, and the model folder the benches run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nn/w2v/model_source.h"
#include "tests/engine/nn/w2v/testutil/greedy_ctc.h"
#include "tools/scorefit/real_set.h"

namespace w2v::testutil {

struct bench_answer {
  std::string name, text;  // the prompt's name and its words as the transcripts write them
  std::vector<float> samples;
};

// The folder named, else the hub's cached snapshot of the shipped model; "" when there is none
// (the reason printed).
inline std::string bench_model_folder(const std::string& named) {
  if (!named.empty()) return named;
  std::string error;
  const std::string folder = w2v::locate_hub_snapshot("facebook/wav2vec2-base-960h", "main", &error);
  if (folder.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return folder;
}

// Up to `count` prompts of the part ("held_out" or "fitting") of at least min_words words, in
// name order; none (the packages it needs printed) when the set cannot be read.
inline std::vector<bench_answer> bench_answers(const std::string& part, std::size_t min_words, int count,
                                               const char* bench) {
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
  const std::vector<scorefit::real_prompt> all =
      scorefit::read_real_set_prompts(scorefit::k_real_sounds, scorefit::k_real_listing, dict);
  const std::string scratch =
      std::filesystem::temp_directory_path().string() + "/" + bench + "_" + std::to_string(getpid());
  std::filesystem::create_directories(scratch);
  std::vector<bench_answer> answers;
  for (const scorefit::real_prompt& p : all) {
    if (p.held_out != (part == "held_out") || p.words.empty() || p.words.size() < min_words) continue;
    std::vector<std::int16_t> pcm;
    if (!scorefit::wav_samples(scorefit::real_take_wav(scorefit::k_real_sounds, p, scorefit::real_take(), scratch), &pcm))
      continue;
    bench_answer a{p.name, normalised_words(p.words), {}};
    for (std::int16_t s : pcm) a.samples.push_back(s / 32768.0f);
    answers.push_back(std::move(a));
    if (static_cast<int>(answers.size()) == count) break;
  }
  std::filesystem::remove_all(scratch);
  if (answers.empty())
    std::fprintf(stderr, "no prompts: asterisk-core-sounds-en-g722, asterisk-core-sounds-en, ffmpeg (scripts/packages.txt)\n");
  return answers;
}

}  // namespace w2v::testutil
