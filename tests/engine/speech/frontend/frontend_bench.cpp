// Front-end benchmark: 60 s of the speech fixtures through the MFCC front end (shipped settings)
// and the offline mean normalisation, as the offline MFCC road does it: each finished frame is
// appended to an MFCC buffer and handed to the normaliser; then the same 60 s through the pitch
// tracker (blocks of 160 samples, the end frames and the path search). Prints for each the
// median of 20 runs, the factor over real time and the time per frame. Run it from a build
// without sanitizers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/frontend/mfcc.h"
#include "engine/speech/frontend/pitcher.h"
#include "tests/engine/speech/frontend/testutil/run_mfcc.h"
#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

struct road {
  mfcc_buffer raw;
  mfcc_buffer normalised;
  cmn_ns::cmn norm;
  static int take(mfcc_ns::frame_record* f, void* owner) {
    auto* r = static_cast<road*>(owner);
    r->raw.write(f->stat, 39 * sizeof(float));
    r->norm.add_frame(f->stat);
    return 0;
  }
  static int drop(mfcc_ns::frame_record*, void*) { return 0; }
};

}  // namespace

int main() {
  std::vector<std::int16_t> audio;
  const char* names[] = {"en-us_hello_r150_padded.wav", "en-us_hello_r210_padded.wav", "en-gb_weather_r150_padded.wav",
                         "en-gb_weather_r210_padded.wav"};
  while (audio.size() < 60u * 16000u)
    for (const char* n : names) {
      const auto x = speech_test::read_wav(speech_test::fixture_path(n));
      if (x.empty()) {
        std::fprintf(stderr, "missing fixture %s\n", n);
        return 1;
      }
      audio.insert(audio.end(), x.begin(), x.end());
    }
  audio.resize(60u * 16000u);
  const mfcc_cfg cfg = speech_test::shipped_cfg();
  mfcc_ns::mfcc front;
  if (front.init(&cfg) != 0) return 1;
  std::vector<double> ms;
  std::size_t frames = 0;
  for (int run = 0; run < 21; ++run) {
    road r;
    r.norm.init();
    r.norm.input = &r.raw;
    r.norm.output = &r.normalised;
    front.set_mfcc_frame_callback(&road::take, &r);
    front.set_ftbk_frame_callback(&road::drop, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    speech_test::feed(&front, audio);
    r.norm.offlineCMN();
    const auto t1 = std::chrono::steady_clock::now();
    frames = r.normalised.data_size() / 156;
    if (run > 0) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());  // run 0 warms up
  }
  front.fini();
  std::sort(ms.begin(), ms.end());
  const double median = (ms[9] + ms[10]) / 2;
  std::printf("mfcc: frames %zu, median %.2f ms (min %.2f, max %.2f), %.0fx real time, %.2f us per frame\n", frames,
              median, ms.front(), ms.back(), 60000.0 / median, median * 1000.0 / static_cast<double>(frames));

  std::vector<double> pitch_ms;
  int pitch_frames = 0;
  for (int run = 0; run < 21; ++run) {
    mfcc_ns::pitcher t;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i + 160 <= audio.size(); i += 160) t.append_data(&audio[i], nullptr);
    t.append_finished();
    t.find_path(&pitch_frames);
    const auto t1 = std::chrono::steady_clock::now();
    if (run > 0) pitch_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(pitch_ms.begin(), pitch_ms.end());
  const double pm = (pitch_ms[9] + pitch_ms[10]) / 2;
  std::printf("pitch: frames %d, median %.2f ms (min %.2f, max %.2f), %.0fx real time, %.2f us per frame\n",
              pitch_frames, pm, pitch_ms.front(), pitch_ms.back(), 60000.0 / pm,
              pm * 1000.0 / static_cast<double>(pitch_frames));
  return 0;
}
