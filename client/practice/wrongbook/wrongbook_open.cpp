// Opening a mistake of the wrongbook tab: for viewing from an item's "detail" (open kind 1 from
// the mistakes list, 3 from the corrected list) or for correcting (open kind 2). A listening or
// speaking mistake needs its set's package (follow reading: the download window; the others: the
// download manager, which answers with 1158) and, for viewing, its scores in the local history;
// then the request record goes to the window of its entity type. A reading-writing mistake is
// loaded into the read-write tables, the shared read-write state is filled in correction mode and
// the main window is asked for the practice window, the report or the answer view.
#include <chrono>
#include <memory>
#include <thread>

#include "client/core/main_thread.h"
#include "client/core/main_wnd_records.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/paper_tables.h"
#include "client/db/read_write_table.h"
#include "client/db/tbl_opr.h"
#include "client/paper/paper_download_mgr.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/practice/wrongbook/wrongbook_wnd_controller.h"
#include "client/server/read_write_req.h"
#include "client/score_sync/score_utils.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

namespace {

constexpr int kOpenFromList = 1;
constexpr int kOpenForCorrection = 2;
constexpr int kOpenFromCorrected = 3;

CString FirstChars(const CString& text, int n) { return text.GetLength() <= n ? text : text.Left(n); }

// The mistake id as 1158 carries it (a number; 0 for an id that is not one).
WPARAM MistakeNumber(const CString& id) { return static_cast<WPARAM>(std::strtoull(id.GetString(), nullptr, 10)); }

}  // namespace

std::vector<CString> CWrongbookWndController::AudioEntities(const Wrongbook_Detail& mistake, int openKind) {
  std::vector<CString> entities;
  if (mistake.min_unit != 2) return entities;
  const CString orders = openKind == kOpenFromCorrected ? mistake.correct_orders : mistake.wrong_orders;
  for (const CString& order : CStringUtil::SplitByChar(orders, ',')) {
    CString entity;
    entity.Format("%s_%s", mistake.real_id.GetString(), order.GetString());
    entities.push_back(entity);
  }
  return entities;
}

void CWrongbookWndController::OpenItem(int openKind, const CString& id) {
  if (CurrentPage()) {
    m_selected = FindMistake(id);
    if (m_selected) m_selected->open_kind = openKind;
  }
  if (ListenSelected()) {
    if (m_selected) OpenAudioMistake(openKind);
  } else {
    OpenReadWriteMistake(id, false);
  }
}

void CWrongbookWndController::OpenNext(const std::shared_ptr<Wrongbook_Group>& group) {
  if (!group || group->details.empty()) return;
  m_selected = group->details.front();
  m_selected->open_kind = kOpenForCorrection;
  if (m_selected->type == 2 || m_selected->type == 4) {
    OpenReadWriteMistake(m_selected->id, true);
  } else {
    OpenAudioMistake(kOpenForCorrection);
  }
}

void CWrongbookWndController::OpenAudioMistake(int openKind) {
  if (!m_selected) return;
  if (m_selected->entity_type == "9") {
    DownloadFollowPackage();
  } else {
    AcquireAudioPackage(openKind);
  }
}

void CWrongbookWndController::AcquireAudioPackage(int openKind) {
  if (!m_selected) return;
  const HWND main = MainWindow();
  // The wrongbook synchronises no scores here: its listener uses no service. The acquisition
  // unpacks under the data folder of the run's configuration.
  JobServices acquisition;
  acquisition.requests.config = m_services.requests.config;
  GetPaperDownloadMgr().Acquire(main, m_selected->set_id, 2, "", m_selected->id, AudioEntities(*m_selected, openKind),
                                acquisition, m_openers);
  // The wrongbook listener closes it when the acquisition ends and posts 1158.
  m_openers.ShowLoading(main, 0, 0);
}

void CWrongbookWndController::DownloadFollowPackage() {
  if (!m_selected) return;
  const HWND main = MainWindow();
  for (;;) {
    const int code = m_openers.ShowDownload(main, m_selected->set_id.str());
    if (code == 0) {
      ::PostMessage(m_openers.MainWindow(), WM_PAPER_DONE, MistakeNumber(m_selected->id), 0);
      return;
    }
    if (code == 1) return;  // the student cancelled the download
    const char* text = code == -1 ? "{g 1}下载失败, 请重试{/g}" : code == -2 ? "{g 1}解压失败, 请重试{/g}" : "";
    if (m_openers.ShowConfirm(main, text, "重试", "取消", 0, 0, 0) != 1) break;
  }
  m_openers.ShowWarning(main, 0, "分数同步失败, 请重试", 3000, 0, 100);
}

void CWrongbookWndController::OnPaperReady(const CString&, bool failed) {
  if (failed) {
    m_openers.ShowWarning(MainWindow(), 0, "获取数据失败, 请重试", 3000, 0, 100);
  } else {
    OpenAudioCorrection(m_selected);
  }
  m_selected.reset();
}

void CWrongbookWndController::OpenAudioCorrection(const std::shared_ptr<Wrongbook_Detail>& mistake) {
  if (!mistake) return;
  const HWND main = MainWindow();
  RECT rect{};
  if (::GetWindowRect(m_openers.MainWindow(), &rect)) m_openers.NotePageRect(rect);
  const bool viewing = mistake->open_kind == kOpenFromList || mistake->open_kind == kOpenFromCorrected;
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = mistake->set_id;
  request->subId = !viewing ? "错题订正" : mistake->open_kind == kOpenFromList ? "错题详情" : "已订正错题详情";
  request->text4 = mistake->id;
  request->number1 = mistake->status;
  if (viewing) request->text5 = FirstChars(mistake->update_time, 10);
  request->number2 = mistake->follow_type;
  request->mode = viewing ? 5 : 4;
  if (viewing) {
    // The window shows the answer with the scores the local history holds.
    const std::vector<ScoreDetailEntry> entries = mistake->score_details;
    const CString setId = mistake->set_id;
    win::JobExecutor::Program().Run([entries, setId, adjust = m_services.scores.adjustWordScores,
                                     openers = m_openers, requests = m_services.requests, tables = m_services.tables] {
      CScoreUtils(requests).SyncHistoryScore(entries, setId, "", adjust, tables.HomeworkTables());
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      openers.CloseLoading(0);
    });
    m_openers.ShowLoading(main, 0, 0);
  }
  const CString& entity = mistake->entity_type;
  if (entity == "4") {
    ShowFrame(WM_OPEN_PRACTICE_ITEM, request.release(), 0);
  } else if (entity == "5") {
    ShowFrame(WM_OPEN_LISTEN_ITEM, request.release(), 0);
  } else if (entity == "9") {
    CTblOpr::updateCompleteRate(CPaperTable::getPaperIDByPubNo(mistake->set_id), "", m_services.tables.HomeworkTables());
    if (viewing) {
      auto* extra = new MainWndMsgExtra;
      extra->text = ProductTexts::Name();
      extra->kind = 0;
      extra->flag = 1;
      ShowFrame(WM_OPEN_FOLLOW_RESULT, request.release(), reinterpret_cast<LPARAM>(extra));
    } else {
      ShowFrame(WM_OPEN_FOLLOW_ITEM, request.release(), 0);
    }
  } else {
    // The exam window opens without resuming an earlier attempt.
    auto* extra = new MainWndMsgExtra;
    extra->text = "no";
    extra->kind = static_cast<unsigned char>(request->mode);
    extra->flag = 0;
    ShowFrame(WM_OPEN_EXAMINE_ITEM, request.release(), reinterpret_cast<LPARAM>(extra));
  }
}

void CWrongbookWndController::OpenReadWriteMistake(const CString& id, bool next) {
  if (!MainThread::IsMainThread()) return;
  std::shared_ptr<Wrongbook_Detail> mistake = m_selected && m_selected->id == id ? m_selected : FindMistake(id);
  const int type = mistake ? mistake->type : 0;
  const bool chapter = mistake && mistake->is_chapter == 1;
  const int kind = type == 2 ? (chapter ? 1 : 2) : 0;
  // The request replaces the local read-write tables with the mistake's content.
  struct Outcome {
    vek::Mutex lock;
    bool done GUARDED_BY(lock) = false;
    int result = -1;
  };
  auto outcome = std::make_shared<Outcome>();
  win::JobExecutor::Program().Run([outcome, id, kind, openers = m_openers, requests = m_services.requests] {
    const int result = ReadWriteReq::LoadMistakeDetail(requests, id, kind != 0);
    {
      vek::MutexLock g(outcome->lock);
      outcome->result = result;
      outcome->done = true;
    }
    openers.CloseLoading(result);
  });
  const HWND active = ::GetActiveWindow();
  int result = m_openers.ShowLoading(active, 0, 0);
  {
    vek::MutexLock g(outcome->lock);
    // A loading window that timed out leaves the request unanswered: a failure.
    if (!outcome->done) result = -1;
  }
  if (result != 0) {
    m_openers.ShowWarning(active, 0, "获取读写错题信息失败", 3000, 0, 100);
    return;
  }
  RWStructRow row;
  CReadWriteTable::getStruct(id, row);
  auto shared = std::make_shared<RWDataStruct::UISharedData>();
  shared->homeworkId = id;
  shared->point = row.Point;
  shared->pointOrNone = row.PointLast;
  shared->average = row.AvgPoint;
  shared->averageOrNone = row.AvgPointLast;
  shared->totalPoint = row.TotalPoint;
  shared->completion = row.Complete;
  shared->name = row.Name;
  shared->SetMistakeDetail(kind, m_view == 0, m_view != 0);
  m_writeShared.Replace(shared);
  auto request = std::make_unique<MainWndMsgParam>();
  if (next) {
    request->recreate = true;
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_ITEM, std::move(request));
  } else if (type == 2 && chapter) {
    request->recreate = true;
    request->followUpMsg = WM_WRITE_REPORT_VIEW;
    request->followUpWParam = 16;
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_REPORT, std::move(request));
  } else {
    request->followUpMsg = WM_WRITE_FIRST_PAGE;
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_ANSWER, std::move(request));
  }
}
