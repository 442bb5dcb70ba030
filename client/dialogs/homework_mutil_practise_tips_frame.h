#pragma once
// The tip over a homework window that says how many of the required readings are done: page 0
// of "TabContent" while readings remain ("LbMsg" done count, score colour, average and full
// score; "LbMsg2" the readings left; "BtnContinue" "开始第%d遍练习"), otherwise page 1 when the
// score is below the homework's average and page 2 when not ("LbMsg" colour, average, full
// score). The label texts of the layout are the templates. "BtnClose" closes with 1,
// "BtnContinue" with 11; a system close ends the program; WM_COPYDATA is swallowed.
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class HomeworkPracticeState;

class CHomeworkMutilPractiseTipsFrame : public FrameSkeleton {
 public:
  static constexpr UINT kCloseCode = 1;
  static constexpr UINT kContinueCode = 11;

  // practice: the run's homework practice state (the request services' the maker is handed; it
  // outlives the tip), whose chosen score and practice record the pages read; null: a new one.
  CHomeworkMutilPractiseTipsFrame(const CString& homeworkId, const HomeworkPracticeState* practice)
      : m_homeworkId(homeworkId), m_practice(practice) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "HomeworkMutilPractiseTipsFrame"; }
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Homework\\HomeworkMutilPractiseTipsFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  CString m_homeworkId;
  const HomeworkPracticeState* const m_practice;
};
