#pragma once
// The dubbing works' service side as the list pages use it: "m/dub/list" fetched into the
// process's dub data (DubData) and the opening of a chosen work.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/dub_data.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class DubUtil {
 public:
  // The module of the exam list page's dubbing works.
  static constexpr int kExamModule = 4;

  // "m/dub/list" with "token", "parent_resource_id" (the given id), "resource_id" (the active
  // resource item's resource id), "module", "sort_by" 1, and "dub_id", "limit" and "offset" each
  // only when not 0. A reply of code 0 whose body reads as a list comes back in page; page is
  // empty otherwise. Nothing is stored. The reply code; -9999 when nothing arrived. Blocks on the
  // request: call it on a worker thread.
  static int FetchDubList(const CString& parentResourceId, int module, int dubId, int limit, int offset,
                          std::shared_ptr<const DubGroup>& page);
  // What a fetch of code 0 leaves in DubData: the module's list replaced by page, or, when the
  // body was unreadable (no page), an empty list for a module that had none.
  static void StoreDubList(int module, std::shared_ptr<const DubGroup> page);

  // Reads a "m/dub/list" reply body: "total_count" and the works of its "dub" array (id, name,
  // experience, cover, duration and, when present, the "score" object). A work whose id repeats
  // replaces the earlier one in its place. False, with group untouched, for a body that is not
  // a JSON object with a "dub" array.
  static bool ParseDubList(const std::string& body, DubGroup& group);

  // Opens a work in the dubbing practice: fetching its structure and the loading window belong
  // to the dubbing practice, which installs its opener. Every call is recorded; without an
  // opener nothing else happens.
  struct OpenDubCall {
    HWND window = nullptr;
    CString caller;
    CString dubId;
    int module = 0;
  };
  using OpenDubHandler = std::function<void(const OpenDubCall& call)>;
  // Interim: opening a dub (DB1) replaces this seam, which only records the call and hands it
  // to the installed handler.
  static void OpenDub(HWND window, const CString& caller, const CString& dubId, int module);
  static void SetOpenDubHandler(OpenDubHandler handler);
  static std::vector<OpenDubCall> OpenDubCalls();
  static void ClearOpenDubCalls();
};
