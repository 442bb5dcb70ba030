#pragma once
// The item windows' record of the item being answered, as the score recorder reads it.
#include "client/db/score_tables.h"
#include "platform/mfc/cstring.h"

struct PracticeItemInfo {
  CString Category;  // the item's category text
  int PaperID = 0;   // local table keys
  int SecID = 0;
  int ItemID = 0;
  HistoryScoreRow Score;  // the item's own history row
  CString ResultXml;      // the result XML text of the latest result
  CString HomeworkID;     // "0" outside homework
};
