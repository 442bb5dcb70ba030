#pragma once
// CDubHandler: the engine behind one dubbing practice. The practice and result windows hold one
// by value, the dub list pages through a shared pointer.
//
// It keeps its own copy of the current dub of DubData (taken at construction; its sentences
// share their DubScore records with that dub), records the student's voice sentence by sentence
// into wav files, has each sentence scored on the route the switches choose, times the sentence
// with a progress feed, keeps each sentence's result, composes the dubbed video with ffmpeg
// (dub_video.cpp), submits the result and uploads the video.
//
// Threads: the sentence cycle runs on the UI thread; the recorder's data callback on the
// recorder's thread; GenerateVideo and Submit on a worker thread while the window waits; the
// upload on a pool thread. Every task the handler queues for the UI thread (the sentence's end
// and progress, the upload's failure report) carries the owner window as its guard and the
// handler's liveness token, so a task for a closed window or a destroyed handler does nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "client/core/dub_data.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/scoring/task_resource.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/types.h"

class CMicRecorder;
namespace DuiLib {
class CLabelUI;
}

class CDubHandler : public std::enable_shared_from_this<CDubHandler> {
 public:
  // The page read; empty when the request failed or the reply was unreadable.
  using Callback = std::function<void(std::shared_ptr<const DubGroup> page)>;
  using SentenceEndCallback = std::function<void()>;
  using ProgressCallback = std::function<void(int percent)>;

  // The timer the owner window gets when a sentence is handed to scoring (60 s).
  static constexpr UINT_PTR kScoreTimer = 1004;
  static constexpr UINT kScoreTimeoutMs = 60000;

  // Copies the current dub of the run's dubbing data (dubs, which outlives the handler and its
  // jobs) and makes "<program>\ffmpeg\temp". Keeps the run's score services.
  CDubHandler(const JobServices& services, DubData& dubs);
  ~CDubHandler();
  // The build's version of the score services' configuration (the mark log's memo).
  std::string Version() const { return m_scores.Version(); }
  // The transfer inputs of its request services, which the window's video downloads go with.
  TransferInputs Transfer() const { return m_service.Transfer(); }
  CDubHandler(const CDubHandler&) = delete;
  CDubHandler& operator=(const CDubHandler&) = delete;

  // Queues a pool job that fetches the exam module's dub list (DubUtil::FetchDubList, module 4)
  // for the active resource item's parent, with limit = perCount and offset = pageIndex (each
  // sent only when not 0), and afterwards hands the page to the callback on the UI thread, where
  // it runs only while the window exists and this handler is still held. False when the pool
  // refused the job.
  //
  // Only the latest request asked of this handler counts: its answer alone is stored in DubData
  // (DubUtil::StoreDubList) and handed to the callback. An answer to an earlier request is
  // dropped, whenever it arrives, so pages picked quickly end on the last one picked. The latest
  // request still stores its answer after the handler is gone.
  bool RequestDubList(HWND window, int pageIndex, int perCount, Callback callback);

  // The numbering of the requests, shared with their jobs, which may outlive the handler.
  struct Requests {
    vek::Mutex lock;
    std::uint64_t latest GUARDED_BY(lock) = 0;
  };

  // ---- plain members -----------------------------------------------------------------------
  // The window that receives the handler's tasks, its score timer and the scoring replies, and
  // the openers of the warnings the handler shows over it (a copy kept; the upload's job copies
  // it again). A handler without an owner shows none.
  void SetOwnerWindow(HWND window, const WindowOpeners& openers) {
    m_owner = window;
    m_openers = openers;
  }
  HWND GetOwnerWindow() const { return m_owner; }
  void SetHomeworkId(const CString& homeworkId) { m_homeworkId = homeworkId; }
  const CString& GetHomeworkId() const { return m_homeworkId; }
  // A new reference to the task of the sentence being scored.
  TaskResourcePtr GetCurrentTask() const { return m_task; }
  // Seconds since the epoch noted by MarkStart (0 before).
  std::int64_t GetStartTime() const { return m_startTime; }
  // Keeps the module's list work of this dub (its id read as a number), or none.
  void SetListItem(int module);
  std::shared_ptr<DubListItem> GetListItem() const { return m_listItem; }
  // With the flag and no homework, the result accessors read the list work's last result.
  void SetUseListResult(bool use) { m_useListResult = use; }
  // The handler's own copy of the dub.
  const DubStruct& Dub() const { return m_dub; }

  // ---- the sentence cycle (UI thread) --------------------------------------------------------
  // Starts recording and scoring the sentence: a running stream scoring is suspended; the task
  // gets the sentence's region and category, a new task id, the recording's path and name (also
  // kept in the sentence's score); scoring starts on the stream route (the paper-less start is
  // refused, so the recording is scored as a file when it ends) or the cloud route (the
  // homework id stored under the task id first); the recorder starts. The end callback runs
  // after the sentence's duration, the progress callback every 100 ms with the elapsed share in
  // percent and 100 at the end; both only while the owner window and the handler exist and
  // until the next StartSentence or StopSentence.
  void StartSentence(const CString& materialId, SentenceEndCallback onEnd, ProgressCallback onProgress);
  // Stops the recording, finishes the scoring and sets the 60 s score timer on the owner window.
  void StopSentence(const CString& materialId);
  // Suspends a running stream scoring.
  static void CancelStreamScore();
  // Ends the current sentence's scoring: the cloud task finished, a running stream stopped, or
  // the recording scored as a file on a pool job.
  void FinishSentenceScoring();
  // The recorder's data callback (bound to the handler's score services): the block to the stream
  // or the cloud task of the services' facade.
  static bool OnRecordData(const char* data, int count, const JobServices::Scores& scores);
  // Forgets the task id (a reply that comes later is not taken).
  void ClearTaskId();
  // Stores a sentence's result on the last sentence with that material id.
  void SetSentenceResult(const CString& materialId, double score, const CString& wordScores, const CString& wavUrl,
                         const CString& xmlUrl, const CString& wavFileId, const CString& xmlFileId);
  // A scoring reply ("resultmark" text) for the current task: false, storing nothing, when it
  // is unreadable or its id is not the current task's; codes 28682 and 28684 store no score;
  // otherwise the engine's 0..5 score, adjusted by the rules under key "110" and rounded to two
  // decimals, × 20 (two decimals) goes to the task's sentence with the word scores of the result
  // document, and the document is kept as "userdata\xml\<recording name>.xml". The owner's
  // score timer is killed for every reply of the current task.
  bool TakeScoreReply(const CString& replyText);
  void ClearSentenceScores();
  // The sentence's recording path, or empty.
  CString GetSentenceWavPath(const CString& materialId) const;
  int GetSentenceCount() const { return static_cast<int>(m_dub.sentences.size()); }
  CString GetFirstMaterialId() const;
  // Overall: the service's dub score (homework) or the list work's average point; else the
  // sentences' scores summed (whole points) over the number of sentences, rounded; 0 without
  // sentences.
  int GetDubScore(bool overall) const;
  // "<program>\userdata\record\dub_<dub id>_<material id>_<seconds>.wav" with the ids reduced to
  // letters, digits, "-" and "_"; fileName gets the bare name.
  CString MakeRecordPath(const CString& materialId, CString& fileName) const;

  // A new tag label (the caller owns and inserts it): height 24, width from its text, the tag
  // colours, the text with two blanks on either side.
  static DuiLib::CLabelUI* CreateTagLabel(const CString& text);

  // Test seam: what starts and stops the recorder (CMicRecorder over MicTap by default).
  struct Recorder {
    std::function<void(const CString& path)> start;
    std::function<void()> stop;
  };
  void SetRecorderForTest(Recorder recorder) { m_recorderHooks = std::move(recorder); }

  // ---- composition, submission and upload (dub_video.cpp) ------------------------------------
  // Composes the dubbed video in "<program>\ffmpeg" with the run's composer (the dubbing data's:
  // its ffmpeg program and time limit; worker thread; one composition at a time in the process): true with the video's MD5 in the dub's video record and the video kept as
  // "ffmpeg\temp\<md5>.mp4".
  bool GenerateVideo();
  // Upload slot, result synchronisation, DubVideo row (worker thread). True when the result was
  // synchronised.
  bool Submit();
  // Uploads the composed video of the homework's DubVideo row on a pool job; progress as the
  // upload reports it; a failure shows the warning and calls done with 1 on the UI thread.
  void UploadVideo(std::function<void(int)> done, std::function<void(double)> progress);
  void MarkStart();
  void MarkEnd();
  bool HasScoreDetail() const;
  CString GetUpdateTime() const;
  CString GetVideoUrl() const;
  CString GetVideoMd5() const;

 private:
  void PostSentenceTasks(const DubSentence& sentence, SentenceEndCallback onEnd, ProgressCallback onProgress);
  bool ListMode() const;

  // The run's score services (the total's and the word scores' adjustment).
  JobServices::Scores m_scores;
  // The run's request services (the score pattern's token, the dub's score synchronisation).
  JobServices::Requests m_service;
  DubData& m_dubs;
  std::shared_ptr<Requests> m_requests;
  TaskResourcePtr m_task;
  std::unique_ptr<CMicRecorder> m_recorder;
  Recorder m_recorderHooks;
  DubStruct m_dub;
  HWND m_owner = nullptr;
  WindowOpeners m_openers;
  CString m_homeworkId;
  std::shared_ptr<DubListItem> m_listItem;
  int m_module = 0;
  std::int64_t m_startTime = 0;
  std::int64_t m_endTime = 0;
  bool m_useListResult = false;
  // Queued tasks hold it weakly; a new sentence or a stop makes the earlier sentence's tasks stale.
  std::shared_ptr<std::atomic<std::uint64_t>> m_alive;
};
