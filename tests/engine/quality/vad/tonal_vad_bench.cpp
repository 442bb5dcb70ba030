// Benchmark: the voice-activity detector on the held-out recordings of its model (tools/tonalgmm,
// the build folder's fixtures/tonalvad/: espeak-ng utterances over dithered silence and in 20 dB
// noise, 16 kHz). Frames a second of the fixed-point front end (the engine's front-end text) and
// of a type-4 session (four thresholds and the model check, the shipped model), each the median of
// five passes over the whole set; then, per recording, whether the type-1 and type-4 sessions and
// sox's silence trimming ("silence 1 0.1 1% reverse silence 1 0.1 1% reverse") place the begin and
// the end of the speech within 15 frames, with their time per recording.
//
//   tonal_vad_bench [MODEL]   (the staged data/common/AccousticModel_16k.bin by default)
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_frontend.h"
#include "tests/engine/quality/testutil/bench_util.h"
#include "tests/engine/quality/testutil/heldout_set.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace {

using clock_type = tonal_testutil::bench_clock;
using tonal_testutil::median;
using tonal_testutil::seconds_since;

const char* kMeasured =
    ",vad_sample_rate = sample_rate_16k,vad_bos_margine = 200,vad_eos_margine = 0,vad_min_speech_len = 100,"
    "vad_min_silence_len = 500";

int64_t wav_samples(const std::filesystem::path& path) {
  return std::filesystem::exists(path) ? static_cast<int64_t>((std::filesystem::file_size(path) - 44) / 2) : -1;
}

bool run(const std::string& command) {
  const int rc = std::system(command.c_str());
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string model_path = argc > 1 ? argv[1] : VEK_TONAL_MODEL;
  std::ifstream in(model_path, std::ios::binary);
  std::vector<uint8_t> model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto set = tonal_testutil::read_heldout();
  if (model.size() < 1156 || set.empty()) {
    std::fprintf(stderr, "tonal_vad_bench: no model at %s or no held-out set under %s\n", model_path.c_str(),
                 tonal_testutil::heldout_dir().c_str());
    return 1;
  }
  int64_t frames = 0;
  double audio_s = 0;
  for (const auto& h : set) frames += (static_cast<int64_t>(h.samples.size()) - 400) / 160 + 1, audio_s += h.samples.size() / 16000.0;
  std::printf("held-out set: %zu recordings, %.1f s of audio, %lld frames\n", set.size(), audio_s, static_cast<long long>(frames));

  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  tonal::pool_create(&p, &d, 0);

  // The front end alone.
  {
    tonal::frontend_model* m = nullptr;
    tonal::frontend_instance* f = nullptr;
    tonal::frontend_model_create(p, nullptr, tonal::params_front_end_text, &m);
    tonal::frontend_instance_create(m, &f);
    tonal::frontend_start(f);
    std::vector<int16_t> out(200000);
    std::vector<double> rates;
    for (int pass = 0; pass < 5; ++pass) {
      const auto t = clock_type::now();
      for (const auto& h : set) {
        tonal::frontend_write(f, h.samples.data(), static_cast<int32_t>(h.samples.size() * 2), 2);
        int32_t got = 0;
        tonal::frontend_read(f, out.data(), static_cast<int32_t>(out.size() * 2), &got);
        tonal::frontend_write(f, nullptr, 0, 0);
      }
      rates.push_back(static_cast<double>(frames) / seconds_since(t));
    }
    std::printf("front end: %.0f frames/s (%.0f x real time)\n", median(rates), median(rates) / 100);
    tonal::frontend_instance_destroy(f);
    tonal::frontend_model_destroy(m);
  }

  // Sessions: speed of type 4, then the bounds of types 1 and 4.
  struct Result {
    int within = 0;
    double seconds = 0;
  };
  Result ours[2];
  for (int k = 0; k < 2; ++k) {
    const std::string text = std::string("vad_type = ") + (k == 0 ? "four_threshold" : "four_threshold_model") + kMeasured;
    tonal::vad_engine* e = nullptr;
    if (tonal::vad_engine_create(p, nullptr, model.data(), text.c_str(), &e) != 0) return 1;
    std::vector<double> rates;
    for (int pass = 0; pass < (k == 1 ? 5 : 1); ++pass) {
      const auto t = clock_type::now();
      for (const auto& h : set) {
        const auto r = tonal_testutil::detect(e, h.samples);
        if (pass == 0) ours[k].within += std::abs(r.first - h.first) <= 15 && std::abs(r.last - h.last) <= 15;
      }
      const double s = seconds_since(t);
      if (pass == 0) ours[k].seconds = s;
      rates.push_back(static_cast<double>(frames) / s);
    }
    if (k == 1) std::printf("type-4 session: %.0f frames/s (%.0f x real time)\n", median(rates), median(rates) / 100);
    tonal::vad_engine_destroy(e);
  }
  tonal::pool_destroy(p);

  // sox's trimming of leading and trailing silence on the same recordings.
  const auto scratch = std::filesystem::temp_directory_path() / ("tonal_vad_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  int sox_within = 0, sox_failed = 0, sox_silent_within = 0, silent = 0;
  double sox_s = 0;
  for (const auto& h : set) {
    const auto wav = scratch / "in.wav", lead = scratch / "lead.wav", both = scratch / "both.wav";
    tonal_testutil::write_wav16k(wav, h.samples);
    const auto t = clock_type::now();
    const bool ok = run("sox '" + wav.string() + "' '" + lead.string() + "' silence 1 0.1 1%") &&
                    run("sox '" + wav.string() + "' '" + both.string() + "' silence 1 0.1 1% reverse silence 1 0.1 1% reverse");
    sox_s += seconds_since(t);
    if (!ok) {
      ++sox_failed;
      continue;
    }
    const int64_t begin = static_cast<int64_t>(h.samples.size()) - wav_samples(lead);
    const int64_t end = begin + wav_samples(both);
    const bool within = std::abs(begin / 160 - h.first) <= 15 && std::abs(end / 160 - 1 - h.last) <= 15;
    sox_within += within;
    if (h.background == "silence") ++silent, sox_silent_within += within;
  }
  std::filesystem::remove_all(scratch);
  const double n = static_cast<double>(set.size());
  std::printf("begin and end within 15 frames: type 1 %d of %zu (%.2f ms a recording), type 4 %d (%.2f ms), "
              "sox %d (%.1f ms a recording for its two runs%s)\n",
              ours[0].within, set.size(), 1000 * ours[0].seconds / n, ours[1].within, 1000 * ours[1].seconds / n, sox_within,
              1000 * sox_s / n, sox_failed ? ", some failed" : "");
  std::printf("sox over dithered silence: %d of %d; in 20 dB noise: %d of %zu\n", sox_silent_within, silent,
              sox_within - sox_silent_within, set.size() - static_cast<size_t>(silent));
  return 0;
}
