#pragma once
// The homework record and its reading from the homeworklist table: one row per homework of the
// last loaded page. The homework module loads the list from the service and writes the rows;
// the rest of the client reads a homework through HomeworkList::GetHomework / LoadHomework.
// HomeworkList is a namespace: the service traffic's part is declared beside its sources
// (client/server/homework_info.h: submission and stored results; homework_list_load.h: loading
// the list), the excellent list's in client/popups/score_rank_data.h.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "client/db/score_detail.h"
#include "platform/mfc/cstring.h"

struct tag_HomeworkItem {
  CString HomeworkID;
  CString SetID = "0";  // column Set_ID: the publish number of the homework's paper
  std::int64_t Begin = 0;
  std::int64_t End = 0;
  CString Reserved5;  // travels with the record; neither the table nor the service fills it
  CString Reserved6;  // the same
  int IsFinished = 0;
  int IsExpired = 0;
  double Point = 0;
  double AvgPoint = 0;
  double TotalPoint = 0;
  double Complete = 0;  // percent
  int Status = 0;
  int Expire = 0;
  CString EssayID;
  CString SeqID;
  int Exam = 0;
  CString Remark;
  int Marked = 0;
  int NeedMark = 0;
  int ShowAnswerTime = 0;
  CString UnitName;
  CString Column;
  int Type = 0;
  CString Name;  // as stored (UTF-8)
  int UseTime = 0;
  int Reserved27 = 0;  // travels with the record; filled by neither
  int LimitTime = 0;
  int SetType = 0;
  int Lock = 0;
  CString FirstColumnID;
  CString FirstColumnName;
  CString SetModuleID;
  CString SetModuleName;
  CString Link;
  int FollowType = 0;
  CString EngineArea;
  CString Introduction;
  int Offline = 0;
  CString ResID;
  int ShowRank = 0;
  int Operation = 0;
  int Competition = 0;
  int LastUseTime = 0;
  CString SetName;
  CString SubmitTime;
  int NewStruct = 0;
  CString Struct;
  CString BaseURL;  // travels with the record; filled by neither
  CString Structs;
  CString RegionName;
  int Reserved52 = 0;  // travels with the record; filled by neither
  int AllowOvertime = 0;
  int Overtime = 0;
  int RejectScore = 0;
  CString PlanType;
  int Week = 0;
  std::int64_t PlanBegin = 0;
  double HWOrd = 0;
  CString ParentHWID;
  int Mock = 0;
  // -1.0: the homework gives no difficulty (none is shown).
  double DifficultyRate = -1.0;
  double PassLine = 0;
  int Pass = 1;
  int OnSentence = 0;
  bool PerSentence = false;
  int PractiseCount = 0;  // readings required
  int CompleteCount = 0;  // readings done

  // More than one reading is required.
  bool NeedsMultiplePractise() const { return PractiseCount > 1; }
};

struct RankEntry;
struct HomeworkContext;
class HomeworkPracticeState;
struct HomeworkEntityInfo;
struct RwResultRow;
struct cJSON;

namespace HomeworkList {

// The homework's record; a default record when there is no row.
tag_HomeworkItem GetHomework(const CString& homeworkId);
// True and the record filled when the homework has a row; false leaves the record as it was.
bool LoadHomework(const CString& homeworkId, tag_HomeworkItem& out);
// Locked for practice (the windows show "作业已经补交, 不可重复练习"): submitted overtime, or
// allowing overtime, past its end and done. Done is CompleteCount >= PractiseCount for more
// than one required reading, else Status 1 or Complete above 99.9999.
bool IsOvertimeLocked(const CString& homeworkId);
// True when the homework is found and its end time lies before now (the item player's test).
bool IsEndTimePassed(const CString& homeworkId);
// True when now is later than the homework's End; a homework without a row has End 0.
bool IsPastDeadline(const CString& homeworkId);
// A homework read more than once between two readings: more than one reading required, some
// but not all done, and the completion of the current reading at 0 or 100 %. False for an
// empty or "0" id.
bool NeedsNextRepetition(const CString& homeworkId);
// The homework's ranks are never shown in this client.
bool IsRankVisible(const CString& homeworkId);
// True when the homework's chosen score (the practice state handed's; for a follow-reading
// homework of several readings the previous reading's, compared with the record the practice
// began with) is below the homework's AvgPoint, or when there is none
// (client/db/homework_practice_state.cpp).
bool IsBelowAvgPoint(const HomeworkPracticeState& state, const CString& homeworkId);
// The homework's Type; 0 when there is no row.
int GetHomeworkType(const CString& homeworkId);
// The resource id stored with the homework; "" for an empty or "0" id (no query) and when
// unknown.
CString GetResID(const CString& homeworkId);
tag_HomeworkItem ReadRow(CppSQLite3Query& q);
// Stores the homework's submit time (both values quoted as texts); the change result.
int SaveSubmitTime(const CString& homeworkId, const CString& submitTime);
// Stores the use time (and with alsoLast the last-use time), capped at the homework's positive
// time limit; a negative time (a clock set back) stores 0. Rows changed.
int SaveUseTime(const CString& homeworkId, int seconds, bool alsoLast);
// Stores the sequence id of the current attempt; rows changed.
int SaveSeqID(const CString& homeworkId, const CString& seqId);
// Stores the point and its percentage of TotalPoint (of 100 when TotalPoint is 0); rows changed.
int UpdatePoint(const CString& homeworkId, double point);
// The modules whose homework score is a percentage already: "9", "4", "5", "6", "127", "159".
bool UsesPercentScore(const CString& firstColumnId);
// The first child (by HWOrd) of a parent homework not yet complete, and the first child; a
// default record when there is none.
tag_HomeworkItem GetFirstUnfinishedChild(const CString& parentHomeworkId);
tag_HomeworkItem GetFirstChild(const CString& parentHomeworkId);
// Every row grouped by study-plan week in week order; rows of week 0 form a group only when
// no other week follows them; an empty table gives one empty group.
std::vector<std::vector<tag_HomeworkItem>> LoadAllByWeek();

}  // namespace HomeworkList
