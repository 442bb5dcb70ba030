// The homework queries and rules over homeworklist, and the few values written back while a
// student works (use time, sequence id, submit time, points).
#include <cstdint>
#include <ctime>

#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/homework_list.h"

namespace {

bool ValidId(const CString& id) { return !id.IsEmpty() && id != "0"; }

// The value is used as seconds, whatever the called name suggests: IsPastDeadline compares it with
// End unscaled.
std::int64_t NowSeconds() { return static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)); }

// The record of the homework the query's first column names; a default record when none.
tag_HomeworkItem FirstOf(const std::string& sql) {
  // When the query finds nothing, the empty id matches no homework and GetHomework gives its
  // default record.
  return HomeworkList::GetHomework(CBaseOpr::getFirstFieldAsString(sql.c_str()).c_str());
}

}  // namespace

CString HomeworkList::GetResID(const CString& homeworkId) {
  if (!ValidId(homeworkId)) return "";
  return CBaseOpr::getFirstFieldAsString(
             dbutil::Sql("select resid from homeworklist where homeworkid=%Q", homeworkId).c_str())
      .c_str();
}

// End 0 counts as past, so this is true for a homework without a row or without an end time.
// IsEndTimePassed answers false in both cases, so the two are not interchangeable.
bool HomeworkList::IsPastDeadline(const CString& homeworkId) { return NowSeconds() > GetHomework(homeworkId).End; }

bool HomeworkList::IsEndTimePassed(const CString& homeworkId) {
  tag_HomeworkItem h;
  if (!LoadHomework(homeworkId, h)) return false;
  return h.End > 0 && h.End < static_cast<std::int64_t>(std::time(nullptr));
}

bool HomeworkList::IsOvertimeLocked(const CString& homeworkId) {
  const tag_HomeworkItem h = GetHomework(homeworkId);
  // Overtime 1 locks at once, whatever the end time, the completion or AllowOvertime say.
  if (h.Overtime == 1) return true;
  if (h.AllowOvertime != 1) return false;
  // With several readings required only the counts decide: 2 of 3 done is not done, even if
  // Complete is 100 for the reading just finished.
  const bool done =
      h.PractiseCount > 1 ? h.CompleteCount >= h.PractiseCount : (h.Status == 1 || h.Complete > 99.9999);
  return done && IsPastDeadline(homeworkId);
}

bool HomeworkList::NeedsNextRepetition(const CString& homeworkId) {
  if (!ValidId(homeworkId)) return false;
  tag_HomeworkItem h;
  if (!LoadHomework(homeworkId, h)) return false;
  const bool between = h.CompleteCount > 0 && h.CompleteCount < h.PractiseCount;
  // Complete describes the current reading here. With 1 of 3 readings done, 100 means that reading
  // has ended and 0 that the next has not begun, so both give true; 40 means one is under way and
  // gives false.
  return h.NeedsMultiplePractise() && between && (h.Complete < 0.00001 || h.Complete > 99.9999);
}

bool HomeworkList::IsRankVisible(const CString&) { return false; }

int HomeworkList::SaveSubmitTime(const CString& homeworkId, const CString& submitTime) {
  return CBaseOpr::execSql(
      dbutil::Sql("update homeworklist set SubmitTime=%Q where homeworkid=%Q", submitTime, homeworkId).c_str());
}

int HomeworkList::SaveUseTime(const CString& homeworkId, int seconds, bool alsoLast) {
  const int limit = CBaseOpr::getFirstFieldAsInt(
      dbutil::Sql("select limit_time from homeworklist where homeworkid=%Q", homeworkId).c_str());
  // A negative time comes from a clock set back: nothing was measured.
  if (seconds < 0) seconds = 0;
  // A limit of 600 turns 750 seconds into 600; a limit of 0 means no cap.
  if (limit > 0 && limit < seconds) seconds = limit;
  if (alsoLast) {
    return CBaseOpr::execSql(dbutil::Sql("update homeworklist set Use_time=%d, lastusetime=%d where homeworkid=%Q",
                                         seconds, seconds, homeworkId)
                                 .c_str());
  }
  return CBaseOpr::execSql(
      dbutil::Sql("update homeworklist set Use_time=%d where homeworkid=%Q", seconds, homeworkId).c_str());
}

int HomeworkList::SaveSeqID(const CString& homeworkId, const CString& seqId) {
  return CBaseOpr::execSql(dbutil::Sql("update homeworklist set seqid=%Q where homeworkid=%Q", seqId, homeworkId).c_str());
}

int HomeworkList::UpdatePoint(const CString& homeworkId, double point) {
  const tag_HomeworkItem h = GetHomework(homeworkId);
  // The point is stored rounded to a whole number, but the percentage is worked out from the
  // unrounded one: 45.6 of 60 stores point 46 and avgpoint 76.00.
  const double total = h.TotalPoint == 0 ? 100.0 : h.TotalPoint;
  return CBaseOpr::execSql(dbutil::Sql("update homeworklist set point=%.0lf, avgpoint=%.2lf where homeworkid=%Q",
                                       point, point * 100 / total, homeworkId)
                               .c_str());
}

bool HomeworkList::UsesPercentScore(const CString& firstColumnId) {
  for (const char* code : {"9", "4", "5", "6", "127", "159"}) {
    if (firstColumnId == code) return true;
  }
  return false;
}

tag_HomeworkItem HomeworkList::GetFirstUnfinishedChild(const CString& parentHomeworkId) {
  // Uses the same 99.9999 bound as the completion tests in this code, so a value a hair under 100
  // counts as complete.
  return FirstOf(dbutil::Sql(
      "select homeworkid from homeworklist where parenthwid=%Q and complete < 99.9999 order by HWOrd limit 1 ",
      parentHomeworkId));
}

tag_HomeworkItem HomeworkList::GetFirstChild(const CString& parentHomeworkId) {
  return FirstOf(
      dbutil::Sql("select homeworkid from homeworklist where parenthwid=%Q order by HWOrd limit 1 ", parentHomeworkId));
}

// Grouping compares each row only with the week before it, so it relies on the query's order by
// week. Rows of weeks 0, 0, 1, 1, 3 give two groups, for weeks 1 and 3; rows of week 0 alone give
// one group.
std::vector<std::vector<tag_HomeworkItem>> HomeworkList::LoadAllByWeek() {
  std::vector<std::vector<tag_HomeworkItem>> groups;
  std::vector<tag_HomeworkItem> current;
  int week = 0;
  CppSQLite3Query q = CBaseOpr::execQuery("select * from homeworklist order by week, hword, homeworkid");
  for (; !q.eof(); q.nextRow()) {
    tag_HomeworkItem h = ReadRow(q);
    if (h.Week == week) {
      current.push_back(std::move(h));
      continue;
    }
    if (week != 0) groups.push_back(std::move(current));
    // Drops the collected rows of week 0, which were not pushed, and brings the vector back to a
    // known empty state after a move.
    current.clear();
    week = h.Week;
    current.push_back(std::move(h));
  }
  // The last group has no following week to push it. This runs for an empty table too, so the
  // result holds at least one group.
  groups.push_back(std::move(current));
  return groups;
}
