#pragma once
// CCcPracHandler: the logic of the grade-and-unit practice page (its log names it so). It finds
// the page's set in the process-wide store, steps through its questions, fills the record area of
// the page ("LyRecord": one child per record state, "RecodTxt", "BtnReplay"), records the current
// question's first part with MicTap and hands it to the scoring clients' stream route
// (EngineUtil::StartStreamScoring / FinishScoring) with the page's window, takes the scoring
// reply of its task, and replays the scored recording (the local file, else its stored address,
// fetched on a worker). Everything but the fetch runs on the UI thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "client/core/cc_paper_items.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/scoring/task_resource.h"
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

class CMediaPlayer;

// The answer a part of a question got.
struct LRScore {
  int questionId = 0;
  int order = 0;
  double score = 0;  // 0 to 1
  CString wavUrl;
  CString xmlUrl;
  CString localPath;
  CString extra1;
  CString extra2;
};

class CCcPracHandler {
 public:
  // The openers are the page's (its notices open through them).
  explicit CCcPracHandler(const WindowOpeners& openers);
  ~CCcPracHandler();
  CCcPracHandler(const CCcPracHandler&) = delete;
  CCcPracHandler& operator=(const CCcPracHandler&) = delete;

  // The page's score services (its cloud route's facade among them) are kept for the scoring.
  void Init(DuiLib::CPaintManagerUI* pm, HWND window, const JobServices::Scores& scores);
  // Finds the set; true when it exists, has questions and its first question has parts.
  bool LoadSet(const CString& setId);
  // The first question when none is current, else the next; false (nothing changes) at the last.
  bool NextQuestion();
  int QuestionIndex() const;
  int QuestionCount() const;
  int QuestionCategory() const;
  const LRQues* CurrentQuestion() const { return m_question.get(); }
  std::shared_ptr<const CcPaperSet> Set() const { return m_set; }
  // The record area for a state (0 idle, 1 recording, 2 scoring, 3 scored); state 3 shows the
  // score of the engine score x (0..5).
  void ShowRecordState(int state, double engineScore = 0);
  // 0 when the recording and its scoring started; -1 without a part to record (or names that
  // cannot make a file name).
  int StartRecording();
  void StopRecording();
  // A scoring reply (WM_COPYDATA text): the callback gets the engine score, or -1 for a reply
  // that does not parse; a reply of another task changes nothing and calls nothing. True when
  // the callback ran.
  bool OnReply(const CString& text, const std::function<void(double)>& callback);
  // Replays the current question's first part's answer.
  void PlayAnswer();
  // A local file, or an http(s) address fetched on a worker first; false when nothing plays.
  bool PlayAudioUrl(const CString& path, const CString& mediaPath);
  // The score the record area shows again after a replay.
  double LastEngineScore() const { return m_lastEngineScore; }
  const TaskResourcePtr& Task() const { return m_task; }
  const LRScore* Answer() const;
  CMediaPlayer* Player() { return m_player.get(); }

  // The recorder (MicTap through CMicRecorder); tests stand in for it.
  std::function<bool(const CString& path)> startRecorder;
  std::function<void()> stopRecorder;

 private:
  const LRChild* FirstChild() const;
  DuiLib::CControlUI* Find(const char* name) const;

  DuiLib::CPaintManagerUI* m_pm = nullptr;
  HWND m_window = nullptr;
  JobServices::Scores m_scores;
  CString m_setId;
  std::shared_ptr<const CcPaperSet> m_set;
  std::shared_ptr<const LRQues> m_question;
  std::map<int, LRScore> m_answers;  // by part id
  TaskResourcePtr m_task = std::make_shared<TaskResource>();
  std::unique_ptr<CMediaPlayer> m_player;
  bool m_recording = false;
  double m_lastEngineScore = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  const WindowOpeners m_openers;
};
