#pragma once
// The process-wide scoring switches and wait times every scoring caller reads.
//
// Written on the start-up thread (and by dialogs and windows on the UI thread), read on the UI,
// recorder and pool threads: the flags are atomics, the nine wait times sit behind one lock.
//
// One copy of each: StreamEngineOn is VekGlobal::useStreamScore (the start-up sets it from
// "pc_use_vek_score_stream" or test.ini), EngineRoute is VekGlobal::engineRouteMode
// (config.ini Engine/Route).
#include <atomic>
#include <cstdint>

#include "client/core/vek_global.h"

// Score while recording (stream or cloud route) instead of through the engine host.
extern std::atomic<bool> StreamScoreOn;
// Time of the last "domark" sent, seconds since the epoch.
extern std::atomic<std::int64_t> LastEngineTaskTime;

// With StreamScoreOn: the stream engine; otherwise the cloud engine.
inline bool StreamEngineOn() { return VekGlobal::useStreamScore.load(); }
// 1 = "RidiruVI", 2 = "EnginePEXA", any other value = decided per task.
inline int EngineRoute() { return VekGlobal::engineRouteMode.load(); }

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
