#pragma once
// IPaperV2Listener: how an acquisition reports to its caller, and the listeners of the callers
// (main window paper rows, windows that open a paper themselves, the wrong-answer book, the PPR
// check tool). OnStart runs on the UI thread; the rest on a download worker, so listeners only
// post messages or close the loading window. The listeners that show windows do so through the
// openers they are handed (a copy: the caller's).
#include <atomic>
#include <functional>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class IPaperV2Listener {
 public:
  virtual ~IPaperV2Listener() = default;
  // needsDownload 1: at least one package is missing. The result goes to Acquire: 0 cancel or
  // running in the background, 1 ready, 2 acquire again.
  virtual int OnStart(int needsDownload) = 0;
  virtual void OnSuccess() = 0;
  virtual void OnProgress(float percent) = 0;
  virtual void OnFail() = 0;
  virtual bool IsAlive() = 0;
};

// The paper rows of the main window.
class CMainFrameListener : public IPaperV2Listener {
 public:
  // The paper's scores are synchronised through the services' score synchronisation.
  CMainFrameListener(const CString& paperId, const CString& homeworkId, const JobServices& services,
                     const WindowOpeners& openers);
  int OnStart(int needsDownload) override;
  void OnSuccess() override;
  void OnProgress(float percent) override;
  void OnFail() override;
  bool IsAlive() override;

 private:
  CString paperId_, homeworkId_;
  HWND mainWindow_;
  std::function<int(const CString& pubNo, const CString& homeworkId)> syncPaperScores_;
  const WindowOpeners openers_;
  std::atomic<int> background_{0};
};

// Windows that open a paper themselves: the loading window, or the download window. A paper that
// is not ready behind the loading window is never a silent nothing: the student is told why (its
// packages, its scores, or the wait) and the log says so.
class CDownloadListener : public IPaperV2Listener {
 public:
  // The paper's scores are synchronised through the services' score synchronisation.
  CDownloadListener(const CString& paperId, const CString& homeworkId, HWND owner, const JobServices& services,
                    const WindowOpeners& openers);
  int OnStart(int needsDownload) override;
  void OnSuccess() override;
  void OnProgress(float percent) override;
  void OnFail() override;
  bool IsAlive() override;

 private:
  // The open download window of this acquisition, or null.
  HWND DownloadWindow() const;

  // What the worker reached: the loading window's result alone cannot tell a paper that could not
  // be prepared from one whose scores were refused, or from a window closed before either.
  enum Outcome { kRunning, kReady, kNotPrepared, kScoresRefused };
  // The loading window until this acquisition's worker ends; false (the student told why, the
  // reason logged) when the paper is not ready.
  bool WaitInLoadingWindow();

  CString paperId_, homeworkId_;
  HWND owner_;
  std::function<int(const CString& pubNo, const CString& homeworkId)> syncPaperScores_;
  const WindowOpeners openers_;
  std::atomic<int> downloadWindowFlag_{0};
  std::atomic<int> outcome_{kRunning};
};

class CWrongbookListener : public IPaperV2Listener {
 public:
  CWrongbookListener(const CString& paperId, const CString& extraId, const WindowOpeners& openers);
  int OnStart(int needsDownload) override;
  void OnSuccess() override;
  void OnProgress(float percent) override;
  void OnFail() override;
  bool IsAlive() override;

 private:
  HWND mainWindow_;
  CString paperId_, extraId_;
  const WindowOpeners openers_;
  std::atomic<bool> started_{false};
};

class CPPRCheckListener : public IPaperV2Listener {
 public:
  CPPRCheckListener(const CString& paperId, HWND toolWindow);
  int OnStart(int needsDownload) override;
  void OnSuccess() override;
  void OnProgress(float percent) override;
  void OnFail() override;
  bool IsAlive() override;

 private:
  HWND toolWindow_;
  CString paperId_;
  std::atomic<bool> started_{false};
};
