#pragma once
// CWriteAnswerSheetFrame: the read-write paper's answer sheet (maker "CWriteAnswerSheetFrame",
// product title + "-读写同步-答题卡", opened by the main window for 1225). The tree shows each item
// done or open; the summary how many are left and, for a timed homework, the time left. A tree
// button takes the practice window to that item (1223 raises it, the item through 1229; in
// correction mode it is raised only), "BtnReturn" raises it, "BtnClose" goes back where the paper
// came from, "BtnSubmit" hands the paper in (asking first while something is unanswered) and the
// report follows (1226 with 1230/4). 1230 with a non-zero value sets the mode flags.
#include <string>

#include "client/core/main_wnd_records.h"
#include "client/practice/Write/write_navi_frame.h"

class FrameMakers;

class CWriteAnswerSheetFrame : public CWriteNaviFrame {
 public:
  static constexpr const char* kTitleSuffix = "-读写同步-答题卡";
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests,
                           WriteSharedData& shared);

  CWriteAnswerSheetFrame(const WindowOpeners& openers, const JobServices::Requests& requests, WriteSharedData& shared)
      : CWriteNaviFrame(openers, requests, shared) {
    m_modeFlags = 1;
  }

  void CloseToOrigin();
  void ReturnToPractice();
  void SubmitPaper();
  // The submission on a pool thread: the paper handed in, the shared data and the report request
  // by its result; the result (0, -1, -2, -3, 91007; in correction mode the corrected count or a
  // failure below 0). The requests go through the request services handed (the window's copy);
  // the report request goes to main.
  static int SubmitTask(const JobServices::Requests& requests, WriteSharedData& shared, HWND main);

 protected:
  void InitControls() override;
  void OnWindowInit(DuiLib::TNotifyUI&) override { ShowButtons(kBtnReturn | kBtnSubmit); }
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  int GetEssayNodeState(const WriteNaviEntry& part) override;
  int GetQuestionNodeState(const WriteItemMark& item) override { return item.answered ? 3 : 0; }
  void UpdateSummary() override;
  std::string FormatEssayNodeText(const WriteNaviEntry& part) override;
  std::string FormatQuestionNodeText(const WriteNaviEntry& part) override;

 private:
  void OnItemSelect(DuiLib::CControlUI* sender);
  // 1223 to the main window (a new practice window when `recreate`), then the jump handed to the
  // practice window once the main window has shown it.
  void RaisePractice(bool recreate, const WriteJumpRequest* jump);
};
