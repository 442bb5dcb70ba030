#pragma once
// The run's forced engine route (config.ini Engine/Route): 1 scores every task on "RidiruVI",
// 2 on "EnginePEXA", any other value leaves the engine to each task. Read from the configuration
// each time the program's configuration is loaded (VekGlobal::GetAllConfig, at the start-up and at
// each activation); the route dispatch, the item windows and the practice windows read it through
// the score services they are handed (JobServices::Scores::route). The run's application context
// owns the one record (AppContext::scoreRoute).
//
// Written on the start-up's threads, read on the UI, recorder and pool threads: the value is atomic.
#include <atomic>

class ScoreRouteRecord {
 public:
  ScoreRouteRecord() = default;
  ScoreRouteRecord(const ScoreRouteRecord&) = delete;
  ScoreRouteRecord& operator=(const ScoreRouteRecord&) = delete;

  // 1 = "RidiruVI", 2 = "EnginePEXA", any other value (0 until set) = decided per task.
  int EngineRoute() const { return engineRoute_.load(); }
  void SetEngineRoute(int route) { engineRoute_.store(route); }

 private:
  std::atomic<int> engineRoute_{0};
};
