// FailureRecords: scoring incidents into the mark log and crashes of earlier runs into the
// operation journal.
#include "client/core/time_util.h"
#include "client/db/failure_records.h"
#include "client/db/log_tables.h"
#include "client/db/paper_tables.h"
#include "client/db/user_tables.h"

namespace {

enum class Incident { kTimeout, kEngineError };

// Writes one mark log row for the item. The item leads to its section, whose Sec_mc goes into the
// memo, and to its paper, whose Publish_no becomes the set id. A missing item or section ends the
// call with nothing logged, while a missing paper still logs the row with the set id left empty.
void ReportItem(int itemId, Incident kind, const std::string& version) {
  ItemRow item;
  if (CItemTable::getItemRowByID(itemId, item) == 0) return;
  SectionRow section;
  if (CSectionTable::getSectionRowByID(item.SecID, section) == 0) return;
  MarkLogRow row;
  row.RecordStatus = 1;
  row.System = 4;
  row.MarkType = item.Category;
  if (kind == Incident::kTimeout) {
    row.UploadStatus = 1;
    row.MarkCount = 1;
    row.PointCount = 1;
    row.ResultStatus = -2;
    row.UseTime = 300000;
    row.Memo.Format("paperitem_id:%s, paperitem_type:%s, Error:评分超时", item.PublishID, section.Sec_mc);
  } else {
    row.ResultStatus = -4;
    row.Memo.Format("paperitem_id:%s, paperitem_type:%s, Error:引擎异常", item.PublishID, section.Sec_mc);
  }
  PaperRow paper;
  CString setId;
  if (CPaperTable::getPaperRowByID(item.PaperID, paper) != 0) setId = paper.Publish_no;
  CMarkLogTable::saveLog(row, setId, version);
}

}  // namespace

void FailureRecords::ReportScoreTimeout(std::map<int, ScoringTaskState> tasks, const std::string& version) {
  // The key only sets the order. Two unfinished tasks with the same itemId give two rows.
  for (const auto& [key, task] : tasks) {
    if (!task.finished) ReportItem(task.itemId, Incident::kTimeout, version);
  }
}

void FailureRecords::ReportEngineError(int itemId, const std::string& version) {
  ReportItem(itemId, Incident::kEngineError, version);
}

void FailureRecords::UploadTLM_Crash(const CrashEventReader& reader) {
  CString crashTime;
  CString crashText;
  if (!reader) {
    FindLastAppCrash(crashTime, crashText);  // the client's crash journal
  } else if (!reader(crashTime, crashText)) {
    // A reader may have filled its arguments before answering false; emptied, they fail the
    // comparison below and nothing is recorded.
    crashTime.Empty();
    crashText.Empty();
  }
  CString last = CUserOperTable::getLastRecordTime("Crash");
  // The times are compared as text, which matches time order because the format has fixed width
  // with the largest unit first: 09:59:59 sorts before 10:00:00. An empty crash time is never
  // greater, so having no crash also ends here. The comparison is strict, so a crash already
  // recorded is not entered again.
  if (!(crashTime > last)) return;
  CUserOperTable::insert("Crash", crashText, crashTime);
  FailureRecords::TrackTLMEvent("Event_APP_Crash", crashText, "");
}

void FailureRecords::TrackTLMEvent(const CString& /*eventId*/, const CString& /*label*/, const CString& /*message*/) {}
