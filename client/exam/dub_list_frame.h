#pragma once
// The dubbing list window ("DubListFrame"): the dubbing works of the account's current resource
// (module 4), one page at a time under the pager "LyPaging", each work built from
// "Layout\SkillAdvance\DubItem2.xml" into "LyDubList" with its name, length, cover picture and
// last result (stars when complete, "未完成" when begun). "BtnDubGo" opens the work in the
// dubbing practice; "BtnClose" closes the window and tells the main window (1228).
//
// Each page comes through the frame's dubbing handler on a pool thread into the process's dub
// data and is drawn on the UI thread only while the window exists. Only the answer to the latest
// page asked for is drawn: an earlier page answered late is dropped. A page change drops the
// covers still loading first, so that none of them lands on the new page's controls. The main
// window's refresh (1310) redraws the list from the data already held. The list's controls are
// never emptied while covers for them are still asked for.
#include <memory>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/img_cache/img_cache_manager.h"

class FrameMakers;
class CDubHandler;
class DubData;
struct DubGroup;

class CDubListFrame : public FrameSkeleton, public CImgCacheQueueInterface {
 public:
  // dubs: the run's dubbing data (the exam list it shows and stores, the dub it opens); openers:
  // those of the loading window while a dub opens; requests: the run's request services (the list
  // and the opened dub's requests; their configuration's image store gives the covers' size).
  CDubListFrame(DubData& dubs, const WindowOpeners& openers, const JobServices::Requests& requests);
  ~CDubListFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "DubListFrame"; }
  // Registers the frame class "CDubListFrame" (no arguments); the windows get the run's dubbing
  // data and a copy of its window openers (both outlive the maker).
  static void RegisterMaker(FrameMakers& makers, DubData& dubs, const WindowOpeners& openers,
                            const JobServices::Requests& requests);

  // The pager's page change: covers still loading are dropped, then the page is asked for.
  void OnPageChanged(int pageIndex);
  // Empties the list and asks the handler for the page (the first page is 0).
  void RequestPage(int pageIndex);
  // Draws the module-4 list of the dub data into "LyDubList" in place of what it showed;
  // nothing when there is none.
  void ShowDubList();
  // Draws the given list the same way; nothing when there is none.
  void ShowDubList(const std::shared_ptr<const DubGroup>& group);

 protected:
  const char* LayoutFile() const override { return "Layout\\SkillAdvance\\DubListFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // 1310: the list emptied and drawn again from the data held. 1.
  LRESULT OnRefreshList();
  // Drops the covers still loading, then empties "LyDubList".
  void ClearList();

  DuiLib::CContainerUI* m_list = nullptr;
  class CPagingLayoutUI* m_pager = nullptr;
  DubData& m_dubs;
  std::shared_ptr<CDubHandler> m_handler;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
};
