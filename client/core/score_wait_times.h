#pragma once
// The nine scoring wait times, in milliseconds, one per kind of task: how long an item or practice
// window waits for a score before it takes the task as failed. The run's route record keeps the
// server's values and the working copy (ScoreRouteRecord, client/core/score_route_record.h).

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
