#pragma once
// One row of a choice-answer table (ScoreForChoose, ScoreForChoose_HW), copied by value: what the
// table classes read and write and what the grading job works on.
#include "platform/mfc/cstring.h"

struct ChoiceRow {
  int PaperID = 0;
  int SecID = 0;
  int ItemID = 0;  // 0: no row was found
  CString EntityID;
  CString Order;
  double Score = 0;
  double MaxScore = 0;
  CString Choose;  // the student's stored choice
  CString Answer;  // the reference answer; several accepted answers separated by "/"
  int IsUpdated = 0;
  CString RecordTime;
  CString HomeworkID;  // not stored: carried into the upload record
  CString MistakeID;   // not stored: carried into the upload record
};
