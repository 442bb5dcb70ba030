#pragma once
// CPPRCheckHandler: one run of the paper check mode. Given the publish numbers typed into the
// check window, it downloads each paper through the paper download manager, checks that the
// files its steps need exist, and sends the local engine host one "domark" of a fixed test
// recording per recording step, so that papers with missing files or failing scoring resources
// are found. The check window (CPPRCheckFrame) owns it, starts RunCheck on a worker, judges the
// engine's answers and releases the run's waits through the run event.
//
// The run talks to the window only by window messages (all sent, except the posted end):
//   11024  wParam a new CString (the window frees it): the progress or error line
//   11025  lParam the number of recording steps of the paper now under test
//   11026  posted: the run has ended
//   11028  wParam a new CString: the publish number of the paper now under test
//   11029  a file a step needs is missing
//   11030  wParam a new CString: task id, the byte 0x01, the task's description line
// When a run ends with nothing to check again, StartCloudBatchTest writes the cloud task file
// "\temp\AICloud_data_file.txt" of the same recording steps and opens the engine batch test.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/paper_items.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/window.h"

class EngineHostWatch;
class CPaperV2Reader;

class CPPRCheckHandler : public std::enable_shared_from_this<CPPRCheckHandler> {
 public:
  // The run waits on its event in slices of this length, so that it ends when the window is gone.
  static constexpr DWORD kWaitSliceMs = 1000;

  // The program's initialisation a run begins with (the start-up's, in the paper check's form:
  // VekGlobal::InitInstance(true) of client/app, after which the run's engine choice is the local
  // engine host). The start-up hands it to the window's maker; a run without it goes on with what
  // the process has already.
  using ProgramInit = std::function<void()>;

  // The run's window openers: the batch engine test opens through them.
  // requests: the run's request services (the cloud batch's scoring resources), copied.
  // watch: the run's watch of the engine host's tasks, which keeps each task sent (null: none).
  // states: the run's paper state cache, which the papers' acquisitions use (null: each keeps one
  // of its own).
  // init: the initialisation each run begins with (none: nothing initialised), copied.
  CPPRCheckHandler(const WindowOpeners& openers, const JobServices::Requests& requests, EngineHostWatch* watch,
                   PaperStateCache* states, ProgramInit init);
  ~CPPRCheckHandler();
  CPPRCheckHandler(const CPPRCheckHandler&) = delete;
  CPPRCheckHandler& operator=(const CPPRCheckHandler&) = delete;

  // Set by the window before a run starts.
  void Configure(int useSecond, const CString& windowTitle, const CString& paperList, HWND window);
  void SetStop(bool stop) { stop_.store(stop); }
  bool StopRequested() const { return stop_.load(); }
  // Releases the run's current wait (download end, last answer, time-out, close).
  void SignalRun();

  // The whole run, on a worker thread. Always 0.
  int RunCheck();

  // The needed files of one step row: the page of a "view.html" step, the content file of a
  // "file.video" or "file.audio" step, the ppr file of an "action.record" step (whose region and
  // engine type are read as well). Each missing file is counted in the window and logged.
  static void CheckItemFiles(const CString& paperNo, const PaperItemRow& row, HWND window,
                             const std::shared_ptr<CPaperV2Reader>& paper, CString& pprPath, CString& region,
                             CString& engineType);
  // A non-empty path of a file that does not exist: 11029 to the window and an ERROR line.
  static void CheckFileExists(const CString& path, HWND window);
  static int CountRecordSteps(const std::vector<PaperItemRow>& rows);
  // One "domark" to the engine host window; taskId receives "SCORE_<item id>_<local time to the
  // millisecond>", never the same twice in a process, kept by the watch given (null: none). The
  // engine host's answer.
  static LRESULT SendDomark(HWND window, HWND engineWindow, const CString& pprFile, int itemId, const CString& wavFile,
                            const CString& category, const CString& region, const CString& sender, CString& taskId,
                            EngineHostWatch* watch);

  // BuildCloudBatchFile on a worker thread.
  void StartCloudBatchTest();
  // Writes the cloud task file (an existing one is replaced) and opens the engine batch test
  // on the UI thread with the file and its auto-start set.
  void BuildCloudBatchFile();

  // The publish numbers of a typed list: carriage returns and line feeds are separators like
  // commas; blanks around a number are dropped, and so are empty pieces.
  static std::vector<CString> SplitPaperList(const CString& list);

  CString FirstWavPath() const;
  CString SecondWavPath() const;
  CString CloudTaskFilePath() const;
  std::vector<CString> PaperNumbers() const;
  // The region of a step of a paper, recorded by the run for the cloud task file; a run starts
  // with none. Empty when none was recorded.
  void RecordStepRegion(const CString& paperNo, const CString& stepKey, const CString& region);
  CString StepRegion(const CString& paperNo, const CString& stepKey) const;

 private:
  void Report(const CString& text) const;
  void SendText(UINT message, const CString& text) const;
  void PostRunEnd() const;
  // Waits until the event is signalled; false when the window is gone meanwhile.
  bool WaitForRelease() const;

  CString windowTitle_;
  HANDLE runEvent_ = nullptr;
  std::atomic<bool> stop_{false};
  CString paperList_;
  std::shared_ptr<CPaperV2Reader> paper_;
  int useSecond_ = 0;
  CString firstWav_;
  CString cloudTaskFile_;
  const WindowOpeners openers_;
  const JobServices::Requests requests_;
  PaperStateCache* states_;
  EngineHostWatch* const watch_;
  const ProgramInit programInit_;
  std::vector<CString> paperNumbers_ GUARDED_BY(lock_);
  HWND window_ = nullptr;
  // (paper publish number, step publish id) -> region, filled by the run for every paper. Keyed
  // by std::string: a pair of CStrings would compare their character pointers.
  std::map<std::pair<std::string, std::string>, CString> stepRegions_ GUARDED_BY(lock_);
  mutable vek::Mutex lock_;  // the paper numbers and the regions, read by the cloud task file job
};
