/*
 * Keeps two independent copies of the wait times behind one lock and hands them out by value, so a
 * caller's copy never changes under it. SetServer leaves the working copy alone; new values reach
 * it only through SetActive.
 */
#include "client/scoring/score_switches.h"
#include "platform/base/mutex.h"


std::atomic<std::int64_t> LastEngineTaskTime{0};

namespace {

vek::Mutex g_lock;
ScoreWaitTimes g_server GUARDED_BY(g_lock);
ScoreWaitTimes g_active GUARDED_BY(g_lock);

}  // namespace

ScoreWaitTimes ScoreWaits::Server() {
  vek::MutexLock lock(g_lock);
  return g_server;
}

void ScoreWaits::SetServer(const ScoreWaitTimes& times) {
  vek::MutexLock lock(g_lock);
  g_server = times;
}

ScoreWaitTimes ScoreWaits::Active() {
  vek::MutexLock lock(g_lock);
  return g_active;
}

void ScoreWaits::SetActive(const ScoreWaitTimes& times) {
  vek::MutexLock lock(g_lock);
  g_active = times;
}

void ScoreWaits::ResetForTest() {
  vek::MutexLock lock(g_lock);
  g_server = ScoreWaitTimes{};
  g_active = ScoreWaitTimes{};
  LastEngineTaskTime.store(0);
}
