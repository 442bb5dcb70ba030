#pragma once
// RecordingOpeners: a window factory for tests that records what was opened.
#include <string>
#include <utility>
#include <vector>

#include "client/core/window_openers.h"
#include "platform/base/mutex.h"

// Records every call to the window openers; answers with the configured results. For tests of
// code that opens frames.
// Calls may come from pool jobs: they are recorded under a lock, and a test that reads while
// jobs may still call takes a snapshot.
class RecordingOpeners : public IWindowOpeners {
 public:
  struct Call {
    std::string name;
    std::string text;
    int a = 0;
    int b = 0;
    double score = 0;
  };
  // Written under the lock; the tests read it directly once the calls are made (so it carries no
  // GUARDED_BY: the analysis cannot see that the jobs that call have ended by then).
  std::vector<Call> calls;
  // Appends a call under the lock.
  void Record(Call c) EXCLUDES(callsMutex) {
    vek::MutexLock g(callsMutex);
    calls.push_back(std::move(c));
  }
  std::vector<Call> Snapshot() const EXCLUDES(callsMutex) {
    vek::MutexLock g(callsMutex);
    return calls;
  }
  void ClearCalls() EXCLUDES(callsMutex) {
    vek::MutexLock g(callsMutex);
    calls.clear();
  }
  mutable vek::Mutex callsMutex;
  int loadingResult = 0;
  int bestTipsResult = 0;
  int confirmResult = 0;

  int CloseLoading(int result) override {
    Record({"CloseLoading", "", result});
    return 0;
  }
  void CloseTransLayoutFrame() override { Record({"CloseTransLayoutFrame"}); }
  int ShowLoading(HWND, int mode, int timerId) override {
    Record({"ShowLoading", "", mode, timerId});
    return loadingResult;
  }
  int ShowScoreBestTips(HWND, int tipValue, double score, bool better) override {
    Record({"ShowScoreBestTips", "", tipValue, better ? 1 : 0, score});
    return bestTipsResult;
  }
  void ShowWarning(HWND, int kind, const std::string& text, int displayMs, int, int) override {
    Record({"ShowWarning", text, kind, displayMs});
  }
  void ShowTranslationGuide(HWND) override { Record({"ShowTranslationGuide"}); }
  int ShowConfirm(HWND, const std::string& text, const std::string&, const std::string&, int layout, int,
                  int) override {
    Record({"ShowConfirm", text, layout});
    return confirmResult;
  }
  DuiLib::CWindowWnd* ShowInfo(HWND, const std::string& text, const RECT*, const std::string&, int, int, int page,
                               bool, bool) override {
    Record({"ShowInfo", text, page});
    return nullptr;
  }
};
