#pragma once
// The card pages of the main window: "Tbxl" (CTbxlWndController, one card per module of the
// level-1 column "1") and "Mnks" (CMnksWndController, the two or three mock-test cards and the
// education-platform row). Both build their cards on "init" from the sender's paint manager;
// the start buttons carry the module name for the main window.
#include "client/mainframe/wnd_controller.h"

// A completion between 0.00001 and 1 (both excluded) shows as 1; any other value as it is.
double ShownCompletion(double complete);

class CTbxlWndController : public CWndController {
 public:
  CTbxlWndController() = default;
  ~CTbxlWndController() override;
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString&, int, DuiLib::TNotifyUI&) override {}
  // 0, or -1 when a control the cards need is missing (the cards built so far stay).
  int BuildModuleCards();

 private:
  DuiLib::CPaintManagerUI* m_pm = nullptr;
  DuiLib::CContainerUI* m_list = nullptr;
};

class CMnksWndController : public CWndController {
 public:
  CMnksWndController() = default;
  ~CMnksWndController() override;
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString&, int, DuiLib::TNotifyUI&) override {}
  int BuildCards(DuiLib::CPaintManagerUI* pm);
};

void RegisterTbxlController();
void RegisterMnksController();
