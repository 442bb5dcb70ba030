#pragma once
// The essays of the active resource (table essay, written from the set-list replies) and the
// essay records of a homework (Essay_HW) or of a reading-writing exam (Essay_Write). Texts are
// stored as the service sent them (UTF-8) and read back as stored.
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

struct EssayRow {
  CString EssayID;
  CString ScoreType;
  CString Column;
  CString Name;
  CString BackendName;
  CString Cover;
  CString Instruction;
  CString Desc;
  CString Draft;
  double MaxScore = 0;
  double Point = 0;
  double AvgPoint = 0;
  CString SeqID;
  CString CreateTime;
  int Order = 0;
  int Lock = 0;  // not a column: the reply's value, kept in memory
  int Hide = 0;
  int HasChild = 0;
  CString ActiveChildID;
  CString ChildIDList;
  int New = 0;  // column IsNew
};

// A row of Essay_HW (OwnerID is the HomeworkID) or Essay_Write (OwnerID is the ExamID).
struct EssayExRow {
  CString EssayID;
  CString Draft;
  double MaxScore = 0;
  double Point = 0;
  double AvgPoint = 0;
  CString SeqID;
  CString CreateTime;
  CString ActiveChildID;
  CString OwnerID;
  CString ModuleName;
  CString ModuleID;
};

class EssayTbl {
 public:
  // Inserts the essay unless a row with its EssayID exists (that row stays as it is). 1 when a
  // row was inserted, 0 when one existed, a negative value on failure.
  static int AddEssay(const EssayRow& row);
  // Deletes every essay whose EssayID is not in the list, the ids bound as values; an empty
  // list deletes nothing. The number of rows deleted.
  static int DeleteOthers(const std::vector<CString>& ids);
  // "replace into EssayChild values(%Q, %Q)" with the sub-topic's EssayID and Desc; changed rows.
  static int SaveEssayChild(const EssayRow& child);
  // Writes Instruction, Desc, MaxScore, HasChild (1 with a non-empty child list) and ChildIDList
  // of the essay, and Name when the name is not empty; changed rows.
  static int UpdateEssayInfo(const CString& instruction, const CString& name, const CString& desc, float maxScore,
                             const CString& essayId, const CString& childIds);
  // The distinct non-empty column names of the essays, in the order of their first essay.
  static std::vector<CString> GetColumns();
  // Deletes every row of essay and Essay_HW.
  static void ClearAll();
  // The essay row of the id; the number of rows read (0 leaves the row as it was).
  static int LoadRow(const CString& essayId, EssayRow& out);
  // The row of "Essay_HW" (by homework id) or "Essay_Write" (by exam id); the number of rows
  // read, 0 for another table name.
  static int LoadExRow(const CString& table, const CString& essayId, const CString& ownerId, EssayExRow& out);
};
