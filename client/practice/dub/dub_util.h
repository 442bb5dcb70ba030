#pragma once
// The dubbing works' service side: "m/dub/struct" and "m/dub/list" fetched into the process's
// dub data (DubData), and the opening of a chosen work.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/dub_data.h"
#include "client/core/item_text.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/paper_items.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct cJSON;
struct HomeworkStructFeeds;

class DubUtil {
 public:
  // The module of the exam list page's dubbing works.
  static constexpr int kExamModule = 4;

  // "m/dub/list" with "token", "parent_resource_id" (the given id), "resource_id" (the active
  // resource item's resource id), "module", "sort_by" 1, and "dub_id", "limit" and "offset" each
  // only when not 0. A reply of code 0 whose body reads as a list comes back in page; page is
  // empty otherwise. Nothing is stored. The reply code; -9999 when nothing arrived. Blocks on the
  // request: call it on a worker thread.
  // Sent through requests (the caller's request services), with their session's token.
  static int FetchDubList(const CString& parentResourceId, int module, int dubId, int limit, int offset,
                          std::shared_ptr<const DubGroup>& page, const JobServices::Requests& requests);
  // What a fetch of code 0 leaves in the run's dubbing data: the module's list replaced by page,
  // or, when the body was unreadable (no page), an empty list for a module that had none.
  static void StoreDubList(DubData& dubs, int module, std::shared_ptr<const DubGroup> page);

  // Reads a "m/dub/list" reply body: "total_count" and the works of its "dub" array (id, name,
  // experience, cover, duration and, when present, the "score" object). A work whose id repeats
  // replaces the earlier one in its place. False, with group untouched, for a body that is not
  // a JSON object with a "dub" array.
  static bool ParseDubList(const std::string& body, DubGroup& group);

  // Reads a dub structure (DubStructReader::Read) and makes it the current dub of dubs, whose
  // material ids then grow by its sentences'. 0; -1 (nothing stored) when there is no object.
  static int ParseDubStruct(DubData& dubs, const cJSON* value, const CString& dubId);
  // "m/dub/struct" with "token", "resource_id" and "dub_id" (texts); a reply of code 0 has its
  // body's "struct" read by ParseDubStruct. The reply code; -9999 when nothing arrived. Blocks:
  // call it on a worker thread.
  static int FetchDubStruct(DubData& dubs, const CString& resourceId, const CString& dubId,
                            const JobServices::Requests& requests);
  // One resource row per material id collected in dubs (the id in the first text).
  static std::vector<SixFieldRow> MaterialRows(const DubData& dubs);
  // Gives dubbing homework structures to ParseDubStruct (HomeworkStructFeeds::dubStruct of the
  // feeds handed, the run's) with the run's dubbing data, which outlives the feed.
  static void InstallHomeworkFeed(DubData& dubs, HomeworkStructFeeds& feeds);

  // A sentence's word scores (items "word" 0x01 "score 0..5" joined by 0x02; items that do not
  // split in two are skipped) as rich text: each word "{f font}{c colour}word{/c}{/f}", green
  // "#00CF6B" from 3.9999, orange "#FFA70E" from 2.9999, else red "#FA4F4F", joined by blanks.
  // With the sentence's own text, the scores are first merged with it as the item windows merge
  // them (ItemText::ConvertRoleText): each word is written as the sentence writes it (its letter
  // case and marks: "Tom." for the scorer's "tom"), a word said twice takes its scores in turn, a
  // sentence word without a score of its own counts as 4.
  static CString ColouredWords(const CString& wordScores, int font, const CString& sentence = CString());
  // Runs the job once on the client's pool; false (logged, nothing run) when the pool refuses it.
  static bool RunJob(const char* what, std::function<void()> job);

  // Opens a work in the dubbing practice, on the UI thread: a pool job fetches the work's
  // structure (FetchDubStruct with the active resource item's resource id), asks the scoring
  // resources of every material id collected in this run ("g/set/material-res") and stores them
  // (PPRResMtl), then closes the loading window with 0 and posts 1295 to the main window with a
  // page request whose first text (id) is the caller's page name and whose module number
  // (number5) is the module; its homework id (name) stays empty: a work opened from a list page
  // is practised outside any homework. All of that whether or not the structure arrived. Meanwhile the loading window runs
  // modally over the window (no delay, the default time-out).
  // dubs: the run's dubbing data, which outlives the job and notes the call first
  // (DubData::NoteOpenCall); openers: the caller's, whose loading window runs and the job closes
  // (the job keeps a copy); requests: the caller's request services, which the structure and the
  // material resources are asked through (the job keeps a copy).
  static void OpenDub(DubData& dubs, HWND window, const CString& caller, const CString& dubId, int module,
                      const WindowOpeners& openers, const JobServices::Requests& requests);
};
