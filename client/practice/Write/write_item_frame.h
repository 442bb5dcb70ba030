#pragma once
// CWriteItemFrame: the read-write practice window ("WriteItemFrame", "Layout\Write\WriteItemFrame.xml",
// maker "CWriteItemFrame", product title + "-读写同步-练习页", opened by the main window for 1223).
// The paper of the shared read-write data (homework, own practice or a mistake redone) is read
// from the local tables: one page per question group (the page "common\read-write.html" in the
// data folder), then one per composition (none with a selection key). Leaving a question page, the
// answer sheet, exit and Alt+F4 ask the page for its answers (getAns() calls PCreg, which
// reaches the window as 1231); a pool job marks, stores and sends them (WriteAnswers) while the
// loading window waits. The answer sheet (1225), the return to the tab (1228), the selection's
// score refresh (1255) and the expired homework (1266) are posted to the main window.
#include <memory>
#include <string>
#include <vector>

#include "client/account/frame/frame_skeleton.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "platform/mfc/cstring.h"

class CCefBrowserUI;
struct WriteJumpRequest;

class CWriteItemFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "WriteItemFrame";
  static constexpr const char* kTitleSuffix = "-读写同步-练习页";
  // The maker "CWriteItemFrame".
  static void RegisterMaker();

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

  // The page a paper opens on: the first group holding an answer row not yet answered, else the
  // first composition whose saved row has no draft (compositions without a row are passed over),
  // else 0.
  static unsigned FindResumePage(const RwCombList& groups, const std::vector<EssayRow>& essays);
  // The number of the group's first question: 1 + the answer rows of the groups before it that
  // do not continue into the next row (HasNext 0).
  static int FirstQuestionNumber(const RwCombList& groups, unsigned group);

  // The code of one collection of the page's answers: 0 handled, 91007 the homework expired, any
  // other code a failure (-1 when the loading window gave up).
  int CollectAnswers();
  void NextQuestion();
  void PrevQuestion();
  // On the last page the answer sheet, else the next page.
  void OnNextClicked();
  void OpenAnswerSheet();
  void ConfirmExit();
  void ShowPage();
  // The composition page's text saved as its draft: locally, and (not in correction mode) to the
  // service behind the loading window. The service's code, 0 when only stored locally; a failure
  // keeps the local draft and warns.
  int SaveComposition();
  // "LbTextCount" shows the words of "EdPratice"; "BtnSave" is enabled while there is one.
  void UpdateWordCount();

  int PageCount() const { return m_pageCount; }
  unsigned PageIndex() const { return m_index; }
  const RwCombList& Groups() const { return m_groups; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Write\\WriteItemFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI&) override { ShowPage(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void LoadPaper();
  void SetTitleText();
  // The current group's page; with a question id the page scrolls to that question's row.
  void ShowQuestion(const CString& questionId = CString(), int preOrder = -1, int order = 0);
  void ShowCompositionPart();
  void UpdateNextButton();
  void SetPanelState(int state);
  // Message 1231: the page's answers (a heap text copy, null allowed) saved on the pool; the
  // job's code closes the loading window.
  void OnPageAnswers(char* text);
  // Message 1229 (a heap WriteJumpRequest, deleted here; null ignored): the composition of that
  // id, else the question of that group, shown; an id the paper lacks changes nothing.
  void OnJumpTo(WriteJumpRequest* request);
  // Collects on a question page; false (after 1266 is posted) when the homework expired.
  bool LeavePage();
  bool OnQuestionPage() const { return m_index < m_groups.size(); }
  CString EditText();

  RwCombList m_groups;
  std::vector<EssayRow> m_essays;
  int m_pageCount = 0;
  unsigned m_index = 0;
  int m_mode = 1;
  CString m_paperId;
  CString m_selectionKey;
  CString m_paperName;
  CCefBrowserUI* m_cef = nullptr;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
