#include "client/popups/score_rank_frames.h"

#include <cstdio>

#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/core/string_util.h"
#include "client/db/homework_list.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/popups/score_rank_data.h"
#include "platform/win/clock.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

// ---- the score tip ---------------------------------------------------------------------------

std::string CScoreBestTipsFrame::MessageOf(double score, bool better) {
  char text[256];
  std::snprintf(text, sizeof text,
                better ? "本次练习成绩为%.0lf分，超过历史最佳成绩，总分已同步更新" : "本次练习成绩为%.0lf分，未超过上次，已保留最佳成绩",
                score);
  return text;
}

void CScoreBestTipsFrame::InitWindow() {
  ::SetTimer(m_hWnd, kCloseTimer, 3000, nullptr);
  if (CControlUI* bg = m_pm.FindControl("HorMain"))
    bg->SetAttribute("bkimage", m_better ? "Common\\Bg_ScoreGood.png" : "Common\\Bg_ScoreBad.png");
  SetControlText("LbMsg", MessageOf(m_score, m_better));
  RECT self{};
  ::GetWindowRect(m_hWnd, &self);
  const int width = self.right - self.left;
  RECT owner{};
  if (m_owner != nullptr) ::GetWindowRect(m_owner, &owner);
  RECT target = owner;
  int offset = -200;
  if (m_anchor != nullptr) {
    const RECT a = m_anchor->GetPos();
    target = RECT{a.left + owner.left, a.top + owner.top, a.right + owner.left, a.bottom + owner.top};
    offset = -50;
  }
  const int left = target.left + (target.right - target.left) / 2 - width / 2;
  ::SetWindowPos(m_hWnd, nullptr, left, target.bottom + offset, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

LRESULT CScoreBestTipsFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kCloseTimer) {
    ::KillTimer(m_hWnd, kCloseTimer);
    Close(1);
  }
  bHandled = FALSE;  // the message goes on to the paint manager
  return 0;
}

LRESULT CScoreBestTipsFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  if ((wParam & 0xFFF0) == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  auto maximised = [this] { return (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) != 0; };
  const bool wasZoomed = maximised();
  const LRESULT res = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  const bool zoomed = maximised();
  if (zoomed != wasZoomed) {
    if (CControlUI* max = m_pm.FindControl("BtnMax")) max->SetVisible(!zoomed);
    if (CControlUI* restore = m_pm.FindControl("BtnRestore")) restore->SetVisible(zoomed);
  }
  return res;
}

LRESULT CScoreBestTipsFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) {
    bHandled = TRUE;
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

void CScoreBestTipsFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") Close(1);
  else if (name == "BtnMin") ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  else if (name == "BtnMax") ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  else if (name == "BtnRestore") ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

// ---- the excellent list ----------------------------------------------------------------------

CScoreRankFrame::CScoreRankFrame(std::string homeworkId, std::string planId, const SPCache& studyPlans,
                                 const WindowOpeners& openers, const JobServices::Requests& requests, const SignedInSessionRecord& session)
    : m_homeworkId(std::move(homeworkId)),
      m_planId(std::move(planId)),
      m_homeworkMode(!m_homeworkId.empty()),
      m_planMode(!m_planId.empty()),
      m_openers(openers),
      m_requests(requests),
      m_session(session) {
  if (m_planMode) m_plan = CStudyPlanHandler::GetPlanById(studyPlans, m_planId.c_str());
}

CScoreRankFrame::~CScoreRankFrame() { *m_alive = false; }

void CScoreRankFrame::InitWindow() {
  if (!m_homeworkMode && !m_plan) {
    VEK_LOG(LOG_ERROR, "cannot find plan data [%s]", m_planId.c_str());
    HWND self = m_hWnd;
    CMessageWindow::Post(self, [this, self, alive = m_alive] {
      if (!*alive) return;
      const char* text = "数据异常, 请重试";
      const SIZE size = ControlDisplay::MeasureText(&m_pm, text, 0);
      m_openers.ShowWarning(self, 0, text, 3000, size.cx + 80, 100);
      if (*alive) Close(1);
    });
    return;
  }
  if (m_homeworkMode) {
    SetControlText("TxtTitle", "优秀作业排行榜");
    SetControlText("TxtNoData", "暂无完成优秀作业的同学");
  } else {
    char title[64];
    std::snprintf(title, sizeof title, "%s优秀榜", m_plan->class_id != 0 ? "班级" : "市区");
    SetControlText("TxtTitle", title);
    SetControlText("TxtNoData", "暂无同学进入优秀榜");
  }
  char rate[96];
  std::snprintf(rate, sizeof rate, "得分率≥%.0f%%,名单不分先后",
                ProgramConfigRecord::ClientSettings(m_requests.config).homework_rank_rate);
  SetControlText("Rate", rate);
  StartLoad(false);
}

void LoadHomeworkRank(const JobServices::Requests& requests, const std::string& homeworkId,
                      std::vector<RankEntry>& list, RankEntry& own, const UserRow& account) {
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(homeworkId.c_str(), homework);
  const CString asked = !homework.ParentHWID.IsEmpty() ? homework.ParentHWID : CString(homeworkId.c_str());
  HomeworkList::GetRankList(asked, list, own, account, requests.config);
  const float threshold = ProgramConfigRecord::ClientSettings(requests.config).homework_rank_rate;
  if (own.accountId.empty() && homework.AvgPoint > threshold - 0.00001) {
    own.accountId = account.Account.GetString();
    own.score = homework.AvgPoint;
    own.rate = homework.AvgPoint;
    own.name = CStringUtil::AnsiToUtf8String(account.Name).GetString();
  }
}

void LoadPlanRank(const JobServices::Requests& requests, const SPStruct& plan, std::vector<RankEntry>& list,
                  RankEntry& own, const UserRow& account) {
  std::vector<SPExcellentItem> reply;
  CStudyPlanHandler::GetPlanExcellentFromServer(requests, plan.id, plan.class_id, 1, 100, reply);
  const std::string self = account.Account.GetString();
  if (plan.is_excellent) {
    own.accountId = self;
    own.name = CStringUtil::AnsiToUtf8String(account.Name).GetString();
  }
  // The current student is never listed twice.
  for (const SPExcellentItem& item : reply) {
    RankEntry e;
    e.userId = std::to_string(item.user_id);
    e.accountId = std::to_string(item.account_id);
    e.name = item.name;
    if (e.accountId != self) list.push_back(e);
  }
}

void CScoreRankFrame::StartLoad(bool wait) {
  // A thread of its own: the UI thread never waits for it, and a result for a window that has
  // gone is dropped.
  const HWND self = m_hWnd;
  const std::string homeworkId = m_homeworkMode ? m_homeworkId : std::string();
  const SPPlan plan = m_plan;
  std::weak_ptr<bool> alive = m_alive;
  const UserRow account = m_session.Account();
  win::JobExecutor::Program().Run([this, self, homeworkId, plan, wait, alive, account, openers = m_openers, requests = m_requests] {
    std::vector<RankEntry> list;
    RankEntry own;
    if (!homeworkId.empty()) LoadHomeworkRank(requests, homeworkId, list, own, account);
    else if (plan) LoadPlanRank(requests, *plan, list, own, account);
    if (wait) {
      ::Sleep(500);
      openers.CloseLoading(0);
    }
    CMessageWindow::Post(self, [this, alive, list = std::move(list), own] {
      auto token = alive.lock();
      if (!token || !*token) return;
      Fill(list, own);
    });
  });
}

void CScoreRankFrame::Fill(const std::vector<RankEntry>& list, const RankEntry& own) {
  CTabLayoutUI* tab = FindTabLayout("tab_main");
  if (tab == nullptr) return;
  auto* heads = static_cast<CContainerUI*>(m_pm.FindControl("RankHeads"));
  if (heads != nullptr && heads->GetInterface("Container") == nullptr) heads = nullptr;
  // A refresh replaces the rows of the last load.
  if (heads != nullptr) heads->RemoveAll();
  const bool hasOwn = !own.accountId.empty();
  if (list.empty() && !hasOwn) {
    tab->SelectItem(0);
    return;
  }
  tab->SelectItem(1);
  std::vector<CControlUI*> rows = BuildControlsFromLayout("ScoreRankItem", static_cast<int>(list.size()) + (hasOwn ? 1 : 0));
  if (heads != nullptr) ApplyThinScrollBar(heads);
  size_t next = 0;
  auto addRow = [&](const RankEntry& e, const char* head) {
    if (next >= rows.size()) return;
    CControlUI* row = rows[next++];
    if (CControlUI* h = m_pm.FindSubControlByName(row, "Head")) h->SetBkImage(head);
    if (CControlUI* n = m_pm.FindSubControlByName(row, "Name"))
      n->SetText(CStringUtil::Utf8ToAnsiString(e.name.c_str()).GetString());
    if (heads != nullptr) heads->Add(row);
    else delete row;
  };
  if (hasOwn) addRow(own, "Homework\\Head_Yellow.png");
  for (const RankEntry& e : list) addRow(e, "Homework\\Head_Grey.png");
  for (; next < rows.size(); ++next) delete rows[next];
}

void CScoreRankFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "close") Close(0);
  else if (name == "BtnMin") ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CScoreRankFrame::OnLink(TNotifyUI& msg) {
  if (msg.pSender == nullptr || std::string(msg.pSender->GetClass()) != "TextUI") return;
  CTextUI* text = static_cast<CTextUI*>(msg.pSender);
  const CDuiString* content = text->GetLinkContent(static_cast<int>(msg.wParam));
  if (content == nullptr || *content != "refresh") return;
  StartLoad(true);
  m_openers.ShowLoading(m_hWnd, 0, 0);
}
