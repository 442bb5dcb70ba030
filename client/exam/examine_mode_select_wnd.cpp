/*
 * Lets the user choose what to do with one exam paper. InitWindow reads the paper's name and
 * publish number to fill the controls, so both must be set before the window is created, as Open
 * and the registered maker do. It also starts a timer whose single tick disables the main window.
 * OnClick then either enables the main window and closes, or passes a mode number to
 * OnModeSelected, which derived classes can override.
 */
#include "client/exam/examine_mode_select_wnd.h"

#include <cstdio>

#include "client/core/common_frame_thread.h"
#include "client/core/message_payload.h"
#include "client/core/score_bands.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

// "%.2lf" of the value plus 0.00001, trailing zeros (and a bare point) removed.
std::string ScoreText(double value) {
  char text[64];
  // The small addition lifts values that binary storage keeps just under a half: 2.675 is held as
  // 2.67499..., and so gives "2.68" instead of "2.67".
  std::snprintf(text, sizeof(text), "%.2lf", value + 0.00001);
  std::string s = text;
  // Trimming stops at the point, so zeros of the whole part survive: 100 goes from "100.00" to
  // "100." to "100", and 85.5 gives "85.5".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

// Characters of a UTF-8 text (its wide length).
int WideLength(const CString& text) {
  // Bytes of the form 10xxxxxx continue a character and are skipped, so three Chinese characters
  // in nine bytes count as 3.
  int n = 0;
  for (unsigned char c : text.str())
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

const std::vector<std::string>& CExamineModeSelectWnd::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

HWND CExamineModeSelectWnd::MainWindow() const { return m_openers.MainWindow(); }

CExamineModeSelectWnd* CExamineModeSelectWnd::Open(HWND mainWindow, const CString& paperName, const CString& pubNo) {
  auto* wnd = new CExamineModeSelectWnd;
  wnd->SetPaperName(paperName);
  wnd->SetPaperPubNo(pubNo);
  if (wnd->Create(mainWindow, "ExamineModeSelectWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, kWidth, kHeight) ==
      nullptr) {
    // With no window there is no closing that would delete the object, so it is deleted here.
    delete wnd;
    return nullptr;
  }
  wnd->CenterWindow();
  wnd->ShowWindow(true);
  return wnd;
}

void CExamineModeSelectWnd::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                          const JobServices::Tables& tables) {
  // The openers are captured by reference and must stay alive as long as the maker; the tables are
  // copied into it.
  makers.Register("CExamineModeSelectWnd", [&openers, tables](const FrameArgs& args) {
    auto* wnd = new CExamineModeSelectWnd(openers, tables);
    wnd->SetPaperName(args.Get<CString>(0));
    wnd->SetPaperPubNo(args.Get<CString>(1));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

void CExamineModeSelectWnd::InitWindow() {
  ::SetTimer(m_hWnd, kTimerDisableMain, 500, nullptr);
  CString colorSample;
  CConfigTable::GetValue("User", "ColorSample", colorSample);
  m_colorSample = std::atoi(colorSample.GetString());

  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(m_pubNo, &row, "", false, "");
  // Past scores decide the layout: with them the score labels are filled and the title bar takes
  // the score's colour, without them the score controls are hidden.
  if (CTblOpr::hasHistoryScores(m_pubNo, m_tables.HomeworkTables())) {
    const CString colour = ScoreBands::GetScoreColorByRatio(row.TotalPoint, row.Point, 1);
    if (CControlUI* prev = m_pm.FindControl("PrevScore")) {
      prev->SetText(ScoreText(row.Point).c_str());
      prev->SetFixedWidth(30);
      prev->SetAttribute("textcolor", colour.GetString());
    }
    if (CControlUI* max = m_pm.FindControl("MaxScore")) {
      max->SetText(ScoreText(row.TotalPoint).c_str());
      max->SetFixedWidth(30);
    }
    if (CControlUI* title = m_pm.FindControl("TitleBar")) title->SetAttribute("bkcolor", colour.GetString());
  } else {
    for (const char* name :
         {"PrevScore", "MaxScore", "CheckScoreBtn", "PrevScoreDesc1", "PrevScoreDesc2", "PrevScoreDesc3"}) {
      if (CControlUI* c = m_pm.FindControl(name)) c->SetVisible(false);
    }
    // With the score row gone, the paper's name gets a top padding of 15.
    if (CControlUI* text = m_pm.FindControl("ItemText")) {
      RECT padding = text->GetPadding();
      padding.top = 15;
      text->SetPadding(padding);
    }
  }
  if (CControlUI* text = m_pm.FindControl("ItemText")) {
    // A name of up to 7 characters gets font 3, from 8 on font 2.
    if (auto* label = dynamic_cast<CLabelUI*>(text)) label->SetFont(WideLength(m_paperName) < 8 ? 3 : 2);
    CString shown = m_paperName;
    // The pair "\r\n" is replaced first, otherwise it would turn into two spaces. The tooltip
    // keeps the line breaks.
    shown.Replace("\r\n", " ");
    shown.Replace("\n", " ");
    shown.Replace("\r", " ");
    text->SetText(shown);
    text->SetToolTip(m_paperName);
  }
}

LRESULT CExamineModeSelectWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kTimerDisableMain) {
    ::KillTimer(m_hWnd, kTimerDisableMain);
    if (HWND main = MainWindow()) ::EnableWindow(main, FALSE);
  }
  return 0;
}

void CExamineModeSelectWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    HWND main = MainWindow();
    if (main != nullptr) {
      ::EnableWindow(main, TRUE);
      msgpayload::Post<WM_PAPER_ROW_REFRESH>(main, CCommonFrameThread::PaperRowKey(m_pubNo));
    }
    ::PostMessage(m_hWnd, WM_CLOSE, 1, 0);
  } else if (name == "CheckScoreBtn") {
    OnModeSelected(1);
  } else if (name == "SimulateModeButton") {
    TrackModeEvent("Event_Exam_SimMode");
    OnModeSelected(2);
  } else if (name == "PracticeModeButton") {
    TrackModeEvent("Event_Exam_PracMode");
    OnModeSelected(3);
  }
}

void CExamineModeSelectWnd::OnSelectChanged(TNotifyUI&) {}
