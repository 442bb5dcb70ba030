#pragma once
// CWordPracHandler: one word practice, held by the practice window (and by the homework's result
// window, which reads its title and plays words with it).
//
// A unit practice (no homework task id) is built from the unit's words in the set's store: fresh,
// each word gives one question of each stage drawn at random from its six (stage 1 types 19/20,
// stage 2 types 6/17, stage 3 types 18/16), or resumed from the unit's saved rows in WordPracHist.
// It runs through the stages 0 recognition, 1 meaning, 2 listening and speaking, 3 spelling and 4
// done ("full flow"), or, for a quick study, through stage 3 only. A homework practice takes the
// questions, their type counts and the stored answers the homework loader put into the store.
//
// Answers (word_prac_answers.cpp): every question in play has a QuesScore record from the load
// on; SaveAnswer fills it. The spelling question's letter boxes, the stage bar's items and the
// new-word notebook marks are kept here too, and the practice is saved locally (unit) or sent to
// the service (homework).
//
// Threads: every operation runs on the UI thread. The operations that wait for the service or the
// database run a pool job behind the loading window: the job works on copies taken before it is
// handed over and only its result is applied, on the UI thread, once the loading window returned
// (while it runs, the loading window's modal loop keeps the owner window from taking input).
// The word stores are the run's and the loading window the window's openers', handed at
// construction.
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/request_credentials.h"
#include "client/core/window_openers_front.h"
#include "client/practice/Word/word_handler.h"

namespace DuiLib {
class CControlUI;
}

class CWordPracHandler : public CWordBaseHandler {
 public:
  // The stages and their names.
  static constexpr int kStageRecognition = 0;
  static constexpr int kStageMeaning = 1;
  static constexpr int kStageListenSpeak = 2;
  static constexpr int kStageSpelling = 3;
  static constexpr int kStageDone = 4;
  static const char* StageName(int stage);

  // The letter-box kinds of a spelling question.
  enum LetterBoxKind { kEditBox = 0, kUnderline = 1, kFixedLetter = 2, kAnyLetter = 3 };
  // The verdict colours: 0 correct, 1 wrong, anything else neutral.
  static const char* VerdictColour(int verdict);

  // The unit id comes from the list store; the stores outlive the handler.
  CWordPracHandler(WordStores& stores, const WindowOpeners& openers);
  ~CWordPracHandler();

  // ---- what the practice window sets ---------------------------------------------------------
  void SetRequest(const MainWndMsgParam& request) { m_request = request; }
  const MainWndMsgParam& GetRequest() const { return m_request; }
  // Seconds since 1970 when the practice (or its use-time display) started.
  void SetStartTime(std::int64_t seconds) { m_startTime = seconds; }
  std::int64_t GetLastSaveTime() const { return m_lastSaveTime; }
  int GetStageIndex() const { return m_stage; }
  bool IsFullFlow() const { return m_fullFlow; }

  // ---- building (word_prac_handler.cpp) ------------------------------------------------------
  // Builds the practice from the store (and the saved rows when resuming), then asks the service
  // which words are in the notebook behind the loading window. 0; -1 when a homework's old
  // answers had to be dropped and that failed (nothing else changed then).
  int LoadPractice();

  WordQuestion GetQuestion(int index) const;  // empty (id 0, index -1) outside the list
  int GetQuestionCount() const { return static_cast<int>(m_questions.size()); }
  WordQuestion FindQuestion(int questionId) const;
  int FindQuestionIndex(int questionId) const;  // -1 when there is none
  // The first current question whose answer exists and is not finished; 0 when there is none.
  int FindFirstUnanswered() const;
  WordExData GetWord(int wordId) const;  // empty when the word is not in the practice
  int GetMaterialId(int wordId) const;   // 0 for a word not in the practice
  // The words of the practice, in practice order.
  const std::vector<WordExData>& GetWords() const { return m_words; }
  int GetWordCount() const { return static_cast<int>(m_words.size()); }
  // The answer of a question; null when there is none (the look-up leaves an empty entry).
  std::shared_ptr<QuesScore> GetAnswer(int questionId);
  // The info of a stage (name, questions, stage number); the default when there is none.
  WordQuestionTypeCount GetStageInfo(int stage) const;
  // The question list of a stage (1..3); empty for the others.
  std::vector<WordQuestion> GetStageList(int stage) const;

  static bool IsChooseType(int type) { return type == 6 || type == 19 || type == 20; }
  static bool IsListenType(int type) { return type == 6 || type == 18; }
  static bool IsSpellType(int type) { return type == 16 || type == 18; }
  static bool IsSpeakType(int type) { return type == 17; }

  // Stage 4 deletes the unit's saved practice; 1..3 make the stage's list current and, in a full
  // flow, tick the stage bar's items of the stages before it; 0 (and others) only change the index.
  void SetStage(int stage);
  // The question at position leaves the current list and comes back at its end with its attempt
  // count cleared; the current stage's list follows.
  void RequeueQuestion(WordQuestion question, int position);
  // The homework's name (UTF-8 converted) with a homework task id, else the unit's name.
  CString GetTitle() const;
  // The time used so far, "%.2d:%.2d": now - start time + the homework's earlier use time.
  CString GetUseTimeText() const;
  // The distinct words saved for the unit in WordPracHist.
  int GetStoredWordCount() const;
  // Homework review of a subset: the 1-based number of a question still to answer (0 when it has
  // none) and how many there are.
  int GetReviewNumber(int questionId) const;
  int GetReviewCount() const { return static_cast<int>(m_reviewNumbers.size()); }
  const CString& GetSerial() const { return m_serial; }
  std::shared_ptr<QuesScoreList> GetScoreList() const { return m_scoreList; }
  // A new homework seq id: RequestCredentials::MakeRequestSerial of the task id and the account
  // of the request services (RequestServices().AccountName()).
  CString MakeSerial() const;

  // ---- answers, letter boxes, notebook, saving (word_prac_answers.cpp) -----------------------
  // The question's answer takes the text, the score rate and the score and counts as finished;
  // a homework answer also counts as changed. Nothing for a question without an answer record.
  void SaveAnswer(int questionId, const CString& answer, double scoreRate, double score);
  // A homework question keeps the verdict of its first answer, as a teacher marks it: a miss
  // noted here (the answer as it would be saved; the first one counts) is what a later right
  // answer to the question records, in the same pass or in the round that practises the wrong
  // questions again, so the result's card, its score and the upload show the miss. Outside a
  // homework a miss is practised again at the end of the stage and a right answer is saved as it is.
  void NoteMiss(int questionId, const CString& answer, double scoreRate, double score);
  void SavePass(int questionId, const CString& answer, double scoreRate, double score);

  void AddLetterBox(DuiLib::CControlUI* control, int kind);
  void ClearLetterBoxList() { m_letterBoxes.clear(); }
  // The letters of text (others dropped) into the edit boxes, which then stop taking the mouse;
  // nothing when the counts differ.
  void SetSpellText(const CString& text);
  CString GetSpelledText() const;  // the texts of every letter control in word order
  bool IsSpellingComplete() const;  // no edit box is empty (true without boxes)
  // typed gets the edit boxes' texts appended; true when it equals answer, both lower-cased.
  bool JudgeSpelling(const CString& answer, CString& typed) const;
  void SetLetterBoxColour(int verdict);
  void ClearLetterBoxes();
  void FocusFirstLetterBox();
  // The first edit box without a letter (nullptr when every box holds one).
  DuiLib::CControlUI* GetFirstEmptyLetterBox() const;
  // The box takes the focus with its text selected (nothing for nullptr).
  static void FocusLetterBox(DuiLib::CControlUI* box);
  void DisableLetterBoxes();
  DuiLib::CControlUI* GetFocusedLetterBox() const;
  DuiLib::CControlUI* GetNextLetterBox(int index) const;
  DuiLib::CControlUI* GetPrevLetterBox(int index) const;
  // VK_LEFT and VK_RIGHT move to the box before or after the focused one, VK_BACK to the one
  // before when the focused box is empty; the box reached has its text selected.
  void OnLetterKey(int key);

  void RegisterStageItem(int stage, DuiLib::CControlUI* item) { m_stageItems[stage] = item; }
  void ClearStageItems() { m_stageItems.clear(); }

  bool IsInNotebook(int materialId) const;
  // Only for material ids already in the marks.
  void SetInNotebook(int materialId, bool in);
  // Every word's mark 0, then the service's answer behind the loading window. The loading
  // window's result: 0 when the marks came (and were applied), else the failure (marks stay 0).
  int QueryNotebookMarks(const std::vector<WordExData>& words);
  const std::map<int, int>& GetNotebookMarks() const { return m_notebookMarks; }

  // The unit's word total and words not yet mastered (the list store), the spelling questions'
  // words counted as practised (with the all-words flag only those not mastered before) and
  // appended to wordIds; those words count as mastered from now on.
  void CountCompletion(int& practised, int& total, int& remaining, std::vector<int>& wordIds);
  // "g/word/master"; on 0 the unit's completion is stored and the main window repaints the
  // unit's row (1140 with the unit id, 127). The request's result. Blocks: call it on a job.
  int ReportMastered(const std::vector<int>& wordIds) {
    return ReportMastered(RequestServices(), m_unitId, wordIds, m_openers.MainWindow());
  }
  // The same for a unit through the request services, touching no handler: what a pool job runs
  // (main, the main window whose row is repainted).
  static int ReportMastered(const JobServices::Requests& requests, int unitId, const std::vector<int>& wordIds,
                            HWND main);
  // The unit's practice saved locally behind the loading window (500 ms later, one transaction).
  // 0; -1 when the database refused (nothing changed then).
  int SaveUnitPracticeAsync();
  // The homework's answers sent ("g/homework/score-sync", type 6, the use time so far) when one
  // changed; 0 without a request. Blocks for the reply.
  int SaveHomeworkProgress();
  // The same as a job for the pool: the answers, the use time and the serial are copied now (the
  // last save time is now), the job only sends them.
  std::function<int()> HomeworkProgressJob();
  // The homework's stored answers dropped on the service behind the loading window; 0 dropped.
  int DropHomeworkScores();

 private:
  void BuildUnitPractice();
  void BuildResumedPractice();
  void BuildFreshPractice();
  int LoadHomeworkPractice();
  // Three questions (stage 1, 2, 3) of a word with exactly the six types; false otherwise.
  static bool PickStageQuestions(const std::vector<WordQuestion>& questions, std::mt19937& generator,
                                 WordQuestion picked[3]);
  std::vector<WordQuestion> BuildRecognitionList() const;
  void BuildStageInfos();
  void BuildAnswerMap();
  void IndexWords();
  void NumberUnfinished();
  // The edit boxes that exist, in word order.
  std::vector<DuiLib::CControlUI*> EditBoxes() const;
  // Runs job on the pool while the loading window shows over the owner; its result.
  int RunBehindLoading(const char* what, std::function<int()> job, int loadingTimeoutMs);

  WordStores& m_stores;
  const WindowOpeners m_openers;
  std::int64_t m_startTime = 0;
  std::int64_t m_lastSaveTime = 0;
  int m_earlierUseTime = 0;
  std::map<int, int> m_reviewNumbers;
  MainWndMsgParam m_request;
  std::vector<WordExData> m_words;
  std::vector<WordQuestion> m_questions;
  std::vector<WordQuestionTypeCount> m_stageInfos;
  std::map<int, WordExData> m_wordsById;
  std::map<int, WordExData> m_wordsByMaterial;
  std::map<int, std::vector<WordQuestion>> m_stageLists;
  std::map<int, int> m_notebookMarks;
  std::map<int, std::shared_ptr<QuesScore>> m_answers;
  std::map<int, QuesScore> m_misses;  // homework: the first miss of a question, as recorded
  std::shared_ptr<QuesScoreList> m_scoreList;
  std::map<int, std::vector<DuiLib::CControlUI*>> m_letterBoxes;
  int m_stage = 0;
  bool m_fullFlow = false;
  std::map<int, DuiLib::CControlUI*> m_stageItems;
  CString m_serial;
};
