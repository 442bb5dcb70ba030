#pragma once
// CHomeworkWndController: the homework tab of the main window. Four sub-tabs (to be done,
// completed, expired, to be submitted late), a paged grid of homework cards from the homework
// list, badges and hints with counts, the teacher line, and the opening of a homework when its
// card is clicked (its data brought up to date under the loading window first).
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

// What the homework module supplies to the page; tests script it. Each preparation runs on a
// worker and answers 0 on success (the wrappers close the loading window with the answer).
class ResourceRows;

struct HomeworkPageFeeds {
  // Requests one page of the list into the run's page in view (page, status, status - 1,
  // page size, end-time cursor); on a worker, closing the loading window when done.
  static std::function<void(int page, int status, int statusLess1, int pageSize, const CString& cursor)> postLoad;
  static std::function<int(const CString& homeworkId, bool flag)> prepareReadWrite;
  static std::function<int(const CString& homeworkId, bool flag)> prepareScores;
  static std::function<int(const CString& homeworkId, bool flag)> prepareDubbing;
  static std::function<int(const CString& homeworkId)> prepareScoreDetails;
  static std::function<int(const CString& essayId, int flag)> getEssayInfo;
  static void Reset();
};

// Card texts (pure, for the cards and their tests).
namespace homework_card {
// "%d月%d日%02d:%02d分截止" with Expire 1, else "%d天%d小时%d分后截止" (never negative).
CString DeadlineText(const tag_HomeworkItem& item, std::int64_t nowSeconds);
// The badge of a count: "" hidden, else the number ("99+" above 99); long for 10 and above.
CString BadgeText(int count, bool* longBadge);
// "%d个作业可以补交", "99+个作业可以补交" from 100 on.
CString RepayHintText(int count);
// The score and full mark shown on a card, by first column.
void ScoreTexts(const tag_HomeworkItem& item, CString* score, CString* full);
// The picture of a phonetic-symbol paper card, or "" when the set id is not a plain name.
CString SymbolPaperImage(const CString& setId);
}  // namespace homework_card

// Registers the class with the controller factory as "CHomeworkWndController" (done when the
// client starts; tests that cleared the factory call it again).
void RegisterHomeworkController(ControllerMakers& makers);

class CHomeworkWndController : public CWndController {
 public:
  // The run's signed-in session (the main window's, which outlives its pages) tells a special
  // account, which is offered no class to join; the run's resource rows (which outlive the page
  // too) tell the active item's class; the run's homework list page in view (which outlives the
  // page as well; the request services' homeworkPage) is what the list loads publish and the
  // tab shows. Without one the tab keeps a page of its own that no load fills. The run's flag of
  // the late-submission hint (RunState::repayHintDue, which outlives the page) is taken when the
  // hint shows: once per run, however often the tab is made.
  CHomeworkWndController(DuiLib::CPaintManagerUI* pm, const WindowOpeners& openers,
                         const SignedInSessionRecord& session, ResourceRows& rows, HomeworkContext* page,
                         std::atomic<bool>& repayHintDue);
  ~CHomeworkWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  void OnClick(const CString& name, DuiLib::TNotifyUI& msg);
  void LoadPage(int page);
  void FillList(int status);
  void ShowItemScore(DuiLib::CControlUI* card, const tag_HomeworkItem& homework);
  void UpdateBadge(bool hide);
  void ShowRepayCount();
  void ShowTabLayouts(int kind);
  void RestoreSelection(int status);
  void RefreshTabs();
  void SelectTabByIndex(int index);
  void SelectExpiredTab();
  void CloseHint();
  void ShowExpiredAtSubmit();
  // The sub-tab shown when the controller was made for message 1215.
  void SetPendingTab(int index) { m_pendingTab = index; }
  // The homework a module work was last opened for (message 1177).
  void SetCurrentHomeworkId(const CString& id) { m_currentHomeworkId = id; }
  const CString& CurrentHomeworkId() const { return m_currentHomeworkId; }

  int PrepareReadWrite(const CString& homeworkId, bool flag);
  int PrepareScores(const CString& homeworkId, bool flag);
  int PrepareDubbing(const CString& homeworkId, bool flag);
  int PrepareScoreDetails(const CString& homeworkId);

  const CString& CurrentTab() const { return m_currentTab; }
  const std::vector<tag_HomeworkItem>& Rows() const { return m_rows; }
  HWND HintWindow() const { return m_hint; }

 private:
  // The main window's window openers.
  const WindowOpeners m_openers;
  const SignedInSessionRecord& m_session;
  ResourceRows& m_resourceRows;
  HomeworkContext m_ownPage;
  HomeworkContext& m_page;
  std::atomic<bool>& m_repayHintDue;
  DuiLib::CControlUI* Find(const char* name) const;
  void ApplyCardRules(DuiLib::CControlUI* card, const tag_HomeworkItem& h, int status);
  void OpenHomework(const CString& homeworkId);
  int RunPrepared(const std::function<int()>& task);

  DuiLib::CPaintManagerUI* m_pm = nullptr;
  std::vector<tag_HomeworkItem> m_rows;
  CString m_reselect;
  CString m_currentTab;
  bool m_tabChanged = true;
  HWND m_hint = nullptr;
  int m_savedScroll = 0;
  int m_pendingTab = 0;
  bool m_expiredNoticeShowing = false;
  CString m_currentHomeworkId;
};
