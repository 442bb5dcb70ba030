#pragma once
// CNewNotebookWndController: the main window's page controller of the word notebook tab
// ("Layout\NewNotebook.xml" in "SortOption"). A page shows ten notebook words under their days
// (newest day first) in "LyContent", with the total in "LblTotalCount" and the pager
// "LyNotebookPage"; "LyNoData" stands for an empty notebook. Each row has the word, its
// translation behind the mask "点击查看单词释义" ("BtnShowTrans", toggled per row; "OpMaskTrans"
// masks or shows them all and is stored as "NewNotebook"/"MaskTrans", "1" or empty = masked),
// a speaker ("BtnItemSpeaker", "GifItemSpeaker" while the word plays, one row at a time), a star
// ("OpItemFav": removes the word from the notebook or adds it back on the service; turned back
// with "网络异常" when that fails) and the detail button (1300 with the shared page).
//
// The first page loads behind the loading window; pages picked later load on the handler's
// worker. Star changes run on the pool and come back through the UI-thread task window only
// while the main window exists and this controller lives.
#include <map>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class CNewNotebookHandler;
class CPagingLayoutUI;

class CNewNotebookWndController : public CWndController {
 public:
  static constexpr const char* kMaskText = "点击查看单词释义";

  // The main window's paint manager and window openers (the first page's loading window, the
  // favourite's warning), and the request services the notebook's requests go through (a copy).
  CNewNotebookWndController(DuiLib::CPaintManagerUI* paintManager, const WindowOpeners& openers,
                            const JobServices::Requests& requests);
  ~CNewNotebookWndController() override;

  // "InitMessage" loads the first page; "click" and "selectchanged" as above.
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  // "OpItemFav" changes the word's membership; "OpMaskTrans" masks or shows every translation.
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  // 1125: the word audio stopped; the row of the word it played shows its speaker again.
  int OnEvent(int message, int wParam, int lParam) override;
  // The word detail window changed favourites: the stars follow the shared page.
  void Refresh() override;
  void RefreshFavourites();

  // Rebuilds the page from the handler's shared page (UI thread).
  void ShowList();
  CNewNotebookHandler& Handler() { return *m_handler; }
  // The row of a material id on the page shown, or null.
  DuiLib::CControlUI* RowOf(int materialId) const;

 private:
  void OnInit();
  void OnClick(DuiLib::TNotifyUI& msg);
  bool IsMaskOn() const;
  void MaskAll(bool on);
  void ToggleFavourite(DuiLib::COptionUI* option);
  void SetSpeakerState(int materialId, bool playing);
  void OpenDetail(DuiLib::CControlUI* sender);
  DuiLib::CControlUI* Sub(DuiLib::CControlUI* parent, const char* name) const;

  std::unique_ptr<CNewNotebookHandler> m_handler;
  CPagingLayoutUI* m_pager = nullptr;
  std::vector<DuiLib::CControlUI*> m_transButtons;
  std::map<int, DuiLib::CControlUI*> m_rows;
  DuiLib::CContainerUI* m_content = nullptr;
  HWND m_mainWindow = nullptr;
  const WindowOpeners m_openers;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Registers the controller with the controller factory (class key "CNewNotebookWndController");
// its requests go through the request services of the inputs' services (none: nothing is sent).
void RegisterNotebookController(ControllerMakers& makers);
