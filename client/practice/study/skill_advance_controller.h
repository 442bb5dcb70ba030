#pragma once
// CSkillAdvanceController: the main window's skill-advance page ("OpSkillAdvance",
// "Layout\SkillAdvance.xml"): the advert banner of position "5", the latest study-information
// articles, the student's phonetic-symbol levels, the study plan's homework still to do, graded
// reading and up to six dubbing works of module 5 with their covers. The banner, study plan,
// graded reading and dubbing show only when the resource's switches ("banner", "study_plan",
// "level_read", "fun_dub") are on. The requests run on the page's handler; their answers land
// only while this page is current. A practice window that closed (1228) refreshes the symbol
// levels, the study plan and the dubbing works (Refresh).
#include <memory>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"
#include "client/img_cache/img_cache_manager.h"

class ControllerMakers;

class CControllerMgr;
class AdvertStore;
class DubData;
class SPCache;
class CSkillAdvanceHandler;
class CDubHandler;

class CSkillAdvanceController : public CWndController, public CImgCacheQueueInterface {
 public:
  static constexpr const char* kName = "CSkillAdvanceController";
  static constexpr int kMaxDubTiles = 6;

  // The main window's paint manager and the run's registry the page is alive in (outliving the
  // page and its answers), and the run's study context whose switches the page follows; the
  // window openers are the main window's, and so are the request services its handler asks the
  // study information and the plans with.
  CSkillAdvanceController(DuiLib::CPaintManagerUI* paintManager, CControllerMgr& controllers, SPCache& studyPlans,
                          DubData& dubs, const CStudyContext& study, const WindowOpeners& openers,
                          const JobServices::Requests& requests, const AdvertStore* adverts = nullptr);
  ~CSkillAdvanceController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  // 1228: the symbol levels, the study plan and the dubbing works again.
  void Refresh() override;

  void OnInit(DuiLib::TNotifyUI& msg);
  void OnClick(DuiLib::CControlUI* sender);
  void LoadSymbolMission();
  void LoadStudyPlan();
  void LoadDubList();
  // The articles of the handler's group into "InfoList".
  void FillStudyInfo();
  // The dubbing works of module 5 of the dub data into "LyTileList".
  void FillDubTiles();

  CSkillAdvanceHandler* SkillHandler() const { return m_skillHandler.get(); }

 private:
  DuiLib::CControlUI* Find(const char* name) const;
  void FillBanner();

  std::shared_ptr<CSkillAdvanceHandler> m_skillHandler;
  std::shared_ptr<CDubHandler> m_dubHandler;
  HWND m_mainWindow = nullptr;
  CControllerMgr& m_controllers;
  SPCache& m_studyPlans;  // the run's, handed to the page's handler
  DubData& m_dubs;        // the run's, handed to the page's handlers
  const CStudyContext& m_study;  // the run's, which outlives the page
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;  // its handler's requests
  const AdvertStore* m_adverts;  // the run's advert lists (the banner), or null: none
  DuiLib::CControlUI* m_bannerTab = nullptr;
  DuiLib::CControlUI* m_symbol = nullptr;
  DuiLib::CControlUI* m_studyPlan = nullptr;
  DuiLib::CControlUI* m_level = nullptr;
  DuiLib::CControlUI* m_dub = nullptr;
  bool m_initialised = false;
};

// Registers "CSkillAdvanceController" with the controller factory (start-up; tests that cleared
// the factory call it again).
void RegisterSkillAdvanceController(ControllerMakers& makers);
