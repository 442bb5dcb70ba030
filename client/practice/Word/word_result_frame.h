#pragma once
// CWordResultFrame ("CWordResultFrame"): the result of a homework's word practice, opened by the
// main window for 1298 with the homework id as task id. It shows the score out of 100 with its
// stars, the finish time and the time used, an answer card (one group per question type, one
// numbered cell per scored question, right or wrong) and the high-frequency wrong words (most
// wrong first) with their meanings, audio and notebook switches. From it the student practises
// the wrong questions again ("BtnPrac", 1297 with the review-subset flag), reviews a question of
// the card (1297 in review), opens the detail window on the wrong words (1300, "WordResult") or
// returns ("BtnReturn", "BtnClose").
//
// Everything shown comes from the run's WordStructStore: copies of the words and questions taken once, and
// the pass shown (SelectScoreList), shared with the store so that practising again sees which
// answers to give again. Notebook jobs hold the window's alive token weakly and post their result
// through the UI-thread task window, which applies it: the query job fills a map of its own.
#include <map>
#include <memory>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/job_services.h"
#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/practice/Word/word_prac_handler.h"

class FrameMakers;

class CWordResultFrame : public FrameSkeleton {
 public:
  // stores: the run's word stores (the set and its passes); openers: the run's window openers;
  // scores: the run's score services (the configuration's test switch the pass score follows, the
  // request services the notebook's requests go through).
  CWordResultFrame(const CString& taskId, const MainWndMsgParam& request, WordStores& stores,
                   const WindowOpeners& openers, const JobServices::Scores& scores);
  ~CWordResultFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CWordResultFrame"; }

  // Registers the maker of "CWordResultFrame" (the opener hands the task id and the request); the
  // windows keep the run's word stores and copy its openers; the score services are kept by
  // reference for each window's construction. All outlive the maker.
  static void RegisterMaker(FrameMakers& makers, WordStores& stores, const WindowOpeners& openers,
                            const JobServices::Scores& scores);

  // The notebook states the detail window hands back: applied to the switches, or, for an empty
  // map, asked of the service again.
  void SetFavStates(std::map<int, int> states);

  // "click", "selectchanged" (nothing) and "link" ("show_web" opens an http or https address).
  void Notify(DuiLib::TNotifyUI& msg) override;

  CWordPracHandler& Handler() { return m_handler; }
  double PassScore() const { return m_passScore; }
  const std::vector<WordExData>& WrongWords() const { return m_wrongWords; }
  const std::map<int, int>& FavStates() const { return m_favStates; }
  // A score entry is wrong: a spoken answer (type 17) below the pass line / 100, any other below
  // 0.00001. An entry of no question counts as an answer of type 0.
  bool IsWrong(const QuesScore& score) const;

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordResult.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnLink(DuiLib::TNotifyUI& msg) override;
  // SC_CLOSE closes this window only (close code 1); other commands go to the default procedure.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // 1125: the speaker of the word that played stops.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void Load();
  void Init();
  bool AllRight() const;
  void ShowSummary();
  void CountWrongWords();
  void ShowWrongWords();
  void ShowAnswerCard();
  void QueryFavStates();
  void UpdateFavStates();
  bool AllFav() const;
  void Animate(int materialId, bool on);
  void ToggleFavourite(DuiLib::CControlUI* control);
  void ToggleAllFavourites();
  void PractiseAgain();
  void Return();
  void OpenDetail(DuiLib::CControlUI* sender);
  void OpenCardQuestion(DuiLib::CControlUI* cell);
  DuiLib::CControlUI* F(const char* name) { return m_pm.FindControl(name); }
  DuiLib::CControlUI* Sub(DuiLib::CControlUI* parent, const char* name);

  DuiLib::CControlUI* m_answerCard = nullptr;
  CString m_taskId;
  WordStores& m_stores;
  const WindowOpeners m_openers;
  CWordPracHandler m_handler;
  std::vector<WordQuestion> m_questions;
  std::vector<WordExData> m_words;
  std::shared_ptr<QuesScoreList> m_scoreList;
  std::vector<WordExData> m_wrongWords;
  std::map<int, DuiLib::COptionUI*> m_favOptions;
  std::map<int, DuiLib::CControlUI*> m_items;
  std::map<int, int> m_favStates;
  tag_HomeworkItem m_homework;
  MainWndMsgParam m_request;
  DuiLib::COptionUI* m_favAll = nullptr;
  double m_passScore;
  // The run's configuration at the window's making, whose test switch and test port the opened
  // links follow.
  const ProgramConfig m_config;
  // The notebook's requests go through the request services the score services carry.
  const JobServices::Requests m_requests;
  std::shared_ptr<bool> m_alive;
};
