// The study plan window: its view modes, loads, history list and navigation.
#include "client/practice/study/study_plan_frame.h"

#include <cstdio>
#include <utility>

#include "client/dialogs/layout_template.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/practice/study/study_plan_open.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/current_study_plan.h"
#include "client/ui/paging_layout_ui.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

CString FromUtf8(const CString& text) { return CStringUtil::Utf8ToAnsiString(text.GetString()); }

}  // namespace

// The limits sit just under 80 and 60, so an average that rounding leaves slightly short still
// counts: 79.99995 gives "#00CF6B" like 80, while 79.5 gives "#FFA70E" and 59.5 gives "#FA4F4F".
const char* StudyPlanScoreColour(double value) {
  if (value > 79.9999) return "#00CF6B";
  if (value > 59.9999) return "#FFA70E";
  return "#FA4F4F";
}

void CStudyPlanFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, SPCache& studyPlans,
                                    const WindowOpeners& openers) {
  // The maker keeps references, so the services, the cache and the openers must outlive it.
  makers.Register("CStudyPlanFrame", [&services, &studyPlans, &openers](const FrameArgs&) {
    auto* frame = new CStudyPlanFrame(services, studyPlans, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void RegisterStudyPlanFrames(FrameMakers& makers, const JobServices& services, SPCache& studyPlans,
                             const WindowOpeners& openers, CurrentStudyPlan& currentStudyPlan) {
  CStudyPlanFrame::RegisterMaker(makers, services, studyPlans, openers);
  // The module entries read the current plan from the cache; the tag shows the homework still
  // to do (the second counter less the first).
  currentStudyPlan.SetReader([&studyPlans]() -> std::shared_ptr<const StudyPlanCounts> {
    // The plan is looked up inside the reader, not when the reader is set, so a read sees what the
    // cache holds then; no plan gives null. With 3 of 5 done the counters become 3 and 5, which
    // leaves 2 for the tag.
    const SPPlan plan = CStudyPlanHandler::GetCurrentPlan(studyPlans);
    if (!plan) return nullptr;
    auto counts = std::make_shared<StudyPlanCounts>();
    counts->complete_count = plan->complete_count;
    counts->homework_count = plan->homework_count;
    counts->completion = plan->complete;
    counts->avg_point = plan->avg_point;
    counts->first_day_count = plan->complete_count;
    counts->second_day_count = plan->homework_count;
    return counts;
  });
}

CStudyPlanFrame::CStudyPlanFrame(const JobServices& services, SPCache& studyPlans, const WindowOpeners& openers)
    : m_handler(studyPlans, services.requests), m_openers(openers), m_session(services.requests.session) {
  m_handler.SetWindowOperations(StudyPlanOpen::Operations(services, m_openers));
}

// Expiry of the weak pointers alone is not enough: a posted callback keeps the token locked while
// it runs, and the frame may be destroyed during a loading window opened inside it. The token then
// still exists, and its false value tells RunLoading to stop.
CStudyPlanFrame::~CStudyPlanFrame() { *m_alive = false; }

std::int64_t CStudyPlanFrame::Now() const { return CTimeUtil::GetTickMs(false); }

CContainerUI* CStudyPlanFrame::Container(const char* name) {
  CControlUI* c = m_pm.FindControl(name);
  return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("Container")) : nullptr;
}

void CStudyPlanFrame::InitWindow() {
  m_handler.plan_window = m_hWnd;
  if (CControlUI* pager = m_pm.FindControl("LyPlanListPage")) {
    m_pager = static_cast<CPagingLayoutUI*>(pager->GetInterface("PagingLayout"));
  }
  std::weak_ptr<bool> alive = m_alive;
  if (m_pager != nullptr) {
    m_pager->SetCallback([this, alive](CPagingLayoutUI*, int, int pageIndex) {
      if (auto a = alive.lock(); a && *a) OnPageChanged(pageIndex);
    });
    m_pager->SetCurPage(0);
  }
  // After WM_CREATE has returned, so that the modal loading window does not open inside it.
  CMessageWindow::Post(m_hWnd, [this, alive] {
    if (auto a = alive.lock(); a && *a) LoadInitialPlan();
  });
}

bool CStudyPlanFrame::RunLoading(std::function<int()> task, int* code) {
  const WindowOpeners openers = m_openers;
  // The task runs as a job while the modal ShowLoading waits here; CloseLoading hands over the
  // task's return value, which is read as ShowLoading's result. The job captures copies and not
  // this, since the frame may be destroyed meanwhile, and a task passed in must keep to the same
  // rule.
  win::JobExecutor::Program().Run([openers, task = std::move(task)] { openers.CloseLoading(task()); });
  std::weak_ptr<bool> alive = m_alive;
  const int result = m_openers.ShowLoading(m_hWnd, 0, 0);
  auto token = alive.lock();
  // False means the frame is gone: the caller must return without touching a member. A failed task
  // still gives true, with its result in *code.
  if (!token || !*token) return false;
  if (code != nullptr) *code = result;
  return true;
}

// ---- loads --------------------------------------------------------------------------------------

bool CStudyPlanFrame::LoadCurrentPlan() {
  int code = -1;
  // The job gets the address of the cache, which comes from outside the frame, and its own copy of
  // the requests, so it does not depend on the frame.
  SPCache* plans = &m_handler.Cache();
  if (!RunLoading([plans, requests = m_handler.Requests()] {
        return CStudyPlanHandler::LoadCurrentPlan(requests, *plans, [] {});
      }, &code)) {
    return false;
  }
  if (code != 0) {
    // False covers both a destroyed frame and a failed load whose retry page is already up, so
    // callers just return.
    ShowRetry("OpCurr");
    return false;
  }
  return true;
}

void CStudyPlanFrame::LoadInitialPlan() {
  if (!LoadCurrentPlan()) return;
  ShowPlan(CStudyPlanHandler::GetCurrentPlan(m_handler.Cache()));
}

void CStudyPlanFrame::SwitchView(const CString& name) {
  if (name == "OpCurr") {
    if (!LoadCurrentPlan()) return;
    // Set only after a successful load; this also takes the window off the retry page when its
    // button led here.
    SetViewMode(0);
    ShowPlan(CStudyPlanHandler::GetCurrentPlan(m_handler.Cache()));
  } else if (name == "OpHist") {
    int code = -1;
    const int page = m_pager != nullptr ? m_pager->GetCurPage() : 0;
    if (!RunLoading([plans = &m_handler.Cache(), requests = m_handler.Requests(), page] {
          return CStudyPlanHandler::GetPlanListFromServer(requests, *plans, 2, page, CString(), CString());
        }, &code)) {
      return;
    }
    if (code != 0) {
      ShowRetry("OpHist");
      return;
    }
    // The order matters: ShowHistoryList changes to mode 3 when there is no history, and a later
    // SetViewMode(1) would replace that message.
    SetViewMode(1);
    ShowHistoryList();
  }
}

void CStudyPlanFrame::OnPageChanged(int pageIndex) {
  std::weak_ptr<bool> alive = m_alive;
  // A page turn opens no loading window here, and the reply may come after the frame is gone,
  // hence the token test.
  m_handler.RequestHistoryPage(pageIndex, [this, alive] {
    if (auto a = alive.lock(); a && *a) ShowHistoryList();
  });
}

void CStudyPlanFrame::OpenHistoryPlan(const CString& planId) {
  if (!RunLoading(
          [plans = &m_handler.Cache(), requests = m_handler.Requests(), planId] {
            CStudyPlanHandler::LoadPlanDetail(requests, *plans, planId);
            return 0;
          },
          nullptr)) {
    return;
  }
  SetViewMode(2);
  ShowPlan(CStudyPlanHandler::GetPlanById(m_handler.Cache(), planId));
}

void CStudyPlanFrame::OnRefresh() {
  switch (m_handler.view_mode) {
    case 0:
      SwitchView("OpCurr");
      break;
    case 1:
      SwitchView("OpHist");
      break;
    case 2: {
      if (!m_shown) return;
      // Copied because messages handled during the loading window may change m_shown.
      const CString id = m_shown->id;
      if (!RunLoading(
              [plans = &m_handler.Cache(), requests = m_handler.Requests(), id] {
                CStudyPlanHandler::GetPlanListFromServer(requests, *plans, 0, 0, CString(), id);
                return 0;
              },
              nullptr)) {
        return;
      }
      // The history now holds only this plan; a plan the reply no longer has stays as shown.
      if (SPPlan fresh = CStudyPlanHandler::GetPlanById(m_handler.Cache(), id)) m_shown = fresh;
      ShowPlan(m_shown);
      break;
    }
    default:
      break;  // the message and retry pages
  }
}

// ---- modes and pages ----------------------------------------------------------------------------

void CStudyPlanFrame::SetViewMode(int mode) {
  struct Mode {
    int page;
    int top;
    int viewType;  // 1 shown, 0 hidden, -1 unchanged
    bool homeworkBackground;
  };
  // Indexed by mode: 0 the current plan, 1 the history list, 2 one history plan, 3 a message, 4
  // the retry page. Modes 0 and 2 share tab page 0; mode 2 differs by its background and hides the
  // view type control. Callers pass the index as a number, so the rows must keep their order.
  static const Mode kModes[] = {
      {0, kTallTop, 1, false}, {1, kShortTop, 1, false}, {0, kTallTop, 0, true},
      {2, kShortTop, -1, false}, {3, kShortTop, -1, false},
  };
  // A mode outside 0 to 4 changes nothing, not even view_mode, which OnRefresh and the close
  // button go by.
  if (mode < 0 || mode >= static_cast<int>(std::size(kModes))) return;
  const Mode& m = kModes[mode];
  m_handler.view_mode = mode;
  if (CTabLayoutUI* tab = FindTabLayout("TabMain")) tab->SelectItem(m.page);
  if (CControlUI* top = m_pm.FindControl("LyTop")) {
    top->SetFixedHeight(m.top);
    char image[160];
    if (m.homeworkBackground) {
      std::snprintf(image, sizeof image, "%s", kHomeworkBackground);
    } else {
      // kPlanBackground is the format and takes the height just set, so the picture follows the
      // top's size.
      std::snprintf(image, sizeof image, kPlanBackground, m.top);
    }
    top->SetAttribute("bkimage", image);
  }
  if (m.viewType >= 0) {
    if (CControlUI* viewType = m_pm.FindControl("LyPlanViewType")) viewType->SetVisible(m.viewType == 1);
  }
  // The plan's header fills the tall top only.
  if (CControlUI* head = m_pm.FindControl("LyPlanHead")) head->SetVisible(m.top == kTallTop);
}

void CStudyPlanFrame::ShowMessage(const CString& text) {
  SetViewMode(3);
  SetControlText("LbErrorMsg", text.GetString());
}

void CStudyPlanFrame::ShowRetry(const CString& optionName) {
  SetViewMode(4);
  // The button carries the name of the view that failed; OnClick hands it to SwitchView, so
  // "OpHist" loads the history again.
  if (CControlUI* retry = m_pm.FindControl("BtnRetry")) retry->SetUserData(optionName.GetString());
}

// ---- the history list ---------------------------------------------------------------------------

CControlUI* CStudyPlanFrame::BuildHistoryEntry(const SPStruct& plan) {
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  // The entry is built detached: null when the layout gives no control, otherwise the caller adds
  // it to the list. Parts are looked up inside this entry because all entries use the same names.
  CControlUI* entry = builder.Create("layout\\StudyPlan\\HistItem.xml", nullptr, &callback, &m_pm, nullptr);
  if (entry == nullptr) return nullptr;
  auto sub = [&](const char* name) { return m_pm.FindSubControlByName(entry, name); };
  auto text = [&](const char* name, const CString& value) {
    if (CControlUI* c = sub(name)) c->SetText(value.GetString());
  };
  text("LbHistPlanType", plan.type == 0 ? "周计划" : "月计划");
  text("LbHistEndTime", CTimeUtil::FormatTimestamp(plan.end, true, "") + "截止");
  text("LbHistPlanName", FromUtf8(plan.name));
  // The cast drops the fraction: 66.7 shows as 66.
  if (auto* progress = dynamic_cast<CProgressUI*>(sub("SirProgress"))) progress->SetValue(static_cast<int>(plan.complete));
  CString count;
  count.Format("完成: %d/%d", plan.complete_count, plan.homework_count);
  text("LbHistCompCount", count);
  if (CControlUI* button = sub("BtnHistItem")) button->SetUserData(plan.id.GetString());
  // With offline other than 0 this mark keeps the layout's own visibility. It needs overtime 0 and
  // the second mark overtime 1, so the two conditions never hold together.
  if (plan.offline == 0) {
    if (CControlUI* c = sub("LbOvertime1")) c->SetVisible(plan.allow_overtime == 1 && plan.overtime == 0 && !plan.is_complete);
  }
  if (CControlUI* c = sub("LbOvertime2")) c->SetVisible(plan.allow_overtime == 1 && plan.overtime == 1);
  auto* status = dynamic_cast<CTabLayoutUI*>(sub("TabScoreStatus"));
  if (plan.is_complete) {
    if (status != nullptr) status->SelectItem(0);
    if (CControlUI* average = sub("LbHistAvgPoint")) {
      // The label's user data holds the template, which gets the colour first and the average
      // second: 85 goes in as "#00CF6B" and 85.
      average->SetText(FormatLayoutTemplate(average->GetUserData(),
                                            {std::string(StudyPlanScoreColour(plan.avg_point)), plan.avg_point})
                           .c_str());
    }
    ControlDisplay::SetStarIcons(sub("HistScoreLayout"), plan.avg_point);
  } else if (status != nullptr) {
    status->SelectItem(1);
  }
  return entry;
}

void CStudyPlanFrame::ShowHistoryList() {
  // Builds from the cache and sends no request, so the close button can return to the list without
  // loading. Without plans it changes to mode 3 and returns before the list is touched.
  if (CStudyPlanHandler::GetHistoryPlanCount(m_handler.Cache()) == 0) {
    ShowMessage("当前暂无历史计划");
    return;
  }
  if (m_pager != nullptr) m_pager->SetTotalCount(CStudyPlanHandler::GetPlanTotalCount(m_handler.Cache()));
  CContainerUI* list = Container("TilePlanList");
  if (list == nullptr) return;
  SetThinVScrollBar(list);
  // Old entries go first, or a page turn would add to the former page.
  list->RemoveAll();
  for (const SPPlan& plan : CStudyPlanHandler::GetHistoryPlans(m_handler.Cache())) {
    if (CControlUI* entry = BuildHistoryEntry(*plan)) list->Add(entry);
  }
  list->SetScrollPos(SIZE{0, 0});
}

// ---- messages and notifications -----------------------------------------------------------------

LRESULT CStudyPlanFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  // The follow-up message reloads whatever view is open. For other messages bHandled becomes
  // FALSE, so that they are not taken as dealt with here.
  if (uMsg == WM_STUDY_PLAN_FOLLOW_UP) {
    OnRefresh();
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

void CStudyPlanFrame::Notify(TNotifyUI& msg) {
  // Hovering over an entry's button colours the border of its parent. These two events end here;
  // the rest must reach the base class.
  if ((msg.sType == DUI_MSGTYPE_MOUSEENTER || msg.sType == DUI_MSGTYPE_MOUSELEAVE) && msg.pSender != nullptr &&
      msg.pSender->GetName() == "BtnHistItem") {
    if (CControlUI* parent = msg.pSender->GetParent()) {
      parent->SetAttribute("bordercolor", msg.sType == DUI_MSGTYPE_MOUSEENTER ? "#FFAAF1B1" : "#FFF5F5F5");
    }
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CStudyPlanFrame::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender != nullptr) SwitchView(msg.pSender->GetName().c_str());
}

void CStudyPlanFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // Name and data are copied before acting, since a branch below may rebuild the list and remove
  // the sender's row.
  const CString name = msg.pSender->GetName().c_str();
  const CString data = msg.pSender->GetUserData().c_str();
  if (name == "BtnClose") {
    if (m_handler.view_mode == 2) {
      SetViewMode(1);
      ShowHistoryList();
      return;
    }
    // The main window refreshes its page and its plan entries; the window stays as it is.
    const HWND main = m_openers.MainWindow();
    ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    ::PostMessage(main, WM_REBUILD_MODULE_ENTRIES, 0, 0);
  } else if (name == "BtnHistItem") {
    OpenHistoryPlan(data);
  } else if (name == "BtnRetry") {
    SwitchView(data);
  } else if (name == "BtnInfo") {
    // Without a plan in m_shown the click does nothing. The remark is converted from UTF-8 here,
    // as plan names are in the list.
    if (m_shown) m_handler.ShowPlanRemark(m_hWnd, FromUtf8(m_shown->remark));
  } else if (name == "BtnRank") {
    if (m_shown) m_openers.ShowScoreRank(m_hWnd, "", m_shown->id.GetString());
  } else if (name == "BtnCheckDetail" || name == "BtnCheckScore") {
    OnWorkItemClick(name, data);
  } else if (name == "BtnAction") {
    OnActionClick();
  }
}
