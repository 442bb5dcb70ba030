// CTblOpr: small questions about homeworks (their papers, essays, exam flags, columns, answer
// times) and the homeworks as rows of the resource list.
#include <cstdio>
#include <ctime>

#include "client/core/item_text.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/homework_context.h"
#include "client/db/tbl_opr.h"

using dbutil::Sql;

namespace {

// "%d-%d-%d %d:%d:%d" as local time; 0 when it does not read or names a year outside
// 1900..9999 or a month outside 1..12 (a damaged stored time is not a time).
std::int64_t LocalTimeValue(const CString& text) {
  std::tm tm{};
  // All six numbers must be read, so a date without a time gives 0. Text after the seconds is
  // ignored: "2024-03-05 10:20:30.5" still reads.
  if (std::sscanf(text.GetString(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6) {
    return 0;
  }
  // The range check works on the numbers as written, so it has to run before they are shifted for
  // mktime.
  if (tm.tm_year < 1900 || tm.tm_year > 9999 || tm.tm_mon < 1 || tm.tm_mon > 12) return 0;
  // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // A negative flag lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  std::time_t value = std::mktime(&tm);
  // mktime reports failure as -1, so failure and times before 1970 both end up as 0.
  return value < 0 ? 0 : static_cast<std::int64_t>(value);
}

}  // namespace

// Builds one row for each homework on the page and returns their number. The time anchor is filled
// only while it is 0 and only when the page has homeworks; a value once set is kept by later
// calls.
int CTblOpr::getHomeworkResourceRows(std::vector<ResourceDetailRow>& out, const HomeworkContext& page,
                                     std::atomic<std::int64_t>& serviceTimeAnchor,
                                     const std::function<int(std::int64_t& date, std::int64_t& stamp)>& serverTime) {
  out.clear();
  std::vector<tag_HomeworkItem> list;
  {
    // The lock covers just the copy, so the serverTime callback and the row building run without
    // holding it.
    vek::MutexLock lock(page.lock);
    list = page.items;
  }
  if (list.empty()) return 0;
  if (serviceTimeAnchor.load() == 0) {
    std::int64_t date = 0;
    std::int64_t stamp = 0;
    // With no callback, rc and date both stay 0, the anchor is left at 0 and the next call tries
    // again.
    int rc = serverTime ? serverTime(date, stamp) : 0;
    if (rc == -1) {
      // Only -1 falls back to the local clock; another result counts when it delivered a date.
      serviceTimeAnchor.store(static_cast<std::int64_t>(std::time(nullptr)));
    } else if (date != 0) {
      serviceTimeAnchor.store(date);
    }
  }
  for (const tag_HomeworkItem& homework : list) {
    ResourceDetailRow row;
    // A homework of type 3 is listed under "11" whatever its own first column is.
    row.Type = homework.Type == 3 ? CString("11") : homework.FirstColumnID;
    row.Homework = homework;
    out.push_back(row);
  }
  return static_cast<int>(list.size());
}

int CTblOpr::getOpenHomeworkCount(const CString& account) {
  return CBaseOpr::getFirstFieldAsInt(
      Sql(" Select Count(*) from HomeworkList Where UserNo = %Q And Status = 0", account).c_str());
}

CString CTblOpr::getHomeworkSetID(CString homeworkId) {
  return CBaseOpr::getFirstFieldAsString(
      Sql("select set_id from homeworklist where homeworkid = %Q", homeworkId).c_str());
}

CString CTblOpr::getEssayID(CString homeworkId) {
  return CBaseOpr::getFirstFieldAsString(
      Sql("select EssayID from homeworklist where homeworkid = %Q", homeworkId).c_str());
}

bool CTblOpr::getHomeworkExam(CString homeworkId) {
  if (!IsNonZeroText(homeworkId)) return false;
  return CBaseOpr::getFirstFieldAsInt(Sql("select exam from homeworklist where homeworkid=%Q", homeworkId).c_str()) == 1;
}

void CTblOpr::updateHomeworkCompleteCount(CString homeworkId, int completeCount, int pass) {
  CBaseOpr::execSql(Sql("update homeworklist set CompleteCount=%d, pass=%d where homeworkid=%Q", completeCount, pass,
                        homeworkId)
                        .c_str());
}

bool CTblOpr::isFirstColumn103(CString homeworkId) {
  if (!IsNonZeroText(homeworkId)) return false;
  tag_HomeworkItem item;
  HomeworkList::LoadHomework(homeworkId, item);
  return item.FirstColumnID == "103";
}

// Looks one level up only: the homework gives its parent's id, and the parent's first column
// decides.
bool CTblOpr::isParentFirstColumn112(CString homeworkId) {
  if (!IsNonZeroText(homeworkId)) return false;
  tag_HomeworkItem item = HomeworkList::GetHomework(homeworkId);
  if (!IsNonZeroText(item.ParentHWID)) return false;
  return HomeworkList::GetHomework(item.ParentHWID).FirstColumnID == "112";
}

// The scores are found by paper id, so the publish number is first turned into paper ids by the
// subquery.
CString CTblOpr::getHomeworkSeqId(CString paperPublishNo) {
  return CBaseOpr::getFirstFieldAsString(Sql("select distinct(seqid) from historyscore_hw where paperid in (select "
                                             "paperid from paper where publish_no=%Q)",
                                             paperPublishNo)
                                             .c_str());
}

// Takes the latest record time among the homework's history rows. Unreadable times count as 0 and
// cannot win, and 0 is also the answer when there are no rows.
std::int64_t CTblOpr::getHomeworkLastAnswerTime(CString homeworkId) {
  tag_HomeworkItem item = HomeworkList::GetHomework(homeworkId);
  std::vector<HistoryScoreRow> rows;
  getPaperHistoryRows(item.SetID, homeworkId, rows);
  std::int64_t latest = 0;
  for (const HistoryScoreRow& row : rows) latest = std::max(latest, LocalTimeValue(row.RecordTime));
  return latest;
}
