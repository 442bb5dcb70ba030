#pragma once
// CListenListFrame: the listening paper list of one unit ("ListenListFrame",
// "Layout\Listen\ListenListFrame.xml"). One row per paper of the unit
// ("Layout\Listen\ListenListItem.xml"): its name, "New" badge (while the service marks it new
// and the student has not begun it), progress (the score in place of
// "$point$" with five stars once complete, "已完成n%" and "继续练习" while partly done, "未练习"
// and "开始练习" before), and for a paper of two or more section types the section button that
// asks the main window for its section selector (1182). "Action" and the stars open the paper
// through the listening handler; "CloseBtn" asks the main window to close the list (1228).
#include <memory>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/db/resource_tables.h"
#include "client/practice/listen/listen_handler.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CListenListFrame : public FrameSkeleton {
 public:
  // The unit's paper publish number; the homework id (empty outside a homework).
  // The services are the run's (the paper handler's score synchronisation); the openers a copy of
  // the run's (the paper handler's windows, and the main window the list posts to).
  CListenListFrame(const CString& unitPubNo, const CString& homeworkId, const JobServices& services,
                   const WindowOpeners& openers);
  DuiLib::LPCTSTR GetWindowClassName() const override { return "ListenListFrame"; }
  // Registers the frame class "CListenListFrame" (message 1211's opener: unit, homework).
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers);

  // Fills the list (only when "MainFrame" and "UnitName" exist); a unit without rows stays empty.
  void FillList();
  // One row from a paper of the unit; false (the row left out) without "PaperName", "Score" or
  // "Action".
  bool FillRow(DuiLib::CControlUI* row, const ResourceDetailRow& paper);
  // The score text of a completed paper: the percentage of its points ("%.0lf", "0" for a full
  // point below 0.0001) in place of "$point$".
  static CString ScoreText(const CString& layoutText, const ResourceDetailRow& paper);

 protected:
  const char* LayoutFile() const override { return "Layout\\Listen\\ListenListFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override { FillList(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_unitPubNo;
  CString m_homeworkId;
  std::shared_ptr<CListenHandler> m_handler;
  // The run's account services (a copy), whose study context's current resource the unit's rows
  // are looked up under.
  const JobServices::Accounts m_accounts;
  const WindowOpeners m_openers;
};
