/*
 * Shows the practice modules of one grade as a chain of choices: a module fills the strip of
 * columns, and a column shows either its list of works or, for essays, a strip of categories with
 * an essay page. Each choice arrives through OnSelectChanged, so selecting an option in code
 * drives the next step just as a click does. Loading runs in the background and comes back to the
 * window by posted tasks, which test m_alive before they touch it. Strips are cleared through
 * FillStrip, whose counters keep a delayed selection from reaching a freed option. A refresh
 * reloads the columns' figures and replays the current choice.
 */
#include "client/practice/study/zxxl_detail_frame.h"

#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/user_tables.h"
#include "client/mainframe/examine_handler.h"
#include "client/mainframe/wnd_controller.h"
#include "client/paper/paper_download_mgr.h"
#include "client/practice/Essay/essay_wnd_controller.h"
#include "client/practice/Write/write_util.h"
#include "client/practice/study/zxxl_handler.h"
#include "client/server/catalogue.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/float_layout_ui.h"
#include "client/ui/frame_makers.h"
#include "client/ui/star_icon.h"
#include "platform/dui/builder.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

constexpr const char* kLastColumnSection = "zxxl_last_col";
// The name under which this window is given as host to the essay list, the writing exam and the
// paper window.
constexpr const char* kHost = "ZxxlDetailFrame";

// Null comes back both for a missing control and for one that is no container, so callers need a
// single test.
CContainerUI* AsBox(CControlUI* c) { return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("Container")) : nullptr; }

}  // namespace

CZxxlDetailFrame::CZxxlDetailFrame(int module, const JobServices& services, CStudyContext& study, const WindowOpeners& openers,
                                   WriteSharedData& writeShared)
    : m_module(module), m_services(services), m_openers(openers), m_writeShared(writeShared), m_study(study) {
  m_handler = std::make_shared<CZxxlHandler>(m_study, m_services.requests);
  m_grade = m_study.GetZxGradeResId();
  // The controller works on this window's paint manager and is owned by the frame through a plain
  // pointer.
  m_essay = new CEssayWndController(&m_pm, m_openers, m_services.requests.config, m_services.requests.network,
                                    m_services.requests.lookups);
  // The study centre refreshes its special-training list when a practice closes.
  m_study.SetCurrentResource(m_grade, 1);
  // Obtained while the window is being built, before Refresh posts through it from a background
  // job.
  CMessageWindow::Instance();
}

CZxxlDetailFrame::~CZxxlDetailFrame() {
  *m_alive = false;
  // Deleted in the destructor's body, while m_pm, whose address the controller holds, still
  // exists.
  delete m_essay;
}

// Clearing and counting belong together: a strip cleared without raising its counter would let a
// queued selection touch a deleted option.
void CZxxlDetailFrame::FillStrip(CFloatLayoutUI* strip) {
  strip->Clear();
  ++(strip == m_essayColumns ? m_essayFills : m_columnFills);
}

void CZxxlDetailFrame::SelectLater(CFloatLayoutUI* strip, COptionUI* option) {
  if (option == nullptr) return;
  // The strip is laid out by the UI thread's next turn. The option is only touched while the
  // strip still holds the options it was one of: a later fill (another module chosen meanwhile)
  // has freed it.
  const bool essay = strip == m_essayColumns;
  // The counter is noted after the strip has been filled. If this is 3 and another module refills
  // the strip before the task runs, the counter reads 4 and the option is left alone.
  const unsigned fill = essay ? m_essayFills : m_columnFills;
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::Post(m_hWnd, [this, alive, essay, fill, option] {
    // Has to come first, as the counters read on the next line are members of the frame.
    if (alive.expired() || !*alive.lock()) return;
    if ((essay ? m_essayFills : m_columnFills) != fill) return;
    option->Selected(true);
  });
}

void CZxxlDetailFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, CStudyContext& study,
                                     const WindowOpeners& openers, WriteSharedData& writeShared) {
  // The maker keeps references, not copies, so the services, the study context, the openers and
  // the shared writing data must outlive the registered maker and the frames it builds.
  makers.Register("CZxxlDetailFrame", [&services, &study, &openers, &writeShared](const FrameArgs& args) {
    auto* frame = new CZxxlDetailFrame(args.Get<int>(0), services, study, openers, writeShared);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// Account "amy", grade "12" and module "5" give "amy_12_5". SelectColumn writes and SelectModule
// reads under this key, so each account keeps its own last column for each grade and module.
CString CZxxlDetailFrame::RememberedColumnKey(const std::string& account, const CString& grade, const CString& module) {
  CString key;
  key.Format("%s_%s_%s", account.c_str(), grade.GetString(), module.GetString());
  return key;
}

void CZxxlDetailFrame::InitWindow() {
  // The handler was made in the constructor, before there was a window, and gets its handle only
  // now.
  m_handler->SetOwnerWindow(m_hWnd);
  m_works = AsBox(m_pm.FindControl("SortListItemCtrl"));
  m_list = AsBox(m_pm.FindControl("LyList"));
  m_essayPage = AsBox(m_pm.FindControl("LyList2"));
  CControlUI* columns = m_pm.FindControl("FloatSortItems");
  m_columns = columns != nullptr ? static_cast<CFloatLayoutUI*>(columns->GetInterface("FloatLayout")) : nullptr;
  CControlUI* essays = m_pm.FindControl("FloatSortItems_2");
  m_essayColumns = essays != nullptr ? static_cast<CFloatLayoutUI*>(essays->GetInterface("FloatLayout")) : nullptr;
  ApplyThinScrollBar(m_works);
  CContainerUI* modules = AsBox(m_pm.FindControl("LyOptionGrp"));
  // Without the option group no module can be selected, and the chain does not start.
  if (modules == nullptr) return;
  for (const ColumnPtr& column : m_study.GetColumns(m_grade, 2)) {
    CDialogBuilderCallbackEx callback;
    CDialogBuilder builder;
    CControlUI* built = builder.Create("Layout\\StudyCenter\\ZxxlOption.xml", nullptr, &callback, &m_pm, nullptr);
    auto* option = built != nullptr ? static_cast<COptionUI*>(built->GetInterface("Option")) : nullptr;
    // A layout whose root is no option is deleted here, since no container has taken it over;
    // deleting null does nothing.
    if (option == nullptr) {
      delete built;
      continue;
    }
    option->SetText(CStringUtil::Utf8ToAnsiString(column->column_name.GetString()).GetString());
    CString id;
    id.Format("%d", column->column_id);
    // The id travels as text in the user data, where OnSelectChanged picks it up for SelectModule.
    option->SetUserData(id.GetString());
    modules->Add(option);
    // Selected only after it has its id and its place in the group, because the selection sets off
    // the notice that loads the module. When no column has the id m_module, nothing is selected.
    if (column->column_id == m_module) option->Selected(true);
  }
}

void CZxxlDetailFrame::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  if (option != nullptr && !option->IsSelected()) return;  // the option of a pair that lost the selection
  const std::string name = msg.pSender->GetName();
  const CString data(msg.pSender->GetUserData().c_str());
  if (name == "OpZxxlFirstCol") {
    SelectModule(data);
  } else if (name == "OpZxxlSecondCol") {
    SelectColumn(data);
  } else if (name == "OpZxxlThirdCol") {
    // Categories are passed on by their text, because the options of this strip all carry the same
    // user data "8".
    SelectEssayCategory(CString(msg.pSender->GetText().c_str()));
  } else if (m_essay != nullptr) {
    // Selections under any other name belong to the essay page and go to its controller.
    m_essay->ForwardItemNotify(msg);
  }
}

void CZxxlDetailFrame::ShowHeader(const CString& id) {
  // An empty id falls back to the module the window was opened with, which serves a refresh that
  // comes before any module was chosen.
  const int module = id.IsEmpty() ? m_module : std::atoi(id.GetString());
  const ColumnPtr column = m_study.FindColumn(2, m_grade, module);
  // An unknown column leaves the header as it is.
  if (!column) return;
  SetControlText("LbModuleName", CStringUtil::Utf8ToAnsiString(column->column_name.GetString()).str());
  if (auto* progress = static_cast<CProgressUI*>(m_pm.FindControl("ProPercent") != nullptr
                                                     ? m_pm.FindControl("ProPercent")->GetInterface("Progress")
                                                     : nullptr)) {
    progress->SetValue(column->column_set_complete);
  }
  SetStarIcon(m_pm.FindControl("LblStar"), column->column_score_average, false);
}

void CZxxlDetailFrame::SelectModule(const CString& id) {
  m_module = std::atoi(id.GetString());
  ShowHeader(id);
  // The same id as m_module, kept as text: SelectColumn needs it for the key and Refresh for the
  // header.
  m_moduleText = id;
  if (m_columns == nullptr) return;
  FillStrip(m_columns);
  CString remembered;
  CConfigTable::GetValue(kLastColumnSection, RememberedColumnKey(m_services.requests.AccountName(), m_grade, id), remembered);
  COptionUI* first = nullptr;
  COptionUI* chosen = nullptr;
  for (const SetColumnRow& row : CSetColumnTable::getByLevel1(id, m_grade, ResourceRows::Of(m_services))) {
    COptionUI* option = m_columns->AddItem(false, row.L2_name.GetString(), "OpZxxlSecondCol", row.L2_id.GetString());
    if (first == nullptr) first = option;
    // The first match wins. If the remembered column is no longer among the rows, chosen stays
    // null and the first option is taken.
    if (chosen == nullptr && row.L2_id == remembered) chosen = option;
  }
  // Selecting the option later calls SelectColumn through its notice. With no rows both pointers
  // are null and SelectLater does nothing.
  SelectLater(m_columns, chosen != nullptr ? chosen : first);
}

void CZxxlDetailFrame::SelectColumn(const CString& columnId) {
  m_column = columnId;
  const bool essay = IsEssayColumn(columnId);
  if (m_list != nullptr) {
    // The two areas take turns: the work list for ordinary columns, the essay page for the essay
    // column. Both are emptied at once, so the old content does not stay up during the load.
    m_list->SetVisible(!essay);
    m_list->RemoveAll();
  }
  if (m_essayPage != nullptr) {
    m_essayPage->SetVisible(essay);
    m_essayPage->RemoveAll();
  }
  // The key uses m_moduleText, so a module must have been selected before. The choice is stored
  // before the load and is remembered even if the load brings nothing.
  CConfigTable::SetValueNow(kLastColumnSection, RememberedColumnKey(m_services.requests.AccountName(), m_grade, m_moduleText), columnId);
  std::weak_ptr<bool> alive = m_alive;
  m_handler->RefreshSetListAsync(columnId, [this, alive, columnId] {
    // The callback may come after the window has closed; ShowWorks uses members and so runs only
    // while the frame lives.
    if (!alive.expired()) ShowWorks(columnId);
  });
}

void CZxxlDetailFrame::ShowWorks(const CString& columnId) {
  if (IsEssayColumn(columnId)) {
    if (m_essayColumns == nullptr) return;
    m_essayColumns->SetVisible(true);
    FillStrip(m_essayColumns);
    COptionUI* first = nullptr;
    for (const CString& category : EssayTbl::GetColumns()) {
      // The user data "8" marks an essay category; OnClick tests for it before passing clicks to
      // the essay controller.
      COptionUI* option = m_essayColumns->AddItem(false, category.GetString(), "OpZxxlThirdCol", "8", 0, "EssayColGroup");
      if (first == nullptr) first = option;
    }
    SelectLater(m_essayColumns, first);
    return;
  }
  if (m_essayColumns != nullptr) m_essayColumns->SetVisible(false);
  if (m_list == nullptr) return;
  const SetColumnRow column = CSetColumnTable::getByLevel2(columnId, m_grade);
  std::vector<ResourceDetailRow*> rows;
  // Columns under module "3" take their rows from the writing query, the others from the query by
  // grade and column.
  if (column.L1_id == "3") {
    CResourceDetailTable::getWriteStructRows(rows, columnId, "");
  } else {
    CResourceDetailTable::getAllRowsOfType(m_grade, columnId, rows);
  }
  std::vector<ResourceDetailRow*> shown;
  for (ResourceDetailRow* row : rows) {
    if (row->Hide == 1) {
      // The rows arrive as plain pointers. A hidden one does not go on to FillSortList, so it is
      // freed here: of five rows with one hidden, four are passed on.
      delete row;
    } else {
      shown.push_back(row);
    }
  }
  CWndController::FillSortList(shown, m_list);
}

void CZxxlDetailFrame::SelectEssayCategory(const CString& category) {
  if (m_essayPage == nullptr || m_essay == nullptr) return;
  // The page is built anew for each category, so the controls of the one before are gone from here
  // on.
  m_essayPage->RemoveAll();
  CDialogBuilderCallbackEx callback;
  CDialogBuilder builder;
  if (CControlUI* page = builder.Create("Layout\\Essay2.xml", nullptr, &callback, &m_pm, nullptr)) m_essayPage->Add(page);
  // FindList has to follow the rebuilding, so that the controller works with the new page's
  // controls and not with removed ones; the host name is set before the list is filled.
  m_essay->FindList();
  m_essay->SetHostName(kHost);
  m_essay->LoadList(category);
}

void CZxxlDetailFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name(msg.pSender->GetName().c_str());
  if (name == "BtnClose") {
    ::PostMessage(m_openers.MainWindow(), WM_RETURN_TO_MAIN, 0, 0);
    Close(1);
    return;
  }
  // For "4_WorkItem_1234" the parts are "4", "WorkItem" and "1234", and the last one is the set to
  // open. A name with more or fewer parts, or with nothing after the last underscore, is ignored.
  if (name.Find("WorkItem") >= 0) {
    // "<module>_WorkItem_<set>" (the sort-list rows' naming) of the selected column's list.
    std::vector<CString> parts;
    CStringUtil::SplitByCharKeepEmpty(name, '_', parts);
    if (parts.size() != 3 || parts[1] != "WorkItem" || parts[2].IsEmpty()) return;
    // The kind of work is taken from the selected column, not from the module number in the
    // control's name.
    const SetColumnRow column = CSetColumnTable::getByLevel2(m_column, m_grade);
    if (column.L1_id == "3") {
      WriteUtil::LoadWriteExam(m_openers, "10", parts[2], "", kHost, m_services.requests, m_writeShared);
    } else if (GetPaperDownloadMgr().Acquire(m_hWnd, parts[2], 1, "", "", {}, m_services, m_openers) != 0) {
      OpenPaperWithResume(m_openers, parts[2].GetString(), kHost);
    }
    return;
  }
  COptionUI* essay = m_essayColumns != nullptr ? m_essayColumns->GetSelectedOption() : nullptr;
  // Remaining clicks reach the essay controller only while a category is selected in the essay
  // strip.
  if (essay != nullptr && essay->GetUserData() == "8" && m_essay != nullptr) m_essay->ForwardItemNotify(msg);
}

void CZxxlDetailFrame::Refresh() {
  const CString grade = m_study.GetZxGradeResId();
  std::weak_ptr<bool> alive = m_alive;
  const HWND window = m_hWnd;
  CStudyContext* study = &m_study;
  // The request runs off the UI thread and works on copies and the study context alone, so it can
  // finish after the window has closed; the context itself has to outlive the job.
  win::JobExecutor::Program().Run([this, alive, window, grade, study, requests = m_services.requests] {
    CResourceUtil::GetColumnsV2(requests, grade, 2, *study);
    // The controls are touched only in this posted task, after the check that the frame still
    // exists.
    CMessageWindow::Post(window, [this, alive] {
      if (alive.expired()) return;
      ShowHeader(m_moduleText);
      // While the essay strip is visible its category is the innermost choice, and replaying it is
      // enough; otherwise the column is replayed.
      CFloatLayoutUI* strip = m_essayColumns != nullptr && m_essayColumns->IsVisible() ? m_essayColumns : m_columns;
      if (COptionUI* selected = strip != nullptr ? strip->GetSelectedOption() : nullptr) {
        // Selecting an option that is already selected sends no notice, so it is deselected first.
        // OnSelectChanged ignores that step, and the second one reloads the list.
        selected->Selected(false);
        selected->Selected(true);
      }
    });
  });
}

LRESULT CZxxlDetailFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_REFRESH_LIST) {
    // Only starts the job, so the message is answered before the new figures arrive.
    Refresh();
    return 1;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
