#pragma once
// The item windows' record of one item (or, in the exam and special-training windows, one
// section) of a paper: what the tree, the display, the score recorder and the scoring tasks read.
#include <map>
#include <memory>

#include "client/db/score_tables.h"
#include "platform/mfc/cstring.h"

struct TaskResource;

struct PracticeItemInfo {
  CString SetID;        // the paper's set id
  CString ItemPubID;    // the item's publish id
  CString SectionName;  // the section's caption
  CString ItemName;     // the item's caption (the tree node's text)
  CString TreeName;     // "TreeChild_%d" of the number
  CString ScoreName;    // "score_%d" of the number: the tree node's score label
  CString Category;     // the item's category text
  CString Kind;         // "Special" marks a special item
  CString DisplayMode;  // empty: the score shows as a number; else as a percentage
  CString AnswerPagePath;
  int PaperID = 0;  // local table keys
  int SecID = 0;
  int ItemID = 0;
  int Number = 0;              // the item's number in the paper (1-based)
  double SectionMaxScore = 0;  // the section's maximum score
  double SectionTotal = 0;     // the section's total score
  double FullScore = 0;        // the item's full score
  double PointScore = -1.0;    // the item's score; negative: not scored
  int AttemptValue1 = 0;       // per-attempt values, cleared when the item is shown again
  int AttemptValue2 = 0;
  HistoryScoreRow Score;  // the item's own history row
  CString ResultXml;      // the result XML text of the latest result
  CString HomeworkID;     // "0" outside homework
  // The scoring tasks of the item, by item id (owned with the record).
  std::map<int, std::shared_ptr<TaskResource>> Tasks;
};
