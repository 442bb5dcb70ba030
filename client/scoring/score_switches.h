#pragma once
// The process-wide scoring wait times every scoring caller reads, and the time of the last task.
//
// Written on the start-up thread (and by dialogs and windows on the UI thread), read on the UI,
// recorder and pool threads: the time is atomic, the nine wait times sit behind one lock.
//
// The switches are the run's (ScoreRouteRecord, client/core/score_route_record.h), read through
// the caller's score services: JobServices::Scores::StreamScoreOn (score while recording),
// StreamEngineOn and EngineRoute.
#include <atomic>
#include <cstdint>

#include "client/core/score_route_record.h"
#include "client/core/vek_global.h"

// The run's route record for the two scoring helpers that no caller hands score services: the
// recorder's stream callback (EngineUtil::AppendStreamAudio, a plain function the recorder calls
// with each block) and the engine host's watch (EngineHostWatch, whose restart runs on its own
// timer). The start-up installs the run's record (AppContext::scoreRoute) before the first window;
// with none installed the switch reads off. Everything else reads it through its score services.
// Interim: the recorder's callback and the watch's restart take the switch from their callers (H3).
namespace InstalledScoreRoute {

// The run's record (null: none); it outlives every read.
void Install(const ScoreRouteRecord* route);
// The installed record's score-while-recording switch; false without one.
bool StreamScoreOn();

}  // namespace InstalledScoreRoute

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
