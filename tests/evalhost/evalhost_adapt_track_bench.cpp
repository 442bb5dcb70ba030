// evalhost_adapt_track_bench: the speaker adaptation and the reading-position tracking through
// the staged host, beside the in-process figures of adapt_chain_bench and adapt_track_bench.
// Adaptation: the staged EvalHost in a private program folder whose read_sentence category runs
// "on_1st_fa|on_1st_rec|rej|adp|off_2ndfa_after_adp" (the adaptation road test's override) gets
// RUNS "domark"s of the build's 24-word espeak-ng reading eight times (about 60 s); per task the
// adaptation's time from the engine's timing lines ("decinvoke::adp::first_run" + "final_run")
// and the time from sending "domark" to its "resultmark" (the reply timer's second included).
// Tracking: the task protocol hands a recording over whole, so the staged program's engine
// library is driven through the host's own binding (EngineFunc) with the shipped follow-along
// category, a three-sentence reading appended in 100 ms chunks at the pace of a live recording,
// RUNS times: the tracker's time per chunk ("decinvoke::auto_track::run" lines) and the delay from
// each word's end (the next word's start in the synthesiser's word events; a sentence's last word
// ends with its reading) to its first finished event, in seconds of audio appended after it.
//   evalhost_adapt_track_bench [RUNS]   (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/adapt_unit.h"
#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/timing_lines.h"
#include "tests/engine/api/testutil/track_events.h"
#include "evalhost/engine_func.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace {

using clock_type = std::chrono::steady_clock;
using namespace pexapi_test;

const std::vector<std::string> k_sentences = {"good morning", "the weather is lovely this morning",
                                              "open the window please"};

double span(const std::vector<double>& v, bool high) {
  return v.empty() ? 0.0 : (high ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end()));
}

int adaptation(int runs) {
  const adapt_reading reading = adapt_reading_60s();
  if (reading.samples.empty()) {
    std::fprintf(stderr, "evalhost_adapt_track_bench: the fa_submods espeak-ng list was not made\n");
    return 1;
  }
  const std::string& text = reading.text;
  const std::vector<std::int16_t>& samples = reading.samples;
  evalhost_test::staged_host staged;
  staged.home.set_log_level("low");
  set_unit_key(staged.home.root / "cfg" / "pexa.cfu", "architecture\\logger", "level", "71");  // timing lines
  override_category(staged.home.root, "read_sentence", k_adapted_read_sentence);
  testutil::WriteText(staged.paper, paper_fixture::make_paper(paper_fixture::read_aloud_text(text)));
  testutil::WriteText(staged.wave, espeak_fixture::wav16k(samples));
  evalhost_test::Peer client("VekBenchClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekBenchClient", "false", "false"});
  if (pid == 0 || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 120000)) {
    std::fprintf(stderr, "evalhost_adapt_track_bench: the host did not start\n");
    return 1;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  std::vector<double> adapt_ms, task_ms;
  for (int run = 0; run < runs; ++run) {
    const auto first0 = timed(staged.home.root, "decinvoke::adp::first_run");
    const auto final0 = timed(staged.home.root, "decinvoke::adp::final_run");
    const std::size_t before = client.of("resultmark").size();
    const auto t0 = clock_type::now();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(100 + run), "domark",
                                                       evalhost_test::MarkContent(staged.paper, staged.wave), "1",
                                                       "VekBenchClient"));
    if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000, 5)) {
      std::fprintf(stderr, "evalhost_adapt_track_bench: no result\n");
      return 1;
    }
    task_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    const std::string code = client.of("resultmark").back().c("msgcode");
    const auto first1 = timed(staged.home.root, "decinvoke::adp::first_run");
    const auto final1 = timed(staged.home.root, "decinvoke::adp::final_run");
    if (final1.second == final0.second) {
      std::fprintf(stderr, "evalhost_adapt_track_bench: no timing line of the adaptation (code %s)\n", code.c_str());
      return 1;
    }
    adapt_ms.push_back(first1.first - first0.first + final1.first - final0.first);
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  win::WaitForProcessExit(pid, 60000);
  std::printf("| adaptation pass through the staged EvalHost, %.1f s reading (%d tasks) | adp first_run + final_run "
              "median %.1f ms (%.1f-%.1f); domark to resultmark median %.0f ms (%.0f-%.0f) |\n",
              static_cast<double>(samples.size()) / 16000.0, runs, median(adapt_ms), span(adapt_ms, false),
              span(adapt_ms, true), median(task_ms), span(task_ms, false), span(task_ms, true));
  return 0;
}

// The reading of the three sentences and its word ends in samples (the word events' next start,
// a sentence's reading end for its last word).
struct follow_reading {
  std::string wav;
  std::vector<std::size_t> word_end;  // in reading order
  std::size_t samples = 0;
};

follow_reading reading() {
  follow_reading out;
  std::vector<std::int16_t> samples(8000, 0);
  for (const std::string& s : k_sentences) {
    const espeak_fixture::recording r = espeak_fixture::find("fa_submods", s);
    if (r.samples.empty()) return {};
    const std::size_t at = samples.size();
    for (std::size_t w = 1; w < r.word_ms.size(); ++w) out.word_end.push_back(at + r.word_ms[w] * 16);
    out.word_end.push_back(at + r.samples.size());
    samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    samples.insert(samples.end(), 4800, 0);
  }
  samples.insert(samples.end(), 8000, 0);
  out.samples = samples.size();
  out.wav = espeak_fixture::wav16k(samples);
  return out;
}

// Items of kind 7 with the audio appended when they came (samples).
struct paced_log {
  std::mutex lock;
  std::vector<std::pair<track_event, std::size_t>> events;
  std::size_t appended = 0;
  bool ended = false;
  static int on_status(HPXEINST, int kind, int status, void* reserved, void* user) {
    auto* self = static_cast<paced_log*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    if (kind == 7)
      self->events.push_back(
          {{status, pxeTrackState(reserved), pxeTrackSentence(reserved), pxeTrackWord(reserved)}, self->appended});
    else if (kind == 2 && status == 2)
      self->ended = true;
    return 0;
  }
};

int tracking(int runs) {
  const follow_reading r = reading();
  if (r.wav.empty()) {
    std::fprintf(stderr, "evalhost_adapt_track_bench: the fa_submods espeak-ng list was not made\n");
    return 1;
  }
  evalhost_test::staged_host staged;
  staged.home.set_log_level("low");
  set_unit_key(staged.home.root / "cfg" / "pexa.cfu", "architecture\\logger", "level", "71");
  std::string text;
  for (const std::string& s : k_sentences) text += s + ". ";
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  EngineFunc engine;
  if (!engine.Load(staged.program + "/engine/PEXA65_EN_Study_LMT/bin/libPexapi.so") || engine.pxeInitializeEx() != 0) {
    std::fprintf(stderr, "evalhost_adapt_track_bench: the staged engine did not start\n");
    return 1;
  }
  const std::vector<std::pair<int, int>> words = track_words(k_sentences);
  std::vector<double> delays;
  int missed = 0;
  for (int run = 0; run < runs; ++run) {
    paced_log log;
    HPXEINST h = 0;
    if (engine.pxeCreateInstanceEX(&h) != 0 || engine.pxeSetParamEx(h, "category", "read_follow") != 0 ||
        engine.pxeInputBeginEx(h, paper.data(), static_cast<int>(paper.size()), &paced_log::on_status, &log) != 0) {
      std::fprintf(stderr, "evalhost_adapt_track_bench: the item did not start\n");
      return 1;
    }
    const auto t0 = clock_type::now();
    int chunk = 0;
    for (std::size_t at = 0; at < r.wav.size(); ++chunk) {
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(100 * chunk));
      const std::size_t n = std::min(at == 0 ? 44 + 3200 : std::size_t{3200}, r.wav.size() - at);
      engine.pxeInputAppendEx(h, r.wav.data() + at, static_cast<int>(n));
      at += n;
      std::lock_guard<std::mutex> g(log.lock);
      log.appended = (at - 44) / 2;
    }
    engine.pxeInputFinishEx(h);
    for (int i = 0; i < 2400; ++i) {
      {
        std::lock_guard<std::mutex> g(log.lock);
        if (log.ended) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    engine.pxeDestroyInstanceEx(&h);
    std::set<std::pair<int, int>> done;
    for (const auto& [e, appended] : log.events) {
      if (e.state != 2 || !done.insert({e.sentence, e.word}).second) continue;
      const auto w = std::find(words.begin(), words.end(), std::make_pair(e.sentence, e.word));
      if (w == words.end()) continue;
      const std::size_t end = r.word_end[static_cast<std::size_t>(w - words.begin())];
      delays.push_back((static_cast<double>(appended) - static_cast<double>(end)) / 16000.0);
      if (run == 0 && delays.back() > 0.5)
        std::printf("word %d.%d ended at %.2f s, finished after %.2f s of audio\n", e.sentence, e.word,
                    static_cast<double>(end) / 16000.0, delays.back());
    }
    missed += static_cast<int>(words.size() - done.size());
  }
  engine.pxeUninitializeEx();
  const std::vector<double> chunk_ms = timing_lines(staged.home.root, "decinvoke::auto_track::run");
  std::printf("| tracking through the host's binding of the staged engine, %.1f s reading in 100 ms chunks at a live "
              "pace (%d runs) | auto_track run median %.2f ms (max %.2f) over %zu calls; word end to its finished "
              "event median %.2f s (%.2f-%.2f) of audio over %zu words, %d never finished |\n",
              static_cast<double>(r.samples) / 16000.0, runs, median(chunk_ms), span(chunk_ms, true), chunk_ms.size(),
              median(delays), span(delays, false), span(delays, true), delays.size(), missed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (const int rc = tracking(runs)) return rc;
  return adaptation(runs);
}
