// rec_pass_bench: what the recognition pass ("on_1st_rec") adds to the aligning chain, in process.
// The shipped sentence chain (textproc, speechproc, decinvoke, empty, outputctl; the staged model,
// error list and VAD) evaluates the 6.92 s utterance (the padded en-gb "The weather is lovely this
// morning." and en-us "Hello, how are you today?" fixtures one after the other, 110,720 samples)
// with the decoding chain "on_1st_fa" and with "on_1st_fa|on_1st_rec", interleaved, `runs` times
// each. Timed: from the item's audio to the chain's end (speech module, decoding, output); the
// paper and the chain's set-up are not. Prints each run and the medians.
//   rec_pass_bench [runs]   (5 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"

namespace {

constexpr const char* k_text = "The weather is lovely this morning. Hello, how are you today?";

// Milliseconds of one evaluation with the decoding chain `flow`; negative when it failed.
double evaluate(const std::string& flow, const std::vector<std::int16_t>& samples) {
  decinvoke_test::decinvoke_chain c;
  if (!c.model) return -1;
  textproc_test::world& w = c.s.w;
  textproc_test::unit_at(&w.category, "module\\decinvoke\\sub_module")->put_item("value", flow.c_str(), 0);
  w.put_paper(std::string("[content]") + k_text + "\n" +
              search_test::vocabulary_element({"the", "weather", "is", "lovely", "this", "morning", "hello", "how", "are",
                                               "you", "today"}));
  if (c.open() != 0 || c.s.chain.process(1000, 0) != 0) return -1;
  DOMElement* item = w.data->current_item();
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    if (alloc_pooled(&w.heap, &buffer) != 0) return -1;
    if (put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer) != 0) return -1;
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = c.s.chain.process(1000, 0) == 0 && c.s.chain.process(1000, 1) == 0 && c.s.chain.is_finished();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const bool hung = w.data->find_by_path("rec_paper", item) != nullptr;
  c.s.chain.close();
  // (Only the recogniser hangs a recognition paper.)
  return ok && (hung || flow.find("_rec") == std::string::npos) ? ms : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  speech_test::staged_vad vad;
  std::vector<std::int16_t> samples;
  for (const char* name : {"en-gb_weather_r150_padded.wav", "en-us_hello_r150_padded.wav"}) {
    const auto part = speech_test::read_wav(speech_test::fixture_path(name));
    if (part.empty()) {
      std::fprintf(stderr, "rec_pass_bench: missing fixture %s\n", name);
      return 1;
    }
    samples.insert(samples.end(), part.begin(), part.end());
  }
  if (samples.size() > 110720) samples.resize(110720);
  std::printf("utterance %.2f s\n", static_cast<double>(samples.size()) / 16000.0);
  const std::vector<std::string> flows = {"on_1st_fa", "on_1st_fa|on_1st_rec"};
  std::vector<std::vector<double>> times(flows.size());
  (void)evaluate(flows[1], samples);  // warm-up, not counted
  for (int r = 0; r < runs; ++r)
    for (std::size_t f = 0; f < flows.size(); ++f) {
      const double ms = evaluate(flows[f], samples);
      if (ms < 0) {
        std::fprintf(stderr, "rec_pass_bench: the chain \"%s\" failed\n", flows[f].c_str());
        return 1;
      }
      times[f].push_back(ms);
      std::printf("run %d %s %.1f ms\n", r + 1, flows[f].c_str(), ms);
    }
  const double fa = median(times[0]), both = median(times[1]);
  std::printf("median %s %.1f ms\nmedian %s %.1f ms\nadded %.1f ms (%.0f %% of the aligning chain)\n", flows[0].c_str(), fa,
              flows[1].c_str(), both, both - fa, fa > 0 ? 100.0 * (both - fa) / fa : 0.0);
  return 0;
}
