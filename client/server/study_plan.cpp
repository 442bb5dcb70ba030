// The study plan's records, cache and requests.
#include "client/server/study_plan.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/request_param.h"
#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/server/homework_list_load.h"
#include "platform/win/job_executor.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Null both for text that does not parse and for valid JSON that is not an object, such as an
// array. The returned pointer owns the tree.
JsonPtr ParseObject(const std::string& body) {
  JsonPtr root(cJSON_ParseWithLength(body.data(), body.size()), &cJSON_Delete);
  if (!cJSON_IsObject(root.get())) root.reset();
  return root;
}

// The result points into the parsed tree and must not be used after the root is released. A null
// object or an absent name gives null.
const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }

// A whole number of seconds: a number or a decimal text; beyond the 64-bit range 0.
std::int64_t Seconds(const cJSON* item) { return jsonvalue::ToInt64(item); }

// The class id comes from the reply's top level, while the status and rank rate come from the
// caller; none of the three is read from the plan's own element.
SPStruct ReadPlan(const cJSON* e, int classId, int status, double rankRate) {
  SPStruct plan;
  plan.id = jsonvalue::ToString(Member(e, "id"));
  plan.name = jsonvalue::ToString(Member(e, "name"));
  plan.type = jsonvalue::ToInt(Member(e, "type"));
  plan.begin = Seconds(Member(e, "begin"));
  plan.end = Seconds(Member(e, "end"));
  plan.remark = jsonvalue::ToString(Member(e, "remark"));
  plan.complete = jsonvalue::ToDouble(Member(e, "complete"));
  plan.complete_count = jsonvalue::ToInt(Member(e, "complete_count"));
  plan.homework_count = jsonvalue::ToInt(Member(e, "homework_count"));
  plan.avg_point = jsonvalue::ToDouble(Member(e, "avg_point"));
  plan.class_id = classId;
  // A plan without homework has 0 of 0 done, so it counts as complete and as not started at once.
  plan.is_complete = plan.complete_count == plan.homework_count;
  plan.not_started = plan.complete_count == 0;
  // The small tolerance absorbs rounding in the average: with a rank rate of 90 the limit is
  // 89.99999, so 89.999995 still counts and 89.99 does not. It reads is_complete, which must be
  // set first.
  plan.is_excellent = plan.is_complete && plan.avg_point >= rankRate - 0.00001;
  plan.allow_overtime = JsonGetInt(e, "allow_overtime");
  plan.overtime = JsonGetInt(e, "overtime");
  plan.offline = JsonGetInt(e, "offline");
  plan.list_status = status;
  return plan;
}

// The parameters every plan request begins with.
std::vector<CString> BaseParams(const JobServices::Requests& requests) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  return params;
}

void AddAccountParams(const JobServices::Requests& requests, std::vector<CString>& params) {
  // The list and detail requests carry these two ids; the completion and excellent requests send a
  // class id instead.
  const ResourceRow user = ResourceRows::Of(requests).GetCurrentUserInfo();
  AddRequestParam(params, "resource_id", user.ResID);
  AddRequestParam(params, "parent_account_id", user.ParentID);
}

// Sends the request; the body only when the service answered with code 0. A code of 0 without
// an envelope is no success.
int Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, CString& body) {
  CString msg;
  int code = -1;
  const bool answered = requests.Send(route, params, body, code, msg);
  if (!answered && code == 0) code = -1;
  // The callers return this code unchanged, so the failure is logged here once, with its route.
  if (code != 0) VEK_LOG(LOG_WARNING, "%s failed: %d", route, code);
  return code;
}

// The rank rate of the client settings of the requests' configuration (none handed: the default).
double RankRate(const JobServices::Requests& requests) {
  return ProgramConfigRecord::ClientSettings(requests.config).homework_rank_rate;
}

}  // namespace

// ---- readers ------------------------------------------------------------------------------------

bool ParsePlanListReply(const std::string& body, int status, double rankRate, SPListReply& out) {
  JsonPtr root = ParseObject(body);
  if (!root) return false;
  SPListReply reply;
  reply.class_id = jsonvalue::ToInt(Member(root.get(), "class_id"));
  reply.count = jsonvalue::ToInt(Member(root.get(), "count"));
  const cJSON* plans = Member(root.get(), "plan");
  bool first = true;
  // A reply without a "plan" array is still a valid, empty list and returns true; only a body that
  // is no object fails.
  if (cJSON_IsArray(plans)) {
    for (const cJSON* e = plans->child; e != nullptr; e = e->next) {
      if (!cJSON_IsObject(e)) continue;
      SPStruct plan = ReadPlan(e, reply.class_id, status, rankRate);
      // The first plan sets the minimum outright, so the field's initial value cannot win. Ends of
      // 300, 100 and 200 give 300, then 100, then 100. Without plans the initial value stays.
      if (first || plan.end < reply.min_end) reply.min_end = plan.end;
      first = false;
      reply.plans.push_back(std::move(plan));
    }
  }
  // Assigned as a whole at the end, so `out` is unchanged when the body is refused.
  out = std::move(reply);
  return true;
}

bool ParsePlanCompleteReply(const std::string& body, int getExcellent, int& completedCount, int& classSize,
                            int& excellentCount) {
  JsonPtr root = ParseObject(body);
  if (!root) return false;
  classSize = jsonvalue::ToInt(Member(root.get(), "class_account_count"));
  const int count = jsonvalue::ToInt(Member(root.get(), "count"));
  // The service's "count" means what was asked for, so one output is set and the other keeps the
  // caller's value. With getExcellent 1 and a count of 7, excellentCount becomes 7 and
  // completedCount is untouched.
  if (getExcellent == 1) {
    excellentCount = count;
  } else {
    completedCount = count;
  }
  return true;
}

bool ParseExcellentReply(const std::string& body, std::vector<SPExcellentItem>& list) {
  JsonPtr root = ParseObject(body);
  if (!root) return false;
  const cJSON* items = Member(root.get(), "list");
  // Unlike the plan list, a missing array is a failure here, and nothing has been added to the
  // list by then.
  if (!cJSON_IsArray(items)) return false;
  for (const cJSON* e = items->child; e != nullptr; e = e->next) {
    if (!cJSON_IsObject(e)) continue;
    SPExcellentItem item;
    item.user_id = jsonvalue::ToInt64(Member(e, "user_id"));
    item.account_id = jsonvalue::ToInt64(Member(e, "account_id"));
    item.name = jsonvalue::ToString(Member(e, "name")).GetString();
    // Appends without clearing, so a caller can gather several pages in one vector, or must clear
    // it before reusing it.
    list.push_back(std::move(item));
  }
  return true;
}

// ---- the cache ----------------------------------------------------------------------------------

void SPCache::ApplyListReply(const SPListReply& reply, int status) {
  // One lock covers the plans and the totals, so no single read falls in the middle of an update.
  vek::MutexLock lock(lock_);
  if (status == 1) {
    current_.reset();
    // There is one current plan: if the reply holds several, the last one stays, and an empty
    // reply leaves none. The history is not touched.
    for (const SPStruct& plan : reply.plans) current_ = std::make_shared<const SPStruct>(plan);
  } else {
    // The reply replaces the whole history and is not merged into it. Two plans with the same id
    // leave the later one.
    history_.clear();
    for (const SPStruct& plan : reply.plans) history_[plan.id] = std::make_shared<const SPStruct>(plan);
  }
  // Set for both kinds of list, so the total and the smallest end time describe the reply applied
  // last.
  totalCount_ = reply.count;
  minEnd_ = reply.min_end;
}

// Updates work by swapping in a new record, never by editing a published one: a reader that holds
// the old pointer keeps a consistent plan. A plan present in both places is replaced in both.
// False means the cache no longer holds that id; the record is then not added.
bool SPCache::Replace(const SPPlan& plan) {
  if (!plan) return false;
  vek::MutexLock lock(lock_);
  bool placed = false;
  auto it = history_.find(plan->id);
  if (it != history_.end()) {
    it->second = plan;
    placed = true;
  }
  if (current_ && current_->id == plan->id) {
    current_ = plan;
    placed = true;
  }
  return placed;
}

SPPlan SPCache::Current() const {
  vek::MutexLock lock(lock_);
  // Returns a shared pointer copied under the lock, so the plan stays valid for the caller even if
  // the cache replaces it a moment later.
  return current_;
}

SPPlan SPCache::Find(const CString& id) const {
  vek::MutexLock lock(lock_);
  auto it = history_.find(id);
  // The history is asked first, so its record wins when the current plan has the same id.
  if (it != history_.end()) return it->second;
  if (current_ && current_->id == id) return current_;
  return nullptr;
}

std::vector<SPPlan> SPCache::History() const {
  vek::MutexLock lock(lock_);
  // Only pointers are copied, so the caller can sort and walk the result without the lock.
  std::vector<SPPlan> plans;
  plans.reserve(history_.size());
  for (const auto& [id, plan] : history_) plans.push_back(plan);
  return plans;
}

int SPCache::HistoryCount() const {
  vek::MutexLock lock(lock_);
  return static_cast<int>(history_.size());
}

int SPCache::TotalCount() const {
  vek::MutexLock lock(lock_);
  return totalCount_;
}

std::int64_t SPCache::MinEnd() const {
  vek::MutexLock lock(lock_);
  return minEnd_;
}

// ---- requests -----------------------------------------------------------------------------------

int CStudyPlanHandler::GetPlanListFromServer(const JobServices::Requests& requests, SPCache& cache, int status, int offset, const CString&, const CString& planId) {
  std::vector<CString> params = BaseParams(requests);
  AddAccountParams(requests, params);
  // An id takes the place of the status in the request; the two are not sent together.
  if (!planId.IsEmpty()) {
    AddRequestParam(params, "plan_id", planId);
  } else {
    AddRequestParam(params, "status", status);
  }
  // An offset of 0 or below is left out.
  if (offset > 0) AddRequestParam(params, "offset", offset);
  CString body;
  int code = Send(requests, "g/homework/plan-list", params, body);
  if (code != 0) return code;
  SPListReply reply;
  // With plan id "12" and status 1 the plan is read with list_status 0. It must match the status
  // given to ApplyListReply below, which then replaces the history with this reply.
  const int kept = planId.IsEmpty() ? status : 0;
  if (!ParsePlanListReply(body.GetString(), kept, RankRate(requests), reply)) {
    VEK_LOG(LOG_WARNING, "g/homework/plan-list: the body is no plan list");
    return -1;
  }
  // A plan asked for by id goes to the history, whatever the status argument said.
  cache.ApplyListReply(reply, planId.IsEmpty() ? status : 0);
  return 0;
}

int CStudyPlanHandler::GetPlanDetailFromServer(const JobServices::Requests& requests, SPCache& cache, const CString& planId) {
  // The detail extends a cached record, so the plan must have been listed before; otherwise -1 is
  // returned and nothing is sent.
  const SPPlan plan = GetPlanById(cache, planId);
  if (!plan) return -1;
  std::vector<CString> params = BaseParams(requests);
  AddAccountParams(requests, params);
  AddRequestParam(params, "plan_id", planId);
  CString body;
  const int code = Send(requests, "g/homework/plan-detail", params, body);
  if (code != 0) return code;
  JsonPtr root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!cJSON_IsObject(root.get())) {
    VEK_LOG(LOG_WARNING, "g/homework/plan-detail: the body is no homework list");
    return -1;
  }
  // Published records are const and shared with readers, so the detail goes into a copy. Its
  // homework context is reset first, so that items of an earlier detail do not mix with the new
  // ones.
  auto detailed = std::make_shared<SPStruct>(*plan);
  detailed->homework_context = HomeworkContext();
  HomeworkList::ParseListReply(root.get(), detailed->homework_context);
  // The table holds exactly the homework of the plan whose detail came last.
  CBaseOpr::beginTrans();
  // Deleting and saving share one transaction, so the table is not committed empty between the two
  // steps.
  HomeworkList::DeleteAll();
  SaveHomeworkList(detailed->homework_context.items, false, CString(requests.AccountName().c_str()));
  // The cache is updated only after the commit, so a plan whose homework could not be stored does
  // not appear with the new detail.
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "g/homework/plan-detail: the plan's homework was not stored");
    return -1;
  }
  cache.Replace(detailed);
  return 0;
}

int CStudyPlanHandler::GetPlanCompleteFromServer(const JobServices::Requests& requests, const CString& planId, int classId,
                                                 int getExcellent, int& completedCount, int& classSize,
                                                 int& excellentCount) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "plan_id", planId);
  AddRequestParam(params, "class_id", classId);
  AddRequestParam(params, "get_excellent_count", getExcellent);
  CString body;
  // The outputs change only when this succeeds and the body is an object.
  const int code = Send(requests, "g/es/plan-complete", params, body);
  if (code != 0) return code;
  if (!ParsePlanCompleteReply(body.GetString(), getExcellent, completedCount, classSize, excellentCount)) {
    VEK_LOG(LOG_WARNING, "g/es/plan-complete: the body is no object");
    return -1;
  }
  return 0;
}

int CStudyPlanHandler::GetPlanExcellentFromServer(const JobServices::Requests& requests, const CString& planId, int classId,
                                                  int pageIndex, int pageSize, std::vector<SPExcellentItem>& list) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "plan_id", planId);
  AddRequestParam(params, "class_id", classId);
  AddRequestParam(params, "page_index", pageIndex);
  AddRequestParam(params, "page_size", pageSize);
  char rate[64];
  // Two decimals are sent: a rate of 90 becomes "90.00" and 0.856 becomes "0.86".
  std::snprintf(rate, sizeof rate, "%.2lf", RankRate(requests));
  // Name, value and type are joined by 0x01. The last literal is split because "\x018" would be
  // read as one longer hex escape instead of the separator followed by the digit 8.
  params.push_back(CString("excellent_rate\x01") + rate + "\x01" "8");
  CString body;
  const int code = Send(requests, "g/es/plan-excellent", params, body);
  if (code != 0) return code;
  if (!ParseExcellentReply(body.GetString(), list)) {
    VEK_LOG(LOG_WARNING, "g/es/plan-excellent: the body holds no list");
    return -1;
  }
  return 0;
}

int CStudyPlanHandler::LoadCurrentPlan(const JobServices::Requests& requests, SPCache& cache,
                                       const std::function<void()>& callback) {
  // The list has to come first: it fills the cache in which the detail request looks up its plan.
  const int code = GetPlanListFromServer(requests, cache, 1, 0, CString(), CString());
  if (code != 0) return code;
  const SPPlan current = GetCurrentPlan(cache);
  if (!current) {
    // Having no current plan is a success. The callback runs only in this case, on the calling
    // thread.
    if (callback) callback();
    return 0;
  }
  return LoadPlanDetail(requests, cache, current->id);
}

int CStudyPlanHandler::LoadPlanDetail(const JobServices::Requests& requests, SPCache& cache, const CString& planId) {
  // The order matters: the figures below are added to the record this step publishes. If the
  // figures then fail, their code is returned but the detail stays cached.
  int code = GetPlanDetailFromServer(requests, cache, planId);
  if (code != 0) return code;
  // The record the detail published.
  const SPPlan plan = GetPlanById(cache, planId);
  // Another list reply may have removed the plan meanwhile; the result is then 0, without the
  // figures.
  if (!plan) return code;
  int completed = 0;
  int classSize = 0;
  int excellent = 0;
  // A complete plan asks for the number of excellent students, any other plan for the number who
  // have completed it.
  code = GetPlanCompleteFromServer(requests, planId, plan->class_id, plan->is_complete ? 1 : 0, completed, classSize, excellent);
  if (code == 0) {
    // Copied from the record that already holds the detail, so the homework context is kept when
    // the figures are published.
    auto figures = std::make_shared<SPStruct>(*plan);
    figures->class_complete_count = completed;
    figures->class_account_count = classSize;
    figures->excellent_count = excellent;
    cache.Replace(figures);
  }
  return code;
}

// ---- questions about the cached plans -----------------------------------------------------------

std::vector<SPPlan> CStudyPlanHandler::GetHistoryPlans(const SPCache& cache) {
  std::vector<SPPlan> plans = cache.History();
  // Latest end first. The comparison must stay strict, as std::sort requires; plans with equal
  // ends come in no fixed order. Only the local vector is sorted, not the cache.
  std::sort(plans.begin(), plans.end(), [](const SPPlan& a, const SPPlan& b) { return a->end > b->end; });
  return plans;
}

std::vector<std::vector<tag_HomeworkItem>> CStudyPlanHandler::GetPlanWeekGroups() {
  return HomeworkList::LoadAllByWeek();
}

int CStudyPlanHandler::GetUnfinishedCount(const SPCache& cache) {
  const SPPlan current = GetCurrentPlan(cache);
  // Five pieces of homework with three complete give 2; no current plan gives 0.
  return current ? current->homework_count - current->complete_count : 0;
}

CString CStudyPlanHandler::FindUnfinishedHomework() {
  // Searches the stored homework table, not the cache, so the answer concerns the plan whose
  // detail was loaded last. The first match in group order wins.
  for (const auto& group : GetPlanWeekGroups()) {
    for (const tag_HomeworkItem& h : group) {
      // Status 0 always matches. Status 2 matches only with AllowOvertime 1 and Overtime 0, so the
      // same item with Overtime 1 is passed over.
      if (h.Status == 0 || (h.Status == 2 && h.AllowOvertime == 1 && h.Overtime == 0)) return h.HomeworkID;
    }
  }
  return CString();
}

CString CStudyPlanHandler::FormatMinEndTime(const SPCache& cache) {
  return CTimeUtil::FormatTimestamp(cache.MinEnd(), false, "%Y-%m-%d %H:%M:%S");
}

void CStudyPlanHandler::RequestHistoryPage(int pageIndex, std::function<void()> callback) {
  HistoryPageTask task;
  task.handler = this;
  task.pageIndex = pageIndex;
  // Formatted here on the calling thread, so the task carries the value as it was when the page
  // was requested.
  task.minEndText = FormatMinEndTime(cache_);
  task.window = GetWindow();
  task.callback = std::move(callback);
  // The request touches no member of the handler (the cache is the run's, which outlives its
  // jobs), so a handler that goes meanwhile leaves nothing dangling; its window guards the callback.
  win::JobExecutor::Program().Run([cache = &cache_, requests = requests_, task = std::move(task)]() mutable {
    // The result is not examined: the callback is posted after a failure too, and has to look in
    // the cache for what arrived. Status 2 sends the reply to the history.
    GetPlanListFromServer(requests, *cache, 2, task.pageIndex, task.minEndText, CString());
    CMessageWindow::Post(task.window, std::move(task.callback));
  });
}

bool CStudyPlanHandler::OpenPlanHomework(tag_HomeworkItem homework, bool viewResult) {
  // False tells the caller that no window operation is set and nothing was opened; otherwise the
  // operation's own result is returned.
  if (!window_operations.openHomework) return false;
  return window_operations.openHomework(plan_window, std::move(homework), viewResult);
}

void CStudyPlanHandler::ShowPlanRemark(HWND parent, const CString& text) {
  // Without the operation the call does nothing.
  if (window_operations.showRemark) window_operations.showRemark(parent, text);
}
