#pragma once
// The process-wide scoring switches and wait times every scoring caller reads.
//
// Written on the start-up thread (and by dialogs and windows on the UI thread), read on the UI,
// recorder and pool threads: the flags are atomics, the nine wait times sit behind one lock.
//
// The stream switch and the forced engine route are the run's (ScoreRouteRecord,
// client/core/score_route_record.h), read through the caller's score services:
// JobServices::Scores::StreamEngineOn and EngineRoute.
#include <atomic>
#include <cstdint>

#include "client/core/vek_global.h"

// Score while recording (stream or cloud route) instead of through the engine host.
extern std::atomic<bool> StreamScoreOn;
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
  // Test hook: defaults in both copies, the switches off.
  static void ResetForTest();
};

// The working copy (shorthand of ScoreWaits::Active).
inline ScoreWaitTimes ActiveScoreWaitTimes() { return ScoreWaits::Active(); }
