#pragma once
// CWrongbookWndController: the main window's wrongbook tab. Two subjects (listening and speaking,
// reading-writing) and two views (mistakes still to correct, corrected mistakes), ten mistakes a
// page, each shown as a page of the teacher site with its date and item type; the counts of the
// summary on the subject options and the main window's badge. A mistake is opened for viewing
// from its "detail" button or for correcting by "clean_wrong" and, after each correction, by the
// practice windows' 1287, until none is left (wrongbook_open.cpp: packages, scores, the request
// record or the shared read-write state, and the window the main window opens).
#include <atomic>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"
#include "client/server/wrongbook_util.h"

class ControllerMakers;

struct MainFrameFeeds;

class CWrongbookHandler;
class CPagingLayoutUI;
class ResourceRows;
class WriteSharedData;

class CWrongbookWndController : public CWndController {
 public:
  static constexpr int kTabListen = 0;
  static constexpr int kTabReadWrite = 1;
  static constexpr int kTabEmpty = 2;
  static constexpr int kTabLoading = 4;

  // The services are the run's (the viewed mistake's score history, its word-score adjustment),
  // and so is the count of mistakes to correct its summary sets (which outlives the page); the
  // openers are the main window's (its loading windows, downloads and notices open through them);
  // a read-write mistake opened is published in the run's shared read-write record (which
  // outlives the page).
  CWrongbookWndController(DuiLib::CPaintManagerUI* paintManager, bool startOnReadWrite, const JobServices& services,
                          std::atomic<int>& mistakesToCorrect, const WindowOpeners& openers,
                          WriteSharedData& writeShared);
  ~CWrongbookWndController() override;
  // Registers "CWrongbookWndController" and the main window's feeds of 1158, 1270 and 1287.
  // The maker, and the main window's feeds of the wrongbook page in the run's feeds.
  static void RegisterMaker(ControllerMakers& makers, MainFrameFeeds& feeds, WriteSharedData& writeShared);
  // How long the summary's task holds the loading window after its answer (1000 ms; a test
  // hands 0 before the page's first summary).
  void SetSummaryHoldMs(int ms) { m_summaryHoldMs = ms; }

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  void OnInit();
  void OnClick(DuiLib::CControlUI* sender);
  void ShowCorrected();
  void RefreshSummary();
  void UpdateOptionTexts();
  void UpdateTexts();
  void RequestList(int type, int status, int offset, const CString& maxId, const CString& maxUpdateTime, bool keep);
  void OnListResult(int type, int status, int random, bool keep, const std::shared_ptr<Wrongbook_Group>& group);
  void ShowList(int type, int status, const std::shared_ptr<Wrongbook_Group>& group);
  void AddAudioItem(const CString& name, int readType);
  void AddReadWriteItem(const CString& name, int kind);
  void FillItem(const CString& id);
  void PageChanged(int page);
  // 1270, and after the last correction.
  void Reload();
  // 1287 (the text is not used) and "clean_wrong": the first mistake of the current list.
  void NextMistake(const CString& text);

  // ---- opening a mistake (wrongbook_open.cpp) ----
  void OpenItem(int openKind, const CString& id);
  void OpenNext(const std::shared_ptr<Wrongbook_Group>& group);
  void OpenAudioMistake(int openKind);
  void AcquireAudioPackage(int openKind);
  void DownloadFollowPackage();
  // 1158 while this tab is current; failed: the message's second parameter is not 0.
  void OnPaperReady(const CString& text, bool failed);
  void OpenAudioCorrection(const std::shared_ptr<Wrongbook_Detail>& mistake);
  void OpenReadWriteMistake(const CString& id, bool next);
  // The teacher page of an item by its user data ("Audio", "RW_Essay", "RW_Chapter",
  // "RW_NoChapter"), with the orders of its view for a mistake kept per sub-item, on the host of
  // the run's configuration, and the parent account of the rows' active item.
  static CString ItemUrl(const Wrongbook_Detail& mistake, const CString& userData, const ProgramConfig& config,
                         const ResourceRows& rows);
  // The entity list handed to the download manager for a listening or speaking mistake.
  static std::vector<CString> AudioEntities(const Wrongbook_Detail& mistake, int openKind);

  // ---- state, for the tab's tests ----
  bool ListenSelected() const;
  int View() const { return m_view; }
  const std::shared_ptr<Wrongbook_Detail>& Selected() const { return m_selected; }
  std::shared_ptr<Wrongbook_Group> CurrentPage() const;
  int Count(int which) const { return m_counts[which]; }

 private:
  DuiLib::CControlUI* Find(const char* name) const;
  DuiLib::CContainerUI* ListOf(int type) const;
  HWND MainWindow() const;
  void SelectTab(int page);
  void SetText(DuiLib::CControlUI* control, const CString& text);
  std::shared_ptr<Wrongbook_Detail> FindMistake(const CString& id) const;
  std::shared_ptr<Wrongbook_Group>& PageSlot(int status, bool listen);
  int CurrentType() const { return ListenSelected() ? 1 : 2; }

  DuiLib::CContainerUI* m_listenList = nullptr;
  DuiLib::CContainerUI* m_readWriteList = nullptr;
  DuiLib::CTabLayoutUI* m_tab = nullptr;
  DuiLib::CControlUI* m_bottom = nullptr;
  DuiLib::CControlUI* m_cleanWrong = nullptr;
  DuiLib::COptionUI* m_listenOp = nullptr;
  DuiLib::COptionUI* m_readWriteOp = nullptr;
  DuiLib::CControlUI* m_wrongCount = nullptr;
  DuiLib::CControlUI* m_noWrongTip = nullptr;
  DuiLib::CControlUI* m_correctCount = nullptr;
  DuiLib::CControlUI* m_summary = nullptr;
  CPagingLayoutUI* m_pager = nullptr;
  // To correct listening, to correct reading-writing, corrected listening, corrected
  // reading-writing.
  int m_counts[4] = {0, 0, 0, 0};
  int m_view = 0;
  std::shared_ptr<CWrongbookHandler> m_wrongbookHandler;
  CString m_anchorId;
  CString m_anchorTime;
  // The number of the latest page asked for: only its answer is shown.
  unsigned m_listSeq = 0;
  // (mistakes, listening), (mistakes, reading-writing), (corrected, listening), (corrected,
  // reading-writing).
  std::shared_ptr<Wrongbook_Group> m_pages[4];
  std::shared_ptr<Wrongbook_Detail> m_selected;
  bool m_startOnReadWrite = false;
  const JobServices m_services;
  std::atomic<int>& m_mistakesToCorrect;
  const WindowOpeners m_openers;
  WriteSharedData& m_writeShared;
  int m_summaryHoldMs = 1000;
};
