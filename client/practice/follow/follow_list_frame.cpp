/*
 * Builds the follow-reading list of one unit: a row for each text with its kind, introduction,
 * score and stars, and opens a text when its row is clicked. InitWindow fills the list once
 * through InitUnitList, and FillItem writes each row and stores the text's PaperPubNo as user data
 * on its clickable controls. OnClick reads that number back and hands it to OpenText, which
 * prepares the text and posts a request to the main window. The pages are thus linked by messages,
 * not by direct calls.
 */
#include "client/practice/follow/follow_list_frame.h"

#include <memory>

#include "client/core/choose_scores.h"
#include "client/core/main_wnd_records.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/mainframe/wnd_controller.h"
#include "client/paper/paper_util.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

CString CFollowListFrame::WindowTitle() { return ProductTexts::PageTitle("-课文跟读"); }

// The maker expects the unit key as argument 0 and the homework id as argument 1. The lambda holds
// services and openers by reference, so both must outlive the registered maker.
void CFollowListFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers) {
  makers.Register("CFollowListFrame", [&services, &openers](const FrameArgs& args) {
    auto* frame = new CFollowListFrame(args.Get<CString>(0), args.Get<CString>(1), services, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CFollowListFrame::CFollowListFrame(const CString& unitKey, const CString& homeworkId, const JobServices& services,
                                   const WindowOpeners& openers)
    : m_unitKey(unitKey), m_homeworkId(homeworkId), m_services(services), m_openers(openers) {}

CFollowListFrame::~CFollowListFrame() = default;

const std::vector<std::string>& CFollowListFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

void CFollowListFrame::InitWindow() { InitUnitList(); }

// An average of 95 or more gives five stars despite small rounding errors; anything lower goes to
// the shared star rating.
double CFollowListFrame::StarValue(double avgPoint) {
  return avgPoint > 94.99999 ? 5.0 : CWndController::StarRating(avgPoint);
}

// Gives the score as a whole percentage: 45 of 60 points becomes "75". A total of zero or nearly
// zero returns "0" before the division.
CString CFollowListFrame::PointText(double point, double totalPoint) {
  if (totalPoint < 0.0001) return "0";
  CString text;
  text.Format("%.0lf", point / totalPoint * 100);
  return text;
}

void CFollowListFrame::InitUnitList() {
  CControlUI* main = m_pm.FindControl("MainFrame");
  CControlUI* unitName = m_pm.FindControl("UnitName");
  auto* list = main != nullptr ? static_cast<CContainerUI*>(main->GetInterface("Container")) : nullptr;
  if (list == nullptr || unitName == nullptr) return;
  list->EnableScrollBar(true, false);
  ApplyThinScrollBar(list);
  std::vector<ResourceDetailRow> rows;
  CResourceDetailTable::getUnitRows(m_unitKey, rows, false, m_services.accounts.CurrentResource());
  // A unit without rows leaves the heading and the list as the layout made them.
  if (rows.empty()) return;
  unitName->SetVisible(true);
  unitName->SetText(CStringUtil::ReplaceLineBreaks(rows.front().UnitName).GetString());
  unitName->SetFixedWidth(180);
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  for (const ResourceDetailRow& row : rows) {
    CControlUI* item = builder.Create("Layout\\Follow\\FollowListItem.xml", nullptr, &callback, &m_pm, nullptr);
    if (item == nullptr) continue;
    // The list has not taken the item yet, so a row that cannot be filled must be deleted here.
    if (!FillItem(item, row)) {
      delete item;
      continue;
    }
    list->Add(item);
  }
}

// Returns false before changing anything when one of the five required controls is missing. The
// badge and the stars are optional and are skipped when absent.
bool CFollowListFrame::FillItem(CControlUI* item, const ResourceDetailRow& row) {
  auto sub = [&](const char* name) { return m_pm.FindSubControlByName(item, name); };
  CControlUI* type = sub("FollowType");
  CControlUI* name = sub("PaperName");
  CControlUI* content = sub("Content");
  CControlUI* score = sub("Score");
  CControlUI* action = sub("Action");
  if (type == nullptr || name == nullptr || content == nullptr || score == nullptr || action == nullptr) return false;
  if (row.FollowType == 1) type->SetBkImage("Follow\\Icon_Essay.png");
  if (row.FollowType == 2) type->SetBkImage("Follow\\Icon_Dialog.png");
  name->SetText(row.PaperName.GetString());
  // New while the service marks it so and the student has not begun it (no completion, no points).
  if (CControlUI* badge = sub("New")) {
    badge->SetVisible(row.IsNew == 1 && row.CompleteRate < 0.00001 && row.Point < 0.00001);
  }
  // The introduction is outside text: escaped for the kit's markup.
  content->SetText(("{p 5}" + CTextUI::EscapeMarkup(row.Introduction.str()) + "{/p}").c_str());
  score->SetUserData(row.PaperPubNo.GetString());
  if (row.CompleteRate > 99.9999) {
    // The layout's score text is a template with two markers. PointText already yields a
    // percentage, so the total shown is 100 whatever TotalPoint is.
    CString text = score->GetText().c_str();
    text.Replace("$point$", PointText(row.Point, row.TotalPoint));
    text.Replace("$total_point$", "100");
    score->SetText(text.GetString());
    // The score's colour tells its band (the layout's green would call 0 good).
    score->SetAttribute("textcolor", ScoreBands::GetScoreColorByRatio(row.TotalPoint, row.Point, 1).GetString());
    const double stars = StarValue(row.AvgPoint);
    for (int j = 1; j <= 5; ++j) {
      CString starName;
      starName.Format("ItemStar_%d", j);
      CControlUI* star = sub(starName.GetString());
      if (star == nullptr) continue;
      star->SetUserData(row.PaperPubNo.GetString());
      star->SetVisible(true);
      // With 3.5 stars, positions 1 to 3 are on, position 4 is half because 3.5 exceeds 3.499999,
      // and position 5 is off.
      star->SetBkImage(stars >= j               ? "ListItem\\Bg_ListItem_SortList_Star_On.png"
                       : stars > j - 0.500001 ? "ListItem\\Bg_ListItem_SortList_Star_Half.png"
                                                : "ListItem\\Bg_ListItem_SortList_Star_Off.png");
    }
  } else {
    score->SetText("未练习");
    score->SetEnabled(false);
  }
  // The width is fitted only now because both branches above have just changed the text.
  ControlDisplay::FitLabelWidth(score, &m_pm);
  action->SetUserData(row.PaperPubNo.GetString());
  return true;
}

// "Action" opens the study page, while the score and the stars open the result page. Other senders
// are ignored.
void CFollowListFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "CloseBtn") {
    const HWND main = m_openers.MainWindow();
    if (main != nullptr) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    return;
  }
  const bool star = name.Find("ItemStar") >= 0;
  if (name != "Action" && name != "Score" && !star) return;
  OpenText(CString(msg.pSender->GetUserData().c_str()), name != "Action");
}

// Returns false without posting when the download fails or the score sync gives a nonzero result.
bool CFollowListFrame::OpenText(const CString& paper, bool resultPage) {
  // The download window with its retry confirm; the overlay layer closes whatever came of it.
  const bool ready = CPaperUtil::AskRetryOnFailure(m_hWnd, paper, false, m_services, m_openers);
  m_openers.CloseTransLayoutFrame();
  if (!ready || ChooseScores::SyncScore(m_hWnd, paper, "0", m_services, m_openers) != 0) return false;
  RECT rc{};
  if (::GetWindowRect(m_hWnd, &rc)) m_openers.NotePageRect(rc);
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = paper;
  request->name = m_homeworkId;
  if (!resultPage) return PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_STUDY, std::move(request));
  // Only the result page's request asks for recreation and carries this list's title in the extra
  // part.
  request->recreate = true;
  auto extra = std::make_unique<MainWndMsgExtra>();
  extra->text = WindowTitle();
  return PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_RESULT, std::move(request), std::move(extra));
}
