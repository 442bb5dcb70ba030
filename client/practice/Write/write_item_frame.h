#pragma once
// CWriteItemFrame: the read-write practice window ("WriteItemFrame", "Layout\Write\WriteItemFrame.xml",
// maker "CWriteItemFrame", product title + "-读写同步-练习页", opened by the main window for 1223).
// The paper of the shared read-write data (homework, own practice or a mistake redone) is read
// from the local tables: one page per question group (the page "common\read-write.html" in the
// data folder), then one per composition (none with a selection key). Leaving a question page, the
// answer sheet, exit and Alt+F4 ask the page for its answers (getAns() calls PCreg, which
// reaches the window as 1231); a pool job marks, stores and sends them (WriteAnswers) while the
// loading window waits. The answer sheet (1225), the return to the tab (1228), the selection's
// score refresh (1255) and the expired homework (1266) are posted to the main window.
// A homework (mode 0) counts its answer time on timer 1054 ("LeftTime": the time left of a
// limit, else the time used) and, once a limit has passed, submits the paper by itself (1236)
// and opens the report; answers still pending in RW_Result_Ex are submitted when the window
// opens; the time used is stored at close.
//
// The class is written by concern: the window, its panel and exit (write_item_frame.cpp), the
// pages and the moves between them (write_item_paging.cpp), the answer clock and time-up
// submission (write_item_clock.cpp), the composition pages (write_item_composition.cpp), the
// page's answers and the pending ones (write_item_answers.cpp), and correction mode
// (write_item_correction.cpp).
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "platform/mfc/cstring.h"
#include "platform/win/imm.h"

class FrameMakers;
class CCefBrowserUI;
struct WriteJumpRequest;

class CWriteItemFrame : public FrameSkeleton {
 public:
  // The states of the bottom panel "TbUnderPannel" (its height, tab and button; SetPanelState).
  enum class PanelState {
    kWriting = 0,           // writing a composition
    kComposition = 1,       // a composition page, reading
    kAnswerPage = 2,        // a page of the answer view
    kQuestionPage = 3,      // a question page
    kCorrection = 4,        // a page of correction mode, by the mistake's kind
    kCorrectionResult = 5,  // the answer view in correction mode
  };

  static constexpr const char* kClassName = "WriteItemFrame";
  static constexpr const char* kTitleSuffix = "-读写同步-练习页";
  static constexpr const char* kSheetTitleSuffix = "-读写同步-答题卡";
  static constexpr UINT_PTR kAnswerTimer = 1054;
  // The window and its jobs open every window through the openers (a copy of the run's) and send
  // the paper's requests through the request services (a copy of the run's).
  CWriteItemFrame(const WindowOpeners& openers, const JobServices::Requests& requests, WriteSharedData& shared)
      : m_openers(openers), m_requests(requests), m_shared(shared) {}
  ~CWriteItemFrame() override;
  // The maker "CWriteItemFrame" (it keeps the run's openers and request services by reference and
  // hands each window a copy).
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests,
                           WriteSharedData& shared);

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

  // The page a paper opens on: the first group holding an answer row not yet answered, else the
  // first composition whose saved row has no draft (compositions without a row are passed over),
  // else 0.
  static unsigned FindResumePage(const RwCombList& groups, const std::vector<EssayRow>& essays);
  // The number of the group's first question: 1 + the answer rows of the groups before it that
  // do not continue into the next row (HasNext 0).
  static int FirstQuestionNumber(const RwCombList& groups, unsigned group);
  // "LeftTime"'s text: "%02d:%02d" of the seconds left of a positive limit, else of those used.
  static std::string AnswerTimeText(int limitSeconds, int usedSeconds);
  // The pending answers of the paper (RW_Result_Ex rows not handled) synchronised and the paper
  // submitted (a homework's "m/homework/submit", else "m/exam/submit"); on success the rows are
  // marked handled and the paper's scores copied into the shared data. 0, -2 the sync failed,
  // -1 the submission (on a pool thread; writes the shared data).
  static int SubmitPendingRows(const JobServices::Requests& requests, WriteSharedData& shared, WriteMode mode,
                               const CString& paperId, const CString& selectionKey,
                               const std::vector<RwResultRow>& rows);

  // The code of one collection of the page's answers: 0 handled, 91007 the homework expired, any
  // other code a failure (-1 when the loading window gave up).
  int CollectAnswers();
  virtual void NextQuestion();
  virtual void PrevQuestion();
  // On the last page the answer sheet, else the next page.
  virtual void OnNextClicked();
  virtual void OpenAnswerSheet();
  virtual void ConfirmExit();
  virtual void ShowPage();
  // Correction mode ("BtnSubmitMisEssay", "BtnSubmitMisNoChapter"): the corrected answer kept
  // (the composition's local draft, or the page's answers; 91007 posts 1266 and ends it) and
  // sent ("m/mistake/update" through the paper's submission) behind the loading window; a
  // failure clears the submitted flag, sets the not-corrected flag and warns "网络请求失败，请重试",
  // else the flags take the outcome and the answer view opens on its first page (1224, 1288).
  void SubmitCorrection();
  // Correction mode ("BtnNextMistake"): 1228, then 1287 with the mistake id.
  void NextMistake();
  // The composition page's text saved as its draft: locally, and (not in correction mode) to the
  // service behind the loading window. The service's code, 0 when only stored locally; a failure
  // keeps the local draft and warns.
  int SaveComposition();
  // "LbTextCount" shows the words of "EdPratice"; "BtnSave" is enabled while there is one.
  void UpdateWordCount();

  // Mode 0, after the page is first shown: the time-limit notice for a limited homework, then
  // timer 1054.
  void StartAnswerClock();
  // One second of answer time: the label and the count, or, once the limit has passed, the clock
  // stopped, a dialog in front closed (not this window nor the answer sheet) and 1236 posted.
  virtual void OnAnswerTimeTick();
  // 1236: the page's answers kept, the paper submitted (with a retry question), then the notice
  // and the report (1226, follow-up 1230/4); giving up returns to the tab (1228), 91007 posts 1266.
  void OnAnswerTimeUp();
  // The pending rows submitted behind the loading window; true on success.
  bool SubmitPendingAnswers(const std::vector<RwResultRow>& rows);
  bool AnswerClockRunning() const { return m_clockRunning; }

  int PageCount() const { return m_pageCount; }
  unsigned PageIndex() const { return m_index; }
  const RwCombList& Groups() const { return m_groups; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Write\\WriteItemFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Mode 0: "LeftTime" shown with the time left or used; other modes leave it as the layout has it.
  virtual void UpdateLeftTime();
  void OnWindowInit(DuiLib::TNotifyUI&) override;
  // "BtnRevise": nothing in the practice window.
  virtual void OnResultAction() {}
  virtual void SetTitleText();
  // The current group's page; with a question id the page scrolls to that question's row.
  virtual void ShowQuestion(const CString& questionId = CString(), int preOrder = -1, int order = 0);
  virtual void ShowCompositionPart();
  virtual void UpdateNextButton();
  void SetPanelState(PanelState state);
  bool OnQuestionPage() const { return m_index < m_groups.size(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;
  // A topic option of a composition page chosen: kept as the composition's topic, its task shown.
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // A click on a topic option: with words written the student confirms the change (the text is
  // cleared) or keeps the old topic (and the open writing panel).
  void OnTopicClicked(DuiLib::TNotifyUI& msg);
  // Empties the writing box and the composition's draft in memory.
  void ClearComposition();
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void LoadPaper();
  // Message 1231: the page's answers (a heap text copy, null allowed) saved on the pool; the
  // job's code closes the loading window.
  void OnPageAnswers(char* text);
  // Message 1229 (a heap WriteJumpRequest, deleted here; null ignored): the composition of that
  // id, else the question of that group, shown; an id the paper lacks changes nothing.
  void OnJumpTo(WriteJumpRequest* request);
  // Collects on a question page; false (after 1266 is posted) when the homework expired.
  bool LeavePage();
  // After the first page: pending answers submitted (then the notice and the report), else the
  // answer clock in mode 0.
  void AfterFirstPage();
  void OpenSubmittedReport();
  CString EditText();

 protected:
  RwCombList m_groups;
  std::vector<EssayRow> m_essays;
  int m_pageCount = 0;
  unsigned m_index = 0;
  WriteMode m_mode = WriteMode::kOwnPractice;
  CString m_paperId;
  CString m_selectionKey;
  CString m_paperName;
  CCefBrowserUI* m_cef = nullptr;
  // The window's input-method context while composition pages show (English is typed there).
  HIMC m_keptImc = nullptr;
  bool m_imcTaken = false;
  bool m_clockRunning = false;
  // The answer view: nothing is collected, no answer time is kept or stored.
  bool m_reviewOnly = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  // The run's shared read-write record (which outlives the window).
  WriteSharedData& m_shared;
};
