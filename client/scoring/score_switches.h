#pragma once
// The process-wide scoring wait times every scoring caller reads, and the time of the last task.
//
// Written on the start-up thread (and by dialogs and windows on the UI thread), read on the UI,
// recorder and pool threads: the time is atomic, the nine wait times sit behind one lock.
//
// The switches are the run's (ScoreRouteRecord, client/core/score_route_record.h), read through
// the caller's score services: JobServices::Scores::StreamScoreOn (score while recording),
// StreamEngineOn and EngineRoute. The recorder's data callback is bound to the score services of
// whoever starts the recording (EngineUtil::StreamAudioCallback); the engine host's watch is
// started with the run's route record (EngineHostWatch::Start).
#include <atomic>
#include <cstdint>

#include "client/core/score_route_record.h"
#include "client/core/vek_global.h"

// Time of the last "domark" sent, seconds since the epoch.
extern std::atomic<std::int64_t> LastEngineTaskTime;


// Nine scoring wait times in milliseconds, one per kind of task.
struct ScoreWaitTimes {
  int read_word = 30000;
  int read_sentence = 30000;
  int read_chapter = 120000;
  int topic = 120000;
  int simple_expression = 120000;
  int exam = 300000;
  int listen = 30000;
  int session = 120000;
  int follow = 30000;

  bool operator==(const ScoreWaitTimes&) const = default;
};

class ScoreWaits {
 public:
  // The server's values (the settings give seconds; stored × 1000).
  static ScoreWaitTimes Server();
  static void SetServer(const ScoreWaitTimes& times);
  // The working copy the item windows use as their scoring time-outs.
  static ScoreWaitTimes Active();
  static void SetActive(const ScoreWaitTimes& times);
  // Test hook: defaults in both copies, the last task's time 0.
  static void ResetForTest();
};

// The working copy (shorthand of ScoreWaits::Active).
inline ScoreWaitTimes ActiveScoreWaitTimes() { return ScoreWaits::Active(); }
