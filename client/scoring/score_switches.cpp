#include "client/scoring/score_switches.h"

#include <mutex>

std::atomic<bool> StreamScoreOn{false};
std::atomic<std::int64_t> LastEngineTaskTime{0};

namespace {

std::mutex g_lock;
ScoreWaitTimes g_server;
ScoreWaitTimes g_active;

}  // namespace

ScoreWaitTimes ScoreWaits::Server() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_server;
}

void ScoreWaits::SetServer(const ScoreWaitTimes& times) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_server = times;
}

ScoreWaitTimes ScoreWaits::Active() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_active;
}

void ScoreWaits::SetActive(const ScoreWaitTimes& times) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_active = times;
}

void ScoreWaits::ResetForTest() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_server = ScoreWaitTimes{};
  g_active = ScoreWaitTimes{};
  StreamScoreOn.store(false);
  LastEngineTaskTime.store(0);
}
