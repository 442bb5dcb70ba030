/*
 * Runs the homework page: four tabs, a paged list of cards, the badge and the way into a single
 * homework. A tab's selectchanged event goes from Notify to OnListItemSelect and on to LoadPage,
 * which asks the feed for a page and calls FillList to draw it. The list data sits in a
 * HomeworkContext guarded by its own lock; FillList copies it out and works on the copy. Clicking
 * a card goes through OpenHomework, which prepares the content by type and posts a jump request to
 * the main window. The feeds are static functions that may be unset, so each use tests them first.
 */
#include "client/mainframe/homework_wnd_controller.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <ctime>

#include "client/core/frame_state.h"
#include "client/core/window_openers_front.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/run_state.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/dub_video_table.h"
#include "client/db/homework_context.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

std::function<void(int, int, int, int, const CString&)> HomeworkPageFeeds::postLoad;
std::function<int(const CString&, bool)> HomeworkPageFeeds::prepareReadWrite;
std::function<int(const CString&, bool)> HomeworkPageFeeds::prepareScores;
std::function<int(const CString&, bool)> HomeworkPageFeeds::prepareDubbing;
std::function<int(const CString&)> HomeworkPageFeeds::prepareScoreDetails;
std::function<int(const CString&, int)> HomeworkPageFeeds::getEssayInfo;

// Empties every feed, after which LoadPage draws what the context already holds and the Prepare
// methods return -1. A job that has already started keeps the copy of the feed it captured.
void HomeworkPageFeeds::Reset() {
  postLoad = nullptr;
  prepareReadWrite = nullptr;
  prepareScores = nullptr;
  prepareDubbing = nullptr;
  prepareScoreDetails = nullptr;
  getEssayInfo = nullptr;
}

namespace {

// The order is a contract: the position plus one is the status StatusOf gives for the same tab, so
// position 2, "Homework_Expired", is status 3. SelectTabByIndex and the pending tab index into it.
const char* const kTabs[] = {"Homework_ToBeDone", "Homework_Completed", "Homework_Expired", "Homework_Repay"};
const char* const kGradedReadingInfo = "{p 10}{g 1}分级阅读作业不支持在电脑端练习\n请在手机端查看练习{/g}{/p}";
const char* const kGreenButton = "file='Common\\Icon_Green_Button_Normal.png' corner='5,5,5,5'";

// Takes the tab name without its "Homework_" prefix. An unknown name gives 0, which
// OnListItemSelect and LoadPage treat as nothing to do.
int StatusOf(const CString& tab) {
  if (tab == "ToBeDone") return 1;
  if (tab == "Completed") return 2;
  if (tab == "Expired") return 3;
  if (tab == "Repay") return 4;
  return 0;
}

void Warn(const WindowOpeners& openers, const char* text) {
  openers.ShowWarning(openers.MainWindow(), 0, text, 3000, ItemText::EstimateTextWidth(text), 100);
}

COptionUI* AsOption(CControlUI* c) { return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr; }

CString Num(const char* format, double value) {
  CString s;
  s.Format(format, value);
  return s;
}

}  // namespace

namespace homework_card {

// An expired item shows its date, any other the time left, cut down to whole minutes. With 93784
// seconds left: 93784 / 86400 is 1 day, the remaining 7384 seconds are 2 hours, and the last 184
// are 3 minutes.
CString DeadlineText(const tag_HomeworkItem& item, std::int64_t now) {
  CString text;
  // The service's times read as UTC+8 on any machine, as the homework's own page shows them (one
  // shift, applied once); the month and day without leading zeros.
  if (item.Expire == 1) return CTimeUtil::FormatTimestamp(item.End, true, "%-m月%-d日%H:%M分截止");
  // A deadline that passed while the list was shown reads as no time left.
  const std::int64_t left = item.End > now ? item.End - now : 0;
  text.Format("%d天%d小时%d分后截止", static_cast<int>(left / 86400), static_cast<int>(left % 86400 / 3600),
              static_cast<int>(left % 3600 / 60));
  return text;
}

CString BadgeText(int count, bool* longBadge) {
  *longBadge = count >= 10;
  // Zero or less gives an empty text, which UpdateBadge reads as no badge at all. Otherwise 7 is a
  // short "7", 12 a long "12" and 120 a long "99+".
  if (count <= 0) return CString();
  if (count > 99) return "99+";
  CString s;
  s.Format("%d", count);
  return s;
}

// The count is shown exactly up to 99; from 100 on the text stays at "99+", so the hint does not
// grow with the number.
CString RepayHintText(int count) {
  if (count >= 100) return "99+个作业可以补交";
  CString s;
  s.Format("%d个作业可以补交", count);
  return s;
}

// The first column decides the scale. Columns 9, 4, 5 and 6 show the average out of 100, with "0"
// when the total is practically nothing; column 8 shows whole points; the rest show up to two
// decimals with trailing zeros dropped, so 7.50 reads 7.5.
void ScoreTexts(const tag_HomeworkItem& h, CString* score, CString* full) {
  const CString& first = h.FirstColumnID;
  if (first == "9" || first == "4" || first == "5" || first == "6") {
    *score = h.TotalPoint < 1e-4 ? CString("0") : Num("%.0lf", h.AvgPoint);
    *full = "100";
  } else if (first == "8") {
    *score = Num("%.0lf", h.Point);
    *full = Num("%.0lf", h.TotalPoint);
  } else {
    *score = CStringUtil::TrimTrailingZeros(Num("%.2lf", h.Point));
    *full = CStringUtil::TrimTrailingZeros(Num("%.2lf", h.TotalPoint));
  }
}

// The id becomes part of an attribute string with quoted values, so a quote, slash or space in it
// would change the string's meaning. "A-12" gives "Icon_Paper_A-12.png", while "a/b" or an empty
// id gives an empty string and the caller sets no image.
CString SymbolPaperImage(const CString& setId) {
  const std::string s = setId.GetString();
  if (s.empty()) return CString();
  for (unsigned char c : s) {
    if (!std::isalnum(c) && c != '_' && c != '-') return CString();
  }
  CString image;
  image.Format("file='Symbol\\Homework_Icon\\Icon_Paper_%s.png' dest='0,0,132,32' source='10,0,142,32'", s.c_str());
  return image;
}

}  // namespace homework_card

// Without a shared context the page works on its own one, so m_page can be a reference and needs
// no null test anywhere. The session, rows and hint flag are kept as references and must outlive
// the controller.
CHomeworkWndController::CHomeworkWndController(CPaintManagerUI* pm, const WindowOpeners& openers,
                                               const SignedInSessionRecord& session, ResourceRows& rows,
                                               HomeworkContext* page, std::atomic<bool>& repayHintDue)
    : m_openers(openers),
      m_session(session),
      m_resourceRows(rows),
      m_page(page != nullptr ? *page : m_ownPage),
      m_repayHintDue(repayHintDue),
      m_pm(pm) {
  m_pageKind = 1;
}

CHomeworkWndController::~CHomeworkWndController() { CloseHint(); }

CControlUI* CHomeworkWndController::Find(const char* name) const {
  return m_pm != nullptr ? m_pm->FindControl(name) : nullptr;
}

void CHomeworkWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == "windowinit" || type == "InitWindow") {
    // A pending index outside 0 to 3 falls back to the first tab. Selecting the option is what
    // starts the page, through the selectchanged event it raises.
    const char* tab = kTabs[m_pendingTab >= 0 && m_pendingTab < 4 ? m_pendingTab : 0];
    if (COptionUI* option = AsOption(Find(tab))) option->Selected(true);
  } else if (type == "click") {
    OnClick(suffix, msg);
  } else if (type == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if ((type == "mouseenter" || type == "mouseleave") && msg.pSender != nullptr &&
             msg.pSender->GetName() == "Homework_WorkItemContainer") {
    // The resting colour is kept in the card's user data, so leaving brings back the colour that
    // card had and not one fixed value for all.
    if (type == "mouseenter")
      msg.pSender->SetAttribute("bkcolor", "#FFE8FDF3");
    else
      msg.pSender->SetAttribute("bkcolor", msg.pSender->GetUserData().c_str());
  }
}

void CHomeworkWndController::OnListItemSelect(const CString& textIn, int number, TNotifyUI& msg) {
  // A number of -2 asks for the current tab again, whatever name came with the event.
  CString text = number == -2 ? m_currentTab : textIn;
  if (StatusOf(text) == 0) return;
  if (CControlUI* ret = Find("Return")) ret->SetVisible(text == "Repay");
  if (auto* tabs = static_cast<CTabLayoutUI*>(Find("Homework_TabHomeworkOption") != nullptr
                                                 ? Find("Homework_TabHomeworkOption")->GetInterface("TabLayout")
                                                 : nullptr)) {
    tabs->SelectItem(text == "Repay" ? 1 : 0);
  }
  CString teacher = "未绑定老师";
  // Without a class the line keeps the "no teacher bound" text set above; with one, it is replaced
  // by name, class, school and teacher from the active row.
  if (m_resourceRows.HasClass()) {
    const ResourceRow r = m_resourceRows.GetCurrentUserInfo();
    teacher.Format("%s（%s）班 | %s | %s老师", CStringUtil::Utf8ToAnsiString(r.Name).GetString(), r.ClassName.GetString(),
                   r.SchoolName.GetString(), (r.TeacherFirstName + r.TeacherGivenName).GetString());
  }
  if (CControlUI* info = Find("Homework_TeacherInfo")) {
    info->SetText(teacher.GetString());
    info->SetToolTip(teacher.GetString());
  }
  if (CControlUI* date = Find("Homework_DateInfo")) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    date->SetText(buf);
    // With -1 the event carries a date text in lParam. Its first 10 characters replace today's
    // date, so "2024-05-06 10:00" shows as "2024-05-06", and the whole text names the item
    // RestoreSelection selects once the list is filled.
    if (number == -1 && msg.lParam != 0) {
      const CString passed(reinterpret_cast<const char*>(msg.lParam));
      date->SetText(passed.Left(10).GetString());
      m_reselect = CString("Homework_ItemHeadImage_1") + passed;
    }
  }
  auto* pager = Find("PagHomeworkLayout") != nullptr
                    ? static_cast<CPagingLayoutUI*>(Find("PagHomeworkLayout")->GetInterface("PagingLayout"))
                    : nullptr;
  if (pager != nullptr) pager->SetCallback(nullptr);
  // A new tab starts at page 0 and sets the flag that forces a load. The same tab keeps its page,
  // and LoadPage then decides whether anything has to be fetched.
  if (text != m_currentTab) {
    m_currentTab = text;
    m_tabChanged = true;
    LoadPage(0);
  } else {
    LoadPage(pager != nullptr ? pager->GetCurPage() : 0);
  }
  const int repay = m_page.Counters().toOvertimeCount;
  // The order of the two tests matters: the exchange runs when there is something to hand in late,
  // so a count of zero leaves the hint due for later. The exchange itself makes sure that the hint
  // comes up once.
  if (repay > 0 && m_repayHintDue.exchange(false)) {
    CControlUI* expired = Find("Homework_Expired");
    RECT main{};
    ::GetWindowRect(m_pm->GetPaintWindow(), &main);
    // The control's position is relative to the window, so the window's own corner is added to get
    // screen coordinates. The tip starts at the tab's right edge, 13 pixels below its top.
    const RECT at = expired != nullptr ? expired->GetPos() : RECT{};
    m_hint = m_openers.ShowTips(m_pm->GetPaintWindow(), main.left + at.right, main.top + at.top + 13,
                                 "Homework\\Bg_Orange.png", homework_card::RepayHintText(repay).str());
  }
}

// Loads and draws one page of the current tab. The panel above the list is set first, so it
// follows the tab even when the data needs no new request and the method returns early.
void CHomeworkWndController::LoadPage(int page) {
  const int status = StatusOf(m_currentTab);
  switch (status) {
    case 1: ShowTabLayouts(1); break;
    case 2: ShowTabLayouts(0); break;
    case 3: ShowRepayCount(); break;
    case 4:
      ShowTabLayouts(0);
      MainRequests::PostMainMessage1246(m_openers.MainWindow(), "", true);
      break;
    default: return;
  }
  const bool changed = m_tabChanged;
  // The flag is used up here, so a later call for the same page is not taken for a tab change
  // again.
  m_tabChanged = false;
  HomeworkContext& ctx = m_page;
  int currentPage, currentStatus;
  std::int64_t cursorEnd = 0;
  {
    // The lock covers just this exchange with the context and is released at the end of the block,
    // before the feed runs and before FillList, which takes the same lock itself.
    vek::MutexLock lock(ctx.lock);
    currentPage = ctx.offset;
    currentStatus = ctx.status;
    // Another tab makes the current homework meaningless, so it is reset before its end time is
    // read. The cursor is then empty unless the reset item carries an end time of its own.
    if (changed || currentStatus != status) ctx.current = tag_HomeworkItem();
    cursorEnd = ctx.current.End;
  }
  // The same page of the same tab needs no work. This is also why RefreshTabs has to set the
  // change flag: without it a refresh would stop here.
  if (!changed && page == currentPage && status == currentStatus) return;
  if (HomeworkPageFeeds::postLoad) {
    // The end-time cursor: the deadline of the list's current homework, for the to-do list.
    CString cursor;
    if (status == 1 && cursorEnd > 0) cursor.Format("%lld", static_cast<long long>(cursorEnd));
    // The feed gets the page, the status, the status less one, a page size of 10 and the cursor.
    // For page 2 of the completed tab that is (2, 2, 1, 10, "").
    HomeworkPageFeeds::postLoad(page, status, status - 1, 10, cursor);
    m_openers.ShowLoading(m_pm->GetPaintWindow(), 0, 0);
  }
  switch (status) {
    case 1:
      ::PostMessage(m_openers.MainWindow(), WM_HOMEWORK_BADGE, 0, 0);
      FillList(1);
      break;
    case 2: FillList(2); break;
    case 3:
      FillList(3);
      ShowRepayCount();
      break;
    default: FillList(4); break;
  }
}

// The two panels exclude each other: 1 shows the teacher line, 2 the late hand-in line, and any
// other value, such as the 0 used here, hides both.
void CHomeworkWndController::ShowTabLayouts(int kind) {
  if (CControlUI* c = Find("Homework_TeacherInfoLayout")) c->SetVisible(kind == 1);
  if (CControlUI* c = Find("Homework_ToBeRepayLayout")) c->SetVisible(kind == 2);
}

// Shows the late hand-in line while there is something to hand in. A count of zero or less hides
// both panels, so no line with a 0 appears.
void CHomeworkWndController::ShowRepayCount() {
  const int repay = m_page.Counters().toOvertimeCount;
  if (repay <= 0) {
    ShowTabLayouts(0);
    return;
  }
  ShowTabLayouts(2);
  if (CControlUI* label = Find("Homework_ToBeSubmitCount")) {
    CString text;
    text.Format("你有%d个作业待补交，去看看", repay);
    label->SetText(text.GetString());
    label->SetAttribute("autocalcwidth", "true");
  }
}

void CHomeworkWndController::UpdateBadge(bool hide) {
  CControlUI* longBadge = Find("Homework_BadgeLong");
  CControlUI* shortBadge = Find("Homework_BadgeShort");
  if (longBadge == nullptr || shortBadge == nullptr) {
    VEK_LOG(LOG_ERROR, "m_pBadgeLabelLong is NULL or m_pBadgeLabelShort is NULL");
    return;
  }
  bool isLong = false;
  const CString text = homework_card::BadgeText(m_page.Counters().todoCount, &isLong);
  // Both labels are hidden before one is chosen, so a count that falls from 12 to 7 does not leave
  // the long label standing beside the short one.
  longBadge->SetVisible(false);
  shortBadge->SetVisible(false);
  if (text.IsEmpty() || hide) return;
  CControlUI* shown = isLong ? longBadge : shortBadge;
  shown->SetText(text.GetString());
  shown->SetVisible(true);
}

void CHomeworkWndController::FillList(int status) {
  HomeworkContext& ctx = m_page;
  std::vector<tag_HomeworkItem> rows;
  int total, page, repay;
  {
    // Everything the drawing needs is copied under one lock, so rows, total and page belong
    // together even if a load writes the context while the cards are built.
    vek::MutexLock lock(ctx.lock);
    rows = ctx.items;
    total = ctx.allCount;
    page = ctx.offset;
    repay = ctx.toOvertimeCount;
  }
  if (CControlUI* c = Find("PagHomeworkLayout")) {
    if (auto* pager = static_cast<CPagingLayoutUI*>(c->GetInterface("PagingLayout"))) {
      pager->SetTotalCount(total);
      pager->SetCallback([this](CPagingLayoutUI*, int, int index) { LoadPage(index); });
      pager->SetCurPage(page);
    }
  }
  // The badge counts homework still to be done and is hidden while the late hand-in tab is drawn.
  UpdateBadge(status == 4);
  auto* list = Find("Homework_SortListItemCtrl") != nullptr
                   ? static_cast<CContainerUI*>(Find("Homework_SortListItemCtrl")->GetInterface("Container"))
                   : nullptr;
  if (list == nullptr) return;
  list->RemoveAll();
  m_rows = std::move(rows);

  auto addPart = [list](const char* name) -> CControlUI* {
    CControlUI* part = BuildControlFromLayout(name);
    if (part != nullptr) list->Add(part);
    return part;
  };
  // Without a class there can be no list to show, so the page offers to add a teacher and stops.
  // For a special session the button is hidden, and OnClick ignores it too.
  if (status == 1 && m_resourceRows.GetCurrentUserInfo().ClassID.IsEmpty()) {
    CControlUI* part = addPart("Homework\\Homework_NoTeacher");
    if (part != nullptr && m_session.Get().special) {
      if (CControlUI* add = m_pm->FindSubControlByName(part, "Homework_AddTeacher2")) add->SetVisible(false);
    }
    return;
  }
  if (m_rows.empty()) {
    // An empty list gets the text for its status, which is the index into kEmpty. The to-do tab is
    // the exception: with late work left it shows the reminder and goes on, adding a work area
    // without cards.
    if (!(status == 1 && repay >= 1)) {
      CControlUI* part = addPart("Homework\\Homework_NoListItem");
      static const char* const kEmpty[] = {"", "没有待完成的作业", "没有已完成的作业", "没有已过期的作业", "没有待补交的作业"};
      if (CControlUI* tip = part != nullptr ? m_pm->FindSubControlByName(part, "Homework_NoItemTip") : nullptr)
        tip->SetText(kEmpty[status]);
      return;
    }
    CControlUI* part = addPart("Homework\\Homework_HwToRepay");
    if (CControlUI* tip = part != nullptr ? m_pm->FindSubControlByName(part, "Homework_RepayTip") : nullptr) {
      CString text;
      text.Format("你还有%d个作业待补交", repay);
      tip->SetText(text.GetString());
    }
  }
  CControlUI* work = addPart("Homework\\Homework_WorkListItem");
  auto* items = work != nullptr && m_pm->FindSubControlByName(work, "Homework_ItemListLayout") != nullptr
                    ? static_cast<CContainerUI*>(
                          m_pm->FindSubControlByName(work, "Homework_ItemListLayout")->GetInterface("Container"))
                    : nullptr;
  int cardHeight = 0;
  for (const tag_HomeworkItem& h : m_rows) {
    if (items == nullptr) break;
    // Offline items are left out of the late hand-in list; in the expired list they stay but lose
    // their button, see ApplyCardRules.
    if (status == 4 && h.Offline == 1) continue;
    auto* card = new CCommonControlUI("Homework\\Homework_WorkSingleItem");
    items->Add(card);
    CControlUI* layout = m_pm->FindSubControlByName(card, "Homework_WorkItemLayout");
    for (const char* name : {"Homework_WorkItemLayout", "Homework_WorkItem"}) {
      // The id is stored on both the layout and the button, because OpenHomework gets it from the
      // user data of whichever control sent the click.
      if (CControlUI* c = m_pm->FindSubControlByName(card, name)) c->SetUserData(h.HomeworkID.GetString());
    }
    // ApplyCardRules uses these parts without testing them, so a layout that lacks even one gives
    // a card without content instead of a null access. A part newly used there belongs in this
    // list.
    bool complete = true;
    for (const char* name : {"Homework_Type", "Homework_Name", "Homework_Score", "Homework_Complete_Rate",
                             "Homework_Time", "Homework_Price", "Homework_Region", "TbUnderPannel", "ExtInfo"}) {
      complete = complete && m_pm->FindSubControlByName(card, name) != nullptr;
    }
    if (complete) ApplyCardRules(card, h, status);
    cardHeight = layout != nullptr ? layout->GetFixedHeight() : 0;
    card->SetFixedHeight(cardHeight);
  }
  if (CScrollBarUI* bar = list->GetVerticalScrollBar()) {
    bar->SetAttribute("showbutton1", "false");
    bar->SetAttribute("showbutton2", "false");
  }
  // The cards stand two to a row, so the count is rounded up: 5 items give (5 + 1) / 2 = 3 rows.
  // With cards 120 high the area is 3 * (120 + 15) = 405.
  if (work != nullptr) work->SetFixedHeight(static_cast<int>((m_rows.size() + 1) / 2) * (cardHeight + 15));
  RestoreSelection(status);
}

// Turns one homework into the texts, colours and buttons of its card. The caller has checked that
// the named parts exist; parts outside that check are tested here before use.
void CHomeworkWndController::ApplyCardRules(CControlUI* card, const tag_HomeworkItem& h, int status) {
  auto sub = [this, card](const char* name) { return m_pm->FindSubControlByName(card, name); };
  CControlUI* ext = sub("ExtInfo");
  auto extText = [ext](const char* text) {
    ext->SetText(text);
    ext->SetVisible(true);
  };
  // The corner label depends on the tab. A returned homework in the to-do list asks for a redo;
  // the other branches mark failed uploads, late hand-ins and what can still be handed in.
  if (status == 1 && h.RejectScore == 1) {
    ext->SetAttribute("bkimage", kGreenButton);
    extText("需重做");
  } else if (status == 2) {
    // A dubbing whose video is not uploaded comes first, so the failure is shown even for a
    // homework that was also handed in late.
    if (ModuleNames::IsDubType(h.FirstColumnID) && !DubVideoTbl::IsVideoUploaded(h.HomeworkID, "")) {
      ext->SetAttribute("bkimage", "file='Dub\\Icon_Error.png' dest='0,3,16,19'");
      ext->SetAttribute("textcolor", "#FFFF6A6A");
      ext->SetAttribute("align", "center");
      ext->SetAttribute("autocalcwidth", "true");
      ext->SetAttribute("textpadding", "24,0,0,0");
      ext->SetAttribute("padding", "0,4,0,0");
      extText("视频上传失败");
    } else if (h.Overtime == 1) {
      ext->SetAttribute("bkimage", "file='Homework\\Icon_Tick.png' dest='9,6,21,18'");
      ext->SetAttribute("textcolor", "#828282");
      ext->SetAttribute("align", "left");
      ext->SetAttribute("textpadding", "25,3,0,0");
      ext->SetFixedWidth(70);
      extText("已补交");
    }
  } else if (status == 3 || status == 4) {
    // An offline homework keeps its place in the expired list, but the late hand-in label is
    // hidden although late work is allowed for it.
    if (status == 3 && h.Offline == 1 && h.AllowOvertime == 1) {
      ext->SetVisible(false);
    } else if (h.AllowOvertime == 1) {
      ext->SetAttribute("bkimage", kGreenButton);
      extText("补交");
    }
  }
  CControlUI* type = sub("Homework_Type");
  // The type label is for ordinary homework; a competition or a regional one hides it. Modules 2
  // and 5 use the module's name, others the column's, and columns 4 and 9 override both with one
  // fixed text.
  if (h.Competition != 1 && h.RegionName.IsEmpty()) {
    CString label = h.SetModuleID == "2" || h.SetModuleID == "5" ? CStringUtil::Utf8ToAnsiString(h.SetModuleName) : CStringUtil::Utf8ToAnsiString(h.FirstColumnName);
    if (h.FirstColumnID == "4" || h.FirstColumnID == "9") label = "同步课文";
    type->SetText(label.GetString());
  } else {
    type->SetVisible(false);
  }
  // Type 3 is treated as "11" whatever its column says, so the wait for the teacher's marking
  // below applies to it as well.
  const CString rowType = h.Type == 3 ? CString("11") : h.FirstColumnID;
  CControlUI* name = sub("Homework_Name");
  // A nameless paper of column 6 is shown by its picture. When the set id gives no usable image,
  // the name part stays without text and picture.
  if (rowType == "6" && h.Name.IsEmpty()) {
    if (CControlUI* box = sub("Homework_Name_Layout")) box->SetAttribute("inset", "1,5,0,0");
    const CString image = homework_card::SymbolPaperImage(h.SetID);
    if (!image.IsEmpty()) name->SetAttribute("bkimage", image.GetString());
  } else {
    name->SetText(CStringUtil::ReplaceLineBreaks(CStringUtil::Utf8ToAnsiString(h.Name)).GetString());
  }
  sub("Homework_Time")->SetText(homework_card::DeadlineText(h, static_cast<std::int64_t>(std::time(nullptr))).GetString());
  if (h.RegionName.IsEmpty()) {
    sub("Homework_Price")->SetVisible(h.Competition == 1);
    sub("Homework_Region")->SetVisible(false);
  } else {
    sub("Homework_Price")->SetVisible(false);
    sub("Homework_Region")->SetText(CStringUtil::Utf8ToAnsiString(h.RegionName).GetString());
  }
  // A finished homework is opened to see its result, not to be done again.
  if (CControlUI* open = sub("Homework_WorkItem")) open->SetText(h.Status == 1 ? "查看详情" : "去完成");
  auto* pannel = static_cast<CTabLayoutUI*>(sub("TbUnderPannel")->GetInterface("TabLayout"));
  CControlUI* rate = sub("Homework_Complete_Rate");
  if (h.Status == 1) {
    // Submitted but not yet marked work has no score to show, so the card turns to the progress
    // panel and says that it waits for the teacher.
    if (rowType == "11" && h.Marked == 0) {
      if (pannel != nullptr) pannel->SelectItem(1);
      rate->SetText("等待老师批阅");
    } else {
      if (pannel != nullptr) pannel->SelectItem(0);
      ShowItemScore(card, h);
    }
    // The failed mark is meant for submitted work whose deadline has not expired; an expired one
    // does not get it.
    if (h.Pass == 0 && h.Expire != 1) {
      if (CControlUI* fail = sub("LblFail")) fail->SetVisible(true);
    }
  } else {
    if (pannel != nullptr) pannel->SelectItem(1);
    CString text;
    // The order of the tests matters: expiry hides any progress, and the two ends get words of
    // their own. In between the percentage is rounded, so 45.6 shows as 46%.
    if (h.Expire == 1)
      text = "已过期";
    else if (h.Complete < 1e-9)
      text = "待完成";
    else if (h.Complete > 99.9999)
      text = "已完成100% (未提交)";
    else
      text.Format("已完成%.0f%%", h.Complete);
    rate->SetText(text.GetString());
  }
}

void CHomeworkWndController::ShowItemScore(CControlUI* card, const tag_HomeworkItem& h) {
  const CString color = ScoreBands::GetScoreColorByRatio(h.TotalPoint, h.Point, 0);
  CString score, full;
  homework_card::ScoreTexts(h, &score, &full);
  if (CControlUI* label = m_pm->FindSubControlByName(card, "Homework_Score")) {
    CString text;
    text.Format("<f 1><c %s>%s</c><c #9a9d9d>/%s分</c></f>", color.GetString(), score.GetString(), full.GetString());
    label->SetText(text.GetString());
  }
  // Each star compares the rating with its own position. A rating of 3.5 lights stars 1 to 3,
  // makes star 4 half since 3.5 is above 3.499999, and leaves star 5 off; at 3.4 star 4 stays off
  // too.
  const double stars = StarRating(h.AvgPoint);
  for (int i = 1; i <= 5; ++i) {
    CString starName;
    starName.Format("Homework_ItemStar%d", i);
    CControlUI* star = m_pm->FindSubControlByName(card, starName.GetString());
    if (star == nullptr) continue;
    star->SetVisible(true);
    star->SetBkImage(stars >= i                 ? "ListItem\\Bg_ListItem_SortList_Star_On.png"
                     : stars > i - 0.500001     ? "ListItem\\Bg_ListItem_SortList_Star_Half.png"
                                                : "ListItem\\Bg_ListItem_SortList_Star_Off.png");
  }
}

void CHomeworkWndController::RestoreSelection(int) {
  CControlUI* list = Find("Homework_SortListItemCtrl");
  // Does nothing unless a date passed to OnListItemSelect has named an item. The list must be
  // filled by now, because the item is looked up by its control name.
  if (m_reselect.IsEmpty() || list == nullptr) return;
  auto* box = static_cast<CContainerUI*>(list->GetInterface("Container"));
  if (box != nullptr) box->SetScrollPos(SIZE{0, m_rows.size() == 1 ? 122 : 0});
  if (COptionUI* option = AsOption(Find(m_reselect.GetString()))) option->Selected(true);
}

void CHomeworkWndController::RefreshTabs() {
  m_tabChanged = true;
  for (const char* name : kTabs) {
    COptionUI* option = AsOption(Find(name));
    if (option != nullptr && option->IsSelected()) {
      // Selecting an option that is already selected would be no change, so it is cleared first.
      // The second call raises the event that leads to LoadPage, where the flag set above forces a
      // new load of the current page.
      option->Selected(false);
      option->Selected(true);
      return;
    }
  }
}

void CHomeworkWndController::SelectTabByIndex(int index) {
  CControlUI* items = Find("SortOptionItems");
  // When the tab row is not on the page there is nothing to select; the to-do count is set to 0
  // and the main window is told to refresh its badge.
  if (items == nullptr) {
    m_page.SetTodoCount(0);
    ::PostMessage(m_openers.MainWindow(), WM_HOMEWORK_BADGE, 0, 0);
    return;
  }
  if (index < 0 || index > 3) return;
  if (COptionUI* option = AsOption(m_pm->FindSubControlByName(items, kTabs[index]))) option->Selected(true);
}

void CHomeworkWndController::SelectExpiredTab() {
  if (COptionUI* option = AsOption(Find("Homework_Expired"))) option->Selected(true);
}

void CHomeworkWndController::CloseHint() {
  // The hint is closed by a posted message and the handle is dropped at once, so a second call,
  // such as the one from the destructor, does nothing.
  if (m_hint != nullptr && ::IsWindow(m_hint)) ::PostMessage(m_hint, WM_CLOSE, 0, 0);
  m_hint = nullptr;
}

void CHomeworkWndController::ShowExpiredAtSubmit() {
  // The flag stays set while the notice is up, so further calls arriving in that time do not stack
  // a second one. Without a visible frame no notice is shown.
  if (m_expiredNoticeShowing || GetVisibleFrame() == nullptr) return;
  HWND owner = m_openers.GetActiveOwnerWindow();
  m_expiredNoticeShowing = true;
  m_openers.ShowInfo(owner, "提交作业时过期或失效，无法继续练习。", "我知道了", -1, -1, 0, false, true);
  m_expiredNoticeShowing = false;
  HWND main = m_openers.MainWindow();
  ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 1);
  ::PostMessage(main, WM_OPEN_HOMEWORK_TAB, 0, 2);
}

void CHomeworkWndController::OnClick(const CString& name, TNotifyUI& msg) {
  HWND main = m_openers.MainWindow();
  if (name == "AddTeacher" || name == "AddTeacher2") {
    // A special session cannot add a teacher; the test is repeated here because the first button
    // is not hidden by FillList.
    if (!m_session.Get().special) ::PostMessage(main, WM_OPEN_TEACHER_PAGE, 0, 0);
  } else if (name == "Refresh") {
    RefreshTabs();
  } else if (name == "Refresh2") {
    ::PostMessage(main, WM_OPEN_HOMEWORK_TAB, 0, 0);
  } else if (name == "GetWork") {
    CControlUI* items = Find("SortOptionItems");
    auto* box = items != nullptr ? static_cast<CContainerUI*>(items->GetInterface("Container")) : nullptr;
    if (COptionUI* first = AsOption(box != nullptr ? box->GetItemAt(0) : nullptr)) first->Selected(true);
  } else if (name == "DateInfo" || name == "DateArrow") {
    ::PostMessage(main, WM_HOMEWORK_DATE_CLICKED, 0, 0);
  } else if (name == "TeacherInfoAction" || name == "IconClassHead") {
    ::PostMessage(main, WM_OPEN_ME_PAGE, 0, 2);
  } else if (name == "JumpToBeRepay") {
    // Jumping to the late hand-in tab goes through its option, so it takes the same path as a
    // click on the tab itself.
    if (COptionUI* option = AsOption(Find("Homework_Repay"))) option->Selected(true);
  } else if (name == "WorkItem" && msg.pSender != nullptr) {
    OpenHomework(CString(msg.pSender->GetUserData()));
  }
}

// Runs a slow step on the program's executor behind the loading window. The job hands the step's
// result to CloseLoading, and the value ShowLoading returns goes back to the caller, where
// anything but 0 counts as failure; an empty task gives -1.
int CHomeworkWndController::RunPrepared(const std::function<int()>& task) {
  if (!task) return -1;
  // The job captures the task and a copy of the openers, not the controller, so it does not depend
  // on the page still being there when it ends.
  win::JobExecutor::Program().Run([task, openers = m_openers] { openers.CloseLoading(task()); });
  return m_openers.ShowLoading(m_pm->GetPaintWindow(), 0, 0);
}

int CHomeworkWndController::PrepareReadWrite(const CString& id, bool flag) {
  // The feed is copied before use, so the job calls the function that was set at this moment even
  // if the feeds are reset meanwhile. Without a feed the result is -1, which OpenHomework reports
  // as a failed preparation.
  auto feed = HomeworkPageFeeds::prepareReadWrite;
  return feed ? RunPrepared([feed, id, flag] { return feed(id, flag); }) : -1;
}
int CHomeworkWndController::PrepareScores(const CString& id, bool flag) {
  auto feed = HomeworkPageFeeds::prepareScores;
  return feed ? RunPrepared([feed, id, flag] { return feed(id, flag); }) : -1;
}
int CHomeworkWndController::PrepareDubbing(const CString& id, bool flag) {
  auto feed = HomeworkPageFeeds::prepareDubbing;
  return feed ? RunPrepared([feed, id, flag] { return feed(id, flag); }) : -1;
}
int CHomeworkWndController::PrepareScoreDetails(const CString& id) {
  auto feed = HomeworkPageFeeds::prepareScoreDetails;
  return feed ? RunPrepared([feed, id] { return feed(id); }) : -1;
}

void CHomeworkWndController::OpenHomework(const CString& homeworkId) {
  // Scores of this homework still waiting to be uploaded block the opening, so that it is not
  // started again before its earlier result has been sent.
  if (CRecDataForUpload::countPending(m_resourceRows.GetCurrentUserInfo().Account, homeworkId, false) != 0) {
    Warn(m_openers, "分数同步中，请稍候再试");
    return;
  }
  tag_HomeworkItem h;
  HomeworkList::LoadHomework(homeworkId, h);
  // Column 119 cannot be practised on a computer; the user is told so, and nothing is prepared.
  if (h.FirstColumnID == "119") {
    m_openers.ShowInfo(m_openers.MainWindow(), kGradedReadingInfo, "我知道了", -1, -1, 0, false, false);
    return;
  }
  CString module, paperName, paperNumber;
  int prepared = 0;
  // The type comes before the column: types 4, 2, 3 and 5 have their own preparation, then column
  // 127, and everything else is a paper found by its set number. Branches without slow preparation
  // leave prepared at 0.
  if (h.Type == 4) {
    module = "Write";
    paperName = CStringUtil::Utf8ToAnsiString(h.Name);
    prepared = PrepareReadWrite(homeworkId, false);
  } else if (h.Type == 2 || h.Type == 3) {
    module = "Essay";
    paperName = CStringUtil::Utf8ToAnsiString(h.Name);
    const CString essayId = CTblOpr::getEssayID(homeworkId);
    const int got = HomeworkPageFeeds::getEssayInfo ? HomeworkPageFeeds::getEssayInfo(essayId, 1) : -1;
    if (got != 0) Warn(m_openers, "作文信息同步失败, 请重试");
  } else if (h.Type == 5) {
    // Dubbing leaves the module and paper texts empty; the request then carries the homework id to
    // tell what is to be opened.
    prepared = PrepareDubbing(homeworkId, false);
  } else if (h.FirstColumnID == "127") {
    prepared = PrepareScoreDetails(homeworkId);
  } else {
    paperNumber = CTblOpr::getHomeworkSetID(homeworkId);
    ResourceDetailRow row;
    // The paper's row supplies both the module, through its type, and the name shown for it.
    CResourceDetailTable::getRowByPubNo(paperNumber, &row, homeworkId, true, "");
    module = ModuleNames::GetModuleNameByType(row.Type);
    paperName = row.PaperName;
  }
  if (prepared != 0) {
    Warn(m_openers, "试题信息同步失败, 请重试");
    return;
  }
  CControlUI* list = Find("Homework_SortListItemCtrl");
  if (list == nullptr) return;
  // The scroll position is noted before the jump, while the list is still on the page.
  if (auto* box = static_cast<CContainerUI*>(list->GetInterface("Container"))) m_savedScroll = box->GetScrollPos().cy;
  FrameState::homeworkLaunched = true;
  auto request = std::make_unique<PageJumpRequest>();
  request->moduleName = module;
  request->text2 = paperName;
  request->text3 = paperNumber;
  request->targetId = CTblOpr::getEssayID(homeworkId);
  request->homeworkId = homeworkId;
  HWND main = m_openers.MainWindow();
  RECT rect{};
  // The window's rectangle is passed on just when it could be read; after a failed call rect would
  // still be all zeros.
  if (::GetWindowRect(main, &rect)) m_openers.NotePageRect(rect);
  // Ownership of the request moves into the message, so its fields are all filled in above and it
  // is not touched afterwards.
  msgpayload::Post<WM_MAIN_PAGE_JUMP>(main, std::move(request));
  CloseHint();
}

void RegisterHomeworkController(ControllerMakers& makers) {
  makers.Register<CHomeworkWndController>(
      "CHomeworkWndController", [](const ControllerInputs& in) -> CWndController* {
        // The constructor takes the session and the hint flag by reference, so without a session
        // or run record no controller is made and the maker returns null. A missing services
        // record is allowed for the page context, which the constructor then replaces with its
        // own.
        if (in.session == nullptr || in.run == nullptr) return nullptr;
        return new CHomeworkWndController(in.paintManager, in.openers, *in.session, ResourceRows::Of(in.services),
                                          in.services != nullptr ? in.services->requests.homeworkPage : nullptr,
                                          in.run->repayHintDue);
      });
}
