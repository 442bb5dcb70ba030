// Benchmark: the voice-activity library and the quality chain on the 6.92 s utterance of the
// speech module's benchmark (tools/speechfix's en-gb_weather_r150_padded.wav and
// en-us_hello_r150_padded.wav one after the other, cut to 110,720 samples). voxgate: the shipped
// vad_com.cfg, the recording written as one block, labels walked and the speech store drained, in
// frames a second. The chain: an instance with the speech module's parameter text (all six check
// modules) and the four shipped models, written in records of 1024 bytes as the speech module
// writes them, its items read, in milliseconds a second of audio. sox's `stats` over the same file, in the same run, as the peer. Medians of the runs.
//
//   voxgate_bench [RUNS]   (default 50)
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/bench_util.h"
#include "tests/engine/quality/testutil/library_binding.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/voxgate/voxgate_ops.h"
#include "engine/speech/bindings/tonal_lib.h"

namespace {

using clock_type = tonal_testutil::bench_clock;
using tonal_testutil::median;
using tonal_testutil::seconds_since;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  std::vector<int16_t> audio;
  for (const char* f : {"en-gb_weather_r150_padded.wav", "en-us_hello_r150_padded.wav"}) {
    const std::string wav = read_file(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + f);
    if (wav.size() <= 44) {
      std::fprintf(stderr, "voxgate_bench: %s is missing\n", f);
      return 1;
    }
    const size_t n = (wav.size() - 44) / 2;
    const size_t at = audio.size();
    audio.resize(at + n);
    std::memcpy(audio.data() + at, wav.data() + 44, n * 2);
  }
  audio.resize(110720);
  const double seconds = audio.size() / 16000.0;
  const int32_t frames = static_cast<int32_t>((audio.size() - 400) / 160 + 1);
  const std::string cfg = tonal_testutil::read_binding_cfg(VEK_ENGINE_HOME "/bin/cfg/module/vad_com.cfg");
  std::printf("utterance: %.2f s, %d frames\n", seconds, frames);

  tonal_testutil::PoolUser user;
  TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
  {
    scVoxEngine e = nullptr;
    scVoxInstance i = nullptr;
    if (voxgate::initialize(&e, &desc, nullptr, cfg.c_str()) != 0 || voxgate::create_instance(e, &i, nullptr) != 0) return 1;
    std::vector<uint8_t> buf(1024000);
    std::vector<double> rates;
    int64_t speech_bytes = 0;
    for (int r = 0; r < runs; ++r) {
      const auto t = clock_type::now();
      voxgate::start(i);
      scVoxAudioChunk block{audio.data(), static_cast<uint32_t>(audio.size() * 2), 0, 2};
      scVoxWriteResult res{};
      voxgate::write_data(i, &block, &res);
      int16_t label = 0;
      for (int32_t f = 0; voxgate::get_frame_state(i, f, &label) == 0; ++f) {
      }
      scVoxReadBuffer rb{buf.data(), 0, 0, 0};
      voxgate::read_data(i, &rb, static_cast<uint32_t>(buf.size()), 1);
      speech_bytes = rb.copied;
      voxgate::stop(i);
      rates.push_back(frames / seconds_since(t));
    }
    std::printf("voxgate (shipped vad_com.cfg): %.0f frames/s (%.0f x real time), %.2f s of speech\n", median(rates),
                median(rates) / 100, speech_bytes / 32000.0);
    voxgate::destroy_instance(e, i);
    voxgate::uninitialize(e);
  }
  {
    // The whole shipped chain: the speech module's parameter text and the four models of the
    // engine home, each file whole in memory as the speech module reads it.
    std::vector<std::string> models;
    for (const char* name : tonal_ns::tonal_lib::k_model_files) models.push_back(read_file(std::string(VEK_ENGINE_HOME "/") + name));
    void* resources[4] = {models[0].data(), models[1].data(), models[2].data(), models[3].data()};
    TonalEngine e = nullptr;
    TonalInstance i = nullptr;
    if (tonal::initialize(&e, &desc, resources, 4, tonal_ns::tonal_lib::k_default_params) != 0 ||
        tonal::create_instance(e, &i) != 0)
      return 1;
    std::vector<double> ms;
    const auto* bytes = reinterpret_cast<uint8_t*>(audio.data());
    const size_t total = audio.size() * 2;
    int32_t items = 0;
    for (int r = 0; r < runs; ++r) {
      const auto t = clock_type::now();
      tonal::start(i);
      for (size_t at = 0; at < total; at += 1024) {
        TonalAudioRecord rec{const_cast<uint8_t*>(bytes) + at, static_cast<uint32_t>(std::min<size_t>(1024, total - at)), 0,
                             at + 1024 >= total ? 2 : (at ? 1 : 0)};
        tonal::audio_write(i, &rec);
      }
      TonalResult* result = nullptr;
      if (tonal::get_result(i, &result) == 0 && result) items = result->count;
      tonal::stop(i);
      ms.push_back(1000 * seconds_since(t) / seconds);
    }
    std::printf("quality chain (the speech module's text and four models, %d items): %.3f ms a second of audio\n", items,
                median(ms));
    tonal::destroy_instance(e, i);
    tonal::uninitialize(e);
  }
  // sox stats over the same samples written as a wav.
  const auto wav = std::filesystem::temp_directory_path() / ("voxgate_bench_" + std::to_string(::getpid()) + ".wav");
  tonal_testutil::write_wav16k(wav, audio);
  std::vector<double> sox_ms;
  for (int r = 0; r < std::min(runs, 10); ++r) {
    const auto t = clock_type::now();
    const int rc = std::system(("sox '" + wav.string() + "' -n stats 2>/dev/null").c_str());
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) break;
    sox_ms.push_back(1000 * seconds_since(t) / seconds);
  }
  std::filesystem::remove(wav);
  if (!sox_ms.empty()) std::printf("sox stats (process start included): %.3f ms a second of audio\n", median(sox_ms));
  return 0;
}
