#pragma once
// CListenClassWndController: the main window's page controller of the classroom tab (module
// "ListenClass"). A column fills "ListenClass_List" with one tile per lesson (ResourceDetail rows of
// type "108"): picture (marked for the lesson used last), download button or percentage, name,
// number, "new" badge and completion; a tile's click asks the main window to open the lesson
// (1271). When a lesson window closes (1272) the list is filled again.
#include <vector>

#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

struct ListenClassState;
class PaperDownloads;
struct MainFrameFeeds;

class EventReports;
class ResourceRows;

class CListenClassWndController : public CWndController {
 public:
  // The run's resource rows (the active item's resource) and the classroom's progress record in
  // memory (the lesson used last, the lessons' rates); both outlive the page. The page's entry is
  // reported to the event reports given (the run's; none: not reported). A lesson downloading in
  // the running downloads given (the run's; none: no lesson is) shows its percent.
  CListenClassWndController(DuiLib::CPaintManagerUI* paintManager, const ResourceRows& rows,
                            const ListenClassState& classroom, const EventReports* reports,
                            const PaperDownloads* downloads);
  ~CListenClassWndController() override;
  // Registers the controller class "CListenClassWndController" and its answer to 1272.
  // The maker (its pages read the run's classroom record), and the main window's feed of 1272 in
  // the run's feeds.
  static void RegisterMaker(ControllerMakers& makers, MainFrameFeeds& feeds, const ListenClassState& classroom);

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  // 1272: the remembered column's lessons again.
  void RefreshClassList();
  // Empties the list and fills it with the column's lessons of the type.
  void FillClassList(DuiLib::CPaintManagerUI* pm, const CString& type, const CString& column);

 private:
  void OnWorkItem(const CString& suffix, int number);
  void FillClassTiles(std::vector<ResourceDetailRow*>& rows, DuiLib::CContainerUI* list);

  DuiLib::CControlUI* m_sortList = nullptr;
  DuiLib::CControlUI* m_columnList = nullptr;
  const ResourceRows& m_rows;
  const ListenClassState& m_classroom;
  const PaperDownloads* m_downloads;
};
