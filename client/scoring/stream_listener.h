#pragma once
// CEngineStreamListenerImpl: the stream scoring library's listener for one scoring. A result
// becomes the usual "resultmark" reply; a failure (after one re-login on code 13) becomes an
// online file scoring of the finished recording on a detached job; nothing happens once the
// asking window is gone. Made only by std::make_shared of itself (the interface has no virtual
// destructor: the last shared owner destroys the concrete object).
#include <atomic>
#include <memory>

#include "client/core/job_services.h"
#include "client/scoring/task_resource.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

// What the online-file fallback job carries (its own copies).
struct StreamFallbackJob {
  int itemId = 0;
  CString taskId;
  CString wavPath;
  CString category;
  CString engineType;  // "RidiruVI" when the request has none or names it "study"
  CString setId;
  HWND owner = nullptr;
  CString materialId;
  CString region;
  CString engineTypeRaw;  // as the request had it (possibly empty)
  CString pprSetId;
  CString pprEntityId;
  CString pprOrder;
  // The asking window's score services, whose request services the file scoring sends through.
  JobServices::Scores scores;
};

class CEngineStreamListenerImpl final : public IEngineStreamListener {
 public:
  // The asking window's score services (the stream switch its re-login reads).
  CEngineStreamListenerImpl(HWND owner, const CString& setId, const TaskResource& task,
                            const JobServices::Scores& scores);

  // The asking window is going (its handle still valid): nothing happens from now on, as once it
  // is gone. Any thread.
  void ForgetOwner() { owner_.store(nullptr); }
  // The library's code of a scoring its caller suspended.
  static constexpr int kSuspended = 3;
  // The library's one report: 1.
  void OnStreamScoreResult(int code, std::shared_ptr<AudioStreamResult> result) override;
  // Pool thread: the online file scoring of the job.
  static void RunOnlineFileFallback(const StreamFallbackJob& job);
  // The three parts of a paper file name "<set>_<entity>_<order>.ppr"; all empty otherwise.
  static void SplitPaperPath(const CString& pprPath, CString& setId, CString& entityId, CString& order);

 private:
  // A failed or suspended scoring: the recording goes to the online file scoring unless its
  // window is gone.
  static void FallBack(HWND owner, const CString& setId, const TaskResource& task, int code,
                       const JobServices::Scores& scores);

  std::atomic<HWND> owner_;
  CString setId_;
  std::shared_ptr<TaskResource> task_;
  JobServices::Scores scores_;
};
