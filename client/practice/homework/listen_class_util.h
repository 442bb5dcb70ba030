#pragma once
// What the classroom remembers for the logged-in student from one run of the client to the next:
// the lesson used last, the page where each lesson was left, and the pages of each lesson shown
// with its completion rate. All three are the service's user records (record system "4", under the
// account's resource id) and the run's record in memory, ListenClassState. Fetches are made
// on the calling (UI) thread; stores and the prefetch of the speaking tasks' resource ids run as
// one-run jobs on the client's pool, on copies of what they send. The requests go through the
// request services the caller hands.
#include <memory>
#include <set>
#include <vector>

#include "client/core/job_services.h"
#include "client/practice/homework/listen_class_record.h"
#include "client/practice/homework/listen_class_stores.h"
#include "platform/mfc/cstring.h"

struct ListenClassState {
  CString lastUsedClass;  // publish number of the lesson opened last
  CString lastPage;       // page id last loaded or saved
  ClassProgressMap progress;
  // The order of the run's stores of the three records (shared with the store jobs, which may
  // outlive the record): an older content never overwrites a newer one on the service.
  std::shared_ptr<ListenClassStores> stores = std::make_shared<ListenClassStores>();
};

class ListenClassUtil {
 public:
  // The record keys (sent as "type").
  static constexpr const char* kLastUsedKey = "last_used_listen_class";
  static constexpr const char* kLastPageKey = "Listen_Class_Last_Page_%s";
  static constexpr const char* kCompleteRateKey = "Listen_Class_Complete_Rate";

  // Stores the lesson as the one used last (at once in memory, later on the service).
  static void SetLastUsedClass(ListenClassState& state, const JobServices::Requests& requests, const CString& pptId);
  // The lesson used last, as in memory.
  static CString GetLastUsedClass(const ListenClassState& state);
  // The service's record replaces the one in memory (empty when the request gives none); the
  // lesson used last.
  static CString ReloadLastUsedClass(ListenClassState& state, const JobServices::Requests& requests);
  // Stores the page where the lesson was left (at once in memory, later on the service).
  static void SaveLastPage(ListenClassState& state, const JobServices::Requests& requests, const CString& pptId,
                           const CString& pageId);
  // Fetches the page where the lesson was left into the state; that page ("" when none).
  static CString LoadLastPage(ListenClassState& state, const JobServices::Requests& requests, const CString& pptId);
  // Merges the pages shown into the lesson's progress: its pages no longer in the lesson drop
  // out, its rate is recomputed over the lesson's pages (exactly 100 above 100.00001; kept with
  // no pages), and the whole map is stored on the service. Returns 1.
  static int SaveProgress(ListenClassState& state, const JobServices::Requests& requests, const CString& pptId,
                          const std::set<CString>& lessonPages, const std::vector<CString>& shownPages);
  // A copy of the whole map, as in memory.
  static ClassProgressMap GetCompleteRate(const ListenClassState& state);
  // The service's record merged in (a failed, empty or unreadable one changes nothing); a copy of
  // the whole map.
  static ClassProgressMap ReloadCompleteRate(ListenClassState& state, const JobServices::Requests& requests);
  // True when the lesson's progress holds the page.
  static bool IsPageComplete(const ListenClassState& state, const CString& pptId, const CString& pageId);
  // Starts the job that asks the service for the resource ids of the lesson's speaking tasks
  // (its pages' reference-text names) and stores them in PPRRes, where cloud scoring finds them.
  static void PrefetchPprRes(const CString& pptId, const JobServices::Requests& requests);
};
