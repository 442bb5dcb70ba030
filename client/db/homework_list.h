#pragma once
// The homework record and its reading from the homeworklist table: one row per homework of the
// last loaded page. The homework module loads the list from the service and writes the rows;
// the rest of the client reads a homework through HomeworkList::GetHomework / LoadHomework.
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
struct HomeworkEntityInfo;
struct RwResultRow;
struct cJSON;

class HomeworkList {
 public:
  // GET "<web address>/point-service/homework/rank/list?homework_id=..&token=..": the excellent
  // students of the homework; 0 on success, -1 when the request or the reply failed. Defined
  // with the excellent-list window (client/ui/popups/score_rank_data.cpp).
  static int GetRankList(const CString& homeworkId, std::vector<RankEntry>& list, RankEntry& own);
  // The homework's record; a default record when there is no row.
  static tag_HomeworkItem GetHomework(const CString& homeworkId);
  // True and the record filled when the homework has a row; false leaves the record as it was.
  static bool LoadHomework(const CString& homeworkId, tag_HomeworkItem& out);
  // Locked for practice (the windows show "作业已经补交, 不可重复练习"): submitted overtime, or
  // allowing overtime, past its end and done. Done is CompleteCount >= PractiseCount for more
  // than one required reading, else Status 1 or Complete above 99.9999.
  static bool IsOvertimeLocked(const CString& homeworkId);
  // True when the homework is found and its end time lies before now (the item player's test).
  static bool IsEndTimePassed(const CString& homeworkId);
  // True when now is later than the homework's End; a homework without a row has End 0.
  static bool IsPastDeadline(const CString& homeworkId);
  // A homework read more than once between two readings: more than one reading required, some
  // but not all done, and the completion of the current reading at 0 or 100 %. False for an
  // empty or "0" id.
  static bool NeedsNextRepetition(const CString& homeworkId);
  // The homework's ranks are never shown in this client.
  static bool IsRankVisible(const CString& homeworkId);
  // True when the homework's chosen score (the practice state's; for a follow-reading homework
  // of several readings the previous reading's, compared with the record the practice began
  // with) is below the homework's AvgPoint, or when there is none
  // (client/db/homework_practice_state.cpp).
  static bool IsBelowAvgPoint(const CString& homeworkId);
  // The homework's Type; 0 when there is no row.
  static int GetHomeworkType(const CString& homeworkId);
  // The resource id stored with the homework; "" for an empty or "0" id (no query) and when
  // unknown.
  static CString GetResID(const CString& homeworkId);
  static tag_HomeworkItem ReadRow(CppSQLite3Query& q);
  // Stores the homework's submit time (both values quoted as texts); the change result.
  static int SaveSubmitTime(const CString& homeworkId, const CString& submitTime);
  // Stores the use time (and with alsoLast the last-use time), capped at the homework's positive
  // time limit; a negative time (a clock set back) stores 0. Rows changed.
  static int SaveUseTime(const CString& homeworkId, int seconds, bool alsoLast);
  // Stores the sequence id of the current attempt; rows changed.
  static int SaveSeqID(const CString& homeworkId, const CString& seqId);
  // Stores the point and its percentage of TotalPoint (of 100 when TotalPoint is 0); rows changed.
  static int UpdatePoint(const CString& homeworkId, double point);
  // The modules whose homework score is a percentage already: "9", "4", "5", "6", "127", "159".
  static bool UsesPercentScore(const CString& firstColumnId);
  // The first child (by HWOrd) of a parent homework not yet complete, and the first child; a
  // default record when there is none.
  static tag_HomeworkItem GetFirstUnfinishedChild(const CString& parentHomeworkId);
  static tag_HomeworkItem GetFirstChild(const CString& parentHomeworkId);
  // Every row grouped by study-plan week in week order; rows of week 0 form a group only when
  // no other week follows them; an empty table gives one empty group.
  static std::vector<std::vector<tag_HomeworkItem>> LoadAllByWeek();

  // ---- submission and information (client/server/homework_info.cpp) ----
  // Hands the current attempt in ("m/homework/submit") and writes the reply's points, completion,
  // submit time, readings and pass into the row. The service code; 91007 is returned as the code.
  static int SubmitHomework(const CString& homeworkId, int useTime, const CString& seqId);
  // The homework's stored result ("m/homework/info") into the practice state and the outputs of
  // the kind (1 score details with entity sums, 4 question results); preferLast (or the item
  // player's result-shown flag) takes the last completed attempt. The service code.
  static int RequestHomeworkInfo(const CString& homeworkId, std::vector<ScoreDetailEntry>& details,
                                 std::vector<RwResultRow>& questions, std::map<CString, HomeworkEntityInfo>& entities,
                                 int& useTime, int kind, bool preferLast);
  static int GetScoreDetails(const CString& homeworkId, std::vector<ScoreDetailEntry>& details,
                             std::map<CString, HomeworkEntityInfo>& entities, int& useTime, bool preferLast);
  static int GetQuestionScores(const CString& homeworkId, std::vector<RwResultRow>& questions, int& useTime,
                               bool preferLast);
  // The question results fetched and written over the homework's cleared answers in one
  // transaction: 0, else -1 (also when the request failed).
  static int ReloadHomeworkInfo(const CString& homeworkId, int& useTime, bool preferLast);
  // GET "<web address>/point-service/homework/rank?homework_id=..&point=..&token=..": reports the
  // student's score; the own entry takes the reply's rank. The transfer code (0 on success).
  static int SubmitRank(const CString& homeworkId, RankEntry& own);

  // The homework's scored entities from the service ("m/homework/info"); 0 on success. The
  // homework module installs the request; until then every call fails with -1.
  using HomeworkInfoSource =
      std::function<int(const CString& homeworkId, std::vector<ScoreDetailEntry>& entries, bool flag)>;
  static int GetHomeworkInfo(const CString& homeworkId, std::vector<ScoreDetailEntry>& entries, bool flag);
  static void SetHomeworkInfoSource(HomeworkInfoSource source);

  // ---- loading from the service ("g/homework/list"; client/server/homework_list_load.cpp) ----
  // Queues a CHomeworkList worker (check-special set) on the process-wide pool; it loads the
  // page and closes the loading window with 0. 0 when queued, -1 when the pool refused it.
  static int PostLoad(int offset, int status, int limit, const CString& maxEndTime, const CString& minEndTime,
                      const CString& maxHomeworkId, const CString& minHomeworkId);
  // Fetches one homework, or several as "[a,b]", into the context and stores them with replace;
  // the service code (0 on success).
  static int RefreshHomework(HomeworkContext& context, const CString& homeworkIds);
  // Fetches the children of a parent homework and stores them without replace.
  static int LoadChildHomework(HomeworkContext& context, const CString& parentHomeworkId);
  // Reads the counters and the five homework arrays of a reply object into the context (a
  // value that is not an object reads as an empty page); touches no table.
  static void ParseListReply(const cJSON* reply, HomeworkContext& context);
  // The order of a page: status 1 by End ascending, other statuses by End descending; equal
  // End by Begin descending. True when a goes before b.
  static bool CompareByDeadline(const tag_HomeworkItem& a, const tag_HomeworkItem& b, int status);
  // "Delete From HomeworkList": the statement's result.
  static int DeleteAll();
  // Whether the service reports done or expired homework, and a current class.
  static bool HasDoneOrExpiredHomework();
  static bool HasCurrentClass();

  // The homework list and the homework counts from the service (the homework tab asks for the
  // list and, when that fails, for the counts): true on success. The start-up installs the
  // requests (the first to-do page, and the counts of the to-do list); until then each fails.
  using Request = std::function<bool()>;
  static bool RequestList();
  static bool RequestCounts();
  static void SetListRequest(Request request);
  static void SetCountRequest(Request request);
};
