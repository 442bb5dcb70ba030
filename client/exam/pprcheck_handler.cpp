// The paper check run: PPRCheck\PPRCheckHandler.
#include "client/exam/pprcheck_handler.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/core/data_folder.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_util.h"
#include "client/score_sync/score_utils.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"
#include "platform/win/sync.h"

namespace {

// The step type that produces an engine task; the count of expected answers and the sending loop
// both test against it.
constexpr const char* kRecordStep = "action.record";
constexpr DWORD kEngineStartWaitMs = 5000;
constexpr DWORD kAfterDownloadWaitMs = 2000;
constexpr DWORD kAfterTaskWaitMs = 1000;

std::int64_t EpochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "%s_%d_%.4d%.2d%.2d%.2d%.2d%.2d%.3d" of the local time now.
CString TaskIdNow(int itemId) {
  // The id has three "_" parts, and the window's ItemIdOfTask reads the middle one back. Item 42
  // on 5 March 2024 at 09:07:02.045 gives "SCORE_42_20240305090702045".
  const std::int64_t ms = EpochMs();
  const time_t secs = static_cast<time_t>(ms / 1000);
  std::tm t{};
  localtime_r(&secs, &t);
  CString id;
  id.Format("%s_%d_%.4d%.2d%.2d%.2d%.2d%.2d%.3d", "SCORE", itemId, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
            t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
  return id;
}

}  // namespace

// The event is auto-reset and starts unsignalled: each signal lets one wait through, and several
// signals before a wait count as one.
CPPRCheckHandler::CPPRCheckHandler(const WindowOpeners& openers, const JobServices::Requests& requests,
                                   EngineHostWatch* watch, PaperStateCache* states, ProgramInit init)
    : runEvent_(::CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      firstWav_(FirstWavPath()),
      cloudTaskFile_(CloudTaskFilePath()),
      openers_(openers),
      requests_(requests),
      states_(states),
      watch_(watch),
      programInit_(std::move(init)) {}

CPPRCheckHandler::~CPPRCheckHandler() {
  if (runEvent_ != nullptr) ::CloseHandle(runEvent_);
}

// Stores the inputs of the next run and must be called before RunCheck is queued. Only the paper
// numbers are set under the lock, since they are the part also read through PaperNumbers.
void CPPRCheckHandler::Configure(int useSecond, const CString& windowTitle, const CString& paperList, HWND window) {
  useSecond_ = useSecond;
  windowTitle_ = windowTitle;
  paperList_ = paperList;
  window_ = window;
  firstWav_ = FirstWavPath();
  cloudTaskFile_ = CloudTaskFilePath();
  vek::MutexLock lock(lock_);
  paperNumbers_ = SplitPaperList(paperList);
}

void CPPRCheckHandler::SignalRun() {
  if (runEvent_ != nullptr) ::SetEvent(runEvent_);
}

CString CPPRCheckHandler::FirstWavPath() const { return AppPaths::GetAppDirectory() + "\\load\\test.wav"; }
CString CPPRCheckHandler::SecondWavPath() const { return AppPaths::GetAppDirectory() + "\\load\\test_2.wav"; }
CString CPPRCheckHandler::CloudTaskFilePath() const {
  return AppPaths::GetAppDirectory() + "\\temp\\AICloud_data_file.txt";
}

// Returns a copy made under the lock, so the caller can loop over it while another run replaces
// the list.
std::vector<CString> CPPRCheckHandler::PaperNumbers() const {
  vek::MutexLock lock(lock_);
  return paperNumbers_;
}

// Keeps a step's region for the cloud batch file, which is built later in another job. The key is
// paper and step together, and a repeated step overwrites its earlier region.
void CPPRCheckHandler::RecordStepRegion(const CString& paperNo, const CString& stepKey, const CString& region) {
  vek::MutexLock lock(lock_);
  stepRegions_[{paperNo.str(), stepKey.str()}] = region;
}

CString CPPRCheckHandler::StepRegion(const CString& paperNo, const CString& stepKey) const {
  vek::MutexLock lock(lock_);
  auto it = stepRegions_.find({paperNo.str(), stepKey.str()});
  return it == stepRegions_.end() ? CString() : it->second;
}

// Line breaks are turned into commas first, and the empty pieces this leaves are dropped:
// "A1\r\nB2, C3" becomes "A1,,B2, C3" and yields A1, B2 and C3. Duplicates are kept and checked
// twice.
std::vector<CString> CPPRCheckHandler::SplitPaperList(const CString& list) {
  CString text = list;
  text.Replace("\r", ",");
  text.Replace("\n", ",");
  std::vector<CString> numbers;
  for (CString piece : CStringUtil::Split(text, ",", true)) {
    piece.Trim();
    if (!piece.IsEmpty()) numbers.push_back(piece);
  }
  return numbers;
}

// Passes a heap copy whose ownership moves to the window with the message; its handler frees it.
// When the window is already gone nobody would receive the copy, so it is deleted here.
void CPPRCheckHandler::SendText(UINT message, const CString& text) const {
  auto* copy = new CString(text);
  if (window_ == nullptr || !::IsWindow(window_)) {
    delete copy;
    return;
  }
  ::SendMessage(window_, message, reinterpret_cast<WPARAM>(copy), 0);
}

void CPPRCheckHandler::Report(const CString& text) const { SendText(WM_PPR_CHECK_TEXT, text); }

// Posted, not sent: the window may answer with a message box, and a sent message would hold the
// worker until that is closed.
void CPPRCheckHandler::PostRunEnd() const { ::PostMessage(window_, WM_PPR_CHECK_RUN_END, 0, 0); }

// Waits in slices so that a vanished window is noticed between them. True means only that somebody
// signalled: a finished download, the last answer, the window's time-out or a close request.
// Callers must therefore check the outcome themselves.
bool CPPRCheckHandler::WaitForRelease() const {
  for (;;) {
    if (::WaitForSingleObject(runEvent_, kWaitSliceMs) == WAIT_OBJECT_0) return true;
    if (window_ == nullptr || !::IsWindow(window_)) return false;
  }
}

// An empty path means the step names no file and is not counted as missing. The message is sent
// synchronously, so the window's tally is raised before the next file is looked at.
void CPPRCheckHandler::CheckFileExists(const CString& path, HWND window) {
  if (path.IsEmpty() || LocalFiles::FileExists(path)) return;
  ::SendMessage(window, WM_PPR_CHECK_FILE_MISSING, 0, 0);
  VEK_LOG(LOG_ERROR, "PPRcheck Fail[file not exists] %s", path.GetString());
}

// Must use the same test as the sending loop in RunCheck. A higher count would leave the window
// waiting for answers to tasks never sent, until its time-out.
int CPPRCheckHandler::CountRecordSteps(const std::vector<PaperItemRow>& rows) {
  int count = 0;
  for (const PaperItemRow& row : rows) count += row.Control.PlayType == kRecordStep ? 1 : 0;
  return count;
}

// Checks the files that a step of this type needs. The three output texts are filled only for a
// recording step and stay as passed in otherwise; without a reader nothing is checked.
void CPPRCheckHandler::CheckItemFiles(const CString& paperNo, const PaperItemRow& row, HWND window,
                                      const std::shared_ptr<CPaperV2Reader>& paper, CString& pprPath,
                                      CString& region, CString& engineType) {
  if (!paper) return;
  const CString& type = row.Control.PlayType;
  const int serial = row.Control.Serial;
  if (type == "view.html") {
    CString page, data, materials;
    paper->GetItemView(serial, page, data, materials);
    CheckFileExists(page, window);
  } else if (type == "file.video" || type == "file.audio") {
    CString content;
    paper->GetStepFile(serial, content);
    CheckFileExists(content, window);
  } else if (type == kRecordStep) {
    paper->GetPprPath(serial, pprPath);
    CheckFileExists(pprPath, window);
    paper->GetEngineType(serial, region, engineType);
  }
  VEK_LOG(LOG_DEBUG, "pprcheck step checked: %s, serial %d, %s", paperNo.GetString(), serial, type.GetString());
}

LRESULT CPPRCheckHandler::SendDomark(HWND, HWND engineWindow, const CString& pprFile, int itemId,
                                     const CString& wavFile, const CString& category, const CString& region,
                                     const CString& sender, CString& taskId, EngineHostWatch* watch) {
  // Ids carry the local time to the millisecond; the pause and the check against the last id
  // issued keep two tasks from ever sharing one.
  static vek::Mutex idLock;
  static CString lastId GUARDED_BY(idLock);
  {
    // The lock is held across the pause and the comparison. Otherwise two threads could both
    // compare with the same lastId and then issue equal ids.
    vek::MutexLock lock(idLock);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    taskId = TaskIdNow(itemId);
    while (taskId == lastId) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      taskId = TaskIdNow(itemId);
    }
    lastId = taskId;
  }
  const CString text = EngineUtil::BuildDomarkText(taskId, sender, wavFile, pprFile, category, region);
  return EngineUtil::SendTaskText(engineWindow, text, watch);
}

// The whole check, on a worker thread: inputs and engine are tested first, then the papers are
// handled one after another. Each paper has up to two waits on the same event, one for its
// download and one for its engine answers. The return value is 0 on every path; the outcome
// reaches the user through window messages.
int CPPRCheckHandler::RunCheck() {
  VEK_LOG(LOG_INFO, "check ppr start");
  // A release left over from an earlier run (a late answer, a time-out) must not end a wait of
  // this one.
  while (runEvent_ != nullptr && ::WaitForSingleObject(runEvent_, 0) == WAIT_OBJECT_0) {
  }
  {
    // Cleared before any early exit, so a batch file built after a failed start finds no papers or
    // regions of the previous run.
    vek::MutexLock lock(lock_);
    paperNumbers_.clear();
    stepRegions_.clear();
  }
  HWND found = ::FindWindow(nullptr, windowTitle_.GetString());
  if (found == nullptr) {
    ::MessageBox(nullptr, "error! pls restart program", "", MB_OK);
    return 0;
  }
  // From here on the window found by title replaces the configured one for messages and for the
  // liveness test in WaitForRelease.
  window_ = found;

  const CString secondWav = SecondWavPath();
  // Both recordings must exist, whichever was chosen.
  for (const CString& wav : {firstWav_, secondWav}) {
    if (!LocalFiles::FileExists(wav)) {
      CString text;
      text.Format("测试音频不存在 %s", wav.GetString());
      Report(text);
      PostRunEnd();
      return 0;
    }
  }
  const CString wav = useSecond_ == 1 ? secondWav : firstWav_;

  Report("正在初始化...");
  if (programInit_) programInit_();

  std::vector<CString> numbers = SplitPaperList(paperList_);
  {
    vek::MutexLock lock(lock_);
    paperNumbers_ = numbers;
  }
  if (numbers.empty()) {
    Report("试题号输入错误");
    PostRunEnd();
    return 0;
  }

  // The engine is restarted for each run and given a fixed time to come up; the search for its
  // window then decides whether it did.
  CompanionPrograms::ResetEngine();
  ::Sleep(kEngineStartWaitMs);
  if (::FindWindow(nullptr, EngineUtil::kEngineWindowTitle) == nullptr) {
    Report("引擎启动失败");
    PostRunEnd();
    return 0;
  }

  std::vector<ResourceDetailRow> papers;
  CString missing;
  for (const CString& number : numbers) {
    ResourceDetailRow row;
    if (CResourceDetailTable::getRowByPubNo(number, &row, "", false, "") == 0) {
      missing += number + ",";
    } else {
      papers.push_back(row);
    }
  }
  if (papers.empty()) {
    Report("未找到对应试题");
    PostRunEnd();
    return 0;
  }
  // A single unknown number ends the run before any paper is checked: for "A1,B2" with B2 unknown,
  // missing is "B2," and A1 is not tested either.
  if (!missing.IsEmpty()) {
    Report("若干试题不存在, 请查看日志");
    VEK_LOG(LOG_ERROR, "PPRcheck Fail: paper no not existed : %s", missing.GetString());
    PostRunEnd();
    return 0;
  }

  const int total = static_cast<int>(papers.size());
  int done = 0;
  for (const ResourceDetailRow& paperRow : papers) {
    const CString pubNo = paperRow.PaperPubNo;
    ++done;
    CString line;
    line.Format("[%d/%d] %s (%s) 评分中...", done, total, paperRow.PaperName.GetString(), pubNo.GetString());
    Report(line);
    SendText(WM_PPR_CHECK_PAPER_NO, pubNo);

    // The download manager is driven from the UI thread; its listener tells the window (1158),
    // which signals the event.
    HWND window = window_;
    // The closure runs later on another thread, so it captures copies of the window handle,
    // number, states and configuration and not the handler itself.
    CMessageWindow::Post(nullptr, [window, pubNo, states = states_, config = requests_.config] {
      // The paper check synchronises no scores: its listener uses no service. The acquisition
      // checks and notes the paper in the run's paper state cache and unpacks it under the data
      // folder of the run's configuration.
      JobServices services;
      services.papers.states = states;
      services.requests.config = config;
      GetPaperDownloadMgr().Acquire(window, pubNo, 3, "", "", {}, services, WindowOpeners());
    });
    // False means the window is gone, so there is nobody left to report to and the run just ends.
    if (!WaitForRelease()) return 0;
    ::Sleep(kAfterDownloadWaitMs);
    // The reader, not the event, tells whether the download worked, because a time-out or a close
    // request releases the wait as well.
    paper_ = GetPaperDownloadMgr().GetReader(pubNo);
    if (!paper_) {
      VEK_LOG(LOG_ERROR, "PPRcheck Fail - paper download fail [%s]", pubNo.GetString());
      if (StopRequested()) break;
      continue;
    }

    std::vector<PaperItemRow> rows;
    CTblOpr::getPaperItems(pubNo, rows, 0);
    ::SendMessage(window_, WM_PPR_CHECK_PAPER_START, 0, CountRecordSteps(rows));

    // A paper without recording steps sends no task, so no answer would ever release a wait; the
    // flag skips it.
    bool hasRecordStep = false;
    for (const PaperItemRow& row : rows) {
      CString ppr, region, engineType;
      CheckItemFiles(pubNo, row, window_, paper_, ppr, region, engineType);
      if (row.Control.PlayType != kRecordStep) continue;
      hasRecordStep = true;
      const CString stepKey = row.Control.PublishID;
      RecordStepRegion(pubNo, stepKey, region);
      // Looked up afresh for each step, since the engine may have ended after an earlier task.
      HWND engine = ::FindWindow(nullptr, EngineUtil::kEngineWindowTitle);
      if (engine == nullptr) {
        VEK_LOG(LOG_ERROR, "PPRcheck Fail: engine crashed, setid:%s, entityid:%s", pubNo.GetString(),
                stepKey.GetString());
        CString text;
        text.Format("引擎崩溃 setid:%s, entityid:%s", pubNo.GetString(), stepKey.GetString());
        Report(text);
        return 0;
      }
      CString taskId;
      SendDomark(window_, engine, ppr, row.ItemID, wav, row.Category, region, windowTitle_, taskId, watch_);
      ::Sleep(kAfterTaskWaitMs);
      CString detail;
      detail.Format(
          "taskid = %s, paper_pub_no = %s, ppr = %s, category = %s, lev_1 = %s, Lev_2 = %s, paper_name = %s, "
          "sec_mc = %s, word = %s, [finish]",
          taskId.GetString(), pubNo.GetString(), ppr.GetString(), row.Category.GetString(),
          paperRow.Column.GetString(), paperRow.UnitName.GetString(), paperRow.PaperName.GetString(),
          row.SectionName.GetString(), "");
      VEK_LOG(LOG_INFO, "%s", detail.GetString());
      SendText(WM_PPR_CHECK_TASK_SENT, taskId + "\x01" + detail);
    }
    // Second wait of the paper: the window signals when its count of open answers falls below one,
    // or after its time-out.
    if (hasRecordStep && !WaitForRelease()) return 0;
    if (StopRequested()) break;
  }

  ResourceRows::Of(requests_).ClearResourceRows();
  CString end;
  // done is raised when a paper begins, so a run stopped during paper 2 of 5 reports [2/5].
  end.Format("[%d/%d] 检测完成!!", done, total);
  Report(end);
  PostRunEnd();
  VEK_LOG(LOG_INFO, "check ppr end");
  return 0;
}

// shared_from_this needs the handler to be owned by a shared_ptr, as the window does; the copy in
// the job keeps it alive until the file is built.
void CPPRCheckHandler::StartCloudBatchTest() {
  std::shared_ptr<CPPRCheckHandler> self = shared_from_this();
  win::JobExecutor::Program().Run([self] { self->BuildCloudBatchFile(); });
}

// Writes one JSON task for each combination of recording step and engine version, then opens the
// batch engine test on the file. Three usable steps and two versions give six tasks. It relies on
// the paper numbers and regions the last RunCheck left behind.
void CPPRCheckHandler::BuildCloudBatchFile() {
  const std::vector<CString> versions =
      CStringUtil::Split(DataFolder::GetTestIniValue("AICloud", "batch_test_engine_list"), ",", false);
  cJSON* tasks = cJSON_CreateArray();
  for (const CString& paperNo : PaperNumbers()) {
    std::vector<SixFieldRow> rows;
    CTblOpr::getPaperItemPubNos(paperNo, rows);
    VEK_LOG(LOG_INFO, "entity id for setid[%s], size=%d", paperNo.GetString(), static_cast<int>(rows.size()));
    CScoreUtils(requests_).GetPprRes(paperNo, rows);
    for (const SixFieldRow& res : rows) {
      CString stepKey;
      // Text "abc" and number 3 give "abc_3". RunCheck stored the regions under the step's
      // PublishID, so the two forms must agree for the region to be found; otherwise it is empty.
      stepKey.Format("%s_%d", res.Text3.GetString(), res.Int);
      if (!CTblOpr::hasRecordControl(stepKey)) continue;
      if (res.Text4.IsEmpty()) {
        VEK_LOG(LOG_ERROR, "pprcheck fail, %s no ppr res id found", stepKey.GetString());
        continue;
      }
      const CString region = StepRegion(paperNo, stepKey);
      CString category = res.Text5;
      // A row without a category falls back to the one stored with the item, found through the
      // paper and step key.
      if (category.IsEmpty()) {
        int itemId = 0;
        CTblOpr::getItemIDByPubID(paperNo, stepKey, itemId);
        ItemRow item;
        CItemTable::getItemRowByID(itemId, item);
        category = item.Category;
      }
      for (const CString& version : versions) {
        // The pause spaces the tasks so that their millisecond times differ as long as the clock
        // runs forward.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        CString time;
        time.Format("%lld", static_cast<long long>(EpochMs()));
        cJSON* task = cJSON_CreateObject();
        cJSON_AddStringToObject(task, "category", category.GetString());
        cJSON_AddStringToObject(task, "region", region.GetString());
        cJSON_AddStringToObject(task, "wav", firstWav_.GetString());
        cJSON_AddStringToObject(task, "res_id", res.Text4.GetString());
        cJSON_AddStringToObject(task, "account", (paperNo + "_" + stepKey).GetString());
        cJSON_AddStringToObject(task, "engine_version", version.GetString());
        cJSON_AddStringToObject(task, "time", time.GetString());
        // The array takes ownership of the task, so deleting the array at the end frees them all.
        cJSON_AddItemToArray(tasks, task);
      }
    }
  }
  const CString text = CStringUtil::JsonToString(tasks);
  cJSON_Delete(tasks);

  const std::string path = win::ResolvePath(cloudTaskFile_.str());
  // The old file goes first, so that a failed write does not leave the previous run's tasks to be
  // taken for this one's.
  win::RemoveFile(path);
  win::CreateDirectories(path.substr(0, path.find_last_of('/')));
  if (!win::WriteFileBytes(path, text.str())) {
    VEK_LOG(LOG_ERROR, "pprcheck fail, cloud task file not written: %s", cloudTaskFile_.GetString());
    return;
  }
  const std::string file = cloudTaskFile_.str();
  // Opened through the message window and not on this worker; the closure holds its own copies of
  // path and openers, so it does not depend on the handler still existing.
  CMessageWindow::Post(nullptr, [file, openers = openers_] { openers.OpenEngineTest(file, true); });
}
