#pragma once
// CWriteReportFrame: the read-write paper's report (maker "CWriteReportFrame", product title +
// "-读写同步-报告", opened by the main window for 1226, then told by 1230 where it was opened from:
// 1 the home page's last score, 2 the homework list, 4 after a submission, 8 the selection's last
// result, 16 the wrongbook). The score against the total with its star, the finish time (and the
// time used of a timed homework), the tree graded item by item (correct, partly, wrong; only done
// or open while a homework's answers are not yet published, with the countdown to their
// publication in "LbDisable"), and the buttons of where it came from: the answer view of an item
// (1224 with the item through 1229), the wrongbook, and in correction mode revising the mistake
// or the next one (1287).
#include <cstdint>
#include <string>

#include "client/practice/Write/write_navi_frame.h"

class FrameMakers;

class CWriteReportFrame : public CWriteNaviFrame {
 public:
  static constexpr const char* kTitleSuffix = "-读写同步-报告";
  static constexpr const char* kAnswerViewSuffix = "-读写同步-答案页";
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests,
                           WriteSharedData& shared);

  CWriteReportFrame(const WindowOpeners& openers, const JobServices::Requests& requests, WriteSharedData& shared)
      : CWriteNaviFrame(openers, requests, shared) {
    m_modeFlags = 0;
  }

  // What decides the buttons of an open flag.
  struct ButtonCase {
    WriteMode mode = WriteMode::kOwnPractice;
    int publishMode = 0;
    bool published = false;
    bool correctedBefore = false;
    bool notCorrected = false;
  };
  // The ShowButtons bits for the open flag, or -1 to leave the buttons as they are.
  static int ButtonsFor(const ButtonCase& c, int flag);
  // The graded states: 0 open, 1 correct, 2 wrong, 3 done, 4 partly correct.
  static int QuestionState(bool answersHidden, const WriteItemMark& item);
  static int EssayState(bool answersHidden, const WriteNaviEntry& part);
  // "LbDisable"'s text for the seconds from now to the publication.
  static std::string CountdownText(std::int64_t secondsLeft);

  // Homework whose answers are published after its deadline, which lies ahead.
  bool AnswersHidden() const;
  // Status 2, or status 1 with the expired flag.
  bool Published() const { return m_homeworkStatus == 2 || (m_homeworkStatus == 1 && m_homeworkExpired == 1); }
  int OpenFlag() const { return m_modeFlags; }

  void OnOpenFlags(int flag);
  void CloseReport();
  void FinishReport();
  void ShowFirstAnswer();
  void ReviseMistake();
  void NextMistake();
  void OpenWrongbook();

 protected:
  void InitControls() override;
  void OnWindowInit(DuiLib::TNotifyUI&) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  int GetEssayNodeState(const WriteNaviEntry& part) override { return EssayState(AnswersHidden(), part); }
  int GetQuestionNodeState(const WriteItemMark& item) override { return QuestionState(AnswersHidden(), item); }
  void UpdateSummary() override;
  std::string FormatEssayNodeText(const WriteNaviEntry& part) override;
  std::string FormatQuestionNodeText(const WriteNaviEntry& part) override;
  bool CanShowAnswer() const override { return !AnswersHidden(); }

 private:
  void OnItemSelect(DuiLib::CControlUI* node);
  DuiLib::CControlUI* FirstNode();
  bool InCorrection() const { return m_mode == WriteMode::kCorrection; }
  bool Submitted() const;
};
