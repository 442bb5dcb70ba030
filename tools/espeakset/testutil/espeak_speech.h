#pragma once
// Speech made in the test's own process with libespeak-ng (for readings the build's lists do not
// hold: passages joined at run time, words read one by one), and the twenty school sentences the
// streaming tests and benchmark read. espeak-ng's samples depend on what it spoke before in the
// process, so a program speaks its texts in a fixed order.
#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace espeak_fixture {

// espeak-ng's "en" voice at 150 words a minute, 16 kHz mono (linear resampling), with lead and
// tail seconds of silence; empty when the synthesiser cannot start.
inline std::vector<std::int16_t> speak16k(const std::string& text, double lead, double tail) {
  struct state {
    std::vector<short> wav;
  };
  static const int hz = [] {
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (r > 0)
      espeak_SetSynthCallback([](short* wav, int count, espeak_EVENT* events) {
        auto* st = static_cast<state*>(events->user_data);
        if (wav && count > 0) st->wav.insert(st->wav.end(), wav, wav + count);
        return 0;
      });
    return r;
  }();
  if (hz <= 0) return {};
  espeak_SetVoiceByName("en");
  espeak_SetParameter(espeakRATE, 150, 0);
  state st;
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, &st);
  espeak_Synchronize();
  std::vector<std::int16_t> samples(static_cast<std::size_t>(lead * 16000), 0);
  const double step = static_cast<double>(hz) / 16000.0;
  for (double t = 0; t + 1 < static_cast<double>(st.wav.size()); t += step) {
    const auto i = static_cast<std::size_t>(t);
    const double f = t - static_cast<double>(i);
    samples.push_back(static_cast<std::int16_t>(std::lround(st.wav[i] * (1 - f) + st.wav[i + 1] * f)));
  }
  samples.insert(samples.end(), static_cast<std::size_t>(tail * 16000), 0);
  return samples;
}

// The same reading as a 16 kHz mono wav file's bytes.
inline std::string speak_wav(const std::string& text, double lead, double tail) {
  return wav16k(speak16k(text, lead, tail));
}

// Twenty sentences of a school reading, joined into passages by the streaming tests.
inline constexpr const char* kSchoolSentences[] = {
    "The weather is lovely this morning.",
    "My brother plays football after school.",
    "We visited the museum with our teacher.",
    "She likes reading books in the library.",
    "The little dog ran across the garden.",
    "Please open the window, it is hot.",
    "They are going to the park on Sunday.",
    "I usually have rice and fish for dinner.",
    "The students listened to the story carefully.",
    "Tom wants to be a doctor when he grows up.",
    "There are many trees near our house.",
    "He forgot his homework at home again.",
    "The train leaves at seven in the evening.",
    "Our class will plant flowers next week.",
    "My mother bought some apples at the market.",
    "It was raining when we left the cinema.",
    "The children sang a song for their parents.",
    "Can you help me carry this heavy box?",
    "The bird built a nest in the old tree.",
    "We should drink water every day.",
};

}  // namespace espeak_fixture
