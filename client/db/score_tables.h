#pragma once
// The student's scores: the choice answers of the items that the page scores itself
// (ScoreForChoose for free practice, ScoreForChoose_HW for homework) and the score history of
// every item (HistoryScore, HistoryScore_HW). Each pair has the same columns; the "current"
// table of a pair is the homework one when the caller hands homeworkTables true (the run's switch
// of the tables in use, JobServices::Tables::HomeworkTables).
#include <string>

#include "client/core/choice_row.h"
#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

// One row of a choice table (client/core/choice_row.h).
using ChooseScoreRow = ChoiceRow;

class CScoreForChoose {
 public:
  // The same row into ScoreForChoose and ScoreForChoose_HW; an empty RecordTime becomes the
  // current time. The result is that of the second insert.
  static int insertRow(ChooseScoreRow row);
  static int resetUpdated(bool homeworkTables);
  // 1 and the record filled (IsUpdated, HomeworkID, MistakeID untouched); 0 leaves it as it was.
  static int getRow(CString publishNo, CString entityId, CString order, ChooseScoreRow* row, bool homeworkTables);
  static int updateChoose(ChooseScoreRow row, bool homeworkTables);
  // Latest RecordTime of the item's rows (empty when none); always 0.
  static int getLastRecordTime(int itemId, CString& out, bool homeworkTables);
  // Compact JSON arrays for the page; the number of rows.
  static int getSectionRows(int secId, CString& out, bool homeworkTables);
  static int getItemAnswers(int itemId, CString& out, bool homeworkTables);
  static int getItemRows(int secId, int itemId, CString& out, bool encode, bool homeworkTables);
  // The stored choice; the table follows the homework id, not the homework flag.
  static CString getChoose(CString publishNo, CString homeworkId, CString entityId, CString order);
};

// One row of a score history table.
struct HistoryScoreRow {
  int PaperID = 0;
  int SecID = 0;
  int ItemID = 0;
  int Reserved = 0;
  double Score = 0;
  double EngineScore = 0;
  double Integrity = 0;
  double Fluency = 0;
  double Accuracy = 0;
  double StandardScore = 0;
  double MaxScore = 0;
  CString WordList;
  std::u16string WordSyll;  // UTF-8 in the table
  std::u16string WordTone;  // UTF-8 in the table
  CString Answer;
  CString RecordFile;
  CString Reserved2;
  CString XMLFile;
  CString RecordTime;
  CString RecordFileUrl;
  CString XMLFileUrl;
  int IsRecordDownload = 0;
  int IsXmlDownload = 0;
  CString HomeworkID;  // not stored; empty or "0" outside homework
  double SyllAccentScore = 0;
  CString WindowText1;
  unsigned char WindowFlag = 0;
  CString WindowText2;
  double RawEngineScore = 0;
  CString WindowText3;
  CString SeqID;
  // Not stored: what the item windows hand to the score recorder with the row.
  CString MistakeID;      // the wrong-answer book's id of the item; empty or "0" when none
  bool Correct = false;   // the result's "correct" flag
  CString ResultXml;      // the result XML text of the latest result
  CString SessionID;      // the result's session id
};

// Rows of the score history table in use, one per PaperID, SecID and ItemID.
class CHistoryScoreTable {
 public:
  // Updates the row of the key or inserts it; the change result.
  static int saveItemRow(const HistoryScoreRow& row, bool homeworkTables);
  // 1 always; the out row is filled only when the row exists.
  static int getItemRow(int paperId, int secId, int itemId, HistoryScoreRow& out, bool homeworkTables);
  static int getSectionRow(int paperId, int secId, HistoryScoreRow& out, bool homeworkTables);
  static HistoryScoreRow readRow(CppSQLite3Query& q);
};
