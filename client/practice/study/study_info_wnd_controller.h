#pragma once
// CStudyInfoWndController: the study information list with its pager ("StudyList",
// "bottom_layout", "page_layout"), a page of the main window (module "StudyInfo") and of the
// stand-alone list window. Ten articles a page; the pager's page index is the request's offset.
// A row's "action" opens the article window with the row's title and page address, through the
// window openers the page was handed (the main window's, or the list window's from its maker).
#include <memory>

#include "client/core/message_window.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"
#include "client/img_cache/img_cache_manager.h"

class ControllerMakers;

class CStudyInfoHandler;
struct StudyInfoGroup;
class CPagingLayoutUI;

class CStudyInfoWndController : public CWndController, public CTaskVirtualWin, public CImgCacheQueueInterface {
 public:
  // Without a handler the page makes its own over the request services (null: none, nothing is
  // sent). config: the run's configuration, whose image store's covers are asked at the control's
  // size (null: the built-in store); the covers are downloaded with it and with the network test
  // and look-ups of the request services (null: the system's, none).
  CStudyInfoWndController(DuiLib::CPaintManagerUI* paintManager, std::shared_ptr<CStudyInfoHandler> handler,
                          const WindowOpeners& openers, const JobServices* services,
                          const ProgramConfigRecord* config);
  ~CStudyInfoWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void Init();
  void OnListLoaded(const std::shared_ptr<StudyInfoGroup>& group);
  void OnItemClick(DuiLib::TNotifyUI& msg);

  static void RegisterMaker(ControllerMakers& makers);

 private:
  void Request(int limit, int offset);

  std::shared_ptr<CStudyInfoHandler> m_infoHandler;
  const WindowOpeners m_openers;
  DuiLib::CControlUI* m_tab = nullptr;
  DuiLib::CControlUI* m_bottom = nullptr;
  CPagingLayoutUI* m_pager = nullptr;
};
