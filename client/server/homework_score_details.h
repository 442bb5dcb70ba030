#pragma once
// The process-wide store of a word homework's score details ("g/homework/score-detail"): the
// homework page fills it before it opens the homework, the word windows read it.
#include <memory>
#include <vector>

#include "client/server/score_records.h"

class HomeworkScoreDetails {
 public:
  using Attempts = std::vector<std::shared_ptr<HomeworkDetailRecord>>;
  static void Clear();
  static void Set(Attempts attempts);
  static Attempts Get();
};
