#pragma once
// The essay tables: essay (one row per essay of the essay list), EssayChild (the sub-topics of an
// essay that offers a choice of topics), Essay_HW (the essay of a homework, one row per homework
// and essay) and Essay_Write (the essay of a read-write exam, or of a mistake redone under the
// mistake id with the essay id "Mistake_<id>", one row per exam and essay).
//
// Texts are stored as handed in (service texts are UTF-8); every text reaches SQL as a quoted
// literal or a bound value. Table arguments are "Essay_HW" or "Essay_Write" (any letter case);
// the statements name the table themselves, so another name reaches no statement.
#include <map>
#include <memory>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

// The common part of a homework or exam essay row.
struct EssayExRow {
  virtual ~EssayExRow() = default;

  CString EssayID;
  CString Draft;
  double MaxScore = 0;
  double Point = 0;
  double AvgPoint = 0;
  CString SeqID;
  CString CreateTime;
  CString Name;
  int Flag = 0;  // no column; the windows' own mark
  CString ActiveChildID;
};

// A row of Essay_HW.
struct EssayHwRow : EssayExRow {
  CString HomeworkID;
  CString ModuleName;
  CString ModuleID;
};

// A row of Essay_Write.
struct EssayWriteRow : EssayExRow {
  CString ExamID;
  CString ModuleName;
  CString ModuleID;
};

// One essay: a row of table essay, with the homework or exam row the list loaders attach and the
// sub-topics by essay id.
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
  int Hide = 0;
  int IsNew = 0;
  int HasChild = 0;
  CString ActiveChildID;
  CString ChildIDList;  // sub-topic essay ids separated by ","
  std::shared_ptr<EssayExRow> exRow;  // shared by copies
  std::map<CString, EssayRow> children;
  int Lock = 0;  // no column: the set list's value, kept in memory
};

class EssayTbl {
 public:
  static constexpr const char* kHomeworkTable = "Essay_HW";
  static constexpr const char* kExamTable = "Essay_Write";

  // ---- essay and EssayChild ----
  // The stored essay (IsNew not read) and, when it has sub-topics, the EssayChild rows of its
  // child ids added to children (ids without a row skipped). Rows read: 1 or 0 (out unchanged).
  static int GetEssay(const CString& essayId, EssayRow& out);
  // The EssayChild row of the sub-topic (EssayID and Desc); rows read.
  static int GetEssayChild(const CString& childId, EssayRow& out);
  // The essays of a column (every essay for an empty column) by [Order].
  static std::vector<EssayRow> GetEssayList(const CString& column);
  // The distinct non-empty column names of the essays, in the order of their first essay.
  static std::vector<CString> GetColumns();
  // Inserts the essay (20 values by position), or, when its EssayID is stored, rewrites the
  // stored row with it keeping the stored Draft. 1.
  static int AddEssay(EssayRow row);
  // Rewrites the essay row of row.EssayID: the texts, points, IsNew, HasChild and ChildIDList
  // always; ScoreType, Column, Cover and BackendName when not empty; [Order] when not 0. 1.
  static int UpdateEssay(const EssayRow& row);
  // Writes Instruction, Desc, MaxScore, HasChild (1 with a non-empty child list) and ChildIDList
  // of the essay, and Name when the name is not empty; changed rows.
  static int UpdateEssayInfo(const CString& instruction, const CString& name, const CString& desc, float maxScore,
                             const CString& essayId, const CString& childIds);
  static int UpdateDraft(const CString& essayId, const CString& draft);
  static int UpdatePoint(const CString& essayId, float avgPoint, float point);
  static int UpdateSeqID(const CString& essayId, const CString& seqId);
  // The essay's new mark (IsNew) as the service lists it now; changed rows.
  static int UpdateNew(const CString& essayId, int isNew);
  // "replace into EssayChild" with the sub-topic's EssayID and Desc; changed rows.
  static int SaveEssayChild(const EssayRow& child);
  // Deletes every row of essay and Essay_HW (EssayChild and Essay_Write stay). 0.
  static int ClearEssays();
  // Deletes every essay whose EssayID is not in the list (ids bound as values); an empty list
  // deletes nothing. The number of rows deleted.
  static int DeleteEssaysNotIn(const std::vector<CString>& ids);

  // ---- Essay_HW and Essay_Write ----
  // Inserts the row into its table (CreateTime = now), or, when (id, EssayID) is stored,
  // rewrites it keeping the stored CreateTime always and the stored Draft when the row's is
  // empty (the row object takes both). 1; -1 for a null row.
  static int AddExRow(const std::shared_ptr<EssayExRow>& row);
  // Reads the row of (id, essay id) of the table when the row's kind belongs to it (EssayHwRow
  // to Essay_HW, EssayWriteRow to Essay_Write; name not read). Rows read (0 for a table and kind
  // that do not pair); -1 for a null row.
  static int LoadExRow(const CString& table, const CString& id, const CString& essayId,
                       const std::shared_ptr<EssayExRow>& row);
  // Rewrites the stored row of its kind's table: MaxScore when above 0, Draft, Point, AvgPoint,
  // SeqID, CreateTime, and name when not empty. 1; -1 for a null row.
  static int UpdateExRow(const std::shared_ptr<EssayExRow>& row);
  // Draft (and ActiveChildID when the active child id is not empty); changed rows.
  static int UpdateExDraft(const CString& table, const CString& id, const CString& essayId, const CString& draft,
                           const CString& activeChildId);
  static int UpdateExScore(const CString& table, const CString& id, const CString& essayId, float maxScore,
                           float avgPoint, float point);
  static int UpdateExSeqID(const CString& table, const CString& id, const CString& essayId, const CString& seqId);
  static int UpdateExPoint(const CString& table, const CString& id, const CString& essayId, float point);
  // ActiveChildID of the essay: in Essay_HW for a homework id other than "" and "0", else in
  // Essay_Write for such an exam id, else in table essay. Changed rows.
  static int SetActiveChild(const CString& homeworkId, const CString& examId, const CString& essayId,
                            const CString& activeChildId);
  // The essays of a homework (by name) or an exam, appended with their attached rows.
  static void GetHomeworkEssays(const CString& homeworkId, std::vector<EssayRow>& out);
  static void GetExamEssays(const CString& examId, std::vector<EssayRow>& out);
  // Whether an essay of the homework has no draft yet; false for an empty homework id.
  static bool HasEmptyDraft(const CString& homeworkId);
  // Rows of the id whose Point/MaxScore is below 0.60 (MaxScore 0 not counted).
  static int CountLowScores(const CString& id, const CString& table);
  // Deletes the id's rows whose EssayID is not in the list; an empty list deletes nothing.
  static void DeleteExRowsNotIn(const CString& id, const CString& table, const std::vector<CString>& essayIds);
  // The composition to mark for an essay with sub-topics: the chosen sub-topic, the essay as
  // the parent (type 0: the homework row's, type 1: the exam row's, else the essay row's).
  // Without sub-topics both stay as they are.
  static void ResolveMarkTarget(int type, const CString& id, CString& compositionId, CString& parentId);
};
