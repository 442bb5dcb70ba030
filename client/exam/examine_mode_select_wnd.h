#pragma once
// The exam mode selection window the main window opens over itself for an exam paper: the
// paper's name, its last score against the maximum, and buttons for checking scores, the
// simulated test and practice. From 500 ms after creation it keeps the main window disabled
// (it behaves modally) until "CloseBtn" enables it again, asks it to refresh the paper (1140
// with a heap copy of the publish number) and closes.
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CExamineModeSelectWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerDisableMain = 1034;
  static constexpr int kWidth = 252;
  static constexpr int kHeight = 285;

  // The openers carry the run's main window, which the window keeps disabled and hands the paper
  // back to; the previous score shown comes from the score tables in use of the tables handed (the
  // run's job services' tables; not filled: the ordinary ones).
  CExamineModeSelectWnd() = default;
  CExamineModeSelectWnd(const WindowOpeners& openers, const JobServices::Tables& tables)
      : m_openers(openers), m_tables(tables) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekExamineModeSelectWnd"; }

  void SetPaperName(const CString& name) { m_paperName = name; }
  void SetPaperPubNo(const CString& pubNo) { m_pubNo = pubNo; }

  // Creates the window over the main window ("ExamineModeSelectWnd", 252 x 285, centred) and
  // shows it. The window deletes itself when closed.
  static CExamineModeSelectWnd* Open(HWND mainWindow, const CString& paperName, const CString& pubNo);
  // Registers the frame class "CExamineModeSelectWnd" (arguments: paper name, publish number); the
  // run's openers outlive the maker.
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Tables& tables);

  // What the buttons choose: 1 check scores, 2 simulated test, 3 practice. Nothing is opened here.
  virtual void OnModeSelected(int mode) { (void)mode; }
  // The telemetry of the mode buttons; records nothing.
  virtual void TrackModeEvent(const char* event) { (void)event; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineModeSelect.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;

 private:
  HWND MainWindow() const;

  WindowOpeners m_openers;
  JobServices::Tables m_tables;
  CString m_paperName;
  CString m_pubNo;
  int m_colorSample = 0;
};
