#pragma once
// CWriteWndController: the main window's page controller of the read-write tabs ("Write",
// module type "10", and "WriteExam", "12": one class, the module type decides the rows). A column
// option (or "no_col_init", the list without a column filter) fills "Write_List" with the
// module type's RW_Struct rows; a row's "WorkItem" loads that exam behind the loading window
// (WriteUtil::LoadWriteExam), which then asks the main window for the selection window (1252,
// type "10") or the exam's home page (1227).
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

struct MainFrameFeeds;
class WriteSharedData;

class CWriteWndController : public CWndController {
 public:
  // The openers are the main window's (ControllerInputs::openers): the exam's loading window
  // and its notices open through them; the exam's requests go through requests (a copy of the
  // main window's services' request services); the loaded exam is published in the run's shared
  // read-write record (which outlives the page).
  CWriteWndController(DuiLib::CPaintManagerUI* paintManager, const CString& moduleType, const WindowOpeners& openers,
                      const JobServices::Requests& requests, WriteSharedData& shared);
  ~CWriteWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override {}

  // The list of the module type's papers, of one column when the text is not empty.
  void FillPaperList(DuiLib::CPaintManagerUI* pm, const CString& column);
  // A row's open button ("WorkItem"): the row's number as the paper id, then the exam loaded.
  void OnWorkItemClick(const CString& suffix, int number, DuiLib::TNotifyUI& msg);

  const CString& ModuleType() const { return m_moduleType; }
  const CString& CurrentPaperId() const { return m_text2; }

 private:
  CString m_moduleType;
  DuiLib::CControlUI* m_rowTemplate = nullptr;  // "Write_SortListItemCtrl", looked up once
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  WriteSharedData& m_shared;
};

// Registers the controller class "CWriteWndController" and the main window's score refresh of a
// read-write exam (1255), which opens its loading window through the run's openers and sends its
// request through the run's request services (both kept by reference: the start-up sets them
// after the registration); both publish in the run's shared read-write record.
void RegisterWriteController(ControllerMakers& makers, MainFrameFeeds& feeds, const WindowOpeners& openers,
                             const JobServices::Requests& requests, WriteSharedData& shared);
