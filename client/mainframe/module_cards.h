#pragma once
// The card pages of the main window: "Tbxl" (CTbxlWndController, one card per module of the
// level-1 column "1"), "Mnks" (CMnksWndController, the two or three mock-test cards and the
// education-platform row) and "Zxxl" (CZxxlWndController, the special-training overview: a
// section per skill module "2", "5", "3" with a tile per topic column). Both build their cards on "init" from the sender's paint manager;
// the start buttons carry the module name for the main window.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/db/set_column_table.h"

class ResourceRows;
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;
class CurrentStudyPlan;
class ProgramConfigRecord;

// A completion between 0.00001 and 1 (both excluded) shows as 1; any other value as it is.
double ShownCompletion(double complete);

class CTbxlWndController : public CWndController {
 public:
  // The run's resource rows, whose active item's columns the cards show (outlive the page).
  // The classroom card ("108") sums the lessons' completion rates the run's classroom record
  // gives (the maker hands the run's services' rates; none: no lessons). The study plan's card
  // shows the current plan the run's record gives (the maker hands the main window's; null: no plan).
  CTbxlWndController(const ResourceRows& rows, std::function<std::vector<double>()> classroomRates,
                     const CurrentStudyPlan* currentStudyPlan = nullptr)
      : m_rows(rows), m_classroomRates(std::move(classroomRates)), m_currentStudyPlan(currentStudyPlan) {}
  ~CTbxlWndController() override;
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString&, int, DuiLib::TNotifyUI&) override {}
  // 0, or -1 when a control the cards need is missing (the cards built so far stay).
  int BuildModuleCards();

 private:
  const ResourceRows& m_rows;
  const std::function<std::vector<double>()> m_classroomRates;
  const CurrentStudyPlan* const m_currentStudyPlan;
  DuiLib::CPaintManagerUI* m_pm = nullptr;
  DuiLib::CContainerUI* m_list = nullptr;
};

class CMnksWndController : public CWndController {
 public:
  // The openers of the platform report, the run's signed-in session (whose user type shows the
  // platform row), its resource rows (whose active item's columns name the cards) and its
  // configuration (whose client settings show the platform row; null: the defaults); all
  // outlive the page.
  CMnksWndController(const WindowOpeners& openers, const SignedInSessionRecord& session, const ResourceRows& rows,
                     const ProgramConfigRecord* config)
      : m_openers(openers), m_session(session), m_rows(rows), m_config(config) {}
  ~CMnksWndController() override;
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString&, int, DuiLib::TNotifyUI&) override {}
  int BuildCards(DuiLib::CPaintManagerUI* pm);

 private:
  const WindowOpeners m_openers;
  const SignedInSessionRecord& m_session;
  const ResourceRows& m_rows;
  const ProgramConfigRecord* const m_config;
};

class CZxxlWndController : public CWndController {
 public:
  // The run's resource rows, whose active item's columns the overview shows (outlive the page).
  explicit CZxxlWndController(const ResourceRows& rows) : m_rows(rows) {}
  ~CZxxlWndController() override;
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  // 0, or -1 when the manager, "Zxxl_MainFrame" or "Zxxl_Item" is missing.
  int BuildOverview(DuiLib::TNotifyUI& msg);
  // The section's height; 0 for an empty list or a missing control, -1 when a tile lacks one.
  static int BuildSection(DuiLib::CPaintManagerUI* pm, DuiLib::CContainerUI* items,
                          const std::vector<SetColumnRow>& rows, const std::map<CString, double>& completes,
                          const std::map<CString, double>& averages);

 private:
  const ResourceRows& m_rows;
};

void RegisterTbxlController(ControllerMakers& makers);
void RegisterZxxlController(ControllerMakers& makers);
void RegisterMnksController(ControllerMakers& makers);
