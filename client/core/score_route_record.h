#pragma once
// The run's forced engine route (config.ini Engine/Route): 1 scores every task on "RidiruVI",
// 2 on "EnginePEXA", any other value leaves the engine to each task. Read from the configuration
// each time the program's configuration is loaded (VekGlobal::GetAllConfig, at the start-up and at
// each activation); the route dispatch, the item windows and the practice windows read it through
// the score services they are handed (JobServices::Scores::route). The run's application context
// owns the one record (AppContext::scoreRoute).
//
// The run's stream engine switch (the client settings' pc_use_vek_score_stream): with the online
// routes on, the stream engine (on) or the cloud engine scores. Set once by the start-up
// (VekGlobal::InitInstance); read through the score services (JobServices::Scores::StreamEngineOn)
// and by the readers below the routes they are handed it from: the score upload cycle's and the
// dubbing and word homework synchronisations' "mark_service" and the activation's cloud login.
//
// The run's "score while recording" switch: on, the answers are scored on the online routes (the
// stream or the cloud engine, by the switch above) while they are recorded; off, through the local
// engine host. Set by the start-up from the engine choice (EngineUtil::UseEngineChoice), by the
// engine-choice dialogs, and turned on by the windows whose engine host failed; read through the
// score services (JobServices::Scores::StreamScoreOn) by the scoring routes, item windows and
// practice windows.
//
// The run's scoring wait times (ScoreWaitTimes, client/core/score_wait_times.h): the server's values
// (the settings give seconds, stored × 1000; EngineUtil::SetServerScoreTimeouts) and the working copy
// the item and practice windows use as their scoring time-outs (EngineUtil::ApplyScoreTimeouts, by
// the score-while-recording switch), read through the score services
// (JobServices::Scores::WaitTimes). And the time of the last "domark" sent to the engine host
// (seconds since the epoch, 0 until one is sent), which the mark log's use time is counted from.
//
// Written on the start-up's threads (and by dialogs and windows on the UI thread), read on the UI,
// recorder and pool threads: the switches and the time are atomic, each copy of the wait times sits
// behind a lock (LockedRecord, read as a copy).
#include <atomic>
#include <cstdint>

#include "client/core/locked_record.h"
#include "client/core/score_wait_times.h"

class ScoreRouteRecord {
 public:
  ScoreRouteRecord() = default;
  ScoreRouteRecord(const ScoreRouteRecord&) = delete;
  ScoreRouteRecord& operator=(const ScoreRouteRecord&) = delete;

  // 1 = "RidiruVI", 2 = "EnginePEXA", any other value (0 until set) = decided per task.
  int EngineRoute() const { return engineRoute_.load(); }
  void SetEngineRoute(int route) { engineRoute_.store(route); }

  // True: the stream engine scores the online routes; false (until set): the cloud engine.
  bool StreamEngineOn() const { return streamEngine_.load(); }
  void SetStreamEngineOn(bool on) { streamEngine_.store(on); }

  // True: score while recording (the online routes); false (until set): through the engine host.
  bool StreamScoreOn() const { return streamScore_.load(); }
  void SetStreamScoreOn(bool on) { streamScore_.store(on); }

  // The server's wait times (the defaults until set).
  ScoreWaitTimes ServerWaits() const { return serverWaits_.Get(); }
  void SetServerWaits(const ScoreWaitTimes& times) { serverWaits_.Set(times); }
  // The working copy the item windows use as their scoring time-outs (the defaults until set).
  ScoreWaitTimes ActiveWaits() const { return activeWaits_.Get(); }
  void SetActiveWaits(const ScoreWaitTimes& times) { activeWaits_.Set(times); }

  // The time of the last "domark" sent, seconds since the epoch (0 until one is sent).
  std::int64_t LastTaskTime() const { return lastTaskTime_.load(); }
  void SetLastTaskTime(std::int64_t seconds) { lastTaskTime_.store(seconds); }

 private:
  std::atomic<int> engineRoute_{0};
  std::atomic<bool> streamEngine_{false};
  std::atomic<bool> streamScore_{false};
  LockedRecord<ScoreWaitTimes> serverWaits_;
  LockedRecord<ScoreWaitTimes> activeWaits_;
  std::atomic<std::int64_t> lastTaskTime_{0};
};
