/*
 * Fills a window with one row per paper of a unit and turns clicks on a row into requests. FillRow
 * writes the paper's publish number into the user data of the row's controls, and OnClick reads it
 * back from the sender, so no list of papers is kept after filling. Opening goes to the
 * CListenHandler the frame holds; closing and choosing a section are posted to the main window and
 * are dropped when there is none.
 */
#include "client/practice/listen/listen_list_frame.h"

#include "client/core/message_payload.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/wnd_controller.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

CControlUI* Sub(CPaintManagerUI& pm, CControlUI* parent, const char* name) {
  return parent != nullptr ? pm.FindSubControlByName(parent, name) : nullptr;
}

}  // namespace

CListenListFrame::CListenListFrame(const CString& unitPubNo, const CString& homeworkId, const JobServices& services,
                                   const WindowOpeners& openers)
    : m_unitPubNo(unitPubNo),
      m_homeworkId(homeworkId),
      m_handler(std::make_shared<CListenHandler>(services, openers)),
      m_accounts(services.accounts),
      m_openers(openers) {}

void CListenListFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers) {
  // The maker holds both references, so services and openers must outlive the registration. The
  // arguments are positional: unit publish number, then homework id.
  makers.Register("CListenListFrame", [&services, &openers](const FrameArgs& args) {
    auto* frame = new CListenListFrame(args.Get<CString>(0), args.Get<CString>(1), services, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CListenListFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

CString CListenListFrame::ScoreText(const CString& layoutText, const ResourceDetailRow& paper) {
  CString percent;
  // The test keeps a paper without points from dividing by zero; otherwise 45 of 60 points turns
  // $point$ into 75.
  if (paper.TotalPoint < 0.0001) {
    percent = "0";
  } else {
    percent.Format("%.0lf", paper.Point / paper.TotalPoint * 100);
  }
  CString text = layoutText;
  text.Replace("$point$", percent.GetString());
  return text;
}

void CListenListFrame::FillList() {
  auto* list = dynamic_cast<CContainerUI*>(m_pm.FindControl("MainFrame"));
  CControlUI* unitName = m_pm.FindControl("UnitName");
  if (list == nullptr || unitName == nullptr) return;
  list->SetAttribute("vscrollbar", "true");
  ApplyThinScrollBar(list);
  std::vector<ResourceDetailRow> papers;
  CResourceDetailTable::getUnitRows(m_unitPubNo, papers, false, m_accounts.CurrentResource());
  // The unit name below is taken from the first paper, so there must be one.
  if (papers.empty()) return;
  unitName->SetMouseEnabled(false);
  unitName->SetText(CStringUtil::ReplaceLineBreaks(papers.front().UnitName).GetString());
  unitName->SetMaxWidth(180);
  const std::vector<CControlUI*> rows = BuildControlsFromLayout("Listen\\ListenListItem", static_cast<int>(papers.size()));
  // Both bounds are checked because fewer rows than papers may have been built.
  for (std::size_t i = 0; i < rows.size() && i < papers.size(); ++i) {
    // In the list first: the row's controls take the window's paint manager.
    list->Add(rows[i]);
    // A row that lacks a required control is taken out again, so no half-filled row stays in the
    // list.
    if (!FillRow(rows[i], papers[i])) list->Remove(rows[i]);
  }
}

bool CListenListFrame::FillRow(CControlUI* row, const ResourceDetailRow& paper) {
  CControlUI* name = Sub(m_pm, row, "PaperName");
  CControlUI* score = Sub(m_pm, row, "Score");
  CControlUI* action = Sub(m_pm, row, "Action");
  if (name == nullptr || score == nullptr || action == nullptr) return false;
  name->SetText(paper.PaperName.GetString());
  score->SetUserData(paper.PaperPubNo.GetString());
  action->SetUserData(paper.PaperPubNo.GetString());
  const double complete = paper.CompleteRate;
  // Completion is a floating-point percentage, so a value just under 100 already counts as
  // complete.
  const bool completed = complete > 99.9999;
  if (completed) {
    // The score control's own layout text is the template, so it must be read before it is
    // overwritten; a row can be filled this way only once.
    score->SetText(ScoreText(CString(score->GetText().c_str()), paper).GetString());
    // The score's colour tells its band (the layout's green would call 0 good).
    score->SetAttribute("textcolor", ScoreBands::GetScoreColorByRatio(paper.TotalPoint, paper.Point, 1).GetString());
  } else if (complete > 0) {
    CString text;
    // Rounded to a whole percent: 42.6 reads 已完成43%.
    text.Format("已完成%.0f%%", complete);
    score->SetText(text.GetString());
    action->SetText("继续练习");
  } else {
    score->SetText("未练习");
    action->SetText("开始练习");
  }
  // The width is fitted after the branches above because they set the final text.
  ControlDisplay::FitLabelWidth(score, &m_pm);
  score->SetMouseEnabled(false);
  // New while the service marks it so and the student has not begun it: the rows come from the
  // local copy of the service's list, whose mark stays until the list is fetched again, while the
  // completion and points are the student's own as soon as an answer is stored (the main window's
  // unit rows judge by the same rule).
  if (CControlUI* badge = Sub(m_pm, row, "New")) {
    badge->SetVisible(paper.IsNew == 1 && complete < 0.00001 && paper.Point < 0.00001);
  }
  // The publish number goes along because OnClick reads it from the user data of a clicked star.
  if (completed) CWndController::ShowStars(row, paper.AvgPoint, &paper.PaperPubNo);
  // A paper of two or more section types can be practised by section.
  if (CControlUI* sections = Sub(m_pm, row, "BtnSection")) {
    std::vector<SecTypeTotal> types;
    CTblOpr::getSectionTypeTotals(paper.PaperPubNo, types);
    sections->SetVisible(types.size() >= 2);
    sections->SetUserData(paper.PaperPubNo.GetString());
  }
  return true;
}

void CListenListFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  const CString paper(msg.pSender->GetUserData().c_str());
  if (name == "CloseBtn") {
    HWND main = m_openers.MainWindow();
    if (main != nullptr) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  } else if (name == "Action" || name.find("ItemStar") != std::string::npos) {
    // A sender whose name contains ItemStar comes here as well as Action.
    m_handler->OpenPaper(m_hWnd, paper, m_homeworkId, name != "Action");
  } else if (name == "BtnSection") {
    HWND main = m_openers.MainWindow();
    if (main != nullptr) msgpayload::PostText<WM_OPEN_LISTEN_SELECT>(main, paper.str(), 0);
  }
}
