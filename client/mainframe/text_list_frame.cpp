/*
 * Rebuilds a list of a unit's texts from ResourceDetail and hands a clicked text to the main
 * window as a posted message. InitWindow looks up the container and the title label, then FillUnit
 * finds the unit through the paper the window was opened with and adds one row per text. Paper
 * numbers travel as user data on the row and button controls, and OnClick reads them back to
 * choose between OpenText and OpenTextGroup. Both run PreparePaper first and post nothing when it
 * fails. A refresh message runs FillUnit again and drops the old rows, so pointers to row controls
 * must not be kept between fills.
 */
#include "client/mainframe/text_list_frame.h"

#include <algorithm>
#include <map>

#include "client/core/choose_scores.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

// The fields of a text row the window shows.
struct TextRow {
  CString pubNo, type, name, parent, unit, intro, module;
  int isNew = 0, show = 0, followType = 0;
  double complete = 0, avg = 0;
};

CString FromUtf8(const char* text) { return CStringUtil::Utf8ToAnsiString(text); }

// Copies the whole result before returning, so FillUnit can run further queries for each text
// without this one still open. The fields are looked up by column name, so the statement has to
// return all the columns read here; the callers use "select *". No match gives an empty vector.
std::vector<TextRow> ReadRows(const std::string& sql) {
  std::vector<TextRow> rows;
  CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
  for (; !q.eof(); q.nextRow()) {
    TextRow r;
    r.pubNo = q.getStringField("PaperPubNo");
    r.type = q.getStringField("Type");
    r.name = FromUtf8(q.getStringField("PaperName"));
    r.parent = q.getStringField("ParentID");
    r.unit = FromUtf8(q.getStringField("UnitName"));
    r.intro = FromUtf8(q.getStringField("Introduction"));
    r.module = FromUtf8(q.getStringField("ModuleName"));
    r.isNew = q.getIntField("IsNew");
    r.show = q.getIntField("Show");
    r.followType = q.getIntField("FollowType");
    r.complete = q.getFloatField("CompleteRate");
    r.avg = q.getFloatField("AvgPoint");
    rows.push_back(r);
  }
  return rows;
}

// A null parent gives null, so a lookup inside a control that was itself not found needs no check
// of its own.
CControlUI* Sub(CPaintManagerUI& pm, CControlUI* parent, const char* name) {
  return parent != nullptr ? pm.FindSubControlByName(parent, name) : nullptr;
}

}  // namespace

CTextListFrame::CTextListFrame(const CString& paperNumber, const JobServices& services, const CStudyContext& study,
                               const WindowOpeners& openers)
    : m_paperNumber(paperNumber), m_services(services), m_study(study), m_openers(openers) {}

CTextListFrame::~CTextListFrame() = default;

// The lookups have to come before FillUnit, which does nothing while m_main is null. A layout
// without "MainFrame" therefore gives an empty window, not a failure.
void CTextListFrame::InitWindow() {
  CControlUI* main = m_pm.FindControl("MainFrame");
  m_main = main != nullptr ? static_cast<CContainerUI*>(main->GetInterface("Container")) : nullptr;
  m_unitName = m_pm.FindControl("UnitName");
  if (m_main != nullptr) ApplyThinScrollBar(m_main);
  FillUnit();
}

LRESULT CTextListFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_REFRESH_LIST) {
    FillUnit();
    return 0;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

// Empties the list, finds the unit of m_paperNumber, then builds one row per text of that unit
// with one button per shown practice. The practices of a text are the ResourceDetail rows that
// share its ParentID: type '4' is reading aloud, type '9' follow reading.
void CTextListFrame::FillUnit() {
  if (m_main == nullptr) return;
  m_main->RemoveAll();
  if (!m_itemBuilder) {
    // The two item layouts are read once; every later item is built from the parsed text.
    m_itemBuilder = std::make_unique<CDialogBuilder>();
    m_buttonBuilder = std::make_unique<CDialogBuilder>();
    // Creating from the file name also builds a control. It is of no use here, so the unique_ptr
    // destroys it at the end of the block, while the builder member keeps the parsed layout for
    // the later Create calls.
    std::unique_ptr<CControlUI> probe(m_itemBuilder->Create("Layout\\Text\\TextListItem.xml", nullptr, nullptr, &m_pm));
    std::unique_ptr<CControlUI> probe2(
        m_buttonBuilder->Create("Layout\\Text\\TextListItemButton.xml", nullptr, nullptr, &m_pm));
    m_layoutReads += 2;
  }
  // Read at each fill, so a refresh after the current resource has changed looks in the new one.
  const CString resId = m_study.GetCurrentValue();
  CppSQLite3Query own = CBaseOpr::execQuery(
      dbutil::Sql("select UnitID, BookID, UnitName from ResourceDetail where ResID=%Q and PaperPubNo=%Q", resId,
                  m_paperNumber)
          .c_str());
  // The opening paper is not in the current resource: the list stays empty and the unit label
  // keeps its text.
  if (own.eof()) return;
  const int unitId = own.getIntField("UnitID");
  const int bookId = own.getIntField("BookID");
  const CString unitName = FromUtf8(own.getStringField("UnitName"));
  // Only type '4' rows are taken, so a text gives one row here however many practices it has. An
  // empty ParentID is left out because the practices are grouped by that value.
  const std::vector<TextRow> texts = ReadRows(dbutil::Sql(
      "select * from ResourceDetail where ResID=%Q and UnitID=%d and BookID=%d and Hide=0 and ParentID <> '' and "
      "type='4' order by [Order]",
      resId, unitId, bookId));
  CDialogBuilderCallbackEx callback;
  for (const TextRow& text : texts) {
    const int visible = CBaseOpr::getFirstFieldAsInt(
        dbutil::Sql("select count(*) from ResourceDetail where Hide=0 and Show=1 and ResID=%Q and parentid=%Q", resId,
                    text.parent)
            .c_str());
    // The count covers the whole group, so a text stays in the list when just its follow reading
    // has Show=1, and is skipped when none of its practices is visible.
    if (visible < 1) continue;
    // Descending type puts '9' before '4': the follow reading button comes first, and its module
    // name wins over that of the read-aloud row when both have one.
    std::vector<TextRow> group = ReadRows(dbutil::Sql(
        "select * from ResourceDetail where ResID=%Q and parentid=%Q order by Type desc", resId, text.parent));
    CControlUI* item = m_itemBuilder->Create(&callback, &m_pm);
    if (item == nullptr) continue;
    CString follow, module, name;
    for (const TextRow& r : group) {
      if (r.type == "9") follow = r.followType == 1 ? "短文" : r.followType == 2 ? "对话" : "";
      if (module.IsEmpty() && !r.module.IsEmpty()) module = r.module;
      if (r.type == "4") name = r.name;
    }
    if (CControlUI* c = Sub(m_pm, item, "FollowType")) c->SetText(follow.GetString());
    if (CControlUI* c = Sub(m_pm, item, "ModuleName")) c->SetText(module.GetString());
    if (CControlUI* c = Sub(m_pm, item, "PaperName")) c->SetText(name.GetString());
    if (CControlUI* c = Sub(m_pm, item, "New")) c->SetVisible(text.isNew == 1);
    if (CControlUI* c = Sub(m_pm, item, "LblIntro")) c->SetText(text.intro.GetString());
    // The row carries the number of the read-aloud paper. OpenTextGroup goes from there to the
    // follow reading of the same text.
    if (CControlUI* c = Sub(m_pm, item, "BtnListItem")) c->SetUserData(text.pubNo.GetString());
    auto* buttons = static_cast<CContainerUI*>(Sub(m_pm, item, "BtnItemList") != nullptr
                                                   ? Sub(m_pm, item, "BtnItemList")->GetInterface("Container")
                                                   : nullptr);
    for (const TextRow& r : group) {
      // A practice with Show=0 gets no button, though it has already counted for the labels above.
      if (buttons == nullptr || r.show == 0) continue;
      CControlUI* button = m_buttonBuilder->Create(&callback, &m_pm);
      if (button == nullptr) continue;
      if (CControlUI* c = Sub(m_pm, button, "ItemName")) c->SetText(r.type == "9" ? "逐句跟读" : "朗读");
      CControlUI* tabControl = Sub(m_pm, button, "TabScore");
      auto* tab = tabControl != nullptr ? static_cast<CTabLayoutUI*>(tabControl->GetInterface("TabLayout")) : nullptr;
      // The rate is a floating-point percentage, so completion is tested with a small tolerance
      // instead of == 100. Page 0 of the tab holds the stars for the average score, page 1 the
      // status text.
      if (r.complete > 99.99) {
        if (tab != nullptr) {
          tab->SelectItem(0);
          ControlDisplay::SetStarIcons(tab->GetItemAt(0), r.avg);
        }
      } else {
        if (tab != nullptr) tab->SelectItem(1);
        CString status = "待完成";
        // Only a rate of practically zero keeps the "to do" text. A rate of 0.3 already prints as
        // 0%, and 45.6 prints as 46%.
        if (r.complete >= 0.00001) status.Format("完成度: %.0lf%%", r.complete);
        if (CControlUI* c = Sub(m_pm, button, "LblStatus")) c->SetText(status.GetString());
      }
      button->SetUserData(r.pubNo.GetString());
      // OnClick reads the user data of the control that was clicked, which is "BtnItem" and not
      // the button layout around it, so the number has to be set here too.
      if (CControlUI* c = Sub(m_pm, button, "BtnItem")) c->SetUserData(r.pubNo.GetString());
      buttons->Add(button);
    }
    m_main->Add(item);
  }
  // An empty unit name leaves the label as the layout or an earlier fill set it.
  if (m_unitName != nullptr && !unitName.IsEmpty()) m_unitName->SetText(unitName.GetString());
}

// Hovering highlights the parent of the button, which draws the visible frame or background;
// leaving sets the normal colour again. Enter and leave messages with a sender end here, and all
// others go on to the base class.
void CTextListFrame::Notify(TNotifyUI& msg) {
  if (msg.pSender != nullptr && (msg.sType == "mouseenter" || msg.sType == "mouseleave")) {
    const bool enter = msg.sType == "mouseenter";
    CControlUI* parent = msg.pSender->GetParent();
    if (parent != nullptr && msg.pSender->GetName() == "BtnListItem") {
      parent->SetAttribute("bordercolor", enter ? "#FFAAF1B1" : "#FFFFFFFF");
    } else if (parent != nullptr && msg.pSender->GetName() == "BtnItem") {
      parent->SetAttribute("bkcolor", enter ? "#FFE8FFEE" : "#FFF8FFFA");
    }
    return;
  }
  FrameSkeleton::Notify(msg);
}

// The name picks the action and the user data says for which paper. Closing is posted, not done
// directly, so the window is not destroyed while DuiLib is still handling the click of its button.
void CTextListFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  const CString data = msg.pSender->GetUserData().c_str();
  if (name == "BtnClose") {
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  } else if (name == "BtnItem") {
    OpenText(data);
  } else if (name == "BtnListItem") {
    OpenTextGroup(data);
  }
}

// The two calls for a paper of the new structure report in opposite senses: Acquire stops with 0,
// while SyncScore succeeds with 0. Scores are synchronised only once the paper has been acquired.
// For any other paper the answer of AskRetryOnFailure decides alone.
bool CTextListFrame::PreparePaper(const CString& paper) {
  const CString resId = m_study.GetCurrentValue();
  if (CResourceDetailTable::isNewStructPaper(resId, paper)) {
    if (GetPaperDownloadMgr().Acquire(m_hWnd, paper, 1, "", "", {}, m_services, m_openers) == 0) return false;
    return ChooseScores::SyncScore(m_hWnd, paper, "", m_services, m_openers) == 0;
  }
  return CPaperUtil::AskRetryOnFailure(m_hWnd, paper, false, m_services, m_openers);
}

// An empty number stands for the paper the window was opened with. The type is read after the
// preparation, and a paper that is neither '4' nor '9' opens nothing and gives false.
bool CTextListFrame::OpenText(const CString& paperNumber) {
  const CString paper = paperNumber.IsEmpty() ? m_paperNumber : paperNumber;
  if (!PreparePaper(paper)) return false;
  const CString type = CResourceDetailTable::getPaperType(paper);
  if (type != "4" && type != "9") return false;
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = paper;
  param->sourceTitle = ProductTexts::PageTitle("-同步课文-列表");
  param->recreate = true;
  param->closeCurrent = false;
  // The record's ownership goes into the message, so param must not be used after this call.
  msgpayload::Post(m_openers.MainWindow(), type == "4" ? WM_OPEN_PRACTICE_ITEM : WM_OPEN_FOLLOW_ITEM, std::move(param));
  return true;
}

// Goes from the clicked paper to its ParentID and from there to the type '9' row with the same
// parent: if papers 12 ('4') and 15 ('9') share a parent, a click on 12 opens 15. A text without
// follow reading opens through OpenText instead.
bool CTextListFrame::OpenTextGroup(const CString& paperNumber) {
  const CString follow = CBaseOpr::getFirstFieldAsString(
                             dbutil::Sql("select PaperPubNo from resourcedetail where parentid in (select parentid from "
                                         "resourcedetail where paperpubno=%Q) and type='9'",
                                         paperNumber)
                                 .c_str())
                             .c_str();
  if (follow.IsEmpty()) return OpenText(paperNumber);
  if (!PreparePaper(follow)) return false;
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = follow;
  msgpayload::Post<WM_OPEN_FOLLOW_STUDY>(m_openers.MainWindow(), std::move(param));
  return true;
}

void RegisterTextListFrameMaker(FrameMakers& makers, const JobServices& services, const CStudyContext& study,
                                const WindowOpeners& openers) {
  // Argument 0 is the paper number and has to be passed as a CString, the type it is read with.
  makers.Register("CTextListFrame", [&services, &study, &openers](const FrameArgs& args) {
    auto* frame = new CTextListFrame(args.Get<CString>(0), services, study, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
