// The homework list from the service: the "g/homework/list" request, its reply read into
// tag_HomeworkItem records, the records stored in homeworklist, and the page published in the
// run's page in view (the HomeworkContext the request services point at).
#include "client/server/homework_list_load.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <memory>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/dub_video_table.h"
#include "client/db/essay_table.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "platform/base/mutex.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
using dbutil::Sql;

// cJSON gives a null pointer for an absent name or a null object, and its type tests accept that
// pointer, so the readers below test a member's type without testing for its presence first.
const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }
// True also for a member sent as JSON null: presence is tested, not a usable value.
bool Has(const cJSON* object, const char* name) { return Member(object, name) != nullptr; }

// A text member only when it is a JSON string; the default otherwise.
void StringInto(const cJSON* e, const char* name, CString& out) {
  const cJSON* item = Member(e, name);
  // A missing member or one of another type leaves `out` as it was, so a field keeps the value its
  // record started with.
  if (cJSON_IsString(item) && item->valuestring != nullptr) out = item->valuestring;
}
// A text member from a string or a number ("%d").
void TextInto(const cJSON* e, const char* name, CString& out) {
  const cJSON* item = Member(e, name);
  // Covers ids that may arrive as 15 or "15": both end up as the same text, which matters because
  // ids are later compared and stored as text.
  if (cJSON_IsString(item) || cJSON_IsNumber(item)) out = jsonvalue::ToString(item);
}
// An integer from a number, or from the digits of a text where the reply may send one.
void IntInto(const cJSON* e, const char* name, int& out, bool textToo) {
  const cJSON* item = Member(e, name);
  // With textToo false a member sent as "5" is ignored and the field keeps its value; with true it
  // is read as 5.
  if (cJSON_IsNumber(item) || (textToo && cJSON_IsString(item))) out = jsonvalue::ToInt(item);
}
CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}
// Assigned without a presence test, the result replaces the field's initial value even when the
// member is missing. Fields that must keep that value are guarded with Has at the call.
double Number(const cJSON* e, const char* name) { return jsonvalue::ToDouble(Member(e, name)); }

// A number truncated to whole seconds; values beyond the 64-bit range (and NaN) read as 0.
std::int64_t Seconds(double value) {
  // Converting a double outside the integer's range is undefined in C++, so the range is tested
  // first. The limit lies just under 2^63 (about 9.223e18), and NaN fails both comparisons. A
  // value of 1700000000.9 gives 1700000000.
  return value > -9.2e18 && value < 9.2e18 ? static_cast<std::int64_t>(value) : 0;
}

// Gives a member back as compact JSON text, so a nested object or array can be kept in one text
// column and parsed again later, as FirstStructZip does.
CString Printed(const cJSON* e, const char* name) {
  const cJSON* item = Member(e, name);
  if (item == nullptr) return "";
  char* text = cJSON_PrintUnformatted(item);
  CString out = text != nullptr ? text : "";
  // The printed text is allocated by cJSON and owned here; it is copied into `out` first and must
  // be released with cJSON's own function.
  cJSON_free(text);
  return out;
}

// "dub_video": a first element uploaded (status 1) marks the homework's dub video uploaded.
void StoreDubVideo(const cJSON* e, const CString& homeworkId) {
  const cJSON* videos = Member(e, "dub_video");
  // An empty array has no child, so it ends here just as a missing member does.
  if (!cJSON_IsArray(videos) || videos->child == nullptr) return;
  const cJSON* first = videos->child;
  if (!cJSON_IsObject(first) || jsonvalue::ToInt(Member(first, "upload_status")) != 1) return;
  const CString dubId = jsonvalue::ToString(Member(first, "dub_id"));
  // Update first, insert only if that changed no row: a repeated reply marks the existing row
  // again instead of adding a second one for the same homework and dub.
  const int changed = CBaseOpr::execSql(
      Sql("update DubVideo set Status=1 where HomeworkID=%Q and DubID=%Q", homeworkId, dubId).c_str());
  if (changed <= 0) DubVideoTbl::Insert(homeworkId, dubId, jsonvalue::ToString(Member(first, "file_id")), "", 1, "");
}

// The reply arrays in the order read, with the Type of their homework.
const std::pair<const char*, int> kArrays[] = {
    {"data", 1}, {"composition", 2}, {"read_write", 4}, {"read_write_composition", 3}, {"word", 6}};

// The dub-video step of every item of the reply.
void StoreDubVideos(const cJSON* reply) {
  for (const auto& entry : kArrays) {
    const cJSON* array = Member(reply, entry.first);
    if (!cJSON_IsArray(array)) continue;
    for (const cJSON* e = array->child; e != nullptr; e = e->next) {
      if (!cJSON_IsObject(e)) continue;
      CString id;
      // Read the same way as in ReadItem, so the HomeworkID in DubVideo is the same text as the
      // one in the homework row.
      TextInto(e, "id", id);
      StoreDubVideo(e, id);
    }
  }
}

// Turns one array element into a record; `type` is the number its array has in kArrays. ParentHWID
// and BaseURL are not in the element and are filled in by the callers. The order of steps matters
// further down, where later fields are derived from ones already read.
tag_HomeworkItem ReadItem(const cJSON* e, int type) {
  tag_HomeworkItem h;
  TextInto(e, "id", h.HomeworkID);
  TextInto(e, "first_column_id", h.FirstColumnID);
  TextInto(e, "region_name", h.RegionName);
  TextInto(e, "plan_type", h.PlanType);
  StringInto(e, "set_id", h.SetID);
  StringInto(e, "composition_id", h.EssayID);
  StringInto(e, "seq_id", h.SeqID);
  StringInto(e, "remark", h.Remark);
  StringInto(e, "unit_name", h.UnitName);
  StringInto(e, "column", h.Column);
  StringInto(e, "name", h.Name);
  StringInto(e, "first_column_name", h.FirstColumnName);
  StringInto(e, "set_module_id", h.SetModuleID);
  StringInto(e, "set_module_name", h.SetModuleName);
  StringInto(e, "zip_url", h.Link);
  StringInto(e, "engine_area", h.EngineArea);
  StringInto(e, "introduction", h.Introduction);
  StringInto(e, "resource_id", h.ResID);
  // The small addition makes up for a fraction lost in floating point before the value is cut:
  // 1699999999.999995 becomes 1700000000 instead of 1699999999. A missing member leaves the
  // field's initial value.
  if (Has(e, "begin")) h.Begin = Seconds(Number(e, "begin") + 0.00001);
  if (Has(e, "end")) h.End = Seconds(Number(e, "end") + 0.00001);
  h.Point = Number(e, "point");
  h.AvgPoint = Number(e, "avg_point");
  h.TotalPoint = Number(e, "total_point");
  h.Complete = Number(e, "complete");
  h.Status = jsonvalue::ToInt(Member(e, "status"));
  h.Expire = jsonvalue::ToInt(Member(e, "expire"));
  // The pairs hold pointers into `h`, so writing through `field` sets the record itself, and each
  // listed field has to be an int. One entry must spell out std::pair, since the element type
  // cannot be deduced from bare braces. These six accept digits sent as text.
  for (auto [name, field] : {std::pair{"week", &h.Week}, {"mock", &h.Mock}, {"pass", &h.Pass},
                             {"on_sentence", &h.OnSentence}, {"practise_count", &h.PractiseCount},
                             {"complete_count", &h.CompleteCount}}) {
    IntInto(e, name, *field, true);
  }
  // These are taken from JSON numbers only; a text value leaves the field unchanged.
  for (auto [name, field] : {std::pair{"exam", &h.Exam}, {"marked", &h.Marked}, {"need_mark", &h.NeedMark},
                             {"show_answer_time", &h.ShowAnswerTime}, {"use_time", &h.UseTime},
                             {"limit_time", &h.LimitTime}, {"set_type", &h.SetType}, {"lock", &h.Lock},
                             {"follow_type", &h.FollowType}, {"offline", &h.Offline}, {"show_rank", &h.ShowRank},
                             {"operation", &h.Operation}, {"competition", &h.Competition},
                             {"last_use_time", &h.LastUseTime}, {"allow_overtime", &h.AllowOvertime},
                             {"overtime", &h.Overtime}, {"reject_score", &h.RejectScore}}) {
    IntInto(e, name, *field, false);
  }
  // A 0 is never stored: it becomes 2 here, after the loop above has read the member.
  if (h.ShowAnswerTime == 0) h.ShowAnswerTime = 2;
  // The column wins over the array: an element of "data" with first_column_id "109" gets Type 5,
  // not 1, and SaveHomeworkList then writes no paper row for it. FirstColumnID must have been read
  // by now.
  h.Type = (h.FirstColumnID == "109" || h.FirstColumnID == "110") ? 5 : type;
  if (Has(e, "set_name")) {
    StringInto(e, "set_name", h.SetName);
    // Depends on Name having been read above. Only column "6" drops a name that merely repeats the
    // set name; in other columns both stay.
    if (h.SetName == h.Name && h.FirstColumnID == "6") h.Name = "";
  }
  // The two structure texts are taken only along with "new_struct"; without it they keep their
  // initial values even if the element carries them.
  if (Has(e, "new_struct")) {
    IntInto(e, "new_struct", h.NewStruct, true);
    h.Struct = Printed(e, "struct");
    h.Structs = Printed(e, "structs");
  }
  if (Has(e, "plan_begin")) h.PlanBegin = Seconds(Number(e, "plan_begin"));
  h.HWOrd = Number(e, "order");
  if (Has(e, "difficulty_rate")) h.DifficultyRate = Number(e, "difficulty_rate");
  if (Has(e, "pass_line")) h.PassLine = Number(e, "pass_line");
  // Derived from the value the first loop read; anything other than exactly 1 gives false.
  h.PerSentence = h.OnSentence == 1;
  return h;
}

// The "zip_url" of the first element of a Structs text; "" when there is none.
CString FirstStructZip(const CString& structs) {
  JsonPtr parsed(cJSON_Parse(structs.GetString()), &cJSON_Delete);
  // Text that is empty or not JSON parses to null, which fails the array test and so gives "" as
  // well.
  if (!cJSON_IsArray(parsed.get()) || parsed->child == nullptr) return "";
  return jsonvalue::ToString(Member(parsed->child, "zip_url"));
}

void SaveEssayLink(const tag_HomeworkItem& h) {
  // A stored link keeps the student's draft, chosen sub-topic and time.
  auto link = std::make_shared<EssayHwRow>();
  link->HomeworkID = h.HomeworkID;
  link->EssayID = h.EssayID;
  link->MaxScore = h.TotalPoint;
  link->Point = h.Point;
  link->AvgPoint = h.AvgPoint;
  link->SeqID = h.SeqID;
  EssayTbl::AddExRow(link);
  EssayRow stored;
  // A result of 0 is taken as "no such essay". The row then added holds only the id, so the essay
  // can be found by it; an essay already stored is left untouched.
  if (EssayTbl::GetEssay(h.EssayID, stored) == 0) {
    EssayRow essay;
    essay.EssayID = h.EssayID;
    EssayTbl::AddEssay(essay);
  }
}

// Makes sure a paper has a resourcedetail row. The first one stored wins: if a row with this set
// id exists, nothing is updated, not even a changed link.
void SavePaperRow(const tag_HomeworkItem& h) {
  if (CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from resourcedetail where paperpubno=%Q", h.SetID).c_str()) !=
      0) {
    return;
  }
  ResourceDetailRow row;
  row.ResID = h.ResID;
  row.PaperPubNo = h.SetID;
  row.Type = h.FirstColumnID;
  row.PaperName = h.SetName;
  row.Link = h.Link;
  row.FollowType = h.FollowType;
  row.Introduction = h.Introduction;
  row.Hide = 1;
  row.NewStruct = h.NewStruct;
  row.Struct = h.Struct;
  row.BaseURL = h.BaseURL;
  row.Structs = h.Structs;
  // For column "9" in the new structure the link may sit inside the structure instead of on the
  // homework. The first entry's "zip_url" is used only when the homework's own link is empty, so
  // this has to follow the plain assignment of Link.
  if (h.FirstColumnID == "9" && h.Link.IsEmpty() && h.NewStruct == 1) row.Link = FirstStructZip(h.Structs);
  CResourceDetailTable::saveRow(&row);
}

// The statement names no columns, so the values go in by position: their number and order must
// match the table's columns, and a new column needs a change in the format and in the argument
// list together. NewStruct, Struct, Structs and BaseURL are not among the values; SavePaperRow
// writes those.
void InsertRow(const tag_HomeworkItem& h, const CString& userNo) {
  // Negative times are stored as 0. The times go through double because the format prints them
  // with %.0lf; whole seconds stay exact up to 2^53.
  const double begin = h.Begin < 0 ? 0.0 : static_cast<double>(h.Begin);
  const double end = h.End < 0 ? 0.0 : static_cast<double>(h.End);
  CBaseOpr::execSql(
      Sql("INSERT OR REPLACE INTO HomeworkList \t\t\t\t\tValues(%Q, %Q, %Q, %.0lf, %.0lf, %d, %d, %lf, %lf, %lf, %lf, "
          "%d, %d, \t\t\t\t\t\t%Q, %Q, %d, %Q, %d, %d, %d, %Q, %Q, %d, %Q, %d, %d, %d, %d, %Q, \t\t\t\t\t\t%Q, %Q, %Q, "
          "%Q, %Q, %d, %Q, %d, %Q, %d, %d, %d, %d , %Q, %Q, %d, \t\t\t\t\t\t%d, %d, %Q, %d, %.2lf, %Q, %.0lf, %d, "
          "%.2lf, %.2lf, %d, %d, %d, %d) ",
          userNo, h.HomeworkID, h.SetID, begin, end, 0, 0, h.Point, h.AvgPoint, h.TotalPoint, h.Complete, h.Status,
          h.Expire, h.EssayID, h.SeqID, h.Exam, h.Remark, h.Marked, h.NeedMark, h.ShowAnswerTime, h.UnitName,
          h.Column, h.Type, h.Name, h.UseTime, h.LimitTime, h.SetType, h.Lock, h.FirstColumnID, h.FirstColumnName,
          h.SetModuleID, h.SetModuleName, h.EngineArea, h.Link, h.FollowType, h.Introduction, h.Offline, h.ResID,
          h.ShowRank, h.Operation, h.Competition, h.LastUseTime, h.SubmitTime, h.RegionName, h.RejectScore,
          h.Overtime, h.AllowOvertime, h.PlanType, h.Week, h.HWOrd, h.ParentHWID, static_cast<double>(h.PlanBegin),
          h.Mock, h.DifficultyRate, h.PassLine, h.Pass, h.OnSentence, h.PractiseCount, h.CompleteCount)
          .c_str());
}

// The common parameters of a list request, through "show_old_homework".
void AddListParams(const JobServices::Requests& requests, std::vector<CString>& params, int offset, int status,
                   int limit, const CString& maxEndTime, const CString& maxHomeworkId, const CString& minEndText,
                   const CString& minHomeworkId) {
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "parent_account_id", ResourceRows::Of(requests).GetCurrentUserInfo().ParentID);
  AddRequestParam(params, "limit", Decimal(limit));
  AddRequestParam(params, "status", Decimal(status));
  AddRequestParam(params, "offset", Decimal(offset));
  AddRequestParam(params, "max_end_time", maxEndTime);
  AddRequestParam(params, "max_homework_id", maxHomeworkId);
  AddRequestParam(params, "min_end_time", minEndText);
  AddRequestParam(params, "min_homework_id", minHomeworkId);
  // The to-do count is asked for with the first page only, which is why GetHomeworkList takes it
  // over into the run's counter only at offset 0.
  AddRequestParam(params, "get_to_do_count", offset == 0 ? "1" : "0");
  AddRequestParam(params, "show_old_homework", "1");
}

// A probe with limit 1 and offset 0: the reply object, or none when the request failed.
JsonPtr Probe(const JobServices::Requests& requests, int status, int& code) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "parent_account_id", ResourceRows::Of(requests).GetCurrentUserInfo().ParentID);
  AddRequestParam(params, "limit", "1");
  AddRequestParam(params, "status", Decimal(status));
  AddRequestParam(params, "offset", "0");
  // The four paging bounds are sent as empty values rather than left out.
  for (const char* empty : {"max_end_time", "max_homework_id", "min_end_time", "min_homework_id"}) {
    AddRequestParam(params, empty, "");
  }
  AddRequestParam(params, "get_to_do_count", "0");
  AddRequestParam(params, "show_old_homework", "1");
  AddRequestParam(params, "version", 2);
  CString body, msg;
  code = -1;
  if (!requests.Send("g/homework/list", params, body, code, msg) || code != 0) {
    return JsonPtr(nullptr, &cJSON_Delete);
  }
  JsonPtr reply(cJSON_Parse(body.GetString()), &cJSON_Delete);
  // A body that is not a JSON object gives an empty pointer while `code` stays 0, so callers have
  // to test the pointer as well as the code.
  if (!cJSON_IsObject(reply.get())) reply.reset();
  return reply;
}

// The signed-in account's name, the rows' UserNo ("" when none is signed in).
CString AccountOf(const JobServices::Requests& requests) { return CString(requests.AccountName().c_str()); }

}  // namespace

// Adds to the context rather than resetting it: records are appended to `items`, and a counter
// missing from the reply keeps its earlier value. Hand in a fresh context to get just this page.
void HomeworkList::ParseListReply(const cJSON* reply, HomeworkContext& context) {
  if (!cJSON_IsObject(reply)) return;
  if (Has(reply, "to_do_count")) context.todoCount = jsonvalue::ToInt(Member(reply, "to_do_count"));
  if (Has(reply, "all_count")) context.allCount = jsonvalue::ToInt(Member(reply, "all_count"));
  if (Has(reply, "to_overtime_count")) context.toOvertimeCount = jsonvalue::ToInt(Member(reply, "to_overtime_count"));
  StringInto(reply, "base_url", context.baseUrl);
  if (Has(reply, "current_class_id")) context.currentClassId = jsonvalue::ToInt(Member(reply, "current_class_id"));
  if (Has(reply, "server_datetime")) context.serverTime = jsonvalue::ToInt64(Member(reply, "server_datetime"));
  // Walks the arrays in kArrays order, so before any sorting the records are grouped by array,
  // each group in reply order.
  for (const auto& [name, type] : kArrays) {
    const cJSON* array = Member(reply, name);
    if (!cJSON_IsArray(array)) continue;
    for (const cJSON* e = array->child; e != nullptr; e = e->next) {
      if (cJSON_IsObject(e)) context.items.push_back(ReadItem(e, type));
    }
  }
  // The base address belongs to the reply as a whole and ReadItem sees one element only, so it is
  // copied into the records afterwards.
  for (tag_HomeworkItem& h : context.items) h.BaseURL = context.baseUrl;
}

// Sends the request and fills the context, but also writes to the database: the dub videos of a
// good reply are stored here, even if the caller stores no homework. Offset and status reach the
// context only on success.
int GetHomeworkListFromServerV2(const JobServices::Requests& requests, int offset, int status, int limit,
                                const CString& maxEndTime, const CString& minEndTime, const CString& maxHomeworkId,
                                const CString& minHomeworkId, const CString& parentHomeworkId,
                                const CString& homeworkIds, HomeworkContext& context) {
  CString minEndText;
  if (!minEndTime.IsEmpty()) {
    // Only the lower bound is converted from epoch seconds to date text; maxEndTime is sent
    // exactly as given.
    minEndText = CTimeUtil::FormatTimestamp(std::atoll(minEndTime.GetString()), false, "%Y-%m-%d %H:%M:%S");
  }
  std::vector<CString> params;
  AddListParams(requests, params, offset, status, limit, maxEndTime, maxHomeworkId, minEndText, minHomeworkId);
  AddRequestParam(params, "parent_homework_id", parentHomeworkId);
  AddRequestParam(params, "get_all_count", 1);
  AddRequestParam(params, "check_pass", 1);
  AddRequestParam(params, "get_to_overtime_count", 1);
  if (!homeworkIds.IsEmpty()) {
    AddRequestParam(params, homeworkIds.Find('[') >= 0 ? "homework_ids" : "homework_id", homeworkIds);
  }
  AddRequestParam(params, "version", 2);

  CString body, msg;
  int code = -1;
  const bool answered = requests.Send("g/homework/list", params, body, code, msg);
  if (answered && code == 0) {
    // A body that is not JSON reads as an empty page.
    JsonPtr reply(cJSON_Parse(body.GetString()), &cJSON_Delete);
    HomeworkList::ParseListReply(reply.get(), context);
    if (cJSON_IsObject(reply.get())) StoreDubVideos(reply.get());
    context.offset = offset;
    context.status = status;
    // The elements do not supply their parent, so the requested parent id is stamped on them; a
    // list asked for without a parent gets "".
    for (tag_HomeworkItem& h : context.items) h.ParentHWID = parentHomeworkId;
  } else if (code == 0) {
    code = -1;  // no envelope arrived: never a success
  }
  VEK_LOG(LOG_INFO, "GetHomeworkListFromServerV2 complete");
  return code;
}

// With replace false a stored homework row is kept, with true it is rewritten. The essay link or
// paper step runs in both cases, before that choice. If an id occurs twice in `items`, the first
// record wins without replace and the last one with it.
int SaveHomeworkList(const std::vector<tag_HomeworkItem>& items, bool replace, const CString& userNo) {
  if (items.empty()) return -1;
  CBaseOpr::beginTrans();
  for (const tag_HomeworkItem& h : items) {
    // Types 2 and 3 need an essay link and type 1 a paper row; the other types get just their
    // homework row.
    if (h.Type == 2 || h.Type == 3) {
      SaveEssayLink(h);
    } else if (h.Type == 1) {
      SavePaperRow(h);
    }
    const bool exists =
        CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from homeworklist where homeworkid=%Q", h.HomeworkID).c_str()) >
        0;
    if (exists && !replace) continue;
    // The old row is removed by homework id alone, whatever account it is stored under.
    if (exists) CBaseOpr::execSql(Sql("delete from homeworklist where homeworkid = %Q", h.HomeworkID).c_str());
    InsertRow(h, userNo);
  }
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "SaveHomeworkList: the homework list was not stored");
    return -1;
  }
  VEK_LOG(LOG_INFO, "SaveHomeworkList complete");
  return 0;
}

int CheckSpecHW(const std::vector<tag_HomeworkItem>& items) {
  if (items.empty()) return -1;
  for (const tag_HomeworkItem& h : items) {
    // Homework without a paper (set id "0" or empty) has nothing to look up, and only status 0 is
    // of interest.
    if (h.SetID == "0" || h.SetID.IsEmpty() || h.Status != 0) continue;
    if (CBaseOpr::getFirstFieldAsInt(Sql("select count(*) from ResourceDetail where PaperPubNo=%Q", h.SetID).c_str()) ==
        0) {
      VEK_LOG(LOG_INFO, "CheckSpecHW set_id=%s", h.SetID.GetString());
    }
  }
  return 0;
}

// Two records with the same End and Begin give false both ways round, as a sort comparison must;
// the stable sort then keeps them in reply order. With End 100 and 200, status 1 puts 100 first
// and status 2 puts 200 first.
bool HomeworkList::CompareByDeadline(const tag_HomeworkItem& a, const tag_HomeworkItem& b, int status) {
  if (a.End != b.End) return status == 1 ? a.End < b.End : a.End > b.End;
  return a.Begin > b.Begin;
}

int HomeworkList::DeleteAll() { return CBaseOpr::execSql("Delete From HomeworkList"); }

// Works on a local page and copies it into the shared one only at the end, so no lock is held
// during the request, the database work or the sort.
int CHomeworkList::GetHomeworkList() {
  VEK_LOG(LOG_INFO, "GetHomeworkList >>> begin");
  HomeworkContext page;
  const int code = GetHomeworkListFromServerV2(requests_, offset, status, limit, maxEndTime, minEndTime,
                                               maxHomeworkId, minHomeworkId, "", "", page);
  // A failed load keeps the stored page and the one in view; a good reply replaces the
  // rows in one transaction.
  if (code != 0) return code;
  // Has to come before the save: SavePaperRow adds the missing paper rows of type 1, after which
  // this check would no longer find them.
  if (checkSpecial) CheckSpecHW(page.items);
  CBaseOpr::beginTrans();
  HomeworkList::DeleteAll();
  // An empty page makes this return -1, which is not treated as a failure: the table is simply
  // left empty, matching the service's answer.
  SaveHomeworkList(page.items, false, AccountOf(requests_));
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "GetHomeworkList: the page was not stored, the stored one stays");
    return -1;
  }
  const int order = status;
  std::stable_sort(page.items.begin(), page.items.end(), [order](const tag_HomeworkItem& a, const tag_HomeworkItem& b) {
    return HomeworkList::CompareByDeadline(a, b, order);
  });
  const bool firstToDoPage = offset == 0 && (status == 0 || status == 1);
  if (firstToDoPage) homeworkToDo_.store(page.todoCount);
  // The page is optional; without one the load still updates the table and the to-do counter.
  if (HomeworkContext* shown = requests_.homeworkPage) {
    vek::MutexLock lock(shown->lock);
    shown->allCount = page.allCount;
    shown->offset = offset;
    shown->status = status;
    shown->todoCount = page.todoCount;
    // Copied rather than moved, because `page.items` is still used below for the current homework
    // and the logged size.
    shown->items = page.items;
    shown->toOvertimeCount = page.toOvertimeCount;
    // Only a first page with records changes the current homework. Loading further pages, or an
    // empty first page, keeps the one chosen before.
    if (offset == 0 && !page.items.empty()) shown->current = page.items.front();
  }
  // Called after the lock's block has ended, so the callback does not run with the page locked.
  if (firstToDoPage && requests_.firstPageCounts) requests_.firstPageCounts(page.todoCount, page.toOvertimeCount);
  VEK_LOG(LOG_INFO, "GetHomeworkList >>> end");
  VEK_LOG(LOG_INFO, "Retrieve homework size=%d", static_cast<int>(page.items.size()));
  return 0;
}

// An account that has no class and never had one skips the request, but the loading window is
// still closed, so it cannot stay open.
int CHomeworkList::Execute() {
  const ResourceRow account = ResourceRows::Of(requests_).GetCurrentUserInfo();
  if (!account.ClassName.IsEmpty() || account.old_class == 1) GetHomeworkList();
  openers_.CloseLoading(0);
  // Requires a worker created with new, and no member may be touched afterwards.
  delete this;
  return 0;
}

// The worker is filled in completely before it is posted, because it may start running on another
// thread at once.
int HomeworkList::PostLoad(const JobServices::Requests& requests, int offset, int status, int limit,
                           const CString& maxEndTime, const CString& minEndTime, const CString& maxHomeworkId,
                           const CString& minHomeworkId, std::atomic<int>& homeworkToDo,
                           const WindowOpeners& openers) {
  auto* worker = new CHomeworkList(homeworkToDo, openers, requests);
  worker->checkSpecial = true;
  worker->offset = offset;
  worker->status = status;
  worker->limit = limit;
  worker->maxEndTime = maxEndTime;
  worker->minEndTime = minEndTime;
  worker->maxHomeworkId = maxHomeworkId;
  worker->minHomeworkId = minHomeworkId;
  // Once accepted, the worker deletes itself in Execute, so the pointer must not be used after
  // this point.
  if (VekGlobal::GetThreadPool().PostRequest(worker)) return 0;
  // A refused worker still belongs to this function. Its Execute never runs, so it does not close
  // the loading window; the caller learns of that from the -1.
  delete worker;
  return -1;
}

int HomeworkList::RefreshHomework(const JobServices::Requests& requests, HomeworkContext& context,
                                  const CString& homeworkIds) {
  const int code = GetHomeworkListFromServerV2(requests, 0, 0, 0, "", "", "", "", "", homeworkIds, context);
  // Replaces the stored rows, since the purpose is to bring known homework up to date; after a
  // failed request the table is left as it is.
  if (code == 0) SaveHomeworkList(context.items, true, AccountOf(requests));
  return code;
}

// Each child gets parentHomeworkId as its ParentHWID. A child already in the table keeps its
// stored row, unlike in RefreshHomework.
int HomeworkList::LoadChildHomework(const JobServices::Requests& requests, HomeworkContext& context,
                                    const CString& parentHomeworkId) {
  const int code = GetHomeworkListFromServerV2(requests, 0, 0, 0, "", "", "", "", parentHomeworkId, "", context);
  SaveHomeworkList(context.items, false, AccountOf(requests));
  return code;
}

bool HomeworkList::HasDoneOrExpiredHomework(const JobServices::Requests& requests) {
  // Asks for completed homework first and for expired only if that gave none, so one or two
  // requests are sent. A failed request counts as none.
  for (int status : {2, 3}) {
    int code = 0;
    JsonPtr reply = Probe(requests, status, code);
    if (reply && jsonvalue::ToInt(Member(reply.get(), "all_count")) != 0) return true;
  }
  return false;
}

bool HomeworkList::HasCurrentClass(const JobServices::Requests& requests) {
  int code = 0;
  JsonPtr reply = Probe(requests, 1, code);
  return reply && jsonvalue::ToInt(Member(reply.get(), "current_class_id")) != 0;
}

// The worker lives on the stack, so GetHomeworkList is called directly: Execute would end by
// deleting it. Its defaults give the page, offset 0, status 1 and limit 10, and Execute's test for
// a class does not apply here.
bool RequestHomeworkListNow(const JobServices::Requests& requests, std::atomic<int>& homeworkToDo) {
  CHomeworkList worker(homeworkToDo, WindowOpeners(), requests);  // the load alone: no loading window to close
  worker.checkSpecial = true;
  return worker.GetHomeworkList() == 0;
}

bool RequestHomeworkCountsNow(const JobServices::Requests& requests, std::atomic<int>& homeworkToDo) {
  int code = 0;
  JsonPtr reply = Probe(requests, 1, code);
  if (code != 0) return false;
  // An answer without the counter leaves the run's count as it was, yet still returns true.
  if (reply && Has(reply.get(), "to_do_count")) {
    homeworkToDo.store(jsonvalue::ToInt(Member(reply.get(), "to_do_count")));
  }
  return true;
}
