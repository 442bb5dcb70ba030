#pragma once
// PageRouter: the main window's page controller and the pages it routes to. It owns the one
// current controller (made from the run's registry of controller makers by the module table, replaced and deleted here),
// the navigation option of the page now shown, and the page container "SortOption" that each
// opener empties and fills; the new controller gets its first notification. It also runs the
// controller-specific refreshes of a return to the main window (1228) and the "Return" button.
#include <functional>
#include <memory>

#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
class COptionUI;
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class CControllerMgr;
class CWndController;
class AdvertStore;
class CHomepageHandler;
class CStudyInfoHandler;
class CMainHandler;
class WrongbookBadges;
struct ControllerInputs;
struct JobServices;
class ProgramConfigRecord;
class DubData;
class SPCache;
class CurrentStudyPlan;
class FrameMakers;
class ControllerMakers;
class CHomeworkTime;
struct RunState;
class SignedInSessionRecord;
class CStudyContext;

class PageRouter {
 public:
  // The handlers the main window keeps for its life (filled at its initialisation) and lends to
  // the pages it routes to.
  struct Handlers {
    const std::shared_ptr<CHomepageHandler>& homepage;
    const std::shared_ptr<CStudyInfoHandler>& studyInfo;
    const std::shared_ptr<CMainHandler>& main;
  };
  // The main window's paint manager, its handlers, its wrong-answer book marks and the run's
  // services, window openers, registry of living controllers, study plan cache, current study plan
  // and dubbing data the
  // pages get, its program configuration, its homework use-time keeper, the run's flags and its
  // signed-in session, its study context, its adverts and the run's registries of frame and
  // controller makers (all outlive the part).
  PageRouter(DuiLib::CPaintManagerUI& pm, Handlers handlers, WrongbookBadges& wrongbook, const JobServices& services,
             const WindowOpeners& openers, CControllerMgr& controllers, const ProgramConfigRecord& config,
             SPCache& studyPlans, const CurrentStudyPlan& currentStudyPlan, CHomeworkTime& homeworkTime, DubData& dubs, RunState& run,
             SignedInSessionRecord& session, CStudyContext& study, const AdvertStore& adverts,
             const FrameMakers& makers, const ControllerMakers& controllerMakers)
      : pm_(pm), handlers_(handlers), wrongbook_(wrongbook), services_(services), openers_(openers),
        controllers_(controllers), config_(config), studyPlans_(studyPlans),
        currentStudyPlan_(currentStudyPlan), homeworkTime_(homeworkTime),
        dubs_(dubs), run_(run), session_(session), study_(study), adverts_(adverts), makers_(makers),
        controllerMakers_(controllerMakers) {}
  ~PageRouter();
  PageRouter(const PageRouter&) = delete;
  PageRouter& operator=(const PageRouter&) = delete;

  // The main window's handle and its "Return" button (window initialisation).
  void Bind(HWND main);

  CWndController* Current() const { return controller_; }
  // Replaces the current controller (the previous one is deleted first).
  void SetController(CWndController* controller);
  // The navigation option of the page now shown.
  DuiLib::COptionUI* CurrentOption() const { return option_; }
  void SetCurrentOption(DuiLib::COptionUI* option) { option_ = option; }
  // The current option from a control (null when it is none or not an option).
  void SetCurrentOption(DuiLib::CControlUI* control);

  // Attaches a value to a tab option (its tag), which the controller factory takes when the
  // option's page opens (1244: the forecast kind on "Track").
  static void AttachOptionValue(DuiLib::CControlUI* option, int value);
  // The attached value, detached; the fallback when none is attached.
  static int TakeOptionValue(DuiLib::CControlUI* option, int fallback);

  // ---- the controller factory ------------------------------------------------------------------
  // Makes the current controller fit the module name: kept when it is of the row's class,
  // else replaced; untouched for a name without a row. No notification is sent.
  void CreateController(CString moduleName, CString moduleText);
  // A new controller for "Tbxl", "Mnks" or "Zxxl" (not installed), or null.
  CWndController* CreateTrainingController(const CString& name);
  // A module page without column tabs: the factory, then "no_col_init" to the controller.
  void OpenModuleController(const CString& pageName, DuiLib::TNotifyUI& msg, const CString& moduleText);
  // The current controller gets a fresh notification of the type (nothing without one).
  void SendFirstNotification(const char* type, DuiLib::CControlUI* sender);
  // The page container "SortOption" emptied and given the page (deleted when the container is
  // missing).
  bool PutPage(DuiLib::CControlUI* page);
  // The page container emptied and given the layout file's page (none when it cannot be built).
  bool PutLayoutPage(const char* layoutFile);
  // The sender becomes the current option; a new controller of the class (given the handler
  // slot when one is passed) replaces the current one and gets the notification as the type.
  void InstallPageController(const char* classKey, ControllerInputs inputs, DuiLib::TNotifyUI& msg,
                             const char* type, std::shared_ptr<CMainHandler> handler = nullptr);

  // ---- the page openers ------------------------------------------------------------------------
  // The training tabs ("Tbxl", "Zxxl", "Mnks"): their page, the sender as the current option and
  // their controller with "init".
  void ShowTrainingPage(const CString& name, DuiLib::TNotifyUI& msg);
  // The home tab: the home page handler's kept page put back (built once), its controller with
  // "InitHomepage".
  void ShowHomePage(DuiLib::TNotifyUI& msg);
  void ShowMessagePage(DuiLib::TNotifyUI& msg);
  void ShowStudyInfoPage(DuiLib::TNotifyUI& msg);
  // Stores UIConfig/WrongbookNew "1" only when the "new" marker was shown.
  void ShowWrongbookPage(bool flag);
  void ShowKeybookPage(DuiLib::TNotifyUI& msg);
  void OnKeybookOption(const CString& optionName);
  // "Layout\NewNotebook.xml", "Layout\StudyCenter.xml", "Layout\SkillAdvance.xml" with their
  // controllers; the sender becomes the current option.
  void ShowNewNotebookPage(DuiLib::TNotifyUI& msg);
  void ShowStudyCenterPage(DuiLib::TNotifyUI& msg);
  void ShowSkillAdvancePage(DuiLib::TNotifyUI& msg);
  // The Me page (entry 2, 3, 4: the profile; 3 and 4 with the e-mail or phone change clicked).
  void OpenMePage(int entry);
  void OpenTeacherPage(const CString& accountId, const CString& returnPage, bool changeMode);
  // A class button of the Me page: the teacher page of the class's account (with the network).
  void OpenClassPageFromMe(const CString& name);
  // The selected column tab selected again, or "no_col_init" (sender "Return") without one.
  void ReselectModuleTab();
  // "Return": the Me page by its user data, the homework's expired tab, else the current
  // option selected again.
  void OnReturnClick();

  // ---- a return to the main window (1228) ------------------------------------------------------
  // The refreshes in their order, each only for the class of the controller current when the
  // return began (one is required); the examination list has the main window centred first in
  // the exam simulation mode. True when the classroom paper's frame or the dub list was shown
  // again (the main window is left as it is).
  bool RunReturnRefreshes(WPARAM wParam, LPARAM lParam, const std::function<void()>& centreMain);
  // Ends the use timing of the homework the student returns from (see ReturnToHomework).
  void StopHomeworkTiming(const CString& homeworkId);

 private:
  // A new controller of the class from the factory, with the run's services in its inputs.
  CWndController* MakeController(const char* classKey, ControllerInputs inputs) const;
  void ReturnToHomework(CWndController* controller, LPARAM lParam);
  void ReturnToWrite(CWndController* controller);
  void ReturnToExamine(CWndController* controller, const std::function<void()>& centreMain);
  // 0 when the classroom paper's hidden frame was shown again, -1 otherwise.
  int ReshowCcPaperFrame(CWndController* controller);
  void ReturnToStudyCenter(CWndController* controller) const;
  void ReturnToSkillAdvance(CWndController* controller) const;
  bool ReshowDubList();

  DuiLib::CPaintManagerUI& pm_;
  Handlers handlers_;
  WrongbookBadges& wrongbook_;
  const JobServices& services_;
  const WindowOpeners openers_;
  CControllerMgr& controllers_;
  const ProgramConfigRecord& config_;
  SPCache& studyPlans_;
  const CurrentStudyPlan& currentStudyPlan_;
  CHomeworkTime& homeworkTime_;
  DubData& dubs_;
  // The run's flags (whether an item window of a homework still runs), handed on to the pages.
  RunState& run_;
  SignedInSessionRecord& session_;
  // The run's study context, handed on to the pages.
  CStudyContext& study_;
  const AdvertStore& adverts_;
  const FrameMakers& makers_;
  // The run's registry of page controller makers: the pages' controllers are made from it and
  // recognised by it.
  const ControllerMakers& controllerMakers_;
  HWND main_ = nullptr;
  DuiLib::CControlUI* return_ = nullptr;
  DuiLib::COptionUI* option_ = nullptr;
  CWndController* controller_ = nullptr;
  CString controllerType_;  // the module type CreateController made the current controller with
};
