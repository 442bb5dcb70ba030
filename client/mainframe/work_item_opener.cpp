// Message 1250 (a notification's work item) and 1215 (the homework tab on a sub-tab).
#include "client/core/choose_scores.h"
#include "client/core/frame_state.h"
#include "client/core/item_text.h"
#include "client/core/message_payload.h"
#include "client/mainframe/work_item_opener.h"

#include <algorithm>
#include <memory>

#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/msg_detail.h"
#include "client/paper/paper_download_mgr.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

// Each hook returns 0 for success, and OpenWorkItem counts an unset hook as -1, so a missing feed
// takes the same path as a failed request.
std::function<int(const CString&, HomeworkContext&)> WorkItemFeeds::refreshHomework;
std::function<int(const CString&)> WorkItemFeeds::syncReadingWork;
std::function<int(const CString&, int)> WorkItemFeeds::getEssayInfo;

void WorkItemFeeds::Reset() {
  refreshHomework = nullptr;
  syncReadingWork = nullptr;
  getEssayInfo = nullptr;
}

namespace {

const char* const kGradedReadingInfo = "{p 10}{g 1}分级阅读作业不支持在电脑端练习\n请在手机端查看练习{/g}{/p}";

// The width comes from the text itself, so a longer warning asks for a wider box.
void Warn(const WindowOpeners& openers, HWND over, const char* text) {
  openers.ShowWarning(over, 0, text, 3000, ItemText::EstimateTextWidth(text), 100);
}

// Both an empty id and "0" stand for no paper; OpenWorkItem turns either into an empty paper id
// and skips the download step.
bool IsPaperId(const CString& setId) { return !setId.IsEmpty() && setId != "0"; }

CString Lower(const CString& text) {
  std::string s = text.GetString();
  // The byte goes in as unsigned char because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII text.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return CString(s);
}

// Takes over the request and moves it into the message payload; the caller must not use it
// afterwards.
void PostOpenModuleWork(HWND main, std::unique_ptr<PageJumpRequest> request, LPARAM mode) {
  msgpayload::Post<WM_MAIN_OPEN_MODULE_WORK>(main, std::move(request), mode);
}

}  // namespace

// One id is returned bare, several as a bracketed list without spaces: "12" stays "12", while "12"
// and "15" give "[12,15]". No ids give an empty text.
CString WorkItemIdsText(const std::vector<CString>& ids) {
  if (ids.size() == 1) return ids[0];
  if (ids.empty()) return CString();
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::string(ids[i].GetString());
  return CString(text + "]");
}

// Returns 0 once a request to open the page has been posted and -1 when nothing was posted, which
// the caller turns into a warning. Types 2 and 3 open the essay by its own id with mode 1; other
// types go through the loading window and open by homework id with mode 0.
int OpenHomeworkResult(const WindowOpeners& openers, HWND mainWindow, const CString& homeworkId) {
  const tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);
  if (homework.Type == 2 || homework.Type == 3) {
    const CString essayId = CTblOpr::getEssayID(homeworkId);
    if (essayId.IsEmpty()) return -1;
    auto request = std::make_unique<PageJumpRequest>();
    request->moduleName = "Essay";
    request->targetId = essayId;
    request->homeworkId = homeworkId;
    PostOpenModuleWork(mainWindow, std::move(request), 1);
    return 0;
  }
  // The job captures copies of the openers and the id, so it doesn't depend on this call's
  // references staying valid.
  win::JobExecutor::Program().Run([openers, homeworkId] { openers.PrepareReadWriteHomework(homeworkId); });
  if (openers.ShowLoading(mainWindow, 0, 0) != 0) return -1;
  // Set only after the loading step succeeded, so a failure leaves the flag as it was, and before
  // the post, so it is already in place when the message is handled.
  FrameState::homeworkResultView = true;
  auto request = std::make_unique<PageJumpRequest>();
  request->moduleName = "Write";
  request->homeworkId = homeworkId;
  PostOpenModuleWork(mainWindow, std::move(request), 0);
  return 0;
}

LRESULT CMainFrameWnd::OnOpenMessageHomework(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  // The message carries ownership of the record; OpenWorkItem frees it. A zero wParam is ignored.
  if (wParam != 0) OpenWorkItem(reinterpret_cast<MSG_Detail*>(wParam));
  return 0;
}

void CMainFrameWnd::OpenWorkItem(MSG_Detail* record) {
  // Frees the record on every return below. The reference to its ids points into it, so both are
  // usable only within this call.
  const std::unique_ptr<MSG_Detail> detail(record);
  const HWND self = GetHWND();
  const std::vector<CString>& ids = detail->homeworkIds;
  const CString firstId = ids.empty() ? CString() : ids.front();
  HomeworkContext fetched;
  if (!ids.empty()) {
    const int result = WorkItemFeeds::refreshHomework ? WorkItemFeeds::refreshHomework(WorkItemIdsText(ids), fetched) : -1;
    if (result != 0) {
      Warn(m_openers, m_messageWnd, "作业已被删除");
      return;
    }
    // A single offline item stops the whole request, even if the others could be opened.
    for (const tag_HomeworkItem& item : fetched.items) {
      if (item.Offline != 0) {
        Warn(m_openers, m_messageWnd, "试题内容已下架");
        return;
      }
    }
    if (!fetched.items.empty() && fetched.items.front().FirstColumnID == "119") {
      m_openers.ShowInfo(self, kGradedReadingInfo, "我知道了", -1, -1, 0, false, false);
      return;
    }
  }
  // Closed only after the checks above, whose warnings are placed over this window; later warnings
  // use the main window instead.
  if (m_messageWnd != nullptr && ::IsWindow(m_messageWnd)) ::PostMessage(m_messageWnd, WM_CLOSE, 0, 0);

  const CString firstColumn = fetched.items.empty() ? CString() : Lower(fetched.items.front().FirstColumnID);
  // The direct jump needs exactly one id asked for and one item returned, outside these three
  // columns. Two ids with one item returned fall through to the choice by kind.
  if (fetched.items.size() == 1 && ids.size() == 1 && firstColumn != "110" && firstColumn != "109" &&
      firstColumn != "127") {
    const tag_HomeworkItem& h = fetched.items.front();
    const CString paperId = IsPaperId(h.SetID) ? h.SetID : CString();
    if (!paperId.IsEmpty()) {
      if (h.NewStruct == 1) {
        if (GetPaperDownloadMgr().Acquire(self, paperId, 1, h.HomeworkID, "", {}, m_services, m_openers) == 0) return;
      } else if (!m_openers.AskRetryDownload(self, paperId.str())) {
        return;
      }
    }
    if (h.Type == 4) {
      // Data is synchronised before the jump is posted, and a non-zero result leaves the current
      // page in place.
      const int result = WorkItemFeeds::syncReadingWork ? WorkItemFeeds::syncReadingWork(h.HomeworkID) : -1;
      if (result != 0) {
        Warn(m_openers, self, "试题信息同步失败, 请重试");
        return;
      }
    } else if (h.Type == 3 || h.Type == 2) {
      const CString essayId = CTblOpr::getEssayID(h.HomeworkID);
      const int result = WorkItemFeeds::getEssayInfo ? WorkItemFeeds::getEssayInfo(essayId, 1) : -1;
      if (result != 0) {
        Warn(m_openers, self, "作文信息同步失败, 请重试");
        // Reached only for types other than 2, 3 and 4; with NewStruct other than 0 the score sync
        // is not called at all.
        return;
      }
    } else if (h.NewStruct == 0 && ChooseScores::SyncScore(self, paperId, h.HomeworkID, m_services, m_openers) != 0) {
      return;
    }
    auto request = std::make_unique<PageJumpRequest>();
    request->targetId = h.HomeworkID;
    // The homework's page is opened by the homework id of the request (left "0", the page
    // opened empty: no deadline, no parts, "not of your class").
    request->homeworkId = h.HomeworkID;
    request->text3 = paperId;
    RECT rect{};
    if (::GetWindowRect(self, &rect)) m_openers.NotePageRect(rect);
    msgpayload::Post<WM_MAIN_PAGE_JUMP>(self, std::move(request));
    return;
  }
  // Kind 7 posts lParam 2, which OnOpenHomeworkTab stores as the pending tab; an unlisted kind
  // opens nothing.
  switch (detail->kind) {
    case 1: ::PostMessage(self, WM_OPEN_HOMEWORK_TAB, 0, 0); break;
    case 2:
    case 7: ::PostMessage(self, WM_OPEN_HOMEWORK_TAB, 0, 2); break;
    case 3:
    case 4:
      if (OpenHomeworkResult(m_openers, self, firstId) != 0) Warn(m_openers, self, "网络异常, 请重试");
      break;
    default: break;
  }
}

LRESULT CMainFrameWnd::OnOpenHomeworkTab(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // The pending tab holds only during this call: it is set before the option is selected and
  // returned to 0 at the end, so a later ordinary selection doesn't inherit it.
  m_pendingHomeworkTab = static_cast<int>(lParam);
  if (CControlUI* layout = m_pm.FindControl("HomeworkLayout")) {
    // Drops a homework controller that is already current before the tab is selected again.
    if (m_controllerMakers.IsInstanceOf("CHomeworkWndController", m_pages.Current())) m_pages.SetController(nullptr);
    CControlUI* c = m_pm.FindSubControlByName(layout, "Homework");
    if (auto* option = c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr) {
      // Selecting an option that is already selected raises no change notification, so it is
      // cleared first.
      option->Selected(false);
      option->Selected(true);
    }
  }
  m_pendingHomeworkTab = 0;
  return 0;
}
