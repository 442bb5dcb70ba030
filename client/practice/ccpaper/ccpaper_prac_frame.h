#pragma once
// CCcPaperPracFrame: the practice page of a grade-and-unit set ("CcPaperPracFrame",
// "Layout\CcPaper\CcPaperPracFrame.xml", titled with the product name), opened by 1308 with the
// set id; the selection page (CCcPaperFrame) left the set's structure and scoring resources in the
// store. It shows the set's name, the progress "进度%d/%d", the first question's text (category
// 11: its description, its first part's text and its standard answer) and the record area whose
// buttons carry the state they act on as user data: record, stop, (scoring), the score with the
// replay. Scoring replies come as WM_COPYDATA; the end of a replay (1125) shows the score again.
// Once a question is scored, "BtnNext" moves on to the set's next question (none after the last).
// The logic lives in CCcPracHandler.
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/practice/ccpaper/ccpaper_handler.h"

class FrameMakers;

class CCcPaperPracFrame : public FrameSkeleton {
 public:
  // The page and its handler open their notices through the openers (a copy of the run's).
  // It keeps the run's score services (the handler's scoring goes through them).
  CCcPaperPracFrame(const CString& setId, const WindowOpeners& openers, const JobServices::Scores& scores);
  ~CCcPaperPracFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CcPaperPracFrame"; }

  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Scores& scores);
  void Notify(DuiLib::TNotifyUI& msg) override;
  CCcPracHandler& Handler() { return m_handler; }
  // A record-area control's action by its user data n: state n + 1, then record, stop or replay.
  void OnRecordAction(int n);
  // The scoring reply (WM_COPYDATA text).
  void OnReply(const CString& text);

 protected:
  const char* LayoutFile() const override { return "Layout\\CcPaper\\CcPaperPracFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void ShowQuestion();
  // "BtnNext" shows while the current question is scored and another follows it.
  void ShowNextButton(bool scored);

  CString m_setId;
  const WindowOpeners m_openers;
  JobServices::Scores m_scores;
  CCcPracHandler m_handler;
};
