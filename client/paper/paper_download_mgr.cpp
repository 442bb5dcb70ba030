/*
 * Acquires a paper through two cooperating threads. Acquire queues the performer's Run on the pool
 * first and then calls Start on the caller's thread, which checks the packages and lets the
 * listener open its window. The worker polls until that listener is alive, then reads the
 * description, downloads if needed, and imports the rows in one transaction. The listener hears
 * the outcome, and a successful reader is kept in a map under the lock. Stop sets a flag that ends
 * the polling and refuses new jobs before the workers are joined.
 */
#include "client/paper/paper_download_mgr.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "client/core/log.h"
#include "client/core/paper_downloads.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/paper/paper_v2_util.h"
#include "platform/win/clock.h"

using namespace PaperV2;

// ---- the performer ---------------------------------------------------------------------------

CPaperV2Performer::CPaperV2Performer(const CString& paperId, const CString& homeworkId, std::vector<CString> extra,
                                     std::shared_ptr<IPaperV2Listener> listener, PaperStateCache* states,
                                     CString dataFolder)
    : paperId_(paperId),
      homeworkId_(homeworkId),
      extra_(std::move(extra)),
      dataFolder_(std::move(dataFolder)),
      ownStates_(states == nullptr ? std::make_shared<PaperStateCache>() : nullptr),
      states_(states != nullptr ? states : ownStates_.get()),
      listener_(std::move(listener)) {}

bool CPaperV2Performer::Prepare() {
  try {
    reader_ = std::make_shared<CPaperV2Reader>();
    paper_ = std::make_shared<PaperStruct>();
    acquirer_ = std::make_shared<CPaperV2Acquire>(states_);
    row_ = std::make_shared<ResourceDetailRow>();
    weakRow_ = row_;
    // The result is used three times: OnStart chooses its window by it, Perform downloads only
    // when it is not 0, and Cancel acts only then.
    needsDownload_ = CPaperV2Acquire::CheckPaper(*states_, dataFolder_, paperId_, false);
    return true;
  } catch (...) {
    return false;
  }
}

int CPaperV2Performer::Start() {
  if (!Prepare()) {
    listener_->OnFail();
    return 0;
  }
  return listener_->OnStart(needsDownload_);
}

// Does nothing for a paper whose packages are present, or before Prepare has made the acquirer.
void CPaperV2Performer::Cancel() {
  if (needsDownload_ != 0 && acquirer_) acquirer_->Cancel();
}

bool CPaperV2Performer::Run() {
  bool ok = false;
  try {
    // An exception from Perform counts as a failure, so the listener still gets its OnFail.
    ok = Perform();
  } catch (...) {
    ok = false;
  }
  if (ok) {
    listener_->OnSuccess();
  } else {
    listener_->OnFail();
  }
  return ok;
}

bool CPaperV2Performer::WaitForListener() {
  // The limit is fixed once, before the polling: a wait begun at clock 5000 ends at 125000 at the
  // latest. A stopping manager ends it within about one 10 ms step.
  std::uint64_t deadline = win::CurrentClock().NowMs() + CPaperDownloadMgr::kListenerWaitMs;
  while (!listener_->IsAlive()) {
    if ((stopping_ && stopping_()) || win::CurrentClock().NowMs() >= deadline) {
      VEK_LOG(LOG_WARNING, "paper %s: its window never started, the acquisition ends", paperId_.GetString());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool CPaperV2Performer::Perform() {
  if (!WaitForListener()) return false;
  // The row is made by Prepare on the other thread; an empty pointer means there is nothing to
  // fill, and the run fails.
  std::shared_ptr<ResourceDetailRow> row = weakRow_.lock();
  if (!row) return false;
  CResourceDetailTable::getRowByPubNo(paperId_, row.get(), homeworkId_, true, "");
  try {
    // The lookup's own result is not tested; a row with text in neither field ends the run here.
    if (row->Structs.IsEmpty() && row->Struct.IsEmpty()) {
      VEK_LOG(LOG_ERROR, "paper struct is empty");
      return false;
    }
    CPaperV2Acquire::ReadDescription(*row, dataFolder_, *paper_);
  } catch (const FormatError& e) {
    VEK_LOG(LOG_WARNING, "准备试题结构出错！ %s", e.text.c_str());
    return false;
  }
  if (needsDownload_ != 0) {
    acquirer_->Reset();
    acquirer_->SetPaperStruct(paper_);
    // Held weakly, so the progress callback kept by the acquirer does not prolong the listener's
    // life; once the listener is gone, progress is dropped.
    std::weak_ptr<IPaperV2Listener> listener = listener_;
    acquirer_->SetProgress([listener](bool, float percent) {
      if (auto l = listener.lock()) l->OnProgress(percent);
    });
    if (!acquirer_->DownloadAll()) {
      VEK_LOG(LOG_ERROR, "Download fail");
      return false;
    }
  }
  reader_->SetQuestionList(extra_);
  if (!reader_->ReadPackage(paper_)) {
    // Replaces the paper's entry in the cache that Prepare hands to CheckPaper. With the run's
    // shared cache, the next acquisition of this paper therefore sees state 1.
    states_->Store(paperId_, 1, std::string());
    return false;
  }
  return Import();
}

// The earlier copy is deleted inside the import's transaction: a failed import keeps it.
bool CPaperV2Performer::Import() {
  CBaseOpr::beginTrans();
  CTblOpr::deletePaper(paperId_);
  // The first ids are taken after the old copy is deleted and before any insert. The builders get
  // the same starting ids, so the sections and items they make can refer to each other.
  int paperId = CPaperTable::getNextPaperID();
  int firstSecId = CSectionTable::getNextSectionID();
  int firstItemId = CItemTable::getNextItemID();
  PaperRow paper;
  std::vector<SectionRow> sections;
  std::vector<ItemRow> items;
  std::vector<ItemCtrlRow> steps;
  std::vector<WordRow> words;
  std::vector<ChooseScoreRow> choices;
  reader_->BuildItemCtrlRows(paperId, steps);
  reader_->BuildPaperRow(paperId, *weakRow_.lock(), paper);
  reader_->BuildSectionRows(paperId, firstSecId, sections);
  reader_->BuildItemRows(paperId, firstSecId, firstItemId, items);
  // Words and choices are built from the finished item rows, so BuildItemRows must come first.
  reader_->BuildWordRows(items, words);
  reader_->BuildChooseScoreRows(items, choices);
  bool ok = true;
  // A negative result marks the whole import as failed, and later good ones cannot clear it:
  // results 1, -1, 1 leave ok false. The remaining inserts still run and are undone by the
  // rollback.
  auto check = [&](int result) { ok = ok && result >= 0; };
  for (const auto& s : steps) check(CItemCtrlTable::insertItemCtrl(&s));
  check(CPaperTable::insertPaper(paper));
  for (const auto& s : sections) check(CSectionTable::insertSection(s));
  for (const auto& i : items) check(CItemTable::insertItem(i));
  for (const auto& w : words) check(CWordTable::insertWord(&w));
  for (const auto& c : choices) check(CScoreForChoose::insertRow(c));
  // Works on the stored words of this paper, hence after the word inserts and still inside the
  // transaction.
  check(CWordTable::normalizeContent(paperId));
  if (!ok) {
    VEK_LOG(LOG_ERROR, "import of paper %s failed, the earlier copy stays", paperId_.GetString());
    CBaseOpr::rollbackTrans();
    return false;
  }
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "import of paper %s was not stored, the earlier copy stays", paperId_.GetString());
    return false;
  }
  return true;
}

// ---- the manager -----------------------------------------------------------------------------

CPaperDownloadMgr::CPaperDownloadMgr() : pool_(std::make_unique<SimpleThreadPool>(10)) {}

// The queued jobs hold a plain pointer to the manager, so they must be finished before its lock
// and map go. Calling Stop a second time is harmless, as the pool is already empty.
CPaperDownloadMgr::~CPaperDownloadMgr() { Stop(); }

void CPaperDownloadMgr::Stop() {
  stopping_ = true;
  HttpClient::StopAll(true);  // a download in progress ends at its next callback
  pool_.reset();                  // the workers finish their queue (their waits end at once) and are joined
}

CPaperDownloadMgr& GetPaperDownloadMgr() {
  static CPaperDownloadMgr manager;
  return manager;
}

// An unknown id yields an empty pointer and leaves an empty entry in the map.
std::shared_ptr<CPaperV2Reader> CPaperDownloadMgr::GetReader(const CString& paperId) {
  vek::MutexLock lock(lock_);
  return readers_[paperId];
}

void CPaperDownloadMgr::SetReaderForTest(const CString& paperId, std::shared_ptr<CPaperV2Reader> reader) {
  vek::MutexLock lock(lock_);
  readers_[paperId] = std::move(reader);
}

// Drops only the map's share; a caller that still holds a reader keeps it usable.
void CPaperDownloadMgr::ClearAcquiredPapers() {
  vek::MutexLock lock(lock_);
  readers_.clear();
}

int CPaperDownloadMgr::Acquire(HWND owner, const CString& paperId, int mode, const CString& homeworkId,
                               const CString& extraId, const std::vector<CString>& extra,
                               const JobServices& services, const WindowOpeners& openers) {
  // Only mode 0 is limited. The sum takes in this manager's acquisitions of every mode: 2
  // transfers and 1 in flight make 3 and are refused, while 1 and 1 make 2 and pass.
  if (mode == 0) {
    const std::size_t transfers =
        services.papers.downloads != nullptr ? services.papers.downloads->DownloadingPaperCount() : 0;
    std::size_t running = transfers + static_cast<std::size_t>(inFlight_.load());
    if (running >= kParallelLimit) {
      CString text;
      text.Format("只能同时下载%d套试题, 请稍后再试", kParallelLimit);
      openers.ShowWarning(owner, 0, text.str(), 2000, 430, 100);
      return 0;
    }
  }
  std::shared_ptr<IPaperV2Listener> listener;
  switch (mode) {
    case 0: listener = std::make_shared<CMainFrameListener>(paperId, homeworkId, services, openers); break;
    case 1:
    case 4: listener = std::make_shared<CDownloadListener>(paperId, homeworkId, owner, services, openers); break;
    case 2: listener = std::make_shared<CWrongbookListener>(paperId, extraId, openers); break;
    case 3: listener = std::make_shared<CPPRCheckListener>(paperId, owner); break;
    default: return 0;
  }
  auto performer = std::make_shared<CPaperV2Performer>(paperId, homeworkId, extra, listener, services.papers.states,
                                                       ProgramConfigRecord::DataFolder(services.requests.config));
  performer->SetStopCheck([this] { return stopping_.load(); });
  // Counted before queuing, so that a quick worker cannot lower the count first; the catch below
  // takes it back when nothing was queued.
  ++inFlight_;
  try {
    if (!pool_ || stopping_) throw std::runtime_error("enqueue on stopped ThreadPool");
    pool_->Enqueue([this, performer, paperId] {
      if (performer->Run()) {
        // The lock covers just the map entry, not the long Run. A newer reader replaces the
        // earlier one for the same paper.
        vek::MutexLock lock(lock_);
        readers_[paperId] = performer->Reader();
      }
      --inFlight_;
    });
  } catch (const std::exception& e) {
    --inFlight_;
    VEK_LOG(LOG_ERROR, "paper %s not acquired: %s", paperId.GetString(), e.what());
    return 0;
  }
  // Called after queuing because OnStart may block in a window until the worker reports. 0 cancels
  // a download, 1 means ready, 2 makes a fresh performer and listener for another try; any other
  // value leaves the worker running and returns 0.
  int r = performer->Start();
  if (r == 0) {
    performer->Cancel();
    return 0;
  }
  if (r == 1) return 1;
  if (r == 2) return Acquire(owner, paperId, mode, homeworkId, "", {}, services, openers);
  return 0;
}
