#pragma once
// CExamineWndController: the list pages whose papers are plain ResourceDetail rows of one type
// ("Examine" 1, "Special" 3, "ListenExam" 88, "UnitExam" 92, "ListenSync" 104). The page's list
// "Examine_List" shows the rows of the study context's resource and the selected column; a click
// on a row's "WorkItem" opens the paper.
#include <map>
#include <memory>

#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class CExamineHandler;
class CStudyContext;

class CExamineWndController : public CWndController {
 public:
  // The page lists the papers of the run's study context's current resource (as it is now).
  // The openers are the page's: a paper opens through them (its resume question).
  CExamineWndController(DuiLib::CPaintManagerUI* paintManager, const CString& type, const CStudyContext& study, const WindowOpeners& openers);
  ~CExamineWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  const CString& Type() const { return m_type; }

 private:
  void OnClick(const CString& suffix, int number);
  void ShowColumnlessList(DuiLib::CPaintManagerUI* pm);
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& column);

  DuiLib::CControlUI* m_sortList = nullptr;
  std::map<CString, CString> m_map;
  CString m_type;
  std::shared_ptr<CExamineHandler> m_examineHandler;
};

void RegisterExamineController(ControllerMakers& makers);
