// Benchmark (docs/performance.md, "The score's wait after an answer on the demo's route"): the
// demo school's engine scoring the read-aloud paper's answers (the demo microphone's readings
// of its items, their engine papers) two ways, each answer's samples given in 100 ms parts at
// the pace a student speaks them:
//   whole    the evaluation made after the last part (begin, the whole wave, finish), as the
//            demo's stream scoring did;
//   stream   the evaluation begun at the stream's start, each part appended as it comes, finished
//            after the last (DemoEngine::Evaluation, as the stream scoring does now);
// and prints, per answer and mode, the wait from the last part to the score, the begin's cost
// and the score. Each reading is followed by the seconds of a quiet room's faint noise the demo
// microphone gives until the recording's step ends (default 2 s, as in the read-aloud paper).
//
//   demo_stream_bench [rounds] [tail seconds] [engine home] [demo folder]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/fakeservice/demo_engine.h"
#include "tools/fakeservice/demo_school.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Answer {
  std::string entity, paper, samples;
};

constexpr size_t kPart = 2000;  // 62.5 ms of 16 kHz 16-bit samples, the stream library's part

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const double tail = argc > 2 ? std::max(0.0, std::atof(argv[2])) : 2.0;
  const std::string home = argc > 3 ? argv[3] : std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT";
  const std::string demo = argc > 4 ? argv[4] : std::string(VEK_DEMO_DIR);
  // The room's noise: samples of at most 12 either way (the demo microphone's level).
  std::string room;
  std::uint32_t x = 12345;
  for (int i = 0; i < static_cast<int>(tail * 16000); ++i) {
    x = x * 1664525u + 1013904223u;
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<int>(x >> 16) % 25 - 12));
    room += static_cast<char>(sample & 0xFF);
    room += static_cast<char>(sample >> 8);
  }
  fake::DemoData data;
  std::string error;
  if (!fake::LoadDemoData(demo, &data, &error)) {
    std::fprintf(stderr, "demo_stream_bench: %s\n", error.c_str());
    return 1;
  }
  // The read-aloud paper's answers and the demo microphone's readings of them.
  std::vector<Answer> answers;
  std::istringstream list(ReadBytes(demo + "/mic/demo.list"));
  for (std::string line; std::getline(list, line);) {
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos || line.rfind("5001", 0) != 0) continue;
    const std::string entity = line.substr(0, eq);
    const auto item = data.items.find(entity);
    if (item == data.items.end()) continue;
    answers.push_back({entity, item->second.paper, ReadBytes(line.substr(eq + 3)).substr(44) + room});
  }
  if (answers.empty()) {
    std::fprintf(stderr, "demo_stream_bench: no answers of paper 5001 in %s/mic/demo.list\n", demo.c_str());
    return 1;
  }
  fake::DemoEngine engine(home);
  if (!engine.WaitReady(300)) {
    std::fprintf(stderr, "demo_stream_bench: %s\n", engine.Error().c_str());
    return 1;
  }
  std::printf("answer\tseconds\tmode\twait_ms\tbegin_ms\tscore\n");
  std::vector<double> waits[2];
  for (int round = 0; round < rounds; ++round) {
    for (const Answer& a : answers) {
      const double seconds = a.samples.size() / 32000.0;
      for (int mode = 0; mode < 2; ++mode) {
        // Each run's samples differ in one bit: the engine remembers the speech network's last
        // passes, and a recording heard again would skip its pass.
        static int runs = 0;
        std::string samples = a.samples;
        samples[2 * (++runs % (samples.size() / 2))] ^= 1;
        const auto begun = Clock::now();
        std::unique_ptr<fake::DemoEngine::Evaluation> e;
        double beginMs = 0;
        if (mode == 1) {
          e = engine.Begin("read_sentence", "", a.paper);
          beginMs = Ms(begun, Clock::now());
        }
        // The parts at a student's pace; the last part's arrival.
        for (size_t at = 0; at < samples.size(); at += kPart) {
          if (mode == 1) e->Append(samples.substr(at, kPart));
          std::this_thread::sleep_until(begun + std::chrono::microseconds(62500 * (at / kPart + 1)));
        }
        const auto end = Clock::now();
        fake::EngineScore score;
        if (mode == 0) {
          score = engine.Score("read_sentence", "", a.paper, fake::DemoEngine::Wave(samples));
        } else {
          score = e->Finish();
        }
        const double wait = Ms(end, Clock::now());
        waits[mode].push_back(wait);
        std::printf("%s\t%.1f\t%s\t%.0f\t%.0f\t%.2f\n", a.entity.c_str(), seconds, mode == 0 ? "whole" : "stream", wait,
                    beginMs, score.code == 0 ? score.score : -1.0);
        std::fflush(stdout);
      }
    }
  }
  for (int mode = 0; mode < 2; ++mode) {
    std::vector<double>& w = waits[mode];
    std::sort(w.begin(), w.end());
    std::printf("%s: median %.0f ms, min %.0f, max %.0f (%zu answers)\n", mode == 0 ? "whole" : "stream", w[w.size() / 2],
                w.front(), w.back(), w.size());
  }
  return 0;
}
