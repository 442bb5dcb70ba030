#pragma once
// The score fitter's synthetic answer set: 40 hand-written sentences, each read clean, edited at
// five rates (the edit's kind turning with the sentence and the rate, so that every kind meets
// every rate over the set), as two seconds of digital silence and as another sentence read;
// espeak-ng voices and rates turn with the sentence. The build speaks the set once
// (tools/espeakset, list "scorefit") and the road test reads the recordings.
#include <cstdint>
#include <string>
#include <vector>

namespace scorefit {

constexpr std::uint32_t k_set_seed = 20261217;
constexpr int k_set_sentences = 40;

extern const char* const k_set_texts[k_set_sentences];

// One answer of the set.
struct answer {
  int sentence = 0;
  std::string kind;  // "clean", "substitution", "omission", "insertion", "silence", "mute", "offtopic"
  double rate = 0.0;
  std::string ssml;  // what is spoken (empty: two seconds of digital silence)
  std::string voice;
  int wpm = 160;
  double target() const { return kind == "mute" || kind == "offtopic" ? 0.0 : 5.0 * (1.0 - rate); }
};

// The answers of the first `sentences` sentences (8 a sentence, in set order): the answers of
// fewer sentences are the first answers of more.
std::vector<answer> answer_set(int sentences = k_set_sentences);

// The recording's name of answer index (in the espeak-ng list and its folder).
std::string recording_name(std::size_t index);

// The whole set's espeak-ng list (tools/espeakset): every spoken answer in set order.
std::string speech_list();

}  // namespace scorefit
