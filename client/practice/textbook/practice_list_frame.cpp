/*
 * The window loads the rows of one unit, builds a list item for each from a shared layout and
 * stores the resource id in the item's controls. A click on an action button reads that id back,
 * so the click handler needs no link to the row data. OpenPaper then prepares the paper by one of
 * two routes, depending on its structure, and both end in the same request to the main window.
 * InitWindow must find the list container before FillList can do anything.
 */
#include "client/practice/textbook/practice_list_frame.h"

#include "client/core/choose_scores.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/paper/paper_download_mgr.h"
#include "client/practice/textbook/practice_stat_recorder.h"
#include "client/practice/textbook/practice_wnd_controller.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// A null parent gives null, so callers need to test only the result.
CControlUI* Sub(CPaintManagerUI& pm, CControlUI* parent, const char* name) {
  return parent != nullptr ? pm.FindSubControlByName(parent, name) : nullptr;
}

}  // namespace

// The services and openers are copied into the window, but the study context is kept by reference
// and read again at each fill and each opening.
CPracticeListFrame::CPracticeListFrame(const CString& unitId, const JobServices& services,
                                       const WindowOpeners& openers, const CStudyContext& study)
    : m_unitId(unitId), m_services(services), m_openers(openers), m_study(study) {}

CPracticeListFrame::~CPracticeListFrame() = default;

const std::vector<std::string>& CPracticeListFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

void CPracticeListFrame::InitWindow() {
  CControlUI* main = m_pm.FindControl("MainFrame");
  // GetInterface gives null for a control that is not a container; FillList then returns at once.
  m_list = main != nullptr ? static_cast<CContainerUI*>(main->GetInterface("Container")) : nullptr;
  m_unitName = m_pm.FindControl("UnitName");
  if (m_list != nullptr) ApplyThinScrollBar(m_list);
  FillList();
}

// 75 gives 3 whole fifths with 15 left over, so 3.5; 65 leaves 5 over and stays at 3. The result
// is not clamped: 100 gives 5.
double CPracticeListFrame::StarRating(double score) {
  const int fifths = static_cast<int>(score / 20);
  double n = fifths;
  if (score - 20 * fifths >= 10) n += 0.5;
  return n;
}

void CPracticeListFrame::FillList() {
  if (m_list == nullptr) return;
  if (!m_itemBuilder) {
    // The row layout is read once; every row is built from the parsed text.
    m_itemBuilder = std::make_unique<CDialogBuilder>();
    // This first call builds a control only to get the layout parsed; the unique_ptr destroys it
    // at once and it never enters the list.
    std::unique_ptr<CControlUI> probe(
        m_itemBuilder->Create("Layout\\Practice\\PracticeListItem.xml", nullptr, nullptr, &m_pm));
  }
  std::vector<ResourceDetailRow> rows;
  CResourceDetailTable::getUnitRows(m_unitId, rows, false, m_study.GetCurrentValue());
  // Returning before RemoveAll keeps the old items and m_rows in step, and it guarantees that
  // front() below has a row.
  if (rows.empty()) return;
  m_rows = rows;
  m_list->RemoveAll();
  CDialogBuilderCallbackEx callback;
  for (const ResourceDetailRow& row : m_rows) {
    CControlUI* item = m_itemBuilder->Create(&callback, &m_pm);
    if (item == nullptr) continue;
    FillRow(item, row);
    m_list->Add(item);
  }
  if (m_unitName != nullptr) m_unitName->SetText(CStringUtil::ReplaceLineBreaks(m_rows.front().UnitName).GetString());
}

void CPracticeListFrame::FillRow(CControlUI* item, const ResourceDetailRow& row) {
  if (CControlUI* c = Sub(m_pm, item, "ModuleName")) c->SetText(row.ModuleName.GetString());
  if (CControlUI* c = Sub(m_pm, item, "PaperName")) c->SetText(row.PaperName.GetString());
  if (CControlUI* c = Sub(m_pm, item, "New")) c->SetVisible(row.IsNew == 1);
  CControlUI* score = Sub(m_pm, item, "Score");
  CControlUI* action = Sub(m_pm, item, "Action");
  const double c = row.CompleteRate;
  const double s = row.AvgPoint;
  // Three cases follow: complete, not started (0 or less) and anything between. The complete case
  // leaves the action button's text as the layout has it.
  if (c > 99.9999) {
    CString text;
    text.Format("%.0lf分", s);
    if (score != nullptr) {
      score->SetText(text.GetString());
      // The score's colour tells its band (the layout's green would call 0 good).
      score->SetAttribute("textcolor", ScoreBands::GetScoreColor(s, 1).GetString());
    }
    if (CControlUI* star = Sub(m_pm, item, "Star")) star->SetVisible(true);
    // Above this score the star images are not touched and stay as the layout has them.
    if (s <= 94.99999) {
      const double n = StarRating(s);
      for (int i = 1; i <= 5; ++i) {
        CString name;
        name.Format("Star%d", i);
        CControlUI* star = Sub(m_pm, item, name.GetString());
        if (star == nullptr) continue;
        // With n = 3.5, stars 1 to 3 are on, star 4 is half because 3.5 is above 3.499999, and
        // star 5 is off because 3.5 is not above 4.499999. The small margin lets an exact half
        // pass the strict comparison.
        const char* image = n >= i               ? "ListItem\\Bg_ListItem_SortList_Star_On.png"
                            : n > i - 0.500001 ? "ListItem\\Bg_ListItem_SortList_Star_Half.png"
                                                 : "ListItem\\Bg_ListItem_SortList_Star_Off.png";
        star->SetBkImage(image);
      }
    }
  } else if (c <= 0) {
    if (score != nullptr) score->SetText("未练习");
    if (action != nullptr) action->SetText("开始练习");
  } else {
    CString text;
    text.Format("已完成%.0f%%", c);
    if (score != nullptr) score->SetText(text.GetString());
    if (action != nullptr) action->SetText("继续练习");
  }
  for (const char* name : {"Score", "Score2"}) {
    if (CControlUI* control = Sub(m_pm, item, name)) {
      // With the mouse disabled, the score labels do not catch clicks meant for what lies beneath
      // them.
      control->SetMouseEnabled(false);
      control->SetUserData(row.ResID.GetString());
    }
  }
  // OnClick hands this id to OpenPaper, so it must be set for every row whatever its progress.
  if (action != nullptr) action->SetUserData(row.ResID.GetString());
}

void CPracticeListFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    HWND main = m_openers.MainWindow();
    if (main != nullptr) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  } else if (name == "Action") {
    OpenPaper(CString(msg.pSender->GetUserData().c_str()));
  }
}

bool CPracticeListFrame::OpenPaper(const CString& paper) {
  const CString resId = m_study.GetCurrentValue();
  // A paper of the new structure goes through the download manager, where 0 means stop. Any other
  // paper uses the download window and then needs its scores synchronised here.
  if (CResourceDetailTable::isNewStructPaper(resId, paper)) {
    if (GetPaperDownloadMgr().Acquire(m_hWnd, paper, 4, "", "", {}, m_services, m_openers) == 0) return false;
  } else {
    // Each way out of this loop, success included, is followed by closing the trans layout frame;
    // a new exit must do the same.
    for (;;) {
      const int result = m_openers.ShowDownload(m_hWnd, paper.str());
      if (result == 0) break;
      if (result == 1) {
        m_openers.CloseTransLayoutFrame();
        return false;
      }
      const char* text = result == -1   ? "{g 1}下载失败, 请重试{/g}"
                         : result == -2 ? "{g 1}解压失败, 请重试{/g}"
                                        : "";
      if (m_openers.ShowConfirm(m_hWnd, text, "重试", "取消", 0, 0, 0) != 1) {
        m_openers.CloseTransLayoutFrame();
        return false;
      }
    }
    m_openers.CloseTransLayoutFrame();
    // Scores are synchronised only once the package is there; a non-zero result stops before the
    // main window is asked for anything.
    if (ChooseScores::SyncScore(m_hWnd, paper, "0", m_services, m_openers) != 0) return false;
  }
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = paper;
  param->recreate = true;
  param->sourceTitle = ProductTexts::PageTitle("-同步练习-列表页");
  msgpayload::Post<WM_OPEN_PRACTICE_ITEM>(m_openers.MainWindow(), std::move(param));
  PracticeStatRecorder().RecordText(paper);
  return true;
}

void RegisterPracticeFrames(FrameMakers& makers, ControllerMakers& controllers, const JobServices& services, const WindowOpeners& openers,
                            const CStudyContext& study) {
  // The maker captures references, so all three objects must still exist whenever a frame is made,
  // not just during registration.
  makers.Register("CPracticeListFrame", [&services, &openers, &study](const FrameArgs& args) {
    auto* frame = new CPracticeListFrame(args.Get<CString>(0), services, openers, study);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  RegisterPracticeController(controllers);
}
