// The two result upload loops.
#include "client/mainframe/upload_loops.h"

#include <chrono>

#include "client/core/log.h"
#include "client/server/upload_cycles.h"

namespace {

// A cycle that fails unexpectedly is tried again after this pause.
constexpr int kPauseAfterFault = 500;

}  // namespace

UploadLoops::UploadLoops(RunState& run, const JobServices::Scores& scores, const WindowOpeners& openers)
    : run_(run), scores_(scores), openers_(openers) {
  scoreWorker_.Start();
  fileWorker_.Start();
}

UploadLoops::~UploadLoops() { Stop(); }

void UploadLoops::Post() {
  run_.scoreUploadEnded.store(false);
  auto scoreCycle = [this] {
    return RunScoreUploadCycle(scores_.requests, run_.closing, scores_.StreamEngineOn(), openers_.MainWindow());
  };
  if (!scoreWorker_.PostTask([this, scoreCycle] { Run(scoreCycle, 10, "UploadScore quit", run_.scoreUploadEnded); })) {
    run_.scoreUploadEnded.store(true);
  }
  run_.fileUploadEnded.store(false);
  auto fileCycle = [this] { return RunFileUploadCycle(scores_.requests); };
  if (!fileWorker_.PostTask([this, fileCycle] { Run(fileCycle, 0, "UploadAudioAndXML quit", run_.fileUploadEnded); })) {
    run_.fileUploadEnded.store(true);
  }
}

void UploadLoops::StopUploading() {
  {
    vek::MutexLock lk(lock_);
    keepUploading_.store(false);
  }
  wake_.notify_all();
}

void UploadLoops::Stop() {
  // The loops end on their own once the flag is clear; stopping the workers waits for them.
  StopUploading();
  scoreWorker_.Stop();
  fileWorker_.Stop();
  // A loop still queued when its worker stopped never ran to mark its end: neither runs now.
  run_.scoreUploadEnded.store(true);
  run_.fileUploadEnded.store(true);
}

void UploadLoops::Pause(int ms) {
  vek::MutexLock lk(lock_);
  wake_.wait_for(lk, std::chrono::milliseconds(ms), [this]() REQUIRES(lock_) { return !keepUploading_.load(); });
}

void UploadLoops::Run(const std::function<int()>& cycle, int pauseBefore, const char* quitLine,
                      std::atomic<bool>& ended) {
  for (;;) {
    if (pauseBefore > 0) Pause(pauseBefore);
    if (!keepUploading_.load()) {
      VEK_LOG(LOG_INFO, "%s", quitLine);
      ended.store(true);
      return;
    }
    int pause = 0;
    try {
      pause = cycle();
    } catch (...) {
      VEK_LOG(LOG_ERROR, "Upload cycle failed (%s)", quitLine);
      pause = kPauseAfterFault;
    }
    if (pause > 0) Pause(pause);
  }
}
