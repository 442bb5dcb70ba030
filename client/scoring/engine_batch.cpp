// The engine batch test's data file, result counting and result file.
#include "client/scoring/engine_batch.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>

#include "client/core/app_paths.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/pxe_handler.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"

namespace {

// A missing object, a missing member and a value that isn't a string all read as an empty string,
// because the cJSON calls accept null. OnResult relies on this when a reply has no content.
CString Text(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsString(item) && item->valuestring) return CString(item->valuestring);
  return CString();
}

// Also accepts a number written as text, so "85.5" reads as 85.5. Anything missing or not numeric
// reads as 0.
double Number(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item) && item->valuestring) return std::atof(item->valuestring);
  return 0;
}

}  // namespace

// Tells a bad file from an empty one: no value if it can't be read or isn't a JSON array, an empty
// list for an empty array.
std::optional<std::vector<BatchTask>> ParseBatchFile(const CString& path) {
  std::string bytes;
  if (!win::ReadFileBytes(path.GetString(), &bytes)) return std::nullopt;
  cJSON* root = cJSON_ParseWithLength(bytes.data(), bytes.size());
  if (!cJSON_IsArray(root)) {
    // Text that doesn't parse also ends up here with a null root, which cJSON_Delete accepts.
    cJSON_Delete(root);
    return std::nullopt;
  }
  std::vector<BatchTask> tasks;
  int position = 0;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root) {
    // Counts each element from 1, including those with an id of their own, so a made-up id shows
    // the place in the file: a third element with neither task_id nor time becomes TASK_3.
    ++position;
    BatchTask t;
    t.setId = Text(element, "set_id");
    t.entityId = Text(element, "entity_id");
    const cJSON* order = cJSON_GetObjectItemCaseSensitive(element, "order");
    if (cJSON_IsNumber(order)) t.order = order->valueint;
    t.category = Text(element, "category");
    if (t.category == "read_chapter_special") t.category = "read_chapter";
    t.region = Text(element, "region");
    // Handles the word written as a string; a real JSON null has already been read as empty by
    // Text.
    if (t.region == "null") t.region = CString();
    t.wavPath = Text(element, "wav");
    t.pprPath = Text(element, "ppr");
    t.resourceId = Text(element, "res_id");
    // Entity "e12" with order 3 gives "e12_3".
    t.itemKey.Format("%s_%d", t.entityId.GetString(), t.order);
    t.time = Text(element, "time");
    t.taskId = Text(element, "task_id");
    if (t.taskId.IsEmpty()) {
      if (!t.time.IsEmpty()) {
        t.taskId.Format("TASK_%s", t.time.GetString());
      } else {
        t.taskId.Format("TASK_%d", position);
      }
    }
    t.account = Text(element, "account");
    t.engineVersion = Text(element, "engine_version");
    tasks.push_back(std::move(t));
  }
  cJSON_Delete(root);
  return tasks;
}

CEngineHandler::CEngineHandler(CAICloudEngine& cloud) : cloud_(cloud) {
  resultPath_ = AppPaths::GetAppDirectory() + "\\EngineResult.txt";
  // WriteResultLine only appends, so the file of an earlier run has to go first.
  win::RemoveFile(win::ResolvePath(resultPath_.GetString()));
}

// Parses before taking the lock, so reading the file doesn't hold up results. A file that fails to
// parse counts as no tasks. With a repeated task id, byId_ keeps the last entry while tasks_ and
// the total count both. The success and failure counts are not touched here; Reset clears them.
int CEngineHandler::LoadTasks(const CString& path) {
  std::optional<std::vector<BatchTask>> tasks = ParseBatchFile(path);
  vek::MutexLock g(lock_);
  tasks_ = tasks ? std::move(*tasks) : std::vector<BatchTask>{};
  byId_.clear();
  for (const BatchTask& t : tasks_) byId_[t.taskId] = t;
  total_ = static_cast<int>(tasks_.size());
  return total_;
}

// The job gets copies of the window and path and doesn't use this object, but it holds a plain
// pointer to the cloud facade, which must outlive it. It parses the file again by itself; the list
// loaded here serves OnResult and the counts.
int CEngineHandler::Start(const CString& path) {
  if (LoadTasks(path) == 0) return 0;
  const HWND window = window_;
  CAICloudEngine* cloud = &cloud_;
  win::JobExecutor::Program().Run([window, path, cloud] { EngineBatchJob::Run(window, path, *cloud); });
  return 1;
}

bool CEngineHandler::OnResult(const cJSON* reply) {
  const CString id = Text(reply, "id");
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(reply, "content");
  // A reply without msgcode reads as code 0. A final failure is recorded with a score of -1.00.
  const bool success = static_cast<long long>(Number(content, "msgcode")) != CPXEHandler::kFinalFailure;
  const double score = success ? Number(content, "resultfs") : -1.0;
  CString account, engineVersion;
  {
    // Held only for the lookup, because WriteResultLine takes the same lock itself. An id that
    // isn't in the batch leaves account and version blank, but its line is still written and
    // counted.
    vek::MutexLock g(lock_);
    auto it = byId_.find(id);
    if (it != byId_.end()) {
      account = it->second.account;
      engineVersion = it->second.engineVersion;
    }
  }
  WriteResultLine(account, id, engineVersion, score, Text(content, "wav_url"), Text(content, "xml_url"));
  {
    // Counted after the line is written, so when the last result triggers the done message its
    // line has already been attempted.
    vek::MutexLock g(lock_);
    (success ? successes_ : failures_) += 1;
  }
  if (IsAllDone()) PostMessage(window_, WM_ENGINE_BATCH_DONE, 0, 0);
  return success;
}

void CEngineHandler::WriteResultLine(const CString& account, const CString& taskId, const CString& engineVersion,
                                     double score, const CString& wavUrl, const CString& xmlUrl) {
  CString line;
  line.Format("%s\t%s\t%s\t%.2lf\t%s\t%s\t\n", account.GetString(), taskId.GetString(), engineVersion.GetString(),
              score, wavUrl.GetString(), xmlUrl.GetString());
  vek::MutexLock g(lock_);
  // Opened and closed for each line under the lock, so lines from different threads don't mix and
  // earlier ones are already in the file if the run breaks off. Binary mode keeps the line end as
  // a bare \n. If the file can't be opened the line is dropped, yet OnResult still counts the
  // result.
  FILE* file = std::fopen(win::ResolveForCreate(resultPath_.GetString()).c_str(), "ab");
  if (!file) return;
  std::fwrite(line.GetString(), 1, static_cast<std::size_t>(line.GetLength()), file);
  std::fflush(file);
  std::fclose(file);
}

void CEngineHandler::Reset() {
  vek::MutexLock g(lock_);
  successes_ = failures_ = total_ = 0;
  tasks_.clear();
  byId_.clear();
}

bool CEngineHandler::IsAllDone() {
  vek::MutexLock g(lock_);
  // Failures count as finished too: with two tasks, one success and one failure give 2 >= 2. It is
  // also true with no tasks loaded, as after Reset.
  return successes_ + failures_ >= static_cast<int>(tasks_.size());
}

void CEngineHandler::OpenResultFile() {
  ShellExecute(nullptr, "open", win::ResolvePath(resultPath_.GetString()).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int CEngineHandler::Successes() {
  vek::MutexLock g(lock_);
  return successes_;
}
int CEngineHandler::Failures() {
  vek::MutexLock g(lock_);
  return failures_;
}
int CEngineHandler::Total() {
  vek::MutexLock g(lock_);
  return total_;
}

// Returns -1 if the file is missing and 1 otherwise, even if it doesn't parse. The 1 doesn't mean
// that anything was scored: the tasks are only queued here.
int EngineBatchJob::Run(HWND window, const CString& path, CAICloudEngine& cloud) {
  if (!LocalFiles::FileExists(path)) return -1;
  std::optional<std::vector<BatchTask>> tasks = ParseBatchFile(path);
  if (!tasks) return 1;
  for (const BatchTask& t : *tasks) {
    cloud.StartFileTask(window, t.resourceId, t.category, t.taskId, t.wavPath, t.region, t.engineVersion);
    // Spaces out the starts and blocks this thread meanwhile; 100 tasks take about a second.
    Sleep(10);
  }
  return 1;
}
