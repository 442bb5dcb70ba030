/*
 * Keeps the classroom's memory of lessons in step with the service. Setters change the state first
 * and then queue a store through StoreLater, while the loaders fetch on the calling thread and
 * write the answer into the state. Plain getters read the state alone. Each store takes its number
 * from the state's shared ListenClassStores when it is queued, so the order of calls decides which
 * content stays, not the order in which pool threads run.
 */
#include "client/practice/homework/listen_class_util.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "client/core/log.h"
#include "client/db/paper_items.h"
#include "client/db/ppt_page_table.h"
#include "client/db/resource_rows.h"
#include "client/db/tbl_opr.h"
#include "client/practice/homework/homework_jobs.h"
#include "client/score_sync/score_utils.h"
#include "client/server/tips_records.h"

namespace {

// The records live under the account's resource id (the active row of the rows the request
// services carry), in record system "4".
CString ResourceId(const JobServices::Requests& requests) {
  return ResourceRows::Of(requests).GetCurrentUserInfo().ResID;
}

// Gives each lesson a record of its own, so the last pages of two lessons don't compete in the
// store order.
CString LastPageKey(const CString& pptId) {
  CString key;
  key.Format(ListenClassUtil::kLastPageKey, pptId.GetString());
  return key;
}

// Stores the content later, on the pool; a failed store is not retried. The stores of a record
// may run on different pool threads: each carries its number in the run's order of stores (the
// record's), and one that finds a later store of its record already sent is dropped.
void StoreLater(const ListenClassState& state, const JobServices::Requests& requests, const char* what,
                CString content, CString key) {
  // The job holds this shared pointer and not the state, which may be gone when the job runs.
  std::shared_ptr<ListenClassStores> stores = state.stores;
  // Must be drawn here and not inside the job. If stores 1 and 2 of one record are queued and 2
  // runs first, 1 then finds 2 sent and is dropped. A number whose job the pool refuses leaves a
  // harmless gap, as numbers are only compared.
  const std::uint64_t number = stores->Post();
  homework_jobs::PostTask(what, [stores, requests, content = std::move(content), key = std::move(key),
                                 resource = ResourceId(requests), number] {
    // The line break keeps resource id and key apart in the joined text. Capturing by reference is
    // fine here because SendInOrder calls the function before it returns.
    stores->SendInOrder(resource + "\n" + key, number, [&] {
      const int code = TipsRecords::SetUserRecord(requests, content, key, true, resource);
      if (code != 0) VEK_LOG(LOG_WARNING, "user record %s not stored (%d)", key.GetString(), code);
    });
  });
}

CString Fetch(const JobServices::Requests& requests, const CString& key) {
  TipsRecords::UserRecord record;
  TipsRecords::GetUserRecord(requests, record, key, true, ResourceId(requests));
  return record.content;
}

}  // namespace

void ListenClassUtil::SetLastUsedClass(ListenClassState& state, const JobServices::Requests& requests,
                                       const CString& pptId) {
  state.lastUsedClass = pptId;
  StoreLater(state, requests, "store the last used lesson", pptId, kLastUsedKey);
}

CString ListenClassUtil::GetLastUsedClass(const ListenClassState& state) { return state.lastUsedClass; }

// Overwrites the lesson in memory even when the fetched content is empty.
CString ListenClassUtil::ReloadLastUsedClass(ListenClassState& state, const JobServices::Requests& requests) {
  state.lastUsedClass = Fetch(requests, kLastUsedKey);
  return state.lastUsedClass;
}

void ListenClassUtil::SaveLastPage(ListenClassState& state, const JobServices::Requests& requests,
                                   const CString& pptId, const CString& pageId) {
  state.lastPage = pageId;
  StoreLater(state, requests, "store the lesson's last page", pageId, LastPageKey(pptId));
}

CString ListenClassUtil::LoadLastPage(ListenClassState& state, const JobServices::Requests& requests,
                                      const CString& pptId) {
  state.lastPage = Fetch(requests, LastPageKey(pptId));
  return state.lastPage;
}

// Works on the lesson's entry in three steps: prune the kept pages, add the shown ones, recompute
// the rate. A lesson not yet in the map starts with count 0 and rate 0.
int ListenClassUtil::SaveProgress(ListenClassState& state, const JobServices::Requests& requests, const CString& pptId,
                                  const std::set<CString>& lessonPages, const std::vector<CString>& shownPages) {
  ClassProgress record;
  const auto found = state.progress.find(pptId);
  if (found != state.progress.end()) {
    // Pages of an older version of the lesson drop out.
    std::set<CString>& kept = found->second.pages;
    for (auto it = kept.begin(); it != kept.end();) {
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns. With an
      // empty lessonPages every kept page drops out.
      it = lessonPages.count(*it) == 0 ? kept.erase(it) : std::next(it);
    }
    record = found->second;
  } else {
    record.pptId = pptId;
  }
  record.pages.insert(shownPages.begin(), shownPages.end());
  if (!lessonPages.empty()) {
    // With 5 pages kept, 1 new one shown and 8 in the lesson, this gives 6 / 8 * 100 = 75. Shown
    // pages are not matched against the lesson's, so the quotient can pass 100 and is capped
    // below.
    record.complete = static_cast<double>(record.pages.size()) / static_cast<double>(lessonPages.size()) * 100.0;
    if (record.complete > 100.00001) record.complete = 100;
  }
  state.progress[pptId] = std::move(record);
  // The map is written to text here, on the caller's thread, so the job never touches the live
  // map.
  StoreLater(state, requests, "store the classroom progress", ListenClassRecord::Write(state.progress),
             kCompleteRateKey);
  return 1;
}

ClassProgressMap ListenClassUtil::GetCompleteRate(const ListenClassState& state) { return state.progress; }

ClassProgressMap ListenClassUtil::ReloadCompleteRate(ListenClassState& state, const JobServices::Requests& requests) {
  TipsRecords::UserRecord record;
  // The order of the tests matters: Read, which does the merging, runs only after a request that
  // returned 0, and an empty record, which Read also refuses, is let through without a warning.
  if (TipsRecords::GetUserRecord(requests, record, kCompleteRateKey, true, ResourceId(requests)) == 0 &&
      !ListenClassRecord::Read(record.content, state.progress) && !record.content.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "the classroom progress record is not a JSON array; kept what is known");
  }
  return state.progress;
}

// Looks up with find, so asking about an unknown lesson doesn't add an entry for it.
bool ListenClassUtil::IsPageComplete(const ListenClassState& state, const CString& pptId, const CString& pageId) {
  const ClassProgressMap& progress = state.progress;
  const auto found = progress.find(pptId);
  return found != progress.end() && found->second.pages.count(pageId) != 0;
}

// Everything runs inside the job, table access included; the captured id and request services are
// copies. A lesson without entries sends no request.
void ListenClassUtil::PrefetchPprRes(const CString& pptId, const JobServices::Requests& requests) {
  homework_jobs::PostTask("prefetch the lesson's task resources", [pptId, requests] {
    std::vector<SixFieldRow> rows;
    CPptPageTable::getPprEntries(pptId, rows);
    if (rows.empty()) return;
    // The rows are tested again after the request, so an empty list is never saved.
    if (CScoreUtils(requests).GetPprRes(pptId, rows) == 0 && !rows.empty()) CTblOpr::savePprRes(rows);
  });
}
