#pragma once
// CWriteNaviFrame: the base of the two windows that show a read-write paper as a tree of its
// parts and items ("NorvVekSymbolNavi", "Layout\Write\WriteNaviFrame.xml"): the answer sheet
// (CWriteAnswerSheetFrame) and the report. It reads the shared paper (the homework, the exam or
// one of its combinations with the shared selection key, or the mistake redone) from the local
// tables, builds "TreeNavi" (per part a section row and a row of item buttons named
// "Essay_<id>_<state>_<number>_<flag>" or "Comb_<comb>_<ques>_<pre-order>_<order>_<state>_<number>_<flag>")
// and keeps the button bar; the derived windows give the node states and texts, the summary and
// what clicks do. Timer 1054 counts a timed homework's time left down on "LeftTime".
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/main_wnd_records.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/practice/Write/write_page_data.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "platform/mfc/cstring.h"

class CWriteNaviFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "NorvVekSymbolNavi";
  static constexpr UINT_PTR kAnswerTimer = 1054;
  // The bits of ShowButtons.
  enum ButtonBit : unsigned {
    kBtnReturn = 1u << 0,
    kBtnSubmit = 1u << 1,
    kBtnFinish = 1u << 2,
    kBtnAnswer = 1u << 3,
    kLbDisable = 1u << 4,
    kBtnRevise = 1u << 5,
    kBtnNextMistake = 1u << 6,
  };

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

  // Each bit shows its control, a clear bit hides it; the button bar is laid out again.
  void ShowButtons(unsigned flags);
  // A tree button's name: "Essay_<id>_..." (five parts) gives the composition id; "Comb_..."
  // (eight parts) the combination, question, pre-order and order. False for any other name or a
  // control outside a tree row.
  static bool ParseEssayNode(DuiLib::CControlUI* control, CString& compositionId);
  static bool ParseQuestionNode(DuiLib::CControlUI* control, int& preOrder, int& order, CString& questionId,
                                CString& combinationId);

  const std::vector<WriteNaviEntry>& Parts() const { return m_parts; }
  int UnansweredCount() const { return m_unanswered; }
  double Completion() const { return m_completion; }
  double Score() const { return m_score; }
  double TotalPoints() const { return m_totalPoints; }
  int ModeFlags() const { return m_modeFlags; }

 protected:
  // The window openers and request services the window's maker handed it (copies of the run's).
  CWriteNaviFrame(const WindowOpeners& openers, const JobServices::Requests& requests, WriteSharedData& shared)
      : m_openers(openers), m_requests(requests), m_shared(shared) {}
  const char* LayoutFile() const override { return "Layout\\Write\\WriteNaviFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override { InitControls(); }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // The paper loaded, the tree built, the summary shown.
  virtual void InitControls();
  virtual int GetEssayNodeState(const WriteNaviEntry& part) = 0;
  virtual int GetQuestionNodeState(const WriteItemMark& item) = 0;
  virtual void UpdateSummary() {}
  virtual std::string FormatEssayNodeText(const WriteNaviEntry& part) = 0;
  virtual std::string FormatQuestionNodeText(const WriteNaviEntry& part) = 0;
  virtual bool CanShowAnswer() const { return true; }

  // The item of a tree button: an answer row's, else a composition's (empty when neither reads).
  static WriteJumpRequest JumpOf(DuiLib::CControlUI* node);
  // Posts `message` to the main window (with the request, else as a raise of the window it keeps,
  // the run's main window read through the openers) and, when given, hands the jump (1229) to the
  // window of that title once the main window has shown it: a page request carries no record for
  // its follow-up, so the jump is queued behind it.
  void OpenWithJump(UINT message, std::unique_ptr<MainWndMsgParam> request, const WriteJumpRequest* jump,
                    const char* titleSuffix) const;
  // "LeftTime" with the homework's limit minus its time used ("%02d:%02d").
  void ShowTimeLeft();
  // The practice window of this product ("-读写同步-练习页"), or null.
  static HWND FindPracticeWindow();

  void LoadPaper();
  void BuildTree();

  CString m_paperName;
  std::vector<WriteNaviEntry> m_parts;
  RwCombList m_groups;
  double m_completion = 0;
  double m_score = 0;
  double m_totalPoints = 0;
  int m_homeworkStatus = 0;
  int m_homeworkExpired = 0;
  std::int64_t m_deadline = 0;
  CString m_finishTime;
  int m_unanswered = 0;
  unsigned char m_publishMode = 0;
  int m_modeFlags = 0;
  WriteMode m_mode = WriteMode::kOwnPractice;
  CString m_paperId;
  CString m_selectionKey;
  // The run's window openers (a copy), through which the window and its jobs open every window.
  const WindowOpeners m_openers;
  // The run's request services (a copy), through which the paper is handed in.
  const JobServices::Requests m_requests;
  // The run's shared read-write record (which outlives the window).
  WriteSharedData& m_shared;
};
