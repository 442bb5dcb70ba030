#pragma once
// Opening the work item a notification points at (message 1250) and the homework tab on a
// sub-tab (message 1215). The service and homework steps come from the homework feature through
// WorkItemFeeds; tests script them.
#include <functional>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct HomeworkContext;

struct WorkItemFeeds {
  // Fetches the homeworks of the id text ("id" or "[a,b]") into the context and stores them in
  // the local homework list; 0 on success.
  static std::function<int(const CString& idsText, HomeworkContext& out)> refreshHomework;
  // The homework page's synchronisation of a reading homework's paper information; 0 on success.
  static std::function<int(const CString& homeworkId)> syncReadingWork;
  // The composition of the id from the service; 0 on success.
  static std::function<int(const CString& essayId, int flag)> getEssayInfo;
  static void Reset();
};

// "[a,b]" for several ids, the id itself for one, "" for none.
CString WorkItemIdsText(const std::vector<CString>& ids);

// The result view of a homework over the main window: a composition opens its essay (1177
// "Essay", mode 1); reading-writing work is prepared under the loading window and opens its
// answer report (1177 "Write" in result view). 0, or -1 when nothing could be opened.
int OpenHomeworkResult(HWND mainWindow, const CString& homeworkId);
