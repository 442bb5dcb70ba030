/*
 * Fills the home tab from the shared handler's data and answers its clicks. The constructor looks
 * up the controls and asks the handler for a load; the answer lands in OnHomeDataLoaded, which
 * either asks again or fills the page part by part. The order inside it matters, since the papers
 * step empties the column group that the module step fills. Clicks come through Notify to OnClick,
 * which reads the id or address the builders stored as user data on the buttons. Callbacks test a
 * weak alive reference before they touch the controller.
 */
#include "client/mainframe/homepage_wnd_controller.h"

#include "client/core/cc_paper_items.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/examine_handler.h"
#include "client/mainframe/homepage_handler.h"
#include "client/server/vek_global_config.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/module_list.h"

using namespace DuiLib;

namespace {

CString CommonPage(const CString& dataFolder, const char* name) {
  CString folder = dataFolder;
  folder.Replace("\\", "/");
  return "file://" + folder + "/common/" + name;
}

// Encodes one query value, so that a '&' or '=' inside a token or id cannot split the query. It is
// applied to single values and not to the finished address, whose own separators must stay as they
// are.
CString Q(const CString& text) { return CStringUtil::UrlEncode(text, false); }

}  // namespace

CHomepageWndController::CHomepageWndController(CPaintManagerUI* pm, std::shared_ptr<CHomepageHandler> handler,
                                               const WindowOpeners& openers, const ProgramConfigRecord* config,
                                               const SignedInSessionRecord* session, const ResourceRows& rows,
                                               const CcPaperItemList& ccPaper,
                                               const CurrentStudyPlan* currentStudyPlan)
    : m_openers(openers),
      m_config(config),
      m_session(session),
      m_rows(rows),
      m_ccPaperList(ccPaper),
      m_currentStudyPlan(currentStudyPlan),
      m_homeHandler(std::move(handler)) {
  // The lookups below need the paint manager. With a null one, or a control the layout lacks, the
  // pointers stay null, and the later steps test them and leave out that part of the page.
  m_pPaintManager = pm;
  auto container = [pm](const char* name) {
    CControlUI* c = pm != nullptr ? pm->FindControl(name) : nullptr;
    return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("Container")) : nullptr;
  };
  auto control = [pm](const char* name) { return pm != nullptr ? pm->FindControl(name) : nullptr; };
  auto browser = [pm](const char* name) {
    CControlUI* c = pm != nullptr ? pm->FindControl(name) : nullptr;
    return c != nullptr ? static_cast<CCefBrowserUI*>(c->GetInterface("CefBrowser")) : nullptr;
  };
  m_sortList = container("Recommand_SortListItemCtrl");
  m_mainLayout = container("Homepage_MainLayout");
  m_columnGroup = container("Recommand_ColumnGroup");
  m_rankingList = control("RankingList");
  m_rightLayout = control("RightLayout");
  m_ccPaper = control("VerCcPaper");
  m_banner = browser("banner");
  m_growth = browser("growth");
  m_forecast = browser("forecast");
  // The load is asked for after the lookups, because its callback fills the controls they found.
  // Passing this as the owner lets Detach tell this controller's load from that of a later one.
  if (m_homeHandler) {
    std::weak_ptr<bool> alive = AliveRef();
    m_homeHandler->Load(m_rows.GetCurrentUserInfo().ResID, [this, alive](bool loaded, bool unchanged) {
      // The page may be closed while the load runs. The callback holds a weak reference and tests
      // it before calling the member, because the captured this would dangle by then.
      if (alive.lock()) OnHomeDataLoaded(loaded, unchanged);
    }, false, this);
  }
  if (m_mainLayout != nullptr) ApplyThinScrollBar(m_mainLayout);
}

CHomepageWndController::~CHomepageWndController() {
  // The handler outlives this controller, so the page has to be taken out of its container before
  // the control tree goes. When a newer controller has already loaded, its owner differs and the
  // call changes nothing.
  if (m_homeHandler) m_homeHandler->Detach(this);
}

void CHomepageWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") OnClick(suffix, number, msg);
}

void CHomepageWndController::SelectBrowser(const char* tab, const char* browser) {
  CControlUI* t = m_pPaintManager != nullptr ? m_pPaintManager->FindControl(tab) : nullptr;
  CControlUI* b = m_pPaintManager != nullptr ? m_pPaintManager->FindControl(browser) : nullptr;
  auto* layout = t != nullptr ? static_cast<CTabLayoutUI*>(t->GetInterface("TabLayout")) : nullptr;
  if (layout != nullptr && b != nullptr) layout->SelectItem(b);
}

// Runs once per finished load. A failure asks again with retry set and leaves the page as it is;
// the waiting and the limit on retries are the handler's, so the chain ends when it stops calling
// back.
void CHomepageWndController::OnHomeDataLoaded(bool loaded, bool unchanged) {
  if (!m_homeHandler) return;
  if (!loaded) {
    std::weak_ptr<bool> alive = AliveRef();
    m_homeHandler->Load(m_rows.GetCurrentUserInfo().ResID, [this, alive](bool l, bool u) {
      if (alive.lock()) OnHomeDataLoaded(l, u);
    }, true, this);
    return;
  }
  // Unchanged home data means the kept browsers already hold their pages, so their tabs are just
  // brought to the front. Otherwise the pages are loaded again and each tab is selected later,
  // from LoadWebPages.
  if (unchanged) {
    SelectBrowser("TabForecastLayout", "forecast");
    SelectBrowser("TabGrowthLayout", "growth");
    SelectBrowser("TabBannerLayout", "banner");
  } else {
    LoadWebPages();
  }
  // The ranking list and the classroom-paper block share the papers area, so one is hidden
  // whenever the other is shown. Having at least one classroom column decides for the block.
  if (!m_ccPaperList.Columns().empty()) {
    if (m_rankingList != nullptr) m_rankingList->SetVisible(false);
    if (m_ccPaper != nullptr) m_ccPaper->SetVisible(true);
    BuildCcPaperColumns();
  } else {
    if (m_rankingList != nullptr) m_rankingList->SetVisible(true);
    if (m_ccPaper != nullptr) m_ccPaper->SetVisible(false);
    FillPapers();
  }
  if (m_mainLayout != nullptr) m_mainLayout->NeedUpdate();
  // Must come after FillPapers, which empties the same column group; the other way round the
  // module entries would be wiped right after they were built.
  BuildModuleEntries();
  const bool predict = m_homeHandler->Predict();
  if (m_rankingList != nullptr) {
    // The two heights move in opposite directions. With the prediction on, the ranking list
    // shrinks to its minimum, which goes with the 4 papers FillPapers then allows, and the right
    // side grows to its maximum to take in the growth tab shown below.
    m_rankingList->SetFixedHeight(predict ? m_rankingList->GetMinHeight() : m_rankingList->GetMaxHeight());
  }
  if (m_rightLayout != nullptr) {
    m_rightLayout->SetFixedHeight(predict ? m_rightLayout->GetMaxHeight() : m_rightLayout->GetMinHeight());
  }
  if (CControlUI* growth = m_pPaintManager != nullptr ? m_pPaintManager->FindControl("TabGrowthLayout") : nullptr) {
    growth->SetVisible(predict);
  }
  BuildStudyInfo();
  if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_TRACK_OPTION, predict ? 1 : 0, 0);
}

CString CHomepageWndController::ForecastUrl(const CString& page, bool testVersion, const std::string& token,
                                            const ResourceRows& rows) {
  // The active row is read once, so the account, resource and class in the address belong to the
  // same item. The test switch sets both flags: a test run ends in "&test=1&god=1", any other in
  // "&test=0&god=0".
  const ResourceRow active = rows.GetCurrentUserInfo();
  const int test = testVersion ? 1 : 0;
  CString url;
  url.Format("%s?token=%s&account_id=%s&resource_id=%s&class_id=%s&test=%d&god=%d", page.GetString(),
             Q(token.c_str()).GetString(), Q(active.Account).GetString(), Q(active.ResID).GetString(),
             Q(active.ClassID).GetString(), test, test);
  return url;
}

CString CHomepageWndController::GrowthUrl(const CString& page, bool testVersion, const std::string& token,
                                          const ResourceRows& rows) {
  // Built like the forecast address but without the class id. The encoded temporaries live until
  // the Format call has ended, so the pointers passed to it stay valid.
  const ResourceRow active = rows.GetCurrentUserInfo();
  const int test = testVersion ? 1 : 0;
  CString url;
  url.Format("%s?token=%s&account_id=%s&resource_id=%s&test=%d&god=%d", page.GetString(),
             Q(token.c_str()).GetString(), Q(active.Account).GetString(), Q(active.ResID).GetString(),
             test, test);
  return url;
}

CString CHomepageWndController::BannerScript() const {
  std::string script = "cppSetBanner(5000,[";
  if (m_homeHandler) {
    for (const auto& advert : m_homeHandler->Adverts()) {
      std::string cover = advert->cover.GetString();
      if (!cover.empty() && cover[0] == '/') {
        cover = "file://" + cover;
      } else if (cover.rfind("http://", 0) != 0 && cover.rfind("https://", 0) != 0) {
        continue;  // neither a stored file nor a web address
      }
      // The script starts out ending in '[', so a ']' at the end means an entry has been written
      // before. Testing this instead of the loop index keeps the list well formed when the first
      // adverts are skipped.
      if (script.back() == ']') script += ",";
      script += "[" + ScriptStringLiteral(cover) + "," + ScriptStringLiteral(advert->link) + "," +
                ScriptStringLiteral(advert->id) + "]";
    }
  }
  // Closes the array and the call. Without usable adverts the script is "cppSetBanner(5000,[])",
  // which is still a valid call with an empty list.
  script += "])";
  return script.c_str();
}

void CHomepageWndController::LoadWebPages() {
  HWND guard = GetWindow();
  std::weak_ptr<bool> alive = AliveRef();
  const CString dataFolder = ProgramConfigRecord::DataFolder(m_config);
  if (m_banner != nullptr) m_banner->LoadUrl(CommonPage(dataFolder, "pc-banner.html"), [] {});
  if (m_forecast != nullptr) {
    m_forecast->LoadUrl(
        ForecastUrl(CommonPage(dataFolder, "pc-index-forecast-rank.html"), TestVersion(), Token(), m_rows),
        [this, alive, guard] {
          // The load callback does not touch the controller itself. It posts to the window, and
          // the alive test is made inside the posted task, at the moment the member is used.
          CMessageWindow::Post(guard, [this, alive] {
            if (alive.lock()) SelectBrowser("TabForecastLayout", "forecast");
          });
        });
  }
  if (m_growth != nullptr) {
    m_growth->LoadUrl(GrowthUrl(CommonPage(dataFolder, "pc-index-study.html"), TestVersion(), Token(), m_rows),
                      [this, alive, guard] {
                        CMessageWindow::Post(guard, [this, alive] {
                          if (alive.lock()) SelectBrowser("TabGrowthLayout", "growth");
                        });
                      });
  }
  const CString script = BannerScript();
  VEK_LOG(LOG_INFO, "GenerateBannerCode->%s", script.GetString());
  if (m_banner != nullptr) m_banner->ExecuteJavaScript(script.GetString());
  // The banner's load callback is empty, so its tab is brought up by time instead: 1000 ms after
  // the script was handed over, if the controller still lives.
  CMessageWindow::PostDelayed(guard, 1000, [this, alive] {
    if (alive.lock()) SelectBrowser("TabBannerLayout", "banner");
  });
}

void CHomepageWndController::FillPapers() {
  if (m_sortList == nullptr) return;
  m_sortList->RemoveAll();
  if (m_columnGroup != nullptr) m_columnGroup->RemoveAll();
  const auto& papers = m_homeHandler->Papers();
  // The limit follows the height OnHomeDataLoaded gives the ranking list: 4 rows at the minimum
  // height, 8 at the maximum. Fewer papers simply give a shorter list.
  const size_t limit = m_homeHandler->Predict() ? 4 : 8;
  std::vector<ResourceDetailRow*> rows;
  // Each row is a fresh copy, so what the list does with it cannot change the rows the handler
  // keeps for the next visit.
  for (size_t i = 0; i < papers.size() && i < limit; ++i) rows.push_back(new ResourceDetailRow(*papers[i]));
  FillSortList(rows, m_sortList);
}

// Fills the row of classroom-paper buttons anew, one per column. The column id serves twice: id 12
// picks the image "CcPaper\Icon_Cc12.png" and is stored on the button, where OnClick reads it
// back.
void CHomepageWndController::BuildCcPaperColumns() {
  CControlUI* row = m_pPaintManager != nullptr ? m_pPaintManager->FindControl("HorCcPaperCol") : nullptr;
  auto* box = row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr;
  if (box == nullptr) return;
  box->RemoveAll();
  for (const CcPaperColumn& column : m_ccPaperList.Columns()) {
    CControlUI* item = BuildControlWithCallback("Layout\\Homepage\\CcPaperCol.xml");
    if (item == nullptr) continue;
    CString id;
    id.Format("%d", column.id);
    if (CControlUI* icon = m_pPaintManager->FindSubControlByName(item, "Homepage_LblIcon")) {
      CString image;
      image.Format("CcPaper\\Icon_Cc%s.png", id.GetString());
      icon->SetBkImage(image.GetString());
    }
    if (CControlUI* text = m_pPaintManager->FindSubControlByName(item, "Homepage_LblText")) text->SetText(column.name.GetString());
    if (CControlUI* button = m_pPaintManager->FindSubControlByName(item, "Homepage_BtnCcPaperCol")) button->SetUserData(id.GetString());
    box->Add(item);
  }
}

void CHomepageWndController::BuildModuleEntries() {
  // This can also be called from outside a load, so it checks the handler itself. Emptying the
  // group first keeps a rebuild from doubling the entries.
  if (m_columnGroup == nullptr || !m_homeHandler) return;
  m_columnGroup->RemoveAll();
  for (const SetColumnRow& column : m_homeHandler->Columns()) {
    auto* cell = new CVerticalLayoutUI;
    cell->SetFixedHeight(75);
    cell->SetFixedWidth(60);
    CString moduleText, display;
    // Columns under "2" and "3" are named by the pair of ids, so "2" with "15" gives "2_15", and
    // their display name is looked up with the flag set. The others take their module name from
    // the second id alone.
    if (column.L1_id != "2" && column.L1_id != "3") {
      moduleText = ModuleNames::GetModuleNameByType(column.L2_id);
      display = ModuleList::GetModuleDisplayName(std::atoi(column.L2_id.GetString()), false);
    } else {
      moduleText = column.L1_id + "_" + column.L2_id;
      display = ModuleList::GetModuleDisplayName(std::atoi(column.L2_id.GetString()), true);
    }
    // A module without a display name falls back to the name sent with the column.
    CString caption = display.IsEmpty() ? column.L2_name : display;
    CControlUI* entry = ModuleList::CreateModuleItem(caption, moduleText, moduleText, column.Text, m_currentStudyPlan);
    if (entry != nullptr) cell->Add(entry);
    m_columnGroup->Add(cell);
  }
}

void CHomepageWndController::BuildStudyInfo() {
  CControlUI* list = m_pPaintManager != nullptr ? m_pPaintManager->FindControl("InfoList") : nullptr;
  auto* box = list != nullptr ? static_cast<CContainerUI*>(list->GetInterface("Container")) : nullptr;
  if (box == nullptr) return;
  // The box is emptied before the data is tested, so missing study information leaves an empty
  // list and not the rows of an earlier load.
  box->RemoveAll();
  auto info = m_homeHandler->StudyInfo();
  if (!info) return;
  for (const auto& row : info->Rows) {
    auto* button = new CButtonUI;
    // The name is what routes the click: OnClick compares the suffix "StudyInfoDetail" and then
    // takes the title from the button's text and the address from its user data.
    button->SetName("Homepage_StudyInfoDetail");
    button->SetFixedHeight(25);
    button->SetText(row->Title.GetString());
    button->SetUserData(row->WechatUrl.GetString());
    button->SetAttribute("endellipsis", "true");
    button->SetAttribute("textcolor", "#FF666666");
    button->SetAttribute("align", "left");
    button->SetAttribute("textpadding", "20,0,0,0");
    button->SetAttribute("font", "3");
    button->SetAttribute("bkimage", "file='Common\\Icon_Prefix_1.png' dest='0,3,14,18'");
    box->Add(button);
  }
}

void CHomepageWndController::OnClick(const CString& suffix, int number, TNotifyUI& msg) {
  if (suffix == "WorkItem") {
    CString paper;
    paper.Format("%d", number);
    OpenPaperWithResume(m_openers, paper.GetString(), "");
  } else if (suffix == "StudyInfoDetail" && msg.pSender != nullptr) {
    // The opener takes the title, then the address (kept as the button's user data).
    m_openers.ShowStudyInfoItem(nullptr, msg.pSender->GetText().c_str(), msg.pSender->GetUserData().c_str());
  } else if (suffix == "BtnCcCheck") {
    // The same message serves both classroom buttons. Here the parameter is left as constructed,
    // while the column button below fills in the column's id.
    msgpayload::Post<WM_OPEN_CC_PAPER>(m_openers.MainWindow(), std::make_unique<MainWndMsgParam>());
  } else if (suffix == "BtnCcPaperCol" && msg.pSender != nullptr) {
    auto param = std::make_unique<MainWndMsgParam>();
    param->id = msg.pSender->GetUserData().c_str();
    // The parameter's ownership moves into the post, so it must be complete before this line and
    // is not to be used after it.
    msgpayload::Post<WM_OPEN_CC_PAPER>(m_openers.MainWindow(), std::move(param));
  }
}

void RegisterHomepageController(ControllerMakers& makers) {
  makers.Register<CHomepageWndController>("CHomepageWndController", [](const ControllerInputs& in) {
    return new CHomepageWndController(in.paintManager, in.homepageHandler,
                                     in.openers, in.config, in.session, ResourceRows::Of(in.services),
                                     CcPaperItemList::Of(in.services != nullptr ? in.services->requests.ccPaper : nullptr),
                                     in.currentStudyPlan);
  });
}
