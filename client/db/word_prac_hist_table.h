#pragma once
// WordPracHist: the questions of a saved word practice run of one word unit, by stage, so that
// an interrupted run can be resumed.
#include <vector>

#include "platform/mfc/cstring.h"

struct WordPracHistRow {
  int QuesID = 0;
  int WordID = 0;
  int QuesType = 0;
  int Finish = 0;
  CString Option;
  CString Answer;
};

class CWordPracHistTable {
 public:
  // One row per question, Ord its index in the list (from 0). 1; 0 when a row could not be
  // inserted (the rows after it are not tried).
  static int saveQuestions(const std::vector<WordPracHistRow>& rows, int unitId, int status, int fullMode);
  // The unit's questions of the stage in Ord order, appended to out. The number of rows.
  static int getQuestions(std::vector<WordPracHistRow>& out, int unitId, int status);
  static int getFullMode(int unitId);
  // The rows deleted; CBaseOpr::kFailed when the database refused.
  static int deleteUnit(int unitId);
  // True when the unit has rows and at least one is not finished.
  static bool hasUnfinished(int unitId);
  static std::vector<int> getWordIds(int unitId);
  static int countWords(int unitId);
};
