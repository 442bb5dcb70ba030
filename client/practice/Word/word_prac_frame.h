#pragma once
// CWordPracFrame ("CWordPracFrame"): the window in which a student works through word questions,
// opened by the main window for 1297. A unit practice (no homework task id) runs stage by stage:
// recognition (know or not), meaning (choices 19, 20), listening and speaking (choice 6, spoken
// 17), spelling (16, 18); a question answered wrongly comes back at the end of its stage; the end
// of recognition shows the count page, the end of spelling the completion page with the mastered
// report. A homework practice runs the homework's questions in its order, timed, and saves its
// answers to the service before the result window (1298). Both open in review mode too: the
// stored answers are shown and Prev/Next page freely.
//
// The practice logic is the practice handler's (CWordPracHandler), a member. The question modes
// are word_prac_choose.cpp (recognition, choices, tip, listening, the detail pane, favourite),
// word_prac_speak.cpp (recording, the "resultmark" of the scoring route, the score card, replay)
// and word_prac_write.cpp (letter boxes).
//
// Delayed actions (the next question 1000 ms after a result, the answer 500 ms after a second
// wrong answer, the first letter box's focus) run through the UI-thread task window with this
// window as guard and the question's sequence number: they do nothing once the window is gone or
// the student has moved to another question.
#include <memory>
#include <string>

#include "client/frame/frame_skeleton.h"
#include "client/core/main_wnd_records.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/practice/Word/word_prac_handler.h"

class FrameMakers;

// A spoken word passes when its point (0..100) is above this: 79.9999, or, in a test version
// (Config "System"/"IsTestVersion" "1"), the integer of Config "WordPrac"/"SpeakPassScore" when
// it exists. testVersion is the run's configuration's test switch (JobServices::Scores::TestVersion).
double WordPassScore(bool testVersion);

class CWordPracFrame : public FrameSkeleton {
 public:
  // Timers.
  static constexpr UINT_PTR kUseTimeTimer = 1056;
  static constexpr UINT_PTR kScorePopupTimer = 99999;
  static constexpr UINT_PTR kRecordTimer = 100000;
  static constexpr UINT_PTR kResultTimer = 1004;
  // Record button states.
  enum RecordState { kIdle = 0, kRecording = 1, kScoring = 2, kReplayReady = 3, kReplaying = 4 };

  // scores: the run's score services (a spoken word's total is adjusted through them); stores:
  // the run's word stores (the set practised, the unit's list); openers: the run's window openers.
  // requests: the run's request services (the homework score exchanges).
  CWordPracFrame(const CString& taskId, const MainWndMsgParam& request, const JobServices::Scores& scores,
                 WordStores& stores, const WindowOpeners& openers, const JobServices::Requests& requests);
  ~CWordPracFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CWordPracFrame"; }

  CWordPracHandler& Handler() { return m_handler; }
  const WordQuestion& CurrentQuestion() const { return m_question; }
  int CurrentIndex() const { return m_index; }
  bool IsHomeworkMode() const { return m_homework; }
  bool IsReview() const { return m_request.wordContext.review; }
  double PassScore() const { return m_passScore; }
  // The point as the window writes it: a failing point within half a point of the pass score
  // reads one below it ("79" for 79.6 with 79.9999), others "%.0lf".
  static CString FormatScore(double point, double passScore);

  // Registers the maker of "CWordPracFrame" (the opener hands the task id, the homework flag and
  // the request); the windows copy the run's score services and openers and keep its word stores,
  // which outlive the maker.
  static void RegisterMaker(FrameMakers& makers, const JobServices::Scores& scores, WordStores& stores,
                            const WindowOpeners& openers, const JobServices::Requests& requests);

  // "click", "textchanged" (a letter box) and "setfocus" (the animations that stop).
  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordPrac.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_KEYDOWN (spelling), WM_COPYDATA (scoring results), 1125 (end of audio).
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  friend class WordPracFrameProbe;

  // ---- the spine (word_prac_frame.cpp) --------------------------------------------------------
  void InitPractice();
  int PreparePractice();
  void BindControls();
  void BuildProgressList();
  void RestartStage();
  void ShowQuestion();
  void BuildModeLayout(int questionType);
  void NextQuestion();
  void PrevQuestion();
  void UpdateProgress();
  void UpdateNavButtons();
  void ShowUseTime(bool show);
  void ShowCompletion();
  void OnCompletionAction(const std::string& action);
  int SaveProgressWithRetry();
  void ConfirmExit();
  void OnMediaEnd(WPARAM player);
  // Runs task after delayMs on the UI thread while this window lives and the question shown now
  // is still the current one.
  void Later(unsigned delayMs, std::function<void()> task);
  DuiLib::CControlUI* F(const char* name) { return m_pm.FindControl(name); }
  void SetVisible(const char* name, bool visible);
  void SelectTab(const char* name, int page);

  // ---- choices, recognition, tip, detail, favourite (word_prac_choose.cpp) --------------------
  void SetupChoices();
  void OnChoiceClicked(DuiLib::TNotifyUI& msg);
  void SetChoiceStyle(const CString& choice, int style);
  void EnableChoices(bool enable);
  void ResetChoiceStyles();
  DuiLib::CControlUI* FindCorrectChoice();
  void SetupKnowOrNot();
  void OnKnowOrNot(bool know);
  void ShowTip();
  void ShowDetail(bool show);
  void ShowAnswerLater();
  void SetListenState(int state);
  void PlayListening();
  void OnFavouriteClicked(DuiLib::TNotifyUI& msg);

  // ---- spoken questions (word_prac_speak.cpp) --------------------------------------------------
  void SetupSpeak();
  void SetRecordState(int state, const CString& recordPath, double point);
  void SetSmallReplayState(int state);
  void ShowSmallReplay(bool show, double point, const CString& recordPath);
  void StartRecording();
  void StopRecording();
  LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
  void ShowSpeakResult();
  void ShowScorePopup(bool show, double point, bool autoHide);
  void OnReplay(DuiLib::CControlUI* button, bool big);
  void OnSetFocus(DuiLib::TNotifyUI& msg);

  // ---- spelling questions (word_prac_write.cpp) -------------------------------------------------
  void SetupSpelling();
  void OnLetterChanged(DuiLib::TNotifyUI& msg);
  void ShowSpellingResult(bool correct);
  // WM_KEYDOWN of a spelling question: true when the key was the letter boxes'.
  bool OnSpellingKey(WPARAM key);
  // A left button press of a spelling question: true when it fell on the letter boxes, whose
  // first empty box then takes the caret (the clicked box when every box holds a letter).
  bool OnSpellingClick(POINT point);

  WordStores& m_stores;
  const WindowOpeners m_openers;
  CWordPracHandler m_handler;
  JobServices::Scores m_scores;
  JobServices::Requests m_requests;
  DuiLib::CContainerUI* m_practiceArea = nullptr;
  DuiLib::CControlUI* m_maxBtn = nullptr;
  DuiLib::CControlUI* m_restoreBtn = nullptr;
  DuiLib::CControlUI* m_detailPhonics = nullptr;
  DuiLib::CControlUI* m_prevBtn = nullptr;
  DuiLib::CControlUI* m_nextBtn = nullptr;
  DuiLib::CControlUI* m_prevPopup = nullptr;
  DuiLib::CContainerUI* m_progList = nullptr;
  DuiLib::CTabLayoutUI* m_tipTab = nullptr;
  DuiLib::CTabLayoutUI* m_content = nullptr;
  WordQuestion m_question;
  WordExData m_word;
  CString m_taskId;
  int m_index = -1;
  MainWndMsgParam m_request;
  bool m_homework = false;
  double m_passScore = 79.9999;
  int m_prevWordId = 0;
  // Grows with every question shown: what a delayed action was made for.
  int m_sequence = 0;
  // The question a recording is scored for (a reply is stored on it whatever is shown by then).
  int m_scoringQuestionId = 0;
  bool m_useTimeShown = false;
};
