#pragma once
// CStudyCenterController: the study centre tab of the main window ("OpStudyCenter",
// "Layout\StudyCenter.xml"). One scrolling page: the synchronised-textbook section (book, unit,
// the unit's modules), the mock-test and special-training columns of a grade chosen in a combo,
// the classroom lessons by column, the misc row (predicted score, homework or study plan,
// wrongbook), the advert banner and the teaching-platform entry.
//
// Every service request goes through the page's CStudyCenterHandler, whose results run on the UI
// thread only while this controller is alive (its name is active with CControllerMgr from the
// constructor to the destructor). Clicks that start practice post the main window's open
// messages or call the word, read-write and paper openers.
#include <atomic>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/core/thread_worker.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"
#include "client/practice/Word/word_handlers.h"

class ControllerMakers;

struct ListenClassState;
struct MainFrameFeeds;

class CControllerMgr;
class AdvertStore;
class SPCache;
class WriteSharedData;
class CStudyCenterHandler;
namespace DuiLib {
class CButtonUI;
class CComboUI;
class CContainerUI;
class CControlUI;
class CTabLayoutUI;
class COptionUI;
}  // namespace DuiLib

class CStudyCenterController : public CWndController {
 public:
  static constexpr const char* kName = "CStudyCenterController";

  // The main window's paint manager and the run's registry the page is alive in (outliving the
  // page and its answers).
  // The services are the run's (the score synchronisation of an acquired paper); the study plan
  // cache is the run's too, and so is the count of mistakes to correct its 错题本 card shows, and
  // its study context (the catalogue the page shows and its handler fills). The window openers
  // are the main window's (the selector, the download, the reports, a read-write set's loading window).
  // The word units open through the word tab's opener (over the run's list store and the main
  // window's openers). The run's configuration (which outlives the page; null: the production
  // service) gives the predicted score's request its test switch and its client settings whether
  // the education cloud's entry shows (none: the defaults). A read-write set loaded is
  // published in the run's shared read-write record (which outlives the page). The run's classroom
  // record (outliving the page; null: no lesson shows a rate) gives the lessons' completion.
  CStudyCenterController(DuiLib::CPaintManagerUI* paintManager, CControllerMgr& controllers,
                         const JobServices& services, SPCache& studyPlans, const std::atomic<int>& mistakesToCorrect,
                         CStudyContext& study, const WindowOpeners& openers,
                         const CWordShareHandler& wordUnits, WriteSharedData& writeShared,
                         const AdvertStore* adverts = nullptr,
                         const ProgramConfigRecord* config = nullptr, const ListenClassState* classroom = nullptr);
  ~CStudyCenterController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  // Message 1228 (a practice window closed): RefreshAfterPractice.
  void Refresh() override;

  // Refreshes the section the student opened last (the study context's section record).
  void RefreshAfterPractice();
  // Message 1272 (the classroom lesson window closed): reselects the remembered column.
  void ReloadClassColumn();
  // Message 1268 (the wrongbook's count refreshed): the 错题本 card shows the count.
  void ShowWrongbookCount();
  // Kind 1 mock tests, 2 special training: the grade's columns into their list.
  void LoadGradeList(int kind, const CString& gradeResId);
  // The textbook header for the handler's current book (after the selector returned 1).
  void RefreshTextbookHeader();
  // The unit, first step: the unit information, then the unit and its modules.
  void ShowUnit(int unitId);

  // The banner script for the adverts of position "1" of the run's advert lists: every value a
  // script string literal, a cover or link only as an http(s) address or a local file, the comma
  // after each element kept.
  CString BannerScript() const;

  const std::shared_ptr<CStudyCenterHandler>& StudyHandler() const { return m_studyHandler; }
  // Test hook: the controller's own worker has run everything queued so far (bounded wait).
  bool WaitIdleForTest(int timeoutMs);

 private:
  void OnInit(DuiLib::TNotifyUI& msg);
  void OnClick(const CString& suffix, int number, DuiLib::TNotifyUI& msg);
  void OnGradeChanged(DuiLib::CControlUI* combo);
  void FillGradeCombo(int kind);
  void FillMnksList(const CString& gradeResId);
  void FillZxxlList(const CString& gradeResId);
  void LoadBook(int bookId);
  void ShowUnitSecond(int unitId);
  void FillModuleList();
  void OpenModule(const CString& userData, int scoreFlag);
  void OpenModuleSets(const CString& moduleType, const CString& setIds, int scoreFlag);
  void FillClassColumns();
  void FillLessons(const CString& column);
  void OpenLesson(int number);
  void FillBanner();
  void FillMisc();
  void ShowPredictScore(DuiLib::CControlUI* entry, double score, int code);
  void SelectMainOption(const char* layout, const char* option);

  DuiLib::CControlUI* Find(const char* name) const;
  DuiLib::CContainerUI* FindBox(const char* name) const;
  DuiLib::CTabLayoutUI* FindTab(const char* name) const;
  DuiLib::CControlUI* Build(const char* layout) const;

  DuiLib::CControlUI* m_bookButton = nullptr;
  DuiLib::CControlUI* m_unitLabel = nullptr;
  DuiLib::CControlUI* m_unitLeft = nullptr;
  DuiLib::CControlUI* m_unitRight = nullptr;
  DuiLib::CComboUI* m_mnksGrade = nullptr;
  DuiLib::CComboUI* m_zxGrade = nullptr;
  DuiLib::CContainerUI* m_zxxlList = nullptr;
  DuiLib::CTabLayoutUI* m_moduleContent = nullptr;
  DuiLib::CControlUI* m_lyMnks = nullptr;
  DuiLib::CControlUI* m_lyZxxl = nullptr;
  DuiLib::CControlUI* m_lyTongbu = nullptr;
  DuiLib::CControlUI* m_lyTskt = nullptr;
  DuiLib::CTabLayoutUI* m_mnksTabs = nullptr;
  DuiLib::CTabLayoutUI* m_zxxlTabs = nullptr;
  std::shared_ptr<CStudyCenterHandler> m_studyHandler;
  const CWordShareHandler m_wordUnits;
  HWND m_mainWindow = nullptr;
  CControllerMgr& m_controllers;
  const JobServices m_services;
  SPCache& m_studyPlans;  // the run's, which outlives the page and its jobs
  const std::atomic<int>& m_mistakesToCorrect;  // the run's, likewise
  CStudyContext& m_study;                        // the run's, likewise
  const WindowOpeners m_openers;
  WriteSharedData& m_writeShared;
  const AdvertStore* m_adverts;  // the run's advert lists (the banner), or null: none
  const ProgramConfigRecord* const m_config;
  const ListenClassState* const m_classroom;  // the run's classroom record, or null: no rates
  bool m_initialised = false;
  DuiLib::COptionUI* m_columnOption = nullptr;
  CThreadWorker m_worker{1024};
};

// Registers the controller in the registry handed and its classroom refresh (1272).
void RegisterStudyCenterController(ControllerMakers& makers, MainFrameFeeds& feeds, WordListStore& words, WriteSharedData& writeShared,
                                   const ListenClassState& classroom);
