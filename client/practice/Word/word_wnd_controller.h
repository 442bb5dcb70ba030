#pragma once
// CWordWndController: the main window's page controller of the word tab ("Word"). A column tab
// fills "Word_List" with the column's word units (their completion), a unit's work button loads
// the unit's word list behind the loading window and opens the list window (1299).
// The unit's list goes to the run's list store; the loading window and the toast open through the
// main window's openers, the list's requests through the main window's request services (all
// handed at construction).
#include <memory>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class CWordShareHandler;
class ResourceRows;
class WordListStore;

class CWordWndController : public CWndController {
 public:
  // The run's resource rows give the active item's resource (they outlive the page).
  CWordWndController(DuiLib::CPaintManagerUI* paintManager, WordListStore& list, const WindowOpeners& openers,
                     const JobServices::Requests& requests, const ResourceRows& rows);
  ~CWordWndController() override;

  // "click" on "WorkItem" opens the unit of the number; "selectchanged" fills the column's units;
  // "no_col_init" fills the page's resource rows of the sender's type.
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  // The base's bookkeeping, then the word units of the column the sender names.
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  // The resource rows of type "1" of the column the sender names.
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

 private:
  // The rows into "Word_List" of the manager (taken over and freed); nothing without the list.
  void FillList(DuiLib::CPaintManagerUI* pm, std::vector<ResourceDetailRow*>& rows);

  std::shared_ptr<CWordShareHandler> m_share;
  const ResourceRows& m_rows;
};

// Registers the controller with the controller factory (class key "CWordWndController"); its
// controllers fill the run's list store (which outlives them) through the request services of
// the inputs' services (none: the list is not loaded).
void RegisterWordController(ControllerMakers& makers, WordListStore& list);
