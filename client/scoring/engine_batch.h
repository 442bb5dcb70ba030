#pragma once
// The engine batch test: a data file (a JSON array of tasks) is queued task by task on the cloud
// route as file tasks; every "resultmark" that comes back to the tool's window is counted as a
// success or failure and appended to "EngineResult.txt" in the program folder; message 99999
// tells the window that every task has answered.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/window.h"

class CAICloudEngine;

struct cJSON;

struct BatchTask {
  CString setId;
  CString entityId;
  int order = 0;
  CString category;  // "read_chapter_special" becomes "read_chapter"
  CString region;    // "null" becomes empty
  CString wavPath;
  CString pprPath;
  CString resourceId;
  CString itemKey;  // "<entity>_<order>"
  CString taskId;   // "TASK_<time>" or "TASK_<position>" when the file has none
  CString time;
  CString account;
  CString engineVersion;
};

// The tasks of a data file in file order; none when it cannot be read or its top level is not
// an array.
std::optional<std::vector<BatchTask>> ParseBatchFile(const CString& path);

class CEngineHandler : public std::enable_shared_from_this<CEngineHandler> {
 public:
  // Deletes the result file (a new window starts a new file). The tasks go to the cloud route's
  // facade given (the window's, which outlives the handler's jobs).
  explicit CEngineHandler(CAICloudEngine& cloud);

  void SetWindow(HWND window) { window_ = window; }
  // 1 when tasks were loaded and handed to the background job, 0 when the file holds none.
  int Start(const CString& path);
  int LoadTasks(const CString& path);
  // One parsed reply; true for a success.
  bool OnResult(const cJSON* reply);
  void WriteResultLine(const CString& account, const CString& taskId, const CString& engineVersion, double score,
                       const CString& wavUrl, const CString& xmlUrl);
  void Reset();
  bool IsAllDone();
  void OpenResultFile();

  int Successes();
  int Failures();
  int Total();
  const CString& ResultPath() const { return resultPath_; }

 private:
  HWND window_ = nullptr;
  CAICloudEngine& cloud_;
  std::vector<BatchTask> tasks_ GUARDED_BY(lock_);
  std::map<CString, BatchTask> byId_ GUARDED_BY(lock_);
  vek::Mutex lock_;
  int successes_ GUARDED_BY(lock_) = 0;
  int failures_ GUARDED_BY(lock_) = 0;
  int total_ GUARDED_BY(lock_) = 0;
  CString resultPath_;
};

class EngineBatchJob {
 public:
  // 1, or -1 when the file does not exist. Queues every task as a file task of the cloud route's
  // facade given.
  static int Run(HWND window, const CString& path, CAICloudEngine& cloud);
};
