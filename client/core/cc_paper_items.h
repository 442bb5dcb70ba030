#pragma once
// The data of the grade-and-unit practice: its units, its sets (each with its scores and its
// question structure). One list per run (AppContext::ccPaper), handed to the catalogue's requests
// and the pages through the request services (JobServices::Requests::ccPaper). Read and replaced
// under one lock; lists are handed out as copies whose elements are shared.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

// A column of the practice on the home page; its id names its icon.
struct CcPaperColumn {
  CString name;
  int id = 0;
  // "CcPaper\\Icon_Cc<id>.png"
  CString IconPath() const;
};

struct CcPaperUnit {
  CString name;
  std::int64_t id = 0;
  CString grade_name;
};

struct CcPaperScore {
  int score_rate = 0;
  int complete_rate = 0;
  CString seq_id;
};

struct LRChild {
  int id = 0;
  int question_id = 0;
  CString content;
  CString standard_answer;
  int duration = 0;
  int order = 0;
  CString engine_type;
  CString mark_type;
  double difficulty_rate = 0;
};

struct LRQues {
  int question_type = 0;
  int id = 0;
  int category = 0;
  CString description;
  double difficulty_rate = 0;
  std::vector<LRChild> children;
  int index = 0;  // position in the reply's question array
};

struct CcPaperSet {
  CString id;
  CString name;
  int type = 0;
  int unit_id = 0;
  CString unit_title;
  CString unit_name;
  CString column_name;
  CString column_id;
  std::vector<CcPaperScore> scores;
  std::vector<LRQues> questions;
};

class CcPaperItemList {
 public:
  // The list handed, or an empty one when none is (a reader handed no list reads nothing).
  static const CcPaperItemList& Of(const CcPaperItemList* list);

  std::vector<CcPaperColumn> Columns() const;
  void SetColumns(std::vector<CcPaperColumn> columns);
  std::vector<std::shared_ptr<const CcPaperUnit>> Units() const;
  void SetUnits(std::vector<std::shared_ptr<const CcPaperUnit>> units);
  std::vector<std::shared_ptr<const CcPaperSet>> Sets() const;
  void SetSets(std::vector<std::shared_ptr<const CcPaperSet>> sets);
  // Replaces the questions of the first set with that id; false when no set has it.
  bool ReplaceQuestions(const CString& setId, std::vector<LRQues> questions);

 private:
  mutable vek::Mutex lock_;
  std::vector<CcPaperColumn> columns_ GUARDED_BY(lock_);
  std::vector<std::shared_ptr<const CcPaperUnit>> units_;
  std::vector<std::shared_ptr<const CcPaperSet>> sets_;
};
