#pragma once
// CWordDetailFrame ("CWordDetailFrame"): the words of a list one at a time, opened by the main
// window for 1300. The list is a unit's words ("WordList", from the word list window), a
// practice's wrong words ("WordResult", from the word result window) or a notebook page
// ("NewNotebook"); the left banner lists them all, "PrevWord", "NextWord" and the arrow keys page
// through them. A word shows its phonetics, meaning, example and best recording with its score;
// the record button scores a new attempt (started by the button, ended by a click on the
// recording animation, timer 1004 ends the wait) and reports it to the service behind the loading
// window; the favourite button changes the notebook. On closing, the changed favourites go back
// to the window or page the list came from.
//
// The words are the detail handler's (CWordDetailHandler), held shared so that a score report on
// the pool keeps it while it runs. Jobs and delayed tasks hold the window's alive token weakly and
// come back through the UI-thread task window: a window gone meanwhile is never touched.
#include <map>
#include <memory>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/main_wnd_records.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/practice/Word/word_handlers.h"

class FrameMakers;
class ControllerMakers;

class CWordDetailFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kResultTimer = CWordBaseHandler::kResultTimer;
  // Record states: the record button, recording, scoring.
  enum RecordState { kIdle = 0, kRecording = 1, kScoring = 2 };

  // scores: the run's score services (a spoken word's total is adjusted through them); stores:
  // the run's word stores (the list's words and favourites); openers: the run's window openers;
  // controllers: the run's registry of page controller makers, by which a notebook page that
  // opened the window is recognised on its return (null: none is, and none refreshed).
  CWordDetailFrame(const MainWndMsgParam& request, const JobServices::Scores& scores, WordStores& stores,
                   const WindowOpeners& openers, const ControllerMakers* controllers = nullptr);
  ~CWordDetailFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CWordDetailFrame"; }

  // Registers the maker of "CWordDetailFrame" (the opener hands the request); the windows copy
  // the run's score services and openers and keep its word stores and registry of controller
  // makers, which outlive the maker.
  static void RegisterMaker(FrameMakers& makers, const JobServices::Scores& scores, WordStores& stores,
                            const WindowOpeners& openers, const ControllerMakers& controllers);

  // "click", "selectchanged" and "setfocus" (the animations that stop); "windowinit" and "link"
  // do nothing.
  void Notify(DuiLib::TNotifyUI& msg) override;

  CWordDetailHandler& Handler() { return *m_handler; }
  int CurrentMaterialId() const { return m_materialId; }
  // The favourite map handed back on closing ("WordResult").
  const std::map<int, int>& Favourites() const { return m_favourites; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordDetail.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // SC_CLOSE closes this window only; a maximise or restore swaps "MaxBtn" and "RestoreBtn".
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Timer 1004: no result came.
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_KEYUP (the arrows page), WM_COPYDATA (scoring results), 1125 (end of the replay).
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void LoadWords();
  void BindControls();
  void ShowNextTipOnce();
  void BuildWordList();
  void ShowWord();
  void ShowReplay();
  void UpdatePrevNext();
  void OnPrevNext(bool next);
  void OnKeyUp(WPARAM key);
  // At once: the list's scroll position becomes the item's height x its position. Otherwise
  // 20-pixel steps every 100 ms until the item lies between 90 and the window's height - 10 (or
  // the list cannot move further).
  void ScrollToItem(DuiLib::CControlUI* item, bool atOnce);
  // While recording or scoring a click on anything but "CloseBtn" is answered with a toast.
  bool BlockWhileBusy(const std::string& name);
  void SetRecordState(int state);
  void SetReplayState(int state);
  void SetFavourite(bool on);
  void OnFavouriteClicked();
  // The favourite of the material recorded for the list's source (the entry, WordListStore, the
  // favourite map or the notebook page's item).
  void RecordFavourite(int materialId, int inNotebook);
  void OnSetFocus(DuiLib::TNotifyUI& msg);
  LRESULT OnCopyData(LPARAM lParam);
  void ReportScore(const ScoreReport& report);
  void ReturnToSource();
  // Runs task on the UI thread after delayMs while this window lives.
  void Later(unsigned delayMs, std::function<void()> task);
  DuiLib::CControlUI* F(const char* name) { return m_pm.FindControl(name); }
  void SetVisible(const char* name, bool visible);
  DuiLib::CContainerUI* WordList();

  MainWndMsgParam m_request;
  WordStores& m_stores;
  const WindowOpeners m_openers;
  std::shared_ptr<CWordDetailHandler> m_handler;
  JobServices::Scores m_scores;
  std::shared_ptr<bool> m_alive;
  const ControllerMakers* m_controllers;
  CString m_taskId;
  int m_unitNumber = 0;
  int m_materialId = 0;
  CString m_source;
  std::vector<int> m_ids;
  std::shared_ptr<void> m_listData;
  std::map<int, int> m_favourites;
  DuiLib::CControlUI* m_maxBtn = nullptr;
  DuiLib::CControlUI* m_restoreBtn = nullptr;
};
