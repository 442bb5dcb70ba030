#pragma once
// CClassroomMainFrame ("NorvaneClassroomMainFrame", product + "-听说课堂"): plays one classroom lesson.
// The lesson's pages (PptPage rows) make a page tree shown in "LstPages" (top-level pages that fold
// over their children); the selected page shows in "CefPage"; previous/next buttons, the arrow keys
// and the page's "classPage" turn pages; the lesson resumes at the page where the student left it
// and records the pages shown (ListenClassUtil). "CloseBtn" stores the selected page,
// "classReturn" the first, then 1228 to the main window; the system menu's close ends the client.
// When the window goes, the progress is saved and 1272 tells the main window.
// A page's speaking task ("classRecord", "classStopRecord") is recorded and scored on the route the
// client uses (classroom_tasks.cpp); its result shows in CWebResultWnd over a shield window.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/classroom_pages.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/scoring/task_resource.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
struct ListenClassState;
struct MainFrameFeeds;
class CCefBrowserUI;
class CMicRecorder;
class CEngineStreamListenerImpl;

// One page of the lesson.
struct ClassPageNode {
  CString id;
  CString parentId;  // empty for a top-level page
  CString html;
  CString tasks;     // the page's speaking tasks (JSON array)
  CString caption;
  bool complete = false;
  DuiLib::CControlUI* item = nullptr;  // its list item
  std::vector<std::shared_ptr<ClassPageNode>> children;
};

// One speaking task of a page: its scoring request and what its result page needs.
struct ClassSpeakingTask {
  TaskResource task;  // task id, recording path and file name, category, ppr path, engine type
  CString htmlId;     // the task's id in the page
  CString pprName;    // "<lesson>_<entity>_<order>.ppr"
  CString content;    // the reference content (Score_Content)
  CString audioName;  // the page's audio of the task ("classStopRecord")
};

// What a result message comes to: the result page's scripts, or a warning.
struct ClassTaskOutcome {
  bool success = true;
  std::string warning;
  std::vector<std::string> scripts;
};

class CClassroomMainFrame : public FrameSkeleton {
 public:
  // The lesson's publish number, the program's forced end (the system menu's close), the
  // services the next lesson's download job gets and the window openers of its warnings, loading
  // window and shield (the scoring job copies them), and the run's classroom record in memory (the
  // lesson's last page and progress; it outlives the window).
  CClassroomMainFrame(const CString& lesson, std::function<void()> forceClose, JobServices services,
                      WindowOpeners openers, ListenClassState& classroom)
      : m_lesson(lesson), m_forceClose(std::move(forceClose)), m_services(std::move(services)),
        m_openers(openers), m_classroom(classroom) {}
  ~CClassroomMainFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvaneClassroomMainFrame"; }
  // Registers the frame class "CClassroomMainFrame": the lesson's publish number and its pages
  // (each with its parent id); the frames end the program through the feeds' forced close and
  // get a copy of the services and of the window openers (the run's, kept by reference: they
  // outlive the maker), and the run's classroom record.
  static void RegisterMaker(FrameMakers& makers, const MainFrameFeeds& feeds, const JobServices& services,
                            const WindowOpeners& openers, ListenClassState& classroom);

  // Adds a page: a top-level page of an id already there replaces that node's texts; a child goes
  // under its parent, or under an empty placeholder page of the parent's id when there is none.
  void AddPage(std::shared_ptr<ClassPageNode> node, const CString& parentId);
  std::shared_ptr<ClassPageNode> FindPage(const CString& id) const;
  std::shared_ptr<ClassPageNode> FindTopPage(const CString& id) const;
  // The page before / after the id in list order; empty when none.
  CString PrevPageId(const CString& id) const;
  CString NextPageId(const CString& id) const;

  void ShowPage(const CString& id);
  void NextPage();
  void PrevPage();
  void ExpandPage(const CString& id, bool expand);
  void ExpandLeftBanner();
  void CollapseLeftBanner();
  // Full screen ("BtnFullScreen"): the window covers the screen and the page the window (the title
  // bar, the left banner and the page buttons give way); the page is told ("setWin()",
  // "classFull()", "buttonDisplay(1)"). Leaving it ("quitFull", Escape) puts the window and the
  // page back where they were ("setWin()", "classQuit()", "buttonDisplay(-1)").
  void EnterFullScreen();
  void QuitFullScreen();
  bool IsFullScreen() const { return m_fullScreen == 1; }

  const CString& CurrentPage() const { return m_currentPage; }
  const std::vector<CString>& VisitedPages() const { return m_visited; }
  std::size_t PageCount() const { return m_pageIds.size(); }

  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // ---- speaking tasks (classroom_tasks.cpp) --------------------------------------------------
  static constexpr UINT kScoreTimer = 1057;
  // "classRecord": a new current task for the html id of the selected page, recorded into
  // "<program>\userdata\record\<html id>_<time>.wav"; stream or cloud scoring starts with it on
  // the online route; timer 1057 bounds the wait.
  void StartRecord(const CString& htmlId);
  // "classStopRecord": false (not handled) without a text or a current task.
  bool OnClassStopRecord(const CString& audioName);
  // The shield over the window, then the recorder's stop and the scoring on a job; -1 without a task.
  int StopRecord();
  // The end of the recording's scoring on the route the client uses (any thread): the stream
  // stopped (scored as a file when none runs), the cloud task finished (through the window's
  // cloud route facade), or "domark" sent, on the route of the window's score services.
  static void StopRecordAndScore(HWND window, const CString& lesson, const std::shared_ptr<const ClassSpeakingTask>& task,
                                 HWND shield, const WindowOpeners& openers, const JobServices::Scores& scores);
  // The online file scoring of a task's recording: task id, recording, category, the label's
  // region (from the score services' rows) and set, entity and order from the ppr name's three
  // parts; false for fewer parts.
  static bool FileScoringTask(const ClassSpeakingTask& task, const CString& engineLabel,
                              const JobServices::Scores& scores, TaskResource& out);
  // The result page's scripts of a result message for the task, or the warning.
  // The total and the word scores go through the window's job services' scores.
  static ClassTaskOutcome JudgeResult(const CString& text, const ClassSpeakingTask& task, const CString& lesson,
                                      const JobServices::Scores& scores);
  // The arguments of "showEssay_2" for the marked words (entries of word 0x01 score, joined by
  // 0x02): each word with its dictionary data and its score × 20; a "<br><tab>" at its start, else
  // at its end, becomes the arguments "<br>", "<tab>" before, respectively after, it.
  static CString WordArguments(const CString& markedWords);
  const ClassSpeakingTask* CurrentTask() const { return m_task.get(); }
  HWND Shield() const { return m_shield; }

 protected:
  const char* LayoutFile() const override { return "Layout\\ListenClass\\ClassroomMainFrame.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate | kRouteSysCommand;
  }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  void BuildPageList();
  void ShowLeftBanner(bool shown);
  void FitLeftBanner();
  DuiLib::CControlUI* BuildItem(const std::string& markup, const ClassPageNode& node);
  void SelectPageItem(const CString& id);
  void OnCloseClicked();
  void LeaveFromEnd();
  void OpenBlackboard();
  void GoToNextLesson();
  void OnPaperDownloaded(LPARAM result);
  void OnOpenNextLesson();
  void RunScript(const char* script);
  void PostLayout(int mode);
  void ApplyLayout(int mode);
  bool OnKeyUp(WPARAM key);
  // The id of the list item enclosing the control.
  CString ItemIdOf(DuiLib::CControlUI* control) const;
  CString ItemIdAt(int index) const;
  void Finish();
  void OnScoreTimer();
  void OnCopyData(const COPYDATASTRUCT* data);
  CString WindowTitle() const;

  std::vector<std::shared_ptr<ClassPageNode>> m_tree;
  std::map<CString, bool> m_pageIds;
  CCefBrowserUI* m_page = nullptr;
  DuiLib::CListUI* m_list = nullptr;
  DuiLib::CControlUI* m_prev = nullptr;
  DuiLib::CControlUI* m_next = nullptr;
  DuiLib::CControlUI* m_maxButton = nullptr;
  DuiLib::CControlUI* m_restoreButton = nullptr;
  int m_leftBanner = 1;
  int m_fullScreen = 0;
  RECT m_savedPagePos{};
  RECT m_savedWindowRect{};
  RECT m_savedPanelInset{};
  std::string m_parentMarkup;
  std::string m_childMarkup;
  CString m_lesson;
  std::function<void()> m_forceClose;
  JobServices m_services;
  const WindowOpeners m_openers;
  ListenClassState& m_classroom;
  CString m_currentPage;
  CString m_firstPage;
  CString m_lastPage;
  CString m_nextLesson;
  std::vector<CString> m_visited;
  std::shared_ptr<ClassSpeakingTask> m_task;
  std::shared_ptr<CMicRecorder> m_recorder;  // shared with the job that stops it
  std::weak_ptr<CEngineStreamListenerImpl> m_streamListener;  // of the last stream started
  HWND m_shield = nullptr;
  bool m_finished = false;
};
