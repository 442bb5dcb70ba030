#pragma once
// Study plans: the homework a teacher assigns for one week or one month. The plan record
// (SPStruct), the run's plan cache (SPCache) and the handler that makes the four plan
// requests ("g/homework/plan-list", "g/homework/plan-detail", "g/es/plan-complete",
// "g/es/plan-excellent"), keeps the cache current, answers questions about the cached plans and
// finds the next homework to practise.
//
// The run's cache is the main window's feeds' (MainFrameFeeds::studyPlans, in the application
// context): the start-up's plan list, the study plan window, the rank window and the study
// centre's and skill advance's pages are handed it and hand it to the requests and questions
// below. The study plan window owns one handler for its life, over the cache it was handed.
//
// Threads: the requests block the calling thread (the window runs them on background tasks, the
// activation on its worker); the cache has one lock and hands out shared plans that are never
// changed once published: a request that adds the detail or the class figures publishes a new
// record in the old one's place, so a reader's copy stays as it was read.
//
// Opening a plan's homework and the remark window need the main window's pages and the window
// kit; they are defined with the study plan window (client/practice/study/study_plan_open.cpp).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/db/homework_context.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

// One plan, as the list request reads it.
struct SPStruct {
  CString id;
  CString name;  // UTF-8, converted only when shown
  int type = 0;  // 0 week plan, any other value month plan
  std::int64_t begin = 0;
  std::int64_t end = 0;  // deadline, seconds since 1970-01-01 UTC
  CString remark;         // UTF-8
  double complete = 0;    // per cent
  int complete_count = 0;
  int homework_count = 0;
  double avg_point = 0;
  int class_id = 0;  // 0: not assigned through a class
  int class_complete_count = 0;
  int excellent_count = 0;
  int class_account_count = 0;
  bool is_complete = false;
  bool not_started = true;
  bool is_excellent = false;
  HomeworkContext homework_context;  // the plan's homework, from the detail request
  int allow_overtime = 0;
  int overtime = 0;
  int offline = 0;
  int list_status = 0;  // the status it was last requested with: 1 current, 2 history, 0 by id
};

using SPPlan = std::shared_ptr<const SPStruct>;

// One student of a plan's excellent list.
struct SPExcellentItem {
  std::int64_t user_id = 0;  // 64-bit: account numbers outgrow an int
  std::int64_t account_id = 0;
  std::string name;  // UTF-8 as received
};

// What one list reply holds.
struct SPListReply {
  int class_id = 0;
  int count = 0;
  std::int64_t min_end = 0;  // the smallest "end" of the plans, 0 without plans
  std::vector<SPStruct> plans;
};

// ---- the reply readers (pure; fuzz targets plan_list_reply, plan_complete_reply) -------------
// A "g/homework/plan-list" body: root "class_id" and "count", each element of "plan" a plan with
// the root's class id and the status given; is_excellent against the rank rate less 0.00001.
// False (out untouched) for a body that is not a JSON object.
bool ParsePlanListReply(const std::string& body, int status, double rankRate, SPListReply& out);
// A "g/es/plan-complete" body: "class_account_count" into classSize and "count" into
// excellentCount when getExcellent is 1, else into completedCount; the one not chosen is left.
// False (all left) for a body that is not a JSON object.
bool ParsePlanCompleteReply(const std::string& body, int getExcellent, int& completedCount, int& classSize,
                            int& excellentCount);
// A "g/es/plan-excellent" body: each element of "list" ("user_id", "account_id", "name")
// appended in order. False (nothing appended) when the body is not an object with a "list" array.
bool ParseExcellentReply(const std::string& body, std::vector<SPExcellentItem>& list);

class SPCache {
 public:
  SPCache() = default;
  SPCache(const SPCache&) = delete;
  SPCache& operator=(const SPCache&) = delete;

  // A list reply of that status: 1 replaces the current plan (the last plan of the reply; none
  // for an empty reply), any other status replaces the history with the reply's plans; the
  // count and the smallest end follow the reply either way.
  void ApplyListReply(const SPListReply& reply, int status);
  // Puts the plan where a plan of its id sits (history and current); false when none does.
  bool Replace(const SPPlan& plan);

  SPPlan Current() const;
  // The history's plan of that id, else the current plan when it has that id; null otherwise.
  SPPlan Find(const CString& id) const;
  std::vector<SPPlan> History() const;
  int HistoryCount() const;
  int TotalCount() const;
  std::int64_t MinEnd() const;

 private:
  mutable vek::Mutex lock_;
  std::map<CString, SPPlan> history_ GUARDED_BY(lock_);
  SPPlan current_ GUARDED_BY(lock_);
  int totalCount_ GUARDED_BY(lock_) = 0;
  std::int64_t minEnd_ GUARDED_BY(lock_) = 0;
};

class CStudyPlanHandler;

// The captured state of one history page request.
struct HistoryPageTask {
  CStudyPlanHandler* handler = nullptr;
  int pageIndex = 0;
  CString minEndText;
  HWND window = nullptr;  // the handler's hidden window: the callback's guard
  std::function<void()> callback;
};

class CStudyPlanHandler : public CTaskVirtualWin {
 public:
  // A handler over the run's cache (which outlives it and the jobs it starts); its history page
  // sends through the request services handed (a copy).
  CStudyPlanHandler(SPCache& cache, const JobServices::Requests& requests) : cache_(cache), requests_(requests) {}
  ~CStudyPlanHandler() override = default;

  SPCache& Cache() { return cache_; }
  const JobServices::Requests& Requests() const { return requests_; }

  // ---- requests (block the calling thread; "code" 0 = success, -1 when nothing usable came) ----
  // They touch only the cache they are handed and the homework table, so they need no handler
  // (the start-up, the study centre and the rank window call them on their own threads); each
  // sends through the request services it is handed (their session's token).
  // "g/homework/plan-list": "sn", "token", "resource_id", "parent_account_id", then "plan_id"
  // when one is given, else "status"; "offset" only above 0. The text is not sent. A usable reply
  // updates the cache (SPCache::ApplyListReply, status 0 for a plan asked by id); anything else
  // leaves it.
  static int GetPlanListFromServer(const JobServices::Requests& requests, SPCache& cache, int status, int offset, const CString& text, const CString& planId);
  // "g/homework/plan-detail" of a cached plan (-1 without a request when it is not cached): the
  // homework table is emptied and refilled with the plan's homework, which the plan keeps.
  static int GetPlanDetailFromServer(const JobServices::Requests& requests, SPCache& cache, const CString& planId);
  // "g/es/plan-complete": the class figures of the plan (ParsePlanCompleteReply).
  static int GetPlanCompleteFromServer(const JobServices::Requests& requests, const CString& planId, int classId,
                                       int getExcellent, int& completedCount, int& classSize, int& excellentCount);
  // "g/es/plan-excellent": the excellent students appended to the list; "excellent_rate" is the
  // homework rank rate with two decimals.
  static int GetPlanExcellentFromServer(const JobServices::Requests& requests, const CString& planId, int classId,
                                        int pageIndex, int pageSize, std::vector<SPExcellentItem>& list);
  // The current list, then the current plan's detail and class figures. A successful list without
  // a current plan calls the callback once and answers 0.
  static int LoadCurrentPlan(const JobServices::Requests& requests, SPCache& cache, const std::function<void()>& callback);
  // The detail and class figures of one cached plan; a failed figure request leaves the figures.
  static int LoadPlanDetail(const JobServices::Requests& requests, SPCache& cache, const CString& planId);

  // ---- the cache ----
  static SPPlan GetPlanById(const SPCache& cache, const CString& planId) { return cache.Find(planId); }
  static SPPlan GetCurrentPlan(const SPCache& cache) { return cache.Current(); }
  static int GetHistoryPlanCount(const SPCache& cache) { return cache.HistoryCount(); }
  static int GetPlanTotalCount(const SPCache& cache) { return cache.TotalCount(); }
  // The history's plans, latest end first.
  static std::vector<SPPlan> GetHistoryPlans(const SPCache& cache);
  // The homework table by study-plan week (HomeworkList::LoadAllByWeek).
  static std::vector<std::vector<tag_HomeworkItem>> GetPlanWeekGroups();
  // The current plan's homework still to do; 0 without a current plan.
  static int GetUnfinishedCount(const SPCache& cache);
  // The first homework (by week, then order) with Status 0, or Status 2 that may still be made
  // up (AllowOvertime 1, Overtime 0); "" when there is none.
  static CString FindUnfinishedHomework();
  // The smallest end of the last list as UTC "%Y-%m-%d %H:%M:%S".
  static CString FormatMinEndTime(const SPCache& cache);

  // The history page on a background thread; the callback then runs on the UI thread while this
  // handler's hidden window exists, whatever the request gave.
  void RequestHistoryPage(int pageIndex, std::function<void()> callback);

  // ---- the plan window's operations (the study plan window's library gives them) ----
  // Opens the homework for practice (viewResult false) or its result through the main window
  // (1177), over plan_window. False, with the refusal shown, when it does not open; false when
  // no operations are set.
  bool OpenPlanHomework(tag_HomeworkItem homework, bool viewResult);
  // The remark window, modal, centred over the parent; nothing when no operations are set.
  void ShowPlanRemark(HWND parent, const CString& text);
  // The window that owns this handler sets them (client/practice/study/study_plan_open.h).
  struct WindowOperations {
    std::function<bool(HWND owner, tag_HomeworkItem homework, bool viewResult)> openHomework;
    std::function<void(HWND parent, const CString& text)> showRemark;
  };
  void SetWindowOperations(WindowOperations operations) { window_operations = std::move(operations); }

  int view_mode = 0;            // the study plan window's view mode
  HWND plan_window = nullptr;  // the study plan window; parent of the open operation's windows
  WindowOperations window_operations;

 private:
  SPCache& cache_;
  const JobServices::Requests requests_;
};
