/*
 * Runs a page made of several independent sections: banner, study information, symbol missions,
 * study plan and dubbing works. The init notification looks up the controls and starts the loads;
 * answers come back through the skill handler's callbacks, which fill the matching section.
 * Switches from the study context's expand module hide sections, and a hidden study plan or
 * dubbing section is not requested. Dub tiles also start cover loads through the image queue base
 * class, which have to be cancelled before their tiles are removed.
 */
#include "client/practice/study/skill_advance_controller.h"

#include "client/core/dub_data.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/mainframe/controller_factory.h"
#include "client/paper/controller_mgr.h"
#include "client/practice/dub/dub_handler.h"
#include "client/practice/dub/dub_util.h"
#include "client/practice/study/page_banner.h"
#include "client/server/advert_store.h"
#include "client/practice/study/skill_advance_handler.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/builder.h"

using namespace DuiLib;

namespace {

CControlUI* Build(CPaintManagerUI* pm, const char* layout) {
  CDialogBuilderCallbackEx callback;
  CDialogBuilder builder;
  return builder.Create(layout, nullptr, &callback, pm, nullptr);
}

CContainerUI* AsBox(CControlUI* c) {
  return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("IContainer")) : nullptr;
}

}  // namespace

void RegisterSkillAdvanceController(ControllerMakers& makers) {
  makers.Register<CSkillAdvanceController>(
      CSkillAdvanceController::kName, [](const ControllerInputs& in) -> CWndController* {
        // The registry, the plan cache, the dub data and the study context are required, and
        // without one of them no controller is made. Missing services are tolerated and replaced
        // by default requests.
        return in.controllers != nullptr && in.studyPlans != nullptr && in.dubs != nullptr && in.study != nullptr
                   ? new CSkillAdvanceController(in.paintManager, *in.controllers, *in.studyPlans, *in.dubs,
                                                 *in.study, in.openers,
                                                 in.services != nullptr ? in.services->requests : JobServices::Requests(),
                                                 in.adverts)
                   : nullptr;
      });
}

CSkillAdvanceController::CSkillAdvanceController(CPaintManagerUI* paintManager, CControllerMgr& controllers,
                                                 SPCache& studyPlans, DubData& dubs, const CStudyContext& study,
                                                 const WindowOpeners& openers, const JobServices::Requests& requests,
                                                 const AdvertStore* adverts)
    : CImgCacheQueueInterface(requests.config, requests.network, requests.lookups),
      m_controllers(controllers), m_studyPlans(studyPlans), m_dubs(dubs), m_study(study), m_openers(openers),
      m_requests(requests), m_adverts(adverts) {
  m_pPaintManager = paintManager;
  m_mainWindow = m_openers.MainWindow();
  CMessageWindow::Instance();  // the answers come back through the UI thread's task window
  // Answers are delivered by this controller's own name: one of a controller already gone (the
  // page left and entered again) finds it destroyed, whatever the page's newer controller is.
  SetPageId(kName);
  m_skillHandler = std::make_shared<CSkillAdvanceHandler>(m_mainWindow, m_controllers, m_studyPlans, m_dubs, m_requests);
  // One key serves three places: the handler's owner name here, the activation below and the
  // Destroy in the destructor. They must stay the same for answers to be matched to this page.
  m_skillHandler->SetOwnerName(PageKey());
  // The page takes no score replies: its dubbing handler adjusts no word scores.
  m_dubHandler = std::make_shared<CDubHandler>(JobServices(), m_dubs);
  m_controllers.Active(PageKey());
}

CSkillAdvanceController::~CSkillAdvanceController() {
  ClearRequests();  // covers still on their way find no control
  // Done before the handler is released, so that its owner name is already gone from the registry
  // when the last request finishes.
  m_controllers.Destroy(PageKey());
  m_skillHandler.reset();  // its worker finishes the request in hand; the answer is dropped
}

CControlUI* CSkillAdvanceController::Find(const char* name) const {
  return m_pPaintManager != nullptr ? m_pPaintManager->FindControl(name) : nullptr;
}

// Suffix and number are not used on this page; clicks are told apart by the sender's name in
// OnClick.
void CSkillAdvanceController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnClick(msg.pSender);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(CString(), 0, msg);
  } else if (msg.sType == "init") {
    OnInit(msg);
  }
}

// Overridden as empty, without calling the base class, so a selection changes nothing here.
void CSkillAdvanceController::OnListItemSelect(const CString&, int, TNotifyUI&) {}

// Repeats the loads whose figures can change while the page is open; banner and study information
// are left as they are. Before init it does nothing, as the page's controls have not been looked
// up.
void CSkillAdvanceController::Refresh() {
  if (!m_initialised) return;
  LoadSymbolMission();
  LoadStudyPlan();
  LoadDubList();
}

void CSkillAdvanceController::OnInit(TNotifyUI& msg) {
  if (m_initialised) return;
  if (msg.pSender != nullptr && msg.pSender->GetManager() != nullptr) m_pPaintManager = msg.pSender->GetManager();
  // The flag is set only after a manager is known, so an init without one leaves the page open to
  // a later init. Once set, further init messages are ignored and the sections are not loaded
  // twice.
  if (m_pPaintManager == nullptr) return;
  m_initialised = true;
  ApplyThinScrollBar(Find("SA_LyMainFrame"));
  // These lookups may give null when the layout lacks a section, so later uses that hide a section
  // test the pointer first.
  m_bannerTab = Find("TabBannerLayout");
  m_symbol = Find("LySymbol");
  m_studyPlan = Find("LyStudyPlan");
  m_level = Find("LyLevel");
  m_dub = Find("LyDub");
  FillBanner();
  LoadSymbolMission();
  LoadStudyPlan();
  // Only the visibility depends on this switch; no request belongs to the level section.
  if (m_study.GetExpandModule().level_read == 0 && m_level != nullptr) m_level->SetVisible(false);
  m_skillHandler->RequestStudyInfo([this] { FillStudyInfo(); });
  LoadDubList();
}

void CSkillAdvanceController::FillBanner() {
  // Without an advert store the lists are empty, which hides the banner just as a switched-off
  // module does.
  const AdvertisementLists adverts = m_adverts != nullptr ? m_adverts->Lists() : AdvertisementLists();
  if (m_study.GetExpandModule().banner == 0 || !page_banner::HasAdverts(adverts, "5")) {
    if (m_bannerTab != nullptr) m_bannerTab->SetVisible(false);
    return;
  }
  auto* tab = m_bannerTab != nullptr ? static_cast<CTabLayoutUI*>(m_bannerTab->GetInterface("TabLayout")) : nullptr;
  CControlUI* control = m_pPaintManager->FindSubControlByName(m_bannerTab, "banner");
  auto* browser = control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
  const CString script = page_banner::Script(adverts, "5");
  VEK_LOG(LOG_INFO, "SkillAdvance GenerateBannerCode->%s", script.GetString());
  if (browser == nullptr) return;
  browser->LoadUrl(
      page_banner::CommonPage(ProgramConfigRecord::DataFolder(m_requests.config), "pc-banner-skill-advance.html"),
      [] {});
  // The script calls cppSetBanner without defining it, so the page that is to provide it is
  // requested first.
  browser->ExecuteJavaScript(script.GetString());
  if (tab != nullptr) tab->SelectItem(control);
}

void CSkillAdvanceController::FillStudyInfo() {
  CContainerUI* list = AsBox(Find("InfoList"));
  if (list == nullptr) return;
  // Cleared before the group is checked, so a missing group leaves an empty list and no outdated
  // rows.
  list->RemoveAll();
  const std::shared_ptr<StudyInfoGroup> group = m_skillHandler->GetStudyInfoGroup();
  if (!group) return;
  for (const std::shared_ptr<StudyInfoRow>& row : group->Rows) {
    CControlUI* item = Build(m_pPaintManager, "Layout\\SkillAdvance\\StudyInfoItem.xml");
    if (item == nullptr) continue;
    item->SetFixedHeight(25);
    // Title and address are stored in the control itself, from where OnClick passes a sender's
    // text and user data to the detail window.
    item->SetText(row->Title.GetString());
    item->SetUserData(row->WechatUrl.GetString());
    list->Add(item);
  }
}

void CSkillAdvanceController::LoadSymbolMission() {
  // The label is looked up when the answer arrives, so a layout without it is simply skipped. With
  // 3 of 12 missions completed the text ends in "3/12".
  m_skillHandler->RequestSymbolMission([this](int completed, int total) {
    CString text;
    text.Format("关卡: %d/%d", completed, total);
    if (CControlUI* label = Find("LbSymbolMission")) label->SetText(text.GetString());
  });
}

void CSkillAdvanceController::LoadStudyPlan() {
  // A switched-off module hides the section and returns before any request is made.
  if (m_study.GetExpandModule().study_plan == 0) {
    if (m_studyPlan != nullptr) m_studyPlan->SetVisible(false);
    return;
  }
  m_skillHandler->RequestStudyPlan([this](int count) {
    if (CControlUI* info = Find("LyStudyPlanInfo")) info->SetVisible(true);
    CString text;
    // A count of 5 puts 5 into the to-do text; zero or less shows the text for nothing to do.
    if (count > 0) {
      text.Format("待完成: %d个, 马上去完成", count);
    } else {
      text = "暂无待完成练习";
    }
    if (CControlUI* label = Find("LbStudyPlanTodo")) label->SetText(text.GetString());
  });
}

void CSkillAdvanceController::LoadDubList() {
  if (m_study.GetExpandModule().fun_dub == 0) {
    if (m_dub != nullptr) m_dub->SetVisible(false);
    return;
  }
  ClearRequests();  // covers asked for the tiles about to go
  // The tiles go at once, so the list stays empty until the answer comes.
  if (CContainerUI* tiles = AsBox(Find("LyTileList"))) tiles->RemoveAll();
  m_skillHandler->RequestDubList([this] { FillDubTiles(); });
}

void CSkillAdvanceController::FillDubTiles() {
  // The callback brings no data of its own: the works are read from the shared dub data under the
  // module key. Without a group the page stays as it is.
  const std::shared_ptr<const DubGroup> group =
      m_dubs.GetDubGroup(CSkillAdvanceHandler::kDubModule, false);
  if (!group) return;
  CContainerUI* tiles = AsBox(Find("LyTileList"));
  if (tiles == nullptr) return;
  // Cleared again because two answers can follow one another, for instance when Refresh runs
  // during the first load. The second would otherwise add its tiles after those of the first.
  ClearRequests();
  tiles->RemoveAll();
  int shown = 0;
  for (const std::shared_ptr<DubListItem>& work : group->items) {
    // Counts tiles added, not works visited, so a work whose layout fails to build does not use up
    // a place.
    if (shown == kMaxDubTiles) break;
    CControlUI* tile = Build(m_pPaintManager, "Layout\\SkillAdvance\\DubItem.xml");
    if (tile == nullptr) continue;
    tiles->Add(tile);
    ++shown;
    // Searches inside this tile only, since the same control names occur in each tile.
    auto sub = [&](const char* name) { return m_pPaintManager->FindSubControlByName(tile, name); };
    if (CControlUI* name = sub("LblDubName")) {
      name->SetText(CStringUtil::Utf8ToAnsiString(work->name.GetString()).GetString());
    }
    if (CControlUI* go = sub("BtnDubGo")) {
      CString id;
      id.Format("%d", work->id);
      // The click on this button reads the id back from here to open the work.
      go->SetUserData(id.GetString());
    }
    if (CControlUI* cover = sub("LyCover")) {
      // The queue keeps working with this control after the call, which is why requests are
      // cleared before tiles are removed.
      LoadImage(cover, work->cover, cover->GetFixedWidth(), cover->GetFixedHeight());
    }
    // A duration of 95000 is passed on as 95.
    if (CControlUI* time = sub("LblDubTime")) time->SetText(CTimeUtil::FormatMinSec(work->duration / 1000).GetString());
    // The tag appears only at exactly 100; a work without a score keeps what the layout sets.
    if (work->score && work->score->complete_rate == 100) {
      if (CControlUI* tag = sub("LblTag")) tag->SetVisible(true);
    }
  }
  if (CControlUI* content = Find("LyContent")) content->SetFixedHeight(1);
}

void CSkillAdvanceController::OnClick(CControlUI* sender) {
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  if (name == "StudyInfoMoreItem") {
    // The handle is copied into a local so that the posted function holds no reference to this
    // controller, which may be gone when it runs.
    const HWND main = m_mainWindow;
    CMessageWindow::Post(nullptr, [main] { ::ShowWindow(main, SW_HIDE); });
    // The list window shows the main window again when it is gone.
    m_openers.ShowStudyInfoList();
  } else if (name == "StudyInfoDetail") {
    m_openers.ShowStudyInfoItem(m_mainWindow, sender->GetText(), sender->GetUserData());
  } else if (name == "BtnLevel") {
    m_openers.ShowLevelTips(m_mainWindow);
  } else if (name == "BtnDubCheckAll") {
    msgpayload::Post<WM_OPEN_DUB_LIST>(m_mainWindow, std::make_unique<MainWndMsgParam>());  // the main window frees it
  } else if (name == "BtnDubGo") {
    // Uses the same module key as FillDubTiles, so the id is looked up among the works the tiles
    // came from.
    DubUtil::OpenDub(m_dubs, m_mainWindow, "SkillAdvance", CString(sender->GetUserData()), CSkillAdvanceHandler::kDubModule,
                     m_openers, m_requests);
  }
}
