/*
 * Builds and drives a page of textbook units, mock and special practice, classroom lessons, an
 * advert banner and a row of small cards. OnInit puts the layouts together and starts the first
 * loads; the textbook, grade and prediction loads go through the study handler, whose answers fill
 * the controls. Opening a textbook module, a lesson or the study plan records the section in the
 * shared study context, and RefreshAfterPractice reads that record to reload just that section.
 * The page's key in the controller registry ties answers to this page, so it is set before the
 * first request.
 */
#include "client/practice/study/study_center_controller.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/module_names.h"
#include "client/core/script_literal.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/examine_handler.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/paper/controller_mgr.h"
#include "client/paper/paper_download_mgr.h"
#include "client/practice/Word/word_handlers.h"
#include "client/practice/Write/write_util.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/study/page_banner.h"
#include "client/server/advert_store.h"
#include "client/practice/study/study_center_handler.h"
#include "client/server/advert_info.h"
#include "client/server/package_check.h"
#include "client/server/study_plan.h"
#include "client/server/user_account.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/module_list.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

// Study context section records (what a practice window's close refreshes).
enum Section { kTextbook = 0, kSpecial = 1, kMock = 2, kStudyPlan = 3, kClassroom = 4 };

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// The control of that name in the subtree (the root too); null without a root.
CControlUI* Child(CControlUI* root, const char* name) {
  // The search runs through the root's paint manager, so a subtree that is not attached to one
  // gives null as well.
  return root != nullptr && root->GetManager() != nullptr ? root->GetManager()->FindSubControlByName(root, name)
                                                           : nullptr;
}

// GetInterface answers null for a control of another class, so callers can pass in whatever a
// layout holds and test the result.
CTabLayoutUI* AsTab(CControlUI* c) {
  return c != nullptr ? static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr;
}
CContainerUI* AsBox(CControlUI* c) {
  return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("IContainer")) : nullptr;
}
// A null control, or one that is no tab layout, is passed over, which lets the fill methods run on
// a layout that lacks a part.
void SelectPage(CControlUI* tab, int page) {
  if (CTabLayoutUI* t = AsTab(tab)) t->SelectItem(page);
}
void SetText(CControlUI* c, const CString& text) {
  if (c != nullptr) c->SetText(text.GetString());
}
void SetTextAndTip(CControlUI* c, const CString& text) {
  if (c == nullptr) return;
  c->SetText(text.GetString());
  c->SetToolTip(text.GetString());
}
void SetProgress(CControlUI* c, int value) {
  if (auto* bar = c != nullptr ? static_cast<CProgressUI*>(c->GetInterface("Progress")) : nullptr) bar->SetValue(value);
}
// The selected page of a tab layout (the control itself when it is no tab).
CControlUI* CurrentPage(CControlUI* tab) {
  CTabLayoutUI* t = AsTab(tab);
  if (t == nullptr) return tab;
  return t->GetItemAt(t->GetCurSel());
}

}  // namespace

CStudyCenterController::CStudyCenterController(CPaintManagerUI* paintManager, CControllerMgr& controllers,
                                               const JobServices& services, SPCache& studyPlans,
                                               const std::atomic<int>& mistakesToCorrect, CStudyContext& study,
                                               const WindowOpeners& openers,
                                               const CWordShareHandler& wordUnits, WriteSharedData& writeShared,
                                               const AdvertStore* adverts,
                                               const ProgramConfigRecord* config, const ListenClassState* classroom)
    : m_wordUnits(wordUnits), m_controllers(controllers), m_services(services), m_studyPlans(studyPlans),
      m_mistakesToCorrect(mistakesToCorrect), m_study(study), m_openers(openers), m_writeShared(writeShared), m_adverts(adverts),
      m_config(config), m_classroom(classroom) {
  m_pPaintManager = paintManager;
  m_mainWindow = m_openers.MainWindow();
  // Answers are delivered by this controller's own name (see CSkillAdvanceController).
  SetPageId(kName);
  m_studyHandler =
      std::make_shared<CStudyCenterHandler>(m_mainWindow, m_controllers, m_study, m_openers, m_services.requests,
                                                        m_services.requests.session);
  // The handler's answers are tied to this key, so it has to equal the one registered with Active
  // below; both come from PageKey() after SetPageId.
  m_studyHandler->SetOwnerName(PageKey());
  m_worker.Start();
  m_controllers.Active(PageKey());
}

CStudyCenterController::~CStudyCenterController() {
  // The worker is stopped first because its study-plan task works on members of this object, which
  // are destroyed after this body.
  m_worker.Stop();
  m_controllers.Destroy(PageKey());
}

bool CStudyCenterController::WaitIdleForTest(int timeoutMs) {
  // The flag is shared with the task, so a task that runs after the timeout still writes to living
  // memory. It is checked in steps of 5 ms: with timeoutMs 20 the loop sleeps at most four times.
  auto done = std::make_shared<std::atomic<bool>>(false);
  if (!m_worker.PostTask([done] { done->store(true); })) return false;
  for (int waited = 0; waited < timeoutMs && !done->load(); waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done->load();
}

CControlUI* CStudyCenterController::Find(const char* name) const {
  return m_pPaintManager != nullptr ? m_pPaintManager->FindControl(name) : nullptr;
}
CContainerUI* CStudyCenterController::FindBox(const char* name) const { return AsBox(Find(name)); }
CTabLayoutUI* CStudyCenterController::FindTab(const char* name) const { return AsTab(Find(name)); }

// The returned root belongs to the caller until a container's Add takes it. A caller that cannot
// add it has to delete it, as OnInit and FillClassColumns do.
CControlUI* CStudyCenterController::Build(const char* layout) const {
  CDialogBuilderCallbackEx callback;
  CDialogBuilder builder;
  return builder.Create(layout, nullptr, &callback, m_pPaintManager, nullptr);
}

void CStudyCenterController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == "click") {
    OnClick(suffix, number, msg);
  } else if (type == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (type == "init") {
    OnInit(msg);
  } else if (type == "itemselect" && msg.pSender != nullptr) {
    const CString name(msg.pSender->GetName());
    // The names are tested here because OnGradeChanged takes any combo other than the mock one for
    // the special-practice combo.
    if (name == "CbMnksGrade" || name == "CbZxGrade") OnGradeChanged(msg.pSender);
  }
}

void CStudyCenterController::OnInit(TNotifyUI& msg) {
  if (m_initialised) return;
  if (msg.pSender != nullptr && msg.pSender->GetManager() != nullptr) m_pPaintManager = msg.pSender->GetManager();
  if (m_pPaintManager == nullptr) return;
  // Set only once a paint manager is known, so an "init" without one leaves the page free to be
  // set up by a later one.
  m_initialised = true;
  ApplyThinScrollBar(Find("SC_LyMainFrame"));

  CControlUI* mnks = Build("Layout\\StudyCenter\\MnksList.xml");
  CControlUI* tongbu = Build("Layout\\StudyCenter\\TongbuList.xml");
  CContainerUI* first = FindBox("Ly_1");
  CContainerUI* second = FindBox("Ly_2");
  const bool graduate = m_studyHandler->IsGraduateGrade();
  // When IsGraduateGrade holds, the mock list goes into "Ly_1" and the textbook list into "Ly_2";
  // otherwise they change places. A list whose box is absent has no owner and is deleted.
  CControlUI* top = graduate ? mnks : tongbu;
  CControlUI* bottom = graduate ? tongbu : mnks;
  if (first != nullptr && top != nullptr) first->Add(top); else delete top;
  if (second != nullptr && bottom != nullptr) second->Add(bottom); else delete bottom;

  // The lookups come after the two lists are added, since a name inside them can be found only
  // once they are in the window's tree. The fill calls at the end use these pointers, so they come
  // later still.
  m_bookButton = Find("BtnTbBook");
  m_unitLabel = Find("LblTbUnitList");
  m_unitLeft = Find("BtnTbUnitLeft");
  m_unitRight = Find("BtnTbUnitRight");
  CControlUI* combo = Find("CbMnksGrade");
  m_mnksGrade = combo != nullptr ? static_cast<CComboUI*>(combo->GetInterface("Combo")) : nullptr;
  combo = Find("CbZxGrade");
  m_zxGrade = combo != nullptr ? static_cast<CComboUI*>(combo->GetInterface("Combo")) : nullptr;
  m_zxxlList = FindBox("HorZxxlList");
  m_moduleContent = FindTab("LyTbModuleContent");
  m_lyMnks = Find("LyMnks");
  m_lyZxxl = Find("LyZxxl");
  m_lyTongbu = Find("LyTongbu");
  m_lyTskt = Find("LyTskt");
  m_mnksTabs = FindTab("LyTabMnksList");
  m_zxxlTabs = FindTab("LyTabZxxlList");

  // The button's parent is shown or hidden as a whole, so whatever surrounds the button goes with
  // it. It shows only when the setting is 1 and the user type is 0; without a session the type is
  // that of a default UserRow.
  if (CControlUI* jk = Find("BtnEnterJK"); jk != nullptr && jk->GetParent() != nullptr) {
    const SignedInSessionRecord* session = m_services.requests.session;  // null: none signed in
    const int userType = session != nullptr ? session->Account().UserType : UserRow().UserType;
    jk->GetParent()->SetVisible(ProgramConfigRecord::ClientSettings(m_config).mobile_login_education_jk == 1 &&
                                userType == 0);
  }
  FillGradeCombo(1);
  FillGradeCombo(2);
  RefreshTextbookHeader();
  FillClassColumns();
  FillBanner();
  FillMisc();
}

// Fills the combo of kind 1 (mock) or 2 (special) and picks a grade in this order: the one
// remembered for the account, the grade of the current resource, the first in the list. Picking it
// is what starts the load, through OnGradeChanged and LoadGradeList.
void CStudyCenterController::FillGradeCombo(int kind) {
  CComboUI* combo = kind == 1 ? m_mnksGrade : m_zxGrade;
  if (combo == nullptr) return;
  combo->RemoveAll();
  const std::string account = m_services.requests.AccountName();
  const ResourceRows& rows = ResourceRows::Of(m_services);
  CString remembered =
      kind == 1 ? CUserUtil::GetMnksGradeMapRes(account, rows) : CUserUtil::GetZxxlGradeMapRes(account, rows);
  CStudyContext* context = &m_study;
  const ResourceRow resource = rows.GetCurrentUserInfo();
  if (remembered.IsEmpty() && !resource.ID.IsEmpty()) {
    if (GradePtr grade = context->FindGrade(resource.grade_id)) remembered = grade->resource_id;
  }
  int select = -1;
  for (const GradePtr& grade : context->GetGrades()) {
    auto* element = new CListLabelElementUI;
    element->SetText(grade->name.GetString());
    // OnGradeChanged reads the grade's resource id back from here, so the element's text serves
    // for display only.
    element->SetUserData(grade->resource_id.GetString());
    element->SetName("LblGrade");
    element->SetFixedHeight(24);
    combo->Add(element);
    const int index = combo->GetCount() - 1;
    // With nothing remembered, the first of three grades makes select 0; with the third one's id
    // remembered it becomes 2. An id that matches no grade leaves -1, and then nothing is selected
    // or requested here.
    if ((remembered.IsEmpty() && index == 0) || grade->resource_id == remembered) select = index;
  }
  if (select < 0) return;
  combo->SelectItem(select);  // "itemselect": the grade change
}

void CStudyCenterController::OnGradeChanged(CControlUI* control) {
  auto* combo = control != nullptr ? static_cast<CComboUI*>(control->GetInterface("Combo")) : nullptr;
  if (combo == nullptr || combo->GetCurSel() < 0) return;
  CControlUI* element = combo->GetItemAt(combo->GetCurSel());
  if (element == nullptr) return;
  const CString grade(element->GetUserData());
  // The kind follows from which combo sent the change. The choice is stored for the account before
  // the load, so the next FillGradeCombo finds it.
  const int kind = combo == m_mnksGrade ? 1 : 2;
  if (kind == 1) {
    CUserUtil::SetMnksGradeMapRes(grade, m_services.requests.AccountName(), ResourceRows::Of(m_services));
  } else {
    CUserUtil::SetZxxlGradeMapRes(grade, m_services.requests.AccountName(), ResourceRows::Of(m_services));
  }
  LoadGradeList(kind, grade);
}

// Records the grade in the context, shows page 1 of the list's tab while the request runs and page
// 0 once it is answered. The fill methods read the columns from the context, so they run only in
// the answer, and for the grade that was asked for rather than the combo's present one.
void CStudyCenterController::LoadGradeList(int kind, const CString& gradeResId) {
  CStudyContext* context = &m_study;
  if (kind == 1) {
    context->SetMnksGradeResId(gradeResId);
  } else {
    context->SetZxGradeResId(gradeResId);
  }
  CTabLayoutUI* tabs = kind == 1 ? m_mnksTabs : m_zxxlTabs;
  if (tabs != nullptr) tabs->SelectItem(1);
  m_studyHandler->RequestColumns(gradeResId, kind, [this, kind, gradeResId] {
    CTabLayoutUI* tabs = kind == 1 ? m_mnksTabs : m_zxxlTabs;
    if (tabs != nullptr) tabs->SelectItem(0);
    if (kind == 1) {
      FillMnksList(gradeResId);
    } else {
      FillZxxlList(gradeResId);
    }
  });
}

void CStudyCenterController::FillMnksList(const CString& gradeResId) {
  CContainerUI* list = FindBox("HorMnksList");
  if (list == nullptr) return;
  list->RemoveAll();
  const std::vector<ColumnPtr> columns = m_study.GetColumns(gradeResId, 1);
  if (columns.empty()) {
    if (CControlUI* none = Build("Layout\\StudyCenter\\LblNoContent.xml")) list->Add(none);
    return;
  }
  // Up to two columns use page 0 and the "Long" pictures, three or more use page 1 and the "Short"
  // ones. With two columns, the one with id 88 gets "Main5\Bg_Listen_Long.png"; with three it gets
  // "Main5\Bg_Listen_Short.png".
  const bool longLayout = columns.size() <= 2;
  const char* size = longLayout ? "Long" : "Short";
  for (const ColumnPtr& column : columns) {
    CControlUI* item = Build("Layout\\StudyCenter\\MnksItem.xml");
    if (item == nullptr) continue;
    list->Add(item);
    CTabLayoutUI* tab = AsTab(Child(item, "LyItem"));
    if (tab == nullptr) continue;
    tab->SelectItem(longLayout ? 0 : 1);
    CContainerUI* page = AsBox(tab->GetItemAt(longLayout ? 0 : 1));
    if (page == nullptr) continue;
    // A column id other than the three below leaves this empty, and the page is then given an
    // empty picture name.
    CString image;
    if (column->column_id == 1) image.Format("Main5\\Bg_Sim_%s.png", size);
    if (column->column_id == 88) image.Format("Main5\\Bg_Listen_%s.png", size);
    if (column->column_id == 12) image.Format("Main5\\Bg_ReadWrite_%s.png", size);
    page->SetBkImage(image.GetString());
    // The page's children are taken by position: 0 is the name, 1 the stars, 2 the progress and 3
    // the button. Reordering them in the layout would send the texts to the wrong controls.
    CControlUI* name = page->GetItemAt(0);
    if (name != nullptr) {
      name->SetText(column->column_name.GetString());
      name->SetName("module_name");
    }
    ControlDisplay::SetStarIcons(page->GetItemAt(1), column->column_score_average);
    CString progress;
    progress.Format("进度: %d/%d", column->column_set_complete_count, column->column_set_count);
    SetText(page->GetItemAt(2), progress);
    if (CControlUI* button = page->GetItemAt(3)) {
      // A click on the button carries this name and user data, so the module travels as its module
      // name and not as the column id.
      button->SetName("work_module_sc_mnks");
      button->SetUserData(ModuleNames::GetModuleNameByType(Decimal(column->column_id)).GetString());
    }
  }
}

void CStudyCenterController::FillZxxlList(const CString& gradeResId) {
  if (m_zxxlList == nullptr) return;
  m_zxxlList->RemoveAll();
  const std::vector<ColumnPtr> columns = m_study.GetColumns(gradeResId, 2);
  if (columns.empty()) {
    if (CControlUI* none = Build("Layout\\StudyCenter\\LblNoContent.xml")) m_zxxlList->Add(none);
    return;
  }
  for (const ColumnPtr& column : columns) {
    CControlUI* item = Build("Layout\\StudyCenter\\ZxxlItem.xml");
    if (item == nullptr) continue;
    m_zxxlList->Add(item);
    // The number of columns plays no part here, unlike in FillMnksList: the page the layout has
    // selected is the one filled, again by child position.
    CContainerUI* page = AsBox(CurrentPage(Child(item, "LyZxxlItem")));
    if (page == nullptr) continue;
    const char* image = column->column_id == 2   ? "Main5\\Icon_Special_Exam.png"
                        : column->column_id == 3 ? "Main5\\Icon_Special_Write.png"
                        : column->column_id == 5 ? "Main5\\Icon_Special_Listen.png"
                                                 : "";
    page->SetBkImage(image);
    SetText(page->GetItemAt(0), column->column_name);
    ControlDisplay::SetStarIcons(page->GetItemAt(1), column->column_score_average);
    CString progress;
    progress.Format("进度: %d/%d", column->column_set_complete_count, column->column_set_count);
    SetText(page->GetItemAt(2), progress);
    if (CControlUI* button = page->GetItemAt(3)) {
      button->SetName("BtnZxxlModule");
      // The special list stores the bare column id, for example "3", where the mock list stores a
      // module name.
      button->SetUserData(Decimal(column->column_id).GetString());
    }
  }
}

// Starts the textbook chain: LoadBook asks for the units, ShowUnit for the unit's information,
// ShowUnitSecond for its modules, and FillModuleList shows them. Each step is started by the
// answer to the one before, so it can count on what that one stored. Without a book the chain ends
// here, with both unit arrows hidden and page 3 of the module area showing.
void CStudyCenterController::RefreshTextbookHeader() {
  SetText(m_bookButton, "");
  BookPtr book = m_studyHandler->GetCurrentBook();
  if (m_unitLeft != nullptr) m_unitLeft->SetVisible(book != nullptr);
  if (m_unitRight != nullptr) m_unitRight->SetVisible(book != nullptr);
  if (book == nullptr) {
    SetText(m_bookButton, "请选择年级教材");
    SetText(m_unitLabel, "尚未选择单元");
    SetText(Find("LblTbScore"), "需要先选择教材，才能开始学习哦");
    if (m_moduleContent != nullptr) m_moduleContent->SelectItem(3);
    return;
  }
  SetTextAndTip(m_bookButton, book->name + book->display_name);
  LoadBook(book->id);
}

void CStudyCenterController::LoadBook(int bookId) {
  m_studyHandler->SetCurrentBook(bookId);
  // The unit id is read when the answer comes and not when the request is made, so a unit settled
  // while the list loads is the one shown.
  m_studyHandler->RequestUnitList(0, [this] { ShowUnit(m_studyHandler->GetCurrentUnitId()); });
}

void CStudyCenterController::ShowUnit(int unitId) {
  // A book id of 0 stands for no book, and there is no unit to ask for then. Past this test page 1
  // covers the module area while the requests run; FillModuleList replaces it with page 0 or 2.
  if (m_studyHandler->GetCurrentBookId() == 0) return;
  if (m_moduleContent != nullptr) m_moduleContent->SelectItem(1);
  m_studyHandler->RequestUnitInfo(m_studyHandler->GetCurrentBookId(), unitId,
                                  [this, unitId] { ShowUnitSecond(unitId); });
}

void CStudyCenterController::ShowUnitSecond(int unitId) {
  // Made current before the modules are asked for: RequestModuleList is given no unit id, and
  // OpenModuleSets later opens the word list of the current unit.
  m_studyHandler->SetCurrentUnit(unitId);
  UnitPtr unit = m_study.FindUnit(unitId);
  if (unit == nullptr) {
    SetText(m_unitLabel, "");
    if (m_unitLeft != nullptr) m_unitLeft->SetEnabled(false);
    if (m_unitRight != nullptr) m_unitRight->SetEnabled(false);
    return;
  }
  SetTextAndTip(m_unitLabel, unit->unit_name);
  // An arrow works only where there is a neighbour, so the first unit has its left arrow off and
  // the last its right one.
  if (m_unitLeft != nullptr) m_unitLeft->SetEnabled(m_studyHandler->GetPrevUnit(unitId) != nullptr);
  if (m_unitRight != nullptr) m_unitRight->SetEnabled(m_studyHandler->GetNextUnit(unitId) != nullptr);

  CControlUI* scoreTab = Find("TabUnitScore");
  CControlUI* score = Find("LblTbScore");
  const int complete = unit->unit_set_complete;
  CString text;
  // The value is a whole number, so on a scale of 0 to 100 the bounds part 0, 1 to 99, and 100. A
  // unit at 0 shows page 2, one at 40 shows page 1 with the bar at 40, and one at 100 shows page 0
  // with stars for its average score.
  if (complete < 0.00001) {
    SelectPage(scoreTab, 2);
    text = "单元尚未学习, 赶紧开始吧";
  } else if (complete > 99.9999) {
    text.Format("得分率: %d%%", unit->unit_score_average);
    SelectPage(scoreTab, 0);
    ControlDisplay::SetStarIcons(Find("LblTbUnitStar"), unit->unit_score_average);
  } else {
    text.Format("完成度: %d%%", complete);
    SelectPage(scoreTab, 1);
    SetProgress(Find("ProTbUnitPercent"), complete);
  }
  SetText(score, text);
  // Emptied before the request, so the modules of the previous unit cannot be clicked under the
  // new one while the answer is on its way.
  if (CContainerUI* list = FindBox("LyTongbuList")) list->RemoveAll();
  m_studyHandler->RequestModuleList([this] { FillModuleList(); });
}

void CStudyCenterController::FillModuleList() {
  if (m_moduleContent != nullptr) m_moduleContent->SelectItem(0);
  CContainerUI* list = FindBox("LyTongbuList");
  if (list == nullptr) return;
  list->RemoveAll();
  const std::vector<ModulePtr> modules = m_study.GetModules();
  if (modules.empty()) {
    // Page 2 takes the place of the page 0 chosen above when the unit has no modules, and carries
    // the message set here.
    if (m_moduleContent != nullptr) m_moduleContent->SelectItem(2);
    SetText(Find("LblMsg"), "资源正在努力建设中, 敬请期待!");
    return;
  }
  for (const ModulePtr& module : modules) {
    CControlUI* item = Build("Layout\\StudyCenter\\TongbuItem.xml");
    if (item == nullptr) continue;
    list->Add(item);
    if (CControlUI* tag = Child(item, "LblTag")) {
      tag->SetText(module->module_tag.GetString());
      tag->SetVisible(!module->module_tag.IsEmpty());
    }
    if (CControlUI* bg = Child(item, "LblBg")) {
      CString image;
      image.Format("Main5\\Icon_Module_%s.png", ModuleList::GetModuleDisplayName(module->module_id, true).GetString());
      bg->SetBkImage(image.GetString());
    }
    SetText(Child(item, "LblName"), module->module_name);
    // OpenModule takes this text apart again; module 5 with first set 731 gives "5_731". Both work
    // buttons carry the same text, and OnClick derives the score flag from which of them was
    // clicked.
    const CString data = Decimal(module->module_id) + "_" + module->first_set_id;
    if (CControlUI* work = Child(item, "BtnWorkItem")) work->SetUserData(data.GetString());
    if (CControlUI* work = Child(item, "BtnWorkItemScore")) work->SetUserData(data.GetString());
    CControlUI* status = Child(item, "TabStatus");
    // Exactly 100 shows page 1 with stars, anything else above 0 shows page 0 with the bar, and
    // the rest show page 2. A module at 35 therefore gets a bar at 35 and no stars.
    if (module->module_set_complete == 100) {
      SelectPage(status, 1);
      ControlDisplay::SetStarIcons(Child(item, "ItemStar"), module->module_score_average);
    } else if (module->module_set_complete > 0) {
      SelectPage(status, 0);
      SetProgress(Child(item, "ProPercent"), module->module_set_complete);
    } else {
      SelectPage(status, 2);
    }
  }
}

void CStudyCenterController::OpenModule(const CString& userData, int scoreFlag) {
  // Marks the textbook as the section in use and leaves the context's current value as it was, so
  // that RefreshAfterPractice reloads the unit.
  m_study.SetCurrentResource(m_study.GetCurrentValue(), kTextbook);
  // Only the first underscore splits: "5_731" gives type "5" and sets "731", and a further
  // underscore would stay in the sets. Without one the whole text is the type and the sets are
  // empty.
  const int split = userData.Find('_');
  const CString type = split >= 0 ? userData.Left(split) : userData;
  const CString setIds = split >= 0 ? userData.Mid(split + 1) : CString();
  m_studyHandler->RequestModuleSets(type, setIds, scoreFlag,
                                    [this](const CString& moduleType, const CString& ids, int flag) {
                                      OpenModuleSets(moduleType, ids, flag);
                                    });
}

// Runs in the answer to RequestModuleSets and sends each module type to its own window. A type
// that matches no branch opens nothing. The score flag is passed on for "8" and "159" only.
void CStudyCenterController::OpenModuleSets(const CString& type, const CString& setIds, int scoreFlag) {
  // Type "8" is kept out of this test so that it reaches its own branch below, whatever
  // isWriteType says of it.
  if (type != "8" && CSetColumnTable::isWriteType(type)) {
    WriteUtil::LoadWriteExam(m_openers, type, setIds, "", "", m_services.requests, m_writeShared);
  } else if (type == "127") {
    m_wordUnits.OpenWordList(m_studyHandler->GetCurrentUnitId());
  } else if (type == "5") {
    // Ownership of the parameter moves into the posted message, so every field has to be set
    // before the Post; the same holds for the two branches that follow this pattern.
    auto param = std::make_unique<MainWndMsgParam>();
    param->id = setIds;
    param->modal = true;
    msgpayload::Post<WM_OPEN_LISTEN_LIST>(m_mainWindow, std::move(param));
  } else if (type == "8") {
    auto param = std::make_unique<MainWndMsgParam>();
    param->text2 = setIds;
    msgpayload::Post<WM_OPEN_ESSAY_QUESTION>(m_mainWindow, std::move(param), scoreFlag);
  } else if (type == "159") {
    auto param = std::make_unique<MainWndMsgParam>();
    param->id = setIds;
    msgpayload::Post<WM_OPEN_TEXT_LIST>(m_mainWindow, std::move(param), scoreFlag);
  } else if (type == "104") {
    // A result of 0 from Acquire ends the step here; any other result goes on to open the paper.
    if (GetPaperDownloadMgr().Acquire(m_mainWindow, setIds, 1, "", "", {}, m_services, m_openers) != 0) {
      OpenPaperWithResume(m_openers, setIds.GetString(), "");
    }
  } else if (type == "109" || type == "110") {
    m_openers.ShowInfo(m_mainWindow, "{p 10}{g 1}配音不支持在电脑端练习\n请在手机端查看练习{/g}{/p}", "我知道了", -1, -1,
                       0, false, true);
  }
}

void CStudyCenterController::FillClassColumns() {
  const CString resId = ResourceRows::Of(m_services).GetCurrentUserInfo().ResID;
  std::vector<CString> columns;
  CResourceDetailTable::getColumns(resId, "108", columns);
  // The whole lesson area is hidden when the resource has no columns of type "108"; the list below
  // is still emptied, so no earlier option remains.
  if (m_lyTskt != nullptr) m_lyTskt->SetVisible(!columns.empty());
  CContainerUI* list = FindBox("LyTsktColList");
  if (list == nullptr) return;
  list->RemoveAll();
  // The old options have just been removed. ReloadClassColumn acts on this pointer whenever it is
  // not null, so it must not go on naming one of them.
  m_columnOption = nullptr;
  COptionUI* first = nullptr;
  for (const CString& column : columns) {
    CControlUI* built = Build("Layout\\StudyCenter\\PaperColOption.xml");
    auto* option = built != nullptr ? static_cast<COptionUI*>(built->GetInterface("Option")) : nullptr;
    if (option == nullptr) {
      // A root that is no option was never added to the list, so nothing else would free it.
      delete built;
      continue;
    }
    option->SetText(column.GetString());
    list->Add(option);
    if (first == nullptr) first = option;
  }
  if (first == nullptr) return;
  first->Selected(true);  // "selectchanged": the column's lessons
}

void CStudyCenterController::OnListItemSelect(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetParent() == nullptr) return;
  if (CString(msg.pSender->GetParent()->GetName()) != "LyTsktColList") return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  // An option that is not selected is ignored, so deselecting one loads nothing. The selected one
  // is remembered for ReloadClassColumn.
  if (option == nullptr || !option->IsSelected()) return;
  m_columnOption = option;
  FillLessons(CString(option->GetText().c_str()));
}

void CStudyCenterController::FillLessons(const CString& column) {
  CContainerUI* list = FindBox("LyTsktPaperList");
  if (list == nullptr) return;
  // The rows belong to this method. FillSortList builds the entries from them, so they are deleted
  // only after it has returned.
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getRows(ResourceRows::Of(m_services).GetCurrentUserInfo().ResID, "108", column, rows);
  const ClassProgressMap progress =
      m_classroom != nullptr ? ListenClassUtil::GetCompleteRate(*m_classroom) : ClassProgressMap();
  for (ResourceDetailRow* row : rows) {
    // Progress the classroom holds for a paper replaces the rate in the loaded row only; the table
    // is not written here. Without a classroom state the map is empty and the table's rates are
    // shown.
    auto found = progress.find(row->PaperPubNo);
    if (found != progress.end()) row->CompleteRate = found->second.complete;
  }
  list->RemoveAll();
  FillSortList(rows, list);
  for (ResourceDetailRow* row : rows) delete row;
}

void CStudyCenterController::ReloadClassColumn() {
  if (m_columnOption == nullptr) return;
  // An option that is already selected takes no notice of being selected again, so it is cleared
  // first. Selecting it then sends "selectchanged", and OnListItemSelect fills the lessons anew.
  m_columnOption->Selected(false);
  m_columnOption->Selected(true);
}

// The lesson passes three gates in order: its type is "108", its package is valid or gets
// downloaded, and it is unpacked or gets unpacked now. The first gate that fails ends the call; a
// lesson already on disk and unpacked goes straight to the message that opens it.
void CStudyCenterController::OpenLesson(int number) {
  const CString id = Decimal(number);
  if (CResourceDetailTable::getPaperType(id) != "108") return;
  // RefreshAfterPractice has no reload for this section; the classroom's close reaches
  // ReloadClassColumn through the feed set up in RegisterStudyCenterController.
  m_study.SetCurrentResource("", kClassroom);
  // Nonzero means not ready for the package test, and not obtained for the download window. A
  // valid package thus never opens that window, and a result of 0 from it lets the lesson go on.
  if (PaperPackages::IsPaperPackageValid(id, m_study.GetCurrentValue()) != 0 && m_openers.ShowDownload(m_mainWindow, id.GetString()) != 0) return;
  const CString dataFolder = ProgramConfigRecord::DataFolder(m_config);
  // Unpacking is attempted only when the paper is not unpacked yet. It answers true for success,
  // the reverse of the nonzero results before it, hence the negation.
  if (PaperPackages::IsPaperUnpacked(dataFolder, id) != 0 &&
      !OnPptUnzipDone(m_mainWindow, dataFolder, id, m_openers, m_services.requests.events,
                      m_services.papers.importJobs)) {
    return;
  }
  PostOpenPptCourse(m_openers.MainWindow(), id);
}

CString CStudyCenterController::BannerScript() const {
  // Without an advert store an empty set of lists is used, which lets the callers do without a
  // null test of their own.
  return page_banner::Script(m_adverts != nullptr ? m_adverts->Lists() : AdvertisementLists(), "1");
}

void CStudyCenterController::FillBanner() {
  CControlUI* tab = Find("TabBannerLayout");
  if (!page_banner::HasAdverts(m_adverts != nullptr ? m_adverts->Lists() : AdvertisementLists(), "1")) {
    if (tab != nullptr) tab->SetVisible(false);
    return;
  }
  if (tab != nullptr) tab->SetVisible(true);
  CControlUI* control = Child(tab, "banner");
  auto* browser = control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
  const CString script = BannerScript();
  VEK_LOG(LOG_INFO, "StudyCenter GenerateBannerCode->%s", script.GetString());
  if (browser == nullptr) return;
  // The page is loaded before the script is handed over, because the script is meant for this
  // page. The tab turns to page 1 only after both, so a layout without a browser keeps the page it
  // had.
  browser->LoadUrl(page_banner::CommonPage(ProgramConfigRecord::DataFolder(m_config), "pc-banner-study-center.html"),
                   [] {});
  browser->ExecuteJavaScript(script.GetString());
  SelectPage(tab, 1);
}

// Rebuilds the row of cards from scratch, so it can be called again whenever the counts have
// changed. "Predict" and "Wrongbook" are always in it; between them comes the study plan if the
// resource has it, otherwise homework if the student has classes, otherwise nothing.
void CStudyCenterController::FillMisc() {
  CContainerUI* row = FindBox("LyMisc");
  if (row == nullptr) return;
  row->RemoveAll();
  const bool plan = m_study.GetExpandModule().study_plan == 1;
  const bool classes = m_study.HasClasses();
  std::vector<const char*> keys = {"Predict"};
  if (plan) {
    keys.push_back("StudyPlan");
  } else if (classes) {
    keys.push_back("Homework");
  }
  keys.push_back("Wrongbook");
  // Three cards use page 0 of the entry, two use page 1 and the "_Long" pictures. A student with
  // neither plan nor classes gets "Main5\Bg_Predict_Long.png"; with classes it is
  // "Main5\Bg_Predict.png".
  const bool three = keys.size() == 3;
  for (const char* key : keys) {
    CControlUI* entry = Build("Layout\\StudyCenter\\MiscItem.xml");
    if (entry == nullptr) continue;
    row->Add(entry);
    CTabLayoutUI* tab = AsTab(Child(entry, "TabMisc"));
    if (tab == nullptr) continue;
    tab->SelectItem(three ? 0 : 1);
    CControlUI* page = tab->GetItemAt(three ? 0 : 1);
    if (page == nullptr) continue;
    CString image;
    image.Format("Main5\\Bg_%s%s.png", key, three ? "" : "_Long");
    page->SetBkImage(image.GetString());
    CControlUI* title = Child(page, "LblTitle");
    CControlUI* count = Child(page, "LblCount");
    CControlUI* action = Child(page, "BtnAction");
    const CString k(key);
    if (k == "Predict") {
      const ResourceRow resource = ResourceRows::Of(m_services).GetCurrentUserInfo();
      CString text = "预测分";
      if (!resource.ID.IsEmpty()) text.Format("%s预测分", resource.Name.GetString());
      SetText(title, text);
      SetText(count, "");
      // The button gets a name of its own in each card. OnClick tells the cards apart by it, and
      // ShowPredictScore and ShowWrongbookCount search for it, so a name changed here has to
      // change there too.
      if (action != nullptr) action->SetName("Btn_SC_Misc_Predict");
      const bool testVersion = m_config != nullptr && m_config->Get().testVersion;
      m_studyHandler->RequestPredictScore("", testVersion, [this, page](double score, int code) {
        ShowPredictScore(page, score, code);
      });
    } else if (k == "Homework") {
      SetText(title, "待完成作业");
      const CString account = ResourceRows::Of(m_services).GetCurrentUserInfo().Account;
      SetText(count, Decimal(CTblOpr::getOpenHomeworkCount(account)));
      if (action != nullptr) action->SetName("Btn_SC_Misc_Homework");
    } else if (k == "Wrongbook") {
      SetText(title, "错题本");
      SetText(count, Decimal(m_mistakesToCorrect.load()));
      if (action != nullptr) action->SetName("Btn_SC_Misc_Wrongbook");
    } else {
      SetText(title, "学习计划");
      // The number comes from the plan cache and not from the service, which is why
      // RefreshAfterPractice fetches the plans before it calls this method again.
      SetText(count, Decimal(CStudyPlanHandler::GetUnfinishedCount(m_studyPlans)));
      if (action != nullptr) {
        // This name is less specific than those of the other cards, so OnClick tests the user data
        // along with it.
        action->SetName("work_module");
        action->SetUserData("StudyPlan");
      }
    }
  }
}

void CStudyCenterController::ShowWrongbookCount() {
  CContainerUI* row = FindBox("LyMisc");
  if (row == nullptr) return;
  for (int i = 0; i < row->GetCount(); ++i) {
    CTabLayoutUI* tab = AsTab(Child(row->GetItemAt(i), "TabMisc"));
    CControlUI* page = tab != nullptr ? tab->GetItemAt(tab->GetCurSel()) : nullptr;
    // The card is recognised by the button name FillMisc gave it, as its place in the row varies.
    // Only its count changes; no card is rebuilt and no prediction is requested again.
    if (page == nullptr || Child(page, "Btn_SC_Misc_Wrongbook") == nullptr) continue;
    CControlUI* count = Child(page, "LblCount");
    if (count == nullptr) return;
    SetText(count, Decimal(m_mistakesToCorrect.load()));
    // The new number may need another width, so the parent is asked to lay out its children again.
    count->NeedParentUpdate();
    return;
  }
}

void CStudyCenterController::ShowPredictScore(CControlUI* page, double score, int code) {
  CControlUI* count = Child(page, "LblCount");
  if (count == nullptr) return;
  // Codes 1 and 2 stand for an answer without a score and show a sentence instead of a number.
  // Code 1, a region without the service, also disables the card's button and hides its arrow and
  // the "Track" control; code 2 leaves them usable.
  if (code == 2 || code == 1) {
    count->SetText(code == 2 ? "练习次数太少，暂无预测分" : "该地区未开通预测分");
    count->SetAttribute("font", "141");
    count->SetAttribute("textcolor", "#FFFFFFFF");
    if (code == 1) {
      if (CControlUI* action = Child(page, "Btn_SC_Misc_Predict")) action->SetEnabled(false);
      if (CControlUI* arrow = Child(page, "LblMiscItemArrow")) arrow->SetVisible(false);
    }
  } else {
    // The colour follows the rounded number, so it agrees with what is shown: 59.6 is shown as 60
    // and takes the middle colour, 79.4 is shown as 79 and keeps it, and 79.5 becomes 80 and takes
    // the last one.
    const int rounded = static_cast<int>(std::lround(score));
    count->SetText(Decimal(rounded).GetString());
    count->SetAttribute("textcolor", rounded < 60 ? "#FFFF5F46" : rounded < 80 ? "#FFFFCF5B" : "#FF55FF9F");
  }
  if (CControlUI* track = Find("Track")) track->SetVisible(code != 1);
  count->NeedParentUpdate();
}

// Switches the main window to another page by selecting its option. The task is posted with its
// own copies of both names and captures the paint manager instead of this controller, so it reads
// nothing of this page when it runs.
void CStudyCenterController::SelectMainOption(const char* layout, const char* option) {
  CPaintManagerUI* pm = m_pPaintManager;
  std::string layoutName = layout != nullptr ? layout : "";
  std::string optionName = option;
  CMessageWindow::Post(m_mainWindow, [pm, layoutName, optionName] {
    // An option is searched inside the given layout first. With no layout named, or none found
    // under that name, the whole window is searched.
    CControlUI* parent = layoutName.empty() ? nullptr : pm->FindControl(layoutName.c_str());
    CControlUI* found = parent != nullptr ? pm->FindSubControlByName(parent, optionName.c_str())
                                          : pm->FindControl(optionName.c_str());
    if (auto* opt = found != nullptr ? static_cast<COptionUI*>(found->GetInterface("Option")) : nullptr) {
      opt->Selected(true);
    }
  });
}

void CStudyCenterController::OnClick(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name(msg.pSender->GetName());
  if (name == "BtnEnterJK") m_openers.ShowJKReport(m_mainWindow, 0);
  if (name == "Action") return;
  const CString data(msg.pSender->GetUserData());
  if (name == "BtnWorkItem") {
    OpenModule(data, 0);
  } else if (name == "BtnWorkItemScore") {
    OpenModule(data, 1);
  } else if (name == "BtnTbUnitLeft" || name == "BtnTbUnitRight") {
    // At either end of the book there is no neighbour, and the click is then ignored.
    UnitPtr unit = name == "BtnTbUnitLeft" ? m_studyHandler->GetPrevUnit() : m_studyHandler->GetNextUnit();
    if (unit != nullptr) ShowUnit(unit->unit_id);
  } else if (name == "BtnTbBook" || name == "BtnSelectBook") {
    // Only a result of 1 refreshes the header, and with it the whole textbook chain; after any
    // other result the shown unit stays.
    if (m_openers.ShowItemSelect(m_mainWindow, m_studyHandler) == 1) RefreshTextbookHeader();
  } else if (name == "Btn_SC_Misc_Predict") {
    SelectMainOption(nullptr, "Track");
  } else if (name == "Btn_SC_Misc_Homework") {
    SelectMainOption("HomeworkLayout", "Homework");
  } else if (name == "Btn_SC_Misc_Wrongbook") {
    SelectMainOption("WrongbookLayout", "Wrongbook");
  } else if (name == "work_module" && data == "StudyPlan") {
    // Only the section is recorded at this point, so that the plan card is brought up to date by
    // RefreshAfterPractice.
    m_study.SetCurrentResource("", kStudyPlan);
  } else if (suffix == "WorkItem" && number > 0) {
    // The number that came with the control's name is the lesson's paper id, so 0 and below are
    // turned away before OpenLesson looks it up.
    OpenLesson(number);
  }
}

void CStudyCenterController::Refresh() { RefreshAfterPractice(); }

// Reloads only the section the context names. For special and mock practice the context's current
// value is taken as the grade's resource id; for the textbook the study handler knows the unit.
void CStudyCenterController::RefreshAfterPractice() {
  CStudyContext* context = &m_study;
  const CString text = context->GetCurrentValue();
  switch (context->GetCurrentKind()) {
    case kTextbook:
      // Without a current book or unit there is nothing to reload, and the texts set by the
      // textbook chain stay.
      if (m_studyHandler->GetCurrentBook() != nullptr && m_studyHandler->GetCurrentUnit() != nullptr) {
        ShowUnit(m_studyHandler->GetCurrentUnitId());
      }
      break;
    case kSpecial:
      LoadGradeList(2, text);
      break;
    case kMock:
      LoadGradeList(1, text);
      break;
    case kStudyPlan: {
      std::weak_ptr<bool> alive = AliveRef();
      HWND guard = m_mainWindow;
      // The plans are fetched on the page's worker, so the UI thread does not wait for the
      // service. The cards are controls of the window, so FillMisc is posted back to it.
      m_worker.PostTask([this, alive, guard] {
        CStudyPlanHandler::GetPlanListFromServer(m_services.requests, m_studyPlans, 1, 0, CString(), CString());
        CMessageWindow::Post(guard, [this, alive] {
          // The weak reference is tested first: once the page is gone, neither m_controllers nor
          // PageKey() may be touched through this. The registry test then drops the answer of a
          // page that lives on but is no longer active.
          if (alive.lock() && m_controllers.IsActive(PageKey())) FillMisc();
        });
      });
      break;
    }
    default:
      break;
  }
}

// Registers the maker of the page and hooks two refreshes into the main frame's feeds. The maker
// and the hooks keep references to makers, words, writeShared and classroom, so these have to
// outlive the registration.
void RegisterStudyCenterController(ControllerMakers& makers, MainFrameFeeds& feeds, WordListStore& words, WriteSharedData& writeShared,
                                   const ListenClassState& classroom) {
  makers.Register<CStudyCenterController>(CStudyCenterController::kName, [&words, &writeShared, &classroom](const ControllerInputs& in) -> CWndController* {
    // The constructor takes these four by reference, so without any one of them no page is made.
    // The services may be absent, and a default set then stands in for them.
    if (in.controllers == nullptr || in.studyPlans == nullptr || in.run == nullptr || in.study == nullptr) {
      return nullptr;
    }
    return new CStudyCenterController(in.paintManager, *in.controllers,
                                      in.services != nullptr ? *in.services : JobServices(), *in.studyPlans,
                                      in.run->mistakesToCorrect, *in.study, in.openers,
                                      CWordShareHandler(words, in.openers,
                                                        in.services != nullptr ? in.services->requests
                                                                               : JobServices::Requests()),
                                      writeShared, in.adverts, in.config, &classroom);
  });
  // The wrongbook's count refreshed (1268, an item window closed with new mistakes) shows on the
  // study centre's card; other pages keep the dispatch installed before.
  auto previousCount = feeds.wrongbookCount;
  // The dispatch found in the feed is copied into the new one, so hooks form a chain: a study
  // centre page is served here, and any other page goes to the one installed earlier, if there is
  // one. The cast is sound only because IsInstanceOf has confirmed the class.
  feeds.wrongbookCount = [&makers, previousCount](CWndController* current) {
    if (makers.IsInstanceOf(CStudyCenterController::kName, current)) {
      static_cast<CStudyCenterController*>(current)->ShowWrongbookCount();
    } else if (previousCount) {
      previousCount(current);
    }
  };
  // The classroom window's close (1272) reselects the study centre's column; other pages keep
  // the dispatch installed before.
  auto previous = feeds.classroomRefresh;
  // Chained in the same way as the count above, so a second registration would wrap this one and
  // not lose it.
  feeds.classroomRefresh = [&makers, previous](CWndController* current) {
    if (makers.IsInstanceOf(CStudyCenterController::kName, current)) {
      static_cast<CStudyCenterController*>(current)->ReloadClassColumn();
    } else if (previous) {
      previous(current);
    }
  };
}
