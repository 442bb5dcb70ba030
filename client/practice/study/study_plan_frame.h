#pragma once
// CStudyPlanFrame: the window in which the student follows study plans ("StudyPlanFrame",
// "Layout\StudyPlan.xml", opened by the main window's 1303 through the window factory's maker
// "CStudyPlanFrame" and found by its window class). Two views the student switches with the
// options "OpCurr" and "OpHist": the current plan and the paged history of earlier plans; an
// earlier plan opens in the plan view over the homework background, and "BtnClose" then goes
// back to the list.
//
// View modes (the handler's view_mode): 0 current plan, 1 history list, 2 one history plan,
// 3 message page, 4 retry page; SetViewMode sets the page of "TabMain", the height and
// background of "LyTop" and whether "LyPlanViewType" shows.
//
// Every load the student waits for runs its request on a background thread that ends by closing
// the modal loading window with the request's code; a non-zero result is a failure. The first
// load is queued after WM_CREATE. The pager's page requests run without the loading window and
// come back through the UI-thread task window. Message 1304 reloads what the mode shows.
//
// What the plan view shows of a plan and what its buttons do is study_plan_view.cpp.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/server/study_plan.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CurrentStudyPlan;
class CPagingLayoutUI;

class CStudyPlanFrame : public FrameSkeleton {
 public:
  // Top heights and backgrounds of "LyTop".
  static constexpr int kTallTop = 245;
  static constexpr int kShortTop = 77;
  static constexpr const char* kPlanBackground =
      "file='StudyPlan\\Bg_StudyPlan.png' dest='0,0,960,%d' xtiled='true' ytiled='true'";
  static constexpr const char* kHomeworkBackground = "file='Homework\\Bg_Homework_Homepage.png' dest='0,0,960,209'";

  // A window over the run's services (a plan's homework paper prepared) and its study plan cache,
  // which outlive it and its jobs; it opens its windows through the openers (a copy).
  CStudyPlanFrame(const JobServices& services, SPCache& studyPlans, const WindowOpeners& openers);
  ~CStudyPlanFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "StudyPlanFrame"; }
  // Registers the frame class "CStudyPlanFrame" (no arguments); each window gets the services and
  // the openers and is over the cache.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, SPCache& studyPlans,
                            const WindowOpeners& openers);

  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;

  // ---- the window ---------------------------------------------------------------------------
  // The first load of the current plan (queued after WM_CREATE): the plan, the message page
  // without one, or the retry page for "OpCurr".
  void LoadInitialPlan();
  // "OpCurr": the current plan (mode 0); "OpHist": the history page the pager shows (mode 1);
  // a failed load shows the retry page for that name. Other names: nothing.
  void SwitchView(const CString& name);
  // The pager chose a page (0-based): requested without the loading window, then the list.
  void OnPageChanged(int pageIndex);
  // The history list drawn from the cache, or "当前暂无历史计划".
  void ShowHistoryList();
  // One history plan in the plan view (mode 2), drawn even when its detail failed.
  void OpenHistoryPlan(const CString& planId);
  // Message 1304: the load of modes 0, 1 and 2 again; nothing on the message and retry pages.
  void OnRefresh();
  void SetViewMode(int mode);
  void ShowMessage(const CString& text);
  void ShowRetry(const CString& optionName);

  // ---- the plan view (study_plan_view.cpp) ------------------------------------------------------
  // A null plan shows "当前暂无学习计划"; otherwise the plan becomes the shown one and every part
  // is drawn again.
  void ShowPlan(const SPPlan& plan);
  void ShowPlanHeader();
  void ShowClassInfo();
  void ShowCompletion();
  void ShowRemark();
  void ShowScoreArea();
  void ShowWorkItems();
  void UpdateActionButton();
  // "BtnCheckDetail" (practice) and "BtnCheckScore" (result) of a homework row.
  void OnWorkItemClick(const CString& buttonName, const CString& homeworkId);
  // "BtnAction": the first homework still to do, after the make-up reminder for a history plan
  // that allows one.
  void OnActionClick();
  // The one-time make-up reminder of the plan for this account (stored before asking): 1 go on,
  // 0 do not.
  int ConfirmOvertime(const SPStruct& plan);

  // ---- what the tests read ---------------------------------------------------------------------
  int ViewMode() const { return m_handler.view_mode; }
  const SPPlan& ShownPlan() const { return m_shown; }
  CStudyPlanHandler& Handler() { return m_handler; }
  CPagingLayoutUI* Pager() const { return m_pager; }

 protected:
  const char* LayoutFile() const override { return "Layout\\StudyPlan.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The clock of the deadline colours (seconds since 1970); tests stand in for it.
  virtual std::int64_t Now() const;

 private:
  // Runs the task on a background thread that closes the modal loading window with its result,
  // which lands in code. False when the window went while the loading window ran (then nothing
  // of the frame may be touched).
  bool RunLoading(std::function<int()> task, int* code);
  // The current plan loaded under the loading window; true when it came, false when the window
  // went meanwhile or the load failed (then the retry page for "OpCurr" shows).
  bool LoadCurrentPlan();
  // The entry of one history plan, or null when the layout cannot be built.
  DuiLib::CControlUI* BuildHistoryEntry(const SPStruct& plan);
  DuiLib::CContainerUI* Container(const char* name);

  CStudyPlanHandler m_handler;
  const WindowOpeners m_openers;
  // The run's signed-in session of the services (the one-time notices' login name); null: none.
  const SignedInSessionRecord* const m_session;
  CPagingLayoutUI* m_pager = nullptr;
  SPPlan m_shown;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The colour of an average: "#00CF6B" above 79.9999, "#FFA70E" above 59.9999, else "#FA4F4F".
const char* StudyPlanScoreColour(double value);
// The study plan's frames and seams: the window's maker, and the plan reader of the module
// entries (completion, average, and the homework done and in the plan as the counters whose
// difference the entry's tag shows) installed in the run's record of the current plan, both over
// the run's cache. Called once at start-up, with the run's services.
void RegisterStudyPlanFrames(FrameMakers& makers, const JobServices& services, SPCache& studyPlans,
                             const WindowOpeners& openers, CurrentStudyPlan& currentStudyPlan);
