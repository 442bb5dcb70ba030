#pragma once
// CHomeworkFeedbackFrame: the window over a practice window when the student leaves a homework
// practice ("NorvaneHomeworkResultFrame", "Layout\HomeworkFeedbackFrame.xml"; maker
// "CHomeworkFeedbackFrame" with the fixed-page mode, the owner, the homework id and the close
// delay). It congratulates on a homework (or competition) completed right after it was opened,
// shows the page of "TabPage" for the ranking (0 ranked, 1 not yet, 3 without ranking) and
// closes by itself after the delay unless a rank came; with nothing to congratulate it closes
// without being shown. In fixed-page mode (an expired homework) it shows page 2, or page 4 while
// the study plan is open, and stays until closed. "BtnRanking" opens the excellent list;
// "BtnClose" tells the owner (1217) for a synchronised-practice homework.
#include <memory>
#include <string>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/practice/homework/homework_feedback_handler.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CHomeworkFeedbackFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "NorvaneHomeworkResultFrame";
  static constexpr unsigned kFixedPageDelayMs = 300;
  static constexpr unsigned kCelebrationDelayMs = 100;

  // The openers are those of the excellent list ("BtnRanking").
  // requests: the run's request services, whose session's token the rank request carries.
  CHomeworkFeedbackFrame(int fixedPage, HWND owner, const WindowOpeners& openers, const JobServices::Requests& requests);
  ~CHomeworkFeedbackFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Each frame gets a copy of the openers (the run's, kept by reference: they outlive the maker).
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests);
  // What the opener hands over: Show runs with it once the window exists.
  void SetPendingShow(const CString& homeworkId, int closeDelayMs) {
    m_pendingId = homeworkId;
    m_pendingDelay = closeDelayMs;
    m_pending = true;
  }

  // Starts the feedback: the fixed page after 300 ms, or the handler's result request.
  void Show(const CString& homeworkId, int closeDelayMs);
  // On the UI thread: fills and shows the window, or closes it.
  void ShowFeedback(bool congratulate, int isHomework, int rank);
  // The page of "TabPage" a congratulation shows.
  static int CongratulationPage(int showRank, float rankRate, double avgPoint);

 protected:
  const char* LayoutFile() const override { return "Layout\\HomeworkFeedbackFrame.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void SelectPage(int page);

  DuiLib::CTabLayoutUI* m_tabPage = nullptr;
  DuiLib::CControlUI* m_title = nullptr;
  std::unique_ptr<HomeworkFeedbackHandler> m_handler;
  HWND m_owner = nullptr;
  CString m_homeworkId;
  int m_closeDelay = 0;
  int m_fixedPage = 0;
  // What the opener handed over, for Show once the window exists.
  CString m_pendingId;
  int m_pendingDelay = 0;
  bool m_pending = false;
  const WindowOpeners m_openers;
  // The run's request services (a copy), through which the homework's row is refreshed.
  const JobServices::Requests m_requests;
};
