#pragma once
// CEssayWndController: the essay tab's page controller. A column chosen on the page fills
// "HorLstEssay" with that column's essays (cover, title, instruction, stars and score, the draft
// and not-yet-done marks, a start or continue button); a click on an item asks the main window to
// open the essay practice window (1196), on its result page for the score or the stars. The main
// window hands the practice window's score refresh (1199) and draft change (1200) back here.
// Its notices open through the main window's openers, handed at construction.
#include <memory>

#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"
#include "client/img_cache/img_cache_manager.h"
#include "platform/dui/builder.h"

class ControllerMakers;
class NetworkTest;
class ProgramConfigRecord;

struct MainFrameFeeds;

// The view record of one list item, filled from an essay row.
struct EssayListItem {
  CString EssayID;
  CString Name;
  CString Cover;
  CString Content;
  float Score = -1.0f;  // below 0: never marked
  float MaxScore = -1.0f;
  bool HasDraft = false;
  CString CreateTime;
  int IsNew = 0;
};

struct EssayRow;

class CEssayWndController : public CWndController, public CImgCacheQueueInterface {
 public:
  // config: the run's configuration, whose image store's covers are asked at the control's size
  // (null: the built-in store); network: the run's network test, asked before an essay opens
  // (null: the system's); the covers are downloaded with the three of config, network and
  // lookups (the run's look-ups of a download's host; null: none).
  CEssayWndController(DuiLib::CPaintManagerUI* paintManager, const WindowOpeners& openers,
                      const ProgramConfigRecord* config, const NetworkTest* network,
                      const TransferLookups* lookups);
  ~CEssayWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void Refresh() override {}

  // Looks up the list container "HorLstEssay" (again, after a host inserted its list layout).
  void FindList();
  void SetHostName(const CString& name) { m_hostName = name; }
  const CString& HostName() const { return m_hostName; }

  void OnColumnSelected(DuiLib::TNotifyUI& msg);
  // Rebuilds the list with the column's essays.
  void LoadList(const CString& column);
  void OnItemClick(DuiLib::TNotifyUI& msg);

  // 1199: the essay's score was refreshed (the text is not used); 1200: its draft changed.
  void OnScoreChanged(const CString& essayId, const CString& text);
  void OnDraftChanged(const CString& essayId, const CString& draft);
  // Item updates, by the item's name (the essay id); nothing for an essay not listed.
  void SetItemScore(const CString& essayId, float average, float score, float maximum);
  void SetItemDraft(const CString& essayId, bool hasDraft);
  void SetItemUndone(const CString& essayId, bool show);

  static EssayListItem ItemOf(const EssayRow& row);

 private:
  const WindowOpeners m_openers;
  const NetworkTest* const m_network;  // not owned: the run's, which outlives its pages
  DuiLib::CControlUI* BuildItem(const EssayListItem& item);
  DuiLib::CControlUI* FindItem(const CString& essayId) const;
  static DuiLib::CControlUI* FindIn(DuiLib::CControlUI* item, const char* name);

  DuiLib::CContainerUI* m_list = nullptr;
  DuiLib::CContainerUI* m_items = nullptr;
  DuiLib::CDialogBuilder m_itemBuilder;
  CString m_hostName;
};

// Registers the controller's maker ("CEssayWndController") and the main window's hand-over of
// 1199 and 1200.
void RegisterEssayController(ControllerMakers& makers, MainFrameFeeds& feeds);
