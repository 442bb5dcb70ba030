#pragma once
// CHomeworkHomePageFrame: the page of one homework before the student works on it
// ("HomeworkHomePageFrame", "Layout\Homework\Homework_Homepage.xml", title product + "-作业-首页",
// maker "CHomeworkHomePageFrame" with the homework id, the set id and the auto-practise flag).
// It shows the homework's name, tag, teacher's message, deadline and pass line, the completion
// ring, the time spent, the last score with its stars, the rank hint, the list of its parts (or
// the week groups of a holiday homework, or the question sets of a wrong-question homework) and
// the buttons that start, continue, redo or correct it. A chosen work goes to the main window
// (1177) and the page closes; "BtnClose" goes back to the main window (1228).
//
// The page's data and header are in homework_home_page.cpp, the buttons and their rules in
// homework_home_rules.cpp, the three lists in homework_home_lists.cpp.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/dub_data.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/frame/frame_skeleton.h"
#include "client/server/homework_info.h"
#include "client/popups/score_rank_data.h"
#include "client/practice/Word/word_data.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
struct EssayRow;

// One row of the page's list: a part of an ordinary homework, or a wrong-question set (key, status
// key, entity type and read type are the set's).
struct HomeworkPart {
  CString name;  // or, with the image flag, the picture's attribute text
  float score = 0;
  bool image = false;
  int wordCount = 0;
  CString key;
  CString statusKey;
  CString entityType = "0";
  int readType = 0;
};

// What decides the four buttons: the record and the page's state, with the module groups the
// page works out from the module code.
struct HomeworkButtonState {
  tag_HomeworkItem record;
  double completion = 0;
  bool passed = true;
  bool wrongbook = false;
  bool holiday = false;
  CString categoryWord = "作业";
  bool resumable = false;
  bool repeatable = false;
  bool redoShown = false;
  bool fixShown = false;
};

// The four buttons as UpdateButtons sets them.
struct HomeworkButtons {
  bool practiceShown = false;
  bool rePracticeShown = false;
  bool disabledShown = false;
  bool fixShown = false;
  std::string practice;
  std::string rePractice;
  std::string disabled;
  bool widePractice = false;  // "BtnPractice" 200 wide
};

// How a list row's "check_detail" may start, by the homework's rules.
enum class HomeworkStart { Go, PastDeadline, NoRepeat, AskLate, AskOnce };

class CHomeworkHomePageFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "HomeworkHomePageFrame";
  // The delay of the practise button's own press after an auto-practise opening.
  static constexpr unsigned kAutoPractiseMs = 300;

  // The services are the run's (the score synchronisation of a prepared paper), and so is the
  // dubbing data (a dubbing homework's part names the current dub) and the word set (a word
  // homework's parts are its question kinds); the openers are those of its
  // loading window, warnings and notices (its loading jobs copy them).
  CHomeworkHomePageFrame(const CString& homeworkId, const CString& setId, bool autoPractise,
                         const JobServices& services, const DubData& dubs, const WordStructStore& words, const WindowOpeners& openers);
  ~CHomeworkHomePageFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Each page gets a copy of the openers (the run's, kept by reference: they outlive the maker).
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const DubData& dubs,
                            const WordStructStore& words, const WindowOpeners& openers);

  // ---- rules without the window (tests) ------------------------------------------------------
  // The buttons of a homework: the first matching rule wins.
  static HomeworkButtons ComputeButtons(const HomeworkButtonState& state);
  // The start rules of a list row, in their order; done is the row's done mark.
  static HomeworkStart CheckStart(const tag_HomeworkItem& record, bool done, bool pastDeadline);
  // "%s %02d:%02d" with "耗时" (submitted) or "已耗时"; empty when there is no time to show.
  static CString UseTimeText(const tag_HomeworkItem& record, bool holiday,
                             const std::map<int, std::vector<tag_HomeworkItem>>& weekGroups);
  // The score message of a module code.
  static const char* ScoreMessageFor(const CString& moduleCode);
  // The picture of star i (1 to 5) for a star value.
  static const char* StarImage(double stars, int i);
  // A week's lock: weeks up to 1 never; open once the server time reached the week's first plan
  // start; else locked while a child of an earlier week is below 99.9999 %.
  static bool WeekLocked(int week, const std::map<int, std::vector<tag_HomeworkItem>>& groups, std::int64_t now);
  // The next question set to practise: the first whose status is known and not done, else the
  // first set; empty without sets.
  static CString NextWrongSet(const std::vector<HomeworkPart>& sets, const HomeworkEntityMap& status);
  // A set counts as done when its order count equals its scored entries.
  static bool SetDone(const HomeworkEntityInfo& info) { return info.orderCount == info.scoredCount; }

  // ---- what the page holds (tests, scenes) ----------------------------------------------------
  const tag_HomeworkItem& Homework() const { return m_homework; }
  float Completion() const { return m_completion; }
  bool Passed() const { return m_passed; }
  bool WrongbookMode() const { return m_wrongbookMode; }
  bool HolidayMode() const { return m_holidayMode; }
  const CString& CategoryWord() const { return m_categoryWord; }
  const std::vector<HomeworkPart>& Parts() const { return m_parts; }
  const std::map<int, std::vector<tag_HomeworkItem>>& WeekGroups() const { return m_weekGroups; }
  const HomeworkEntityMap& WrongSetStatus() const { return m_wrongSetStatus; }
  const RankEntry& RankInfo() const { return m_rankInfo; }
  const std::vector<RankEntry>& RankList() const { return m_rankList; }

  // The child or set the practise and redo buttons open.
  bool IsWeekLocked(int week) const { return WeekLocked(week, m_weekGroups, m_nowTime); }
  CString GetNextHolidayChild() const;
  CString GetFirstHolidayChild() const;
  CString GetNextWrongSet() const { return NextWrongSet(m_parts, m_wrongSetStatus); }

 protected:
  const char* LayoutFile() const override { return "Layout\\Homework\\Homework_Homepage.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  // ---- data and header (homework_home_page.cpp) ----
  void InitControls();
  void LoadHomeworkData();
  void LoadRanks();
  double GetCompletionRate() const;
  double CalcReadWriteCompletion() const;
  // The essays with their homework rows as parts; true when one of them has a draft.
  bool AddEssayParts();
  // The row name of an essay part: its link's name, else the essay's, else the homework's.
  CString EssayPartName(const EssayRow& essay) const;
  void AddWordParts();
  void AddPaperPart();
  void AddSectionParts();
  void ShowHeader();
  void ShowRankArea();
  void ShowLastScore();
  void ShowScoreMessage();
  void FitLabel(DuiLib::CControlUI* label);
  void SetStars(DuiLib::CControlUI* root, const char* format, double score);

  // ---- buttons and rules (homework_home_rules.cpp) ----
  HomeworkButtonState ButtonState() const;
  void UpdateButtons();
  void OnRowClick(const CString& sender, const CString& userData);
  bool ConfirmLateSubmission();
  bool ConfirmOnceOnly();
  void OnPractise();
  void OnRePractise();
  void OnScoreDetail();
  void OnRank();
  void OpenItem(CString setKey, const CString& childHomeworkId, bool showScore, bool redo);
  void OpenModuleWork(bool showScore, bool redo, const CString& itemKey, const CString& childHomeworkId);
  void Warn(const std::string& text);
  // Runs the work on the pool while the loading window blocks the page; the loading window's
  // result (the work's answer, or -1 when it could not run or the window gave up).
  int RunUnderLoading(HWND owner, std::function<int()> work, int delayMs = 0);

  // ---- lists (homework_home_lists.cpp) ----
  void ShowCategoryList();
  void ShowHolidayList();
  void ShowWrongbookList();
  void LoadHolidayGroups();
  bool LoadWrongbookSets();
  bool PrepareWrongSetPaper(const CString& setKey, const CString& homeworkId);

  CString m_homeworkId;
  CString m_setId;
  tag_HomeworkItem m_homework;
  float m_completion = 0;
  bool m_wrongbookMode = false;
  bool m_holidayMode = false;
  std::vector<HomeworkPart> m_parts;
  RankEntry m_rankInfo;
  std::vector<RankEntry> m_rankList;
  HomeworkEntityMap m_wrongSetStatus;
  CString m_categoryWord = "作业";
  bool m_autoPractise = false;
  const JobServices m_services;
  const DubData& m_dubs;
  const WordStructStore& m_words;
  const WindowOpeners m_openers;
  std::map<int, std::vector<tag_HomeworkItem>> m_weekGroups;
  std::int64_t m_nowTime = 0;
  bool m_passed = true;
  bool m_closing = false;  // a load failed: the page goes without being shown

  // Looked up once after the layout is built.
  DuiLib::CControlUI* m_comRate = nullptr;
  DuiLib::CControlUI* m_category = nullptr;
  DuiLib::CControlUI* m_horRank = nullptr;
  DuiLib::CControlUI* m_horLastScore = nullptr;
  DuiLib::CControlUI* m_btnClose = nullptr;
  DuiLib::CControlUI* m_btnPractice = nullptr;
  DuiLib::CControlUI* m_btnRePractice = nullptr;
  DuiLib::CControlUI* m_btnFix = nullptr;
  DuiLib::CControlUI* m_btnDisabled = nullptr;
  DuiLib::CControlUI* m_ring = nullptr;
  DuiLib::CControlUI* m_lbStar = nullptr;
  DuiLib::CControlUI* m_lbTotal = nullptr;
  DuiLib::CControlUI* m_lbScore = nullptr;
  DuiLib::CControlUI* m_unitWords = nullptr;
  DuiLib::CControlUI* m_unitInfo = nullptr;
  DuiLib::CControlUI* m_unitTag = nullptr;
  DuiLib::CControlUI* m_difficulty = nullptr;
  DuiLib::CControlUI* m_useTime = nullptr;
  DuiLib::CControlUI* m_unitName = nullptr;
  DuiLib::CControlUI* m_contest = nullptr;
  DuiLib::CControlUI* m_region = nullptr;
};
