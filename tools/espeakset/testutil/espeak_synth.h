#pragma once
// Tests only: speech synthesised in the test's own process (link espeak-ng). The build's fixed
// lists (espeak_fixtures.h) are the other way to get it.
#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace espeak_fixture {

// espeak-ng's "en" voice at 150 words a minute as a 16 kHz mono wav file's bytes (linear
// resampling), with lead and tail seconds of silence; empty when the synthesiser cannot start.
// Readings are made in a fixed order within the program: espeak-ng's samples depend on what it
// spoke before.
inline std::string speak_wav(const std::string& text, double lead, double tail) {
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
  return wav16k(samples);
}

}  // namespace espeak_fixture
