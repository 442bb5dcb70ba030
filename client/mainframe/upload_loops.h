#pragma once
// UploadLoops: the main window's two result upload loops, each on a worker of its own (the
// scores' cycle and the audio and XML files' cycle of client/server), the keep-uploading flag
// that ends them and the count of recordings still to upload that the window last heard of
// (1221). The loops pause on a condition variable (real time), so clearing the flag ends a pause
// at once; each ends with its quit line and its ended flag in the run's state (RunState), and
// the score loop submits no more rows once the run's closing flag is set.
#include <atomic>
#include <functional>

#include "client/core/job_services.h"
#include "client/core/run_state.h"
#include "client/core/thread_worker.h"
#include "client/core/window_openers_front.h"
#include "platform/base/mutex.h"

class UploadLoops {
 public:
  // The workers start at once; the loops only when posted. The run's state and the score
  // services (whose stream engine switch each score report carries) outlive the loops; the
  // openers' main window is told when the service ended a homework.
  UploadLoops(RunState& run, const JobServices::Scores& scores, const WindowOpeners& openers);
  // Stops the loops and joins the workers.
  ~UploadLoops();
  UploadLoops(const UploadLoops&) = delete;
  UploadLoops& operator=(const UploadLoops&) = delete;

  // Posts each loop once to its worker (a loop that cannot be posted is marked ended).
  void Post();
  // Clears the keep-uploading flag and wakes the loops from their pauses.
  void StopUploading();
  // Stops uploading and joins both workers; a loop still queued is marked ended. Idempotent.
  void Stop();
  bool KeepUploading() const { return keepUploading_.load(); }

  // The recordings waiting for upload, as 1221 last reported them (UI thread).
  int Pending() const { return pending_; }
  void SetPending(int count) { pending_ = count; }

 private:
  void Pause(int ms);
  // One loop: the pause before each pass, the cycle, the pause it asks for; ends with the quit
  // line and the ended flag once the keep-uploading flag is clear.
  void Run(const std::function<int()>& cycle, int pauseBefore, const char* quitLine, std::atomic<bool>& ended);

  RunState& run_;
  const JobServices::Scores& scores_;
  const WindowOpeners openers_;
  CThreadWorker scoreWorker_{1024};
  CThreadWorker fileWorker_{1024};
  std::atomic<bool> keepUploading_{true};
  vek::Mutex lock_;
  vek::CondVar wake_;
  int pending_ = 0;
};
