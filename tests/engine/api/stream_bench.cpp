// Benchmark of the streaming alignment as a client feeds it: a three-minute espeak-ng passage (the
// streaming road test's sentences in four orders, cut at three minutes) through the interface
// library in process, in 100 ms pxeInputAppend chunks, one chunk at a time. The chain runs on the running-mean front end
// ("ftr_mngr_cn"), whose frames reach the search while the audio comes in, with the streaming
// aligner's real-time check on and its sentence commits on or off.
//
// Per chunk: the time from the append until the aligner's run over it has ended (its timing line
// in the module log, perf level), and the aligner's own run time from that line; the process's
// resident size after each chunk. Prints a Markdown row for docs/performance.md. With --pace the
// chunks come at the audio's own pace (one every 100 ms, as a microphone gives them) instead of
// as fast as they are taken; with --labels every timing label written after pxeInputFinish is
// printed with its milliseconds (nested labels overlap), so that the wait after the answer shows
// by pass. With --read the paper holds only the sentences read (as many of the passage's
// sentences as make SECONDS of speech, spoken whole), not the whole passage cut at SECONDS.
//   stream_bench commits|nocommits [SECONDS] [--pace] [--labels] [--read]
#include <espeak-ng/speak_lib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/espeakset/testutil/espeak_speech.h"

namespace {

using namespace pexapi_test;


constexpr auto& kSentences = espeak_fixture::kSchoolSentences;

void set_key(const fs::path& unit, const std::string& section, const std::string& key, const std::string& value) {
  std::string text = testutil::ReadText(unit.string());
  const std::size_t at = text.find("[" + section + "]\n");
  const std::size_t k = at == std::string::npos ? at : text.find("\n" + key + " = ", at);
  if (k == std::string::npos) {
    std::fprintf(stderr, "stream_bench: no key %s in [%s] of %s\n", key.c_str(), section.c_str(), unit.c_str());
    std::exit(1);
  }
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end - k - 1, key + " = " + value);
  testutil::WriteText(unit.string(), text);
}

// New lines of the module log since the last call (a rotated log starts again from its start).
struct log_tail {
  fs::path path;
  std::uintmax_t offset = 0;
  std::string pending;
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return out;
    if (size < offset) offset = 0;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset += chunk.size();
    pending += chunk;
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      out.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
    return out;
  }
};

// The aligner's run time (ms) of a timing line, or a negative value for other lines.
double aligner_run_ms(const std::string& line) {
  const std::size_t at = line.find("decinvoke::online_fa::run ");
  if (at == std::string::npos) return -1;
  return std::atof(line.c_str() + at + std::strlen("decinvoke::online_fa::run "));
}

long rss_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// A timing line's label (the first word with "::" before the figure) and milliseconds; false
// for other lines.
bool timing_of(const std::string& line, std::string* label, double* ms) {
  const std::size_t tail = line.rfind(" msec.");
  if (tail == std::string::npos || tail == 0) return false;
  const std::size_t num = line.rfind(' ', tail - 1);
  const std::size_t at = line.find("::");
  if (num == std::string::npos || at == std::string::npos || at > num) return false;
  *ms = std::atof(line.c_str() + num + 1);
  const std::size_t b = line.rfind(' ', at);
  const std::size_t from = b == std::string::npos ? 0 : b + 1;
  *label = line.substr(from, line.find(' ', at) - from);
  return true;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  const bool commits = argc > 1 && std::string(argv[1]) == "commits";
  double seconds = 180.0;
  bool pace = false, labels = false, read = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pace")
      pace = true;
    else if (a == "--labels")
      labels = true;
    else if (a == "--read")
      read = true;
    else
      seconds = std::atof(argv[i]);
  }
  std::vector<std::string> sentences;
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t i = 0; i < std::size(kSentences); ++i) sentences.push_back(kSentences[(i * (2 * k + 1)) % 20]);
  if (read) {
    // The first sentences whose speech, each spoken apart, adds up to SECONDS.
    double spoken = 0;
    std::size_t n = 0;
    while (n < sentences.size() && spoken < seconds)
      spoken += static_cast<double>(espeak_fixture::speak16k(sentences[n++], 0, 0).size()) / 16000.0;
    sentences.resize(n);
  }
  const auto joined = [&sentences] {
    std::string text;
    for (const std::string& sentence : sentences) text += sentence + " ";
    return text;
  };
  std::string text = joined();
  std::vector<std::int16_t> samples = espeak_fixture::speak16k(text, 0.5, 1.5);
  // Spoken together they take longer than apart (the pauses between): the last ones dropped until
  // the reading fits SECONDS.
  while (read && sentences.size() > 1 && static_cast<double>(samples.size()) / 16000.0 > seconds) {
    sentences.pop_back();
    text = joined();
    samples = espeak_fixture::speak16k(text, 0.5, 1.5);
  }
  if (samples.empty()) {
    std::fprintf(stderr, "stream_bench: espeak-ng gave no speech\n");
    return 1;
  }
  if (!read) samples.resize(std::min(samples.size(), static_cast<std::size_t>(seconds * 16000)));
  const std::string wav = espeak_fixture::wav16k(samples);

  engine_home home;
  home.set_log_level("low");
  const fs::path cfg = home.root / "cfg";
  // The read sentence names its speech chain itself (with the pitch track its features smooth).
  pexapi_test::override_category(home.root, "read_sentence",
                                 "[module\\speechproc\\sub_module]\nvalue = ftr_mngr_cn|model_vad|pitch_base\n");
  set_key(cfg / "decinvoke.cfu", "online_fa", "is_realtime_check", "true");
  set_key(cfg / "decinvoke.cfu", "online_fa", "is_get_path_by_sent", commits ? "true" : "false");
  set_key(cfg / "pexa.cfu", "architecture\\logger", "level", "71");  // warnings and timing lines
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (pxe.pxeInitialize(nullptr) != 0) {
    std::fprintf(stderr, "stream_bench: the engine did not start\n");
    return 1;
  }
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0 || pxe.pxeSetParam(h, "category", "read_sentence", 13) != 0 ||
      pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &finished::on_status, nullptr) != 0) {
    std::fprintf(stderr, "stream_bench: the item did not begin\n%s\n", home.all_logs().substr(0, 4000).c_str());
    return 1;
  }
  log_tail tail{home.root / "log" / "pexactl.log"};
  (void)tail.lines();
  using clock = std::chrono::steady_clock;
  std::vector<double> wait_ms, run_ms;
  std::vector<long> rss;
  int late = 0;
  const std::size_t chunk = 3200;
  const auto start = clock::now();
  for (std::size_t at = 0, k = 0; at < wav.size(); ++k) {
    const std::size_t n = std::min(at == 0 ? 44 + chunk : chunk, wav.size() - at);
    // At the audio's pace a chunk is handed over once its 100 ms have been spoken.
    if (pace) std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (k + 1)));
    const auto t0 = clock::now();
    if (pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(n)) != 0) {
      std::fprintf(stderr, "stream_bench: append refused at byte %zu\n", at);
      return 1;
    }
    at += n;
    // Until the aligner's run after this append has ended (5 s at most).
    bool seen = false;
    double ms = 0;
    while (!seen && clock::now() - t0 < std::chrono::seconds(5)) {
      for (const std::string& line : tail.lines()) {
        const double r = aligner_run_ms(line);
        if (r >= 0) {
          seen = true;
          ms += r;
        }
      }
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!seen) {
      ++late;
      std::fprintf(stderr, "stream_bench: chunk %zu: no aligner run within 5 s\n", wait_ms.size());
    }
    wait_ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
    run_ms.push_back(ms);
    rss.push_back(rss_kib("VmRSS:"));
  }
  if (pace) {
    // The aligner's runs of the last chunks, then the passes of the finish alone.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (wav.size() / chunk + 1)));
  }
  (void)tail.lines();
  const auto f0 = clock::now();
  const int done = finished::count();
  pxe.pxeInputFinish(h, nullptr);
  while (finished::count() <= done && clock::now() - f0 < std::chrono::seconds(600))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double finish_s = std::chrono::duration<double>(clock::now() - f0).count();
  std::vector<std::pair<double, std::string>> finish_labels;
  if (labels) {
    std::map<std::string, double> by_label;
    for (const std::string& line : tail.lines()) {
      std::string label;
      double ms = 0;
      if (timing_of(line, &label, &ms)) by_label[label] += ms;
    }
    for (const auto& [label, ms] : by_label) finish_labels.emplace_back(ms, label);
    std::sort(finish_labels.rbegin(), finish_labels.rend());
  }
  pxe.pxeDestroyInstance(&h);
  pxe.pxeUninitialize();

  // p95 over each minute, so that a rising cost shows.
  const std::size_t per_minute = 600;
  std::string minutes;
  for (std::size_t m = 0; m * per_minute < wait_ms.size(); ++m) {
    const auto b = wait_ms.begin() + static_cast<std::ptrdiff_t>(m * per_minute);
    const auto e = wait_ms.begin() + static_cast<std::ptrdiff_t>(std::min(wait_ms.size(), (m + 1) * per_minute));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%.1f", m ? " / " : "", percentile(std::vector<double>(b, e), 0.95));
    minutes += buf;
  }
  auto rss_at = [&](std::size_t chunks) { return rss.empty() ? 0L : rss[std::min(rss.size(), chunks) - 1] / 1024; };
  std::printf("| commits | chunks | p95 append to aligner done (ms) | p95 per minute | median | max | p95 aligner run (ms) "
              "| chunks without a run in 5 s | RSS MiB at 1 / 2 / 3 min | peak RSS MiB | finish (s) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::printf("| %s | %zu | %.1f | %s | %.1f | %.1f | %.1f | %d | %ld / %ld / %ld | %ld | %.2f |\n", commits ? "on" : "off",
              wait_ms.size(), percentile(wait_ms, 0.95), minutes.c_str(), percentile(wait_ms, 0.5),
              percentile(wait_ms, 1.0), percentile(run_ms, 0.95), late, rss_at(600), rss_at(1200), rss_at(1800),
              rss_kib("VmHWM:") / 1024, finish_s);
  if (labels) {
    std::printf("\n%s, %.1f s of audio: the timing labels after pxeInputFinish (ms; nested labels overlap)\n",
                pace ? "at the audio's pace" : "as fast as taken", static_cast<double>(samples.size()) / 16000.0);
    for (const auto& [ms, label] : finish_labels)
      if (ms >= 1.0) std::printf("  %9.1f  %s\n", ms, label.c_str());
  }
  return 0;
}
