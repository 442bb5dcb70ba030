// The phonetic-symbol item window's result: the item total of a finished item, the stored result
// fetched from the service when it lives there, the answer page with its score scripts once it has
// loaded, listening to the item's model audio, replaying its recording and the recordings the page
// asks to play.
#include <memory>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/core/media_player.h"
#include "client/db/homework_item_db.h"
#include "client/db/parse_paper.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/step_scripts.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/scoring/task_resource.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

namespace {

// Just below zero, so that a stored score of 0 counts as present while the -1 used for "no score"
// does not.
constexpr double kStoredPresent = -0.00001;

// The categories whose result is the item's own (a symbol or word, a sentence).
bool OwnResult(const CString& category) { return category == "read_word" || category == "read_sentence"; }

// The categories with a recording to replay and a model audio to listen to.
bool SpokenCategory(const CString& category) {
  static const CString kSpoken("read_chapter,topic,read_word,read_sentence");
  // The list is searched as one text, so an empty category is ruled out before the search.
  return OwnResult(category) || (!category.IsEmpty() && kSpoken.Find(category) >= 0);
}

}  // namespace

bool CSymbolItemFrameWnd::IsChoiceCategory(const CString& category) {
  return category == "choose" || category == "Fill_in_the_blanks";
}

// Called by NextOperFlow in place of a scoring wait. Without a stored score the item is not marked
// completed, but its result is still shown.
void CSymbolItemFrameWnd::ShowChoiceResult() {
  PracticeItemInfo* item = m_sel.current;
  if (item == nullptr) return;
  double score = -1, maxScore = 0;
  CTblOpr::getItemScore(item->PaperID, item->SecID, item->ItemID, score, maxScore, m_services.tables.HomeworkTables());
  SYMBOL_LOG(LOG_DEBUG, "Choice item finished, itemid=%d, score=%.2lf", item->ItemID, score);
  if (score > kStoredPresent) m_completed[item->ItemID] = item->ItemID;
  ShowResult(1);
  // Posted, not sent, so the message is handled only after this call has returned to the message
  // loop.
  if (CompletionCheck()) ::PostMessage(m_hWnd, WM_SYMBOL_CHALLENGE_DONE, 0, 0);
}

// Reached once the scored count equals the item's tasks, either from the last reply or from the
// end of the steps. The map is keyed by item id, so finishing an item again adds no second entry.
void CSymbolItemFrameWnd::FinishScoredItem(PracticeItemInfo& item) {
  m_completed[item.ItemID] = item.ItemID;
  ShowResult(1);
  if (CompletionCheck()) ::PostMessage(m_hWnd, WM_SYMBOL_CHALLENGE_DONE, 0, 0);
}

// Mode 1 shows an item just finished, from its tasks or choices; another mode shows a stored
// result. The exchange on m_refreshing lets one call through at a time, and a call made meanwhile
// is dropped, not queued.
void CSymbolItemFrameWnd::ShowResult(int mode) {
  if (m_refreshing.exchange(true)) {
    SYMBOL_LOG(LOG_INFO, "CSymbolItemFrameWnd::ShowResult() break");
    return;
  }
  SYMBOL_LOG(LOG_INFO, "CSymbolItemFrameWnd::ShowResult() m_atoRefreshSel->true");
  if (mode == 1) m_wait.SetVoiceDone(0);
  if (mode == 1 && !m_run.redoRequested) {
    // Comes back through 1220 once the homework's recordings are uploaded.
    RedoAfterUpload();
    // The guard has to be released here, or the later call that comes back through 1220 would
    // break off at the exchange above.
    m_refreshing = false;
    SYMBOL_LOG(LOG_INFO, "CSymbolItemFrameWnd::ShowResult() m_atoRefreshSel->false->1");
    return;
  }
  // Ended before the result is built, so a late reply no longer finds a wait and cannot finish the
  // item a second time.
  m_wait.End();
  if (!PrepareResult(mode)) return;  // the window went away while the stored result came
  ++m_resultShows;
  FrameShowResult(mode);
  SYMBOL_LOG(LOG_DEBUG, "CSymbolItemFrameWnd::ShowResult>>");
  m_refreshing = false;
  SYMBOL_LOG(LOG_INFO, "CSymbolItemFrameWnd::ShowResult() m_atoRefreshSel->false->2");
}

// Returns false only when fetching the stored files fails; a missing window or item still returns
// true. Mode 1 takes the total from what was just answered, other modes read the stored row after
// the fetch.
bool CSymbolItemFrameWnd::PrepareResult(int mode) {
  if (!::IsWindow(m_hWnd)) return true;
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  PracticeItemInfo* item = m_sel.current;
  if (item != nullptr && mode == 1) {
    if (CSymbolItemFrameWnd::IsChoiceCategory(item->Category)) {
      double total = 0;
      // Choice items have no task points to sum, so the total is read from the score tables for
      // the whole section.
      CTblOpr::getSectionTotal(item->PaperID, item->SecID, total, m_services.tables.HomeworkTables());
      item->SectionTotal = total;
      SYMBOL_LOG(LOG_DEBUG, "Get choose section score, paperid=%d, secid=%d, score=%.2lf", item->PaperID, item->SecID,
              total);
    } else {
      // Points of 8 and 6.5 add 14.5, and an empty task pointer adds 0. The tasks are cleared
      // afterwards so that their points cannot be added again.
      for (const auto& [itemId, task] : item->Tasks) item->SectionTotal += task ? task->point : 0;
      item->Tasks.clear();
    }
    // ShowScoreDetails tests PointScore to decide whether there is anything to show, so it must be
    // set before the page-ready timer fires.
    item->PointScore = item->SectionTotal;
    item->Score.Score = item->SectionTotal;
  } else if (item != nullptr) {
    std::vector<int> ids;
    // A word or sentence needs only its own file; the other categories share a result page, so the
    // files of every item in the section are gathered.
    if (OwnResult(item->Category)) {
      ids.push_back(item->ItemID);
    } else {
      CTblOpr::getItemIDsOfSection(item->SecID, ids);
    }
    std::vector<CString> downloads;
    for (int id : ids) CTblOpr::getDownloadXMLFile(id, downloads, m_services.tables.HomeworkTables());
    if (!FetchServerFiles(downloads)) return false;
    CHistoryScoreTable::getItemRow(item->PaperID, item->SecID, item->ItemID, item->Score, m_services.tables.HomeworkTables());
  }
  // Clearing this also makes OnChoicesScored ignore further answers, and clearing m_recordStarted
  // keeps the next item from being taken as recorded.
  m_run.askBeforeExit = false;
  m_recordStarted = false;
  SetControlState(kComplete);
  if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);
  // An own-result item keeps the page it has; the others switch to the answer page, and the zoom
  // script follows the load because it is meant for that page.
  if (item != nullptr && !OwnResult(item->Category)) {
    LoadPage(item->AnswerPagePath);
    CString zoom;
    zoom.Format("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_services.requests.config));
    RunPageScript(zoom);
  }
  ShowVideoSurface(false);
  ::SetTimer(m_hWnd, kTimerPageReady, 200, nullptr);
  if (item != nullptr && SpokenCategory(item->Category)) {
    ShowReplayButtons(true);
    // The path is empty when the publish number is not a plain name. The listen buttons appear
    // only for a file that exists, while replay is offered for every spoken category.
    const CString model = ListenMaterialPath();
    if (!model.IsEmpty() && ::PathFileExists(model.GetString())) ShowListenButtons(true);
  }
  return true;
}

// Timer 1019 found the page loaded: the item's buttons and its scores.
void CSymbolItemFrameWnd::ShowSectionScore() {
  ShowNavButtons(true, false);
  UpdatePrevNextButtons();
  // Also stops the page-ready timer, which PrepareResult set to repeat every 200 ms.
  ShowScoreDetails();
}

void CSymbolItemFrameWnd::ShowScoreDetails() {
  PracticeItemInfo* item = m_sel.current;
  if (item == nullptr) return;
  CHistoryScoreTable::getItemRow(item->PaperID, item->SecID, item->ItemID, item->Score, m_services.tables.HomeworkTables());
  ::KillTimer(m_hWnd, kTimerPageReady);
  // An item without a score stops here with nothing written to the page; a score of 0 goes on and
  // is shown.
  if (!(item->PointScore > kStoredPresent)) return;
  const CString& category = item->Category;
  double total = item->PointScore;
  if (CSymbolItemFrameWnd::IsChoiceCategory(category)) CTblOpr::getSectionTotal(item->PaperID, item->SecID, total, m_services.tables.HomeworkTables());
  // The tables supply the maximum when the item has none, and a negative one becomes 0, which the
  // division below checks for.
  if (item->FullScore <= 0) {
    double stored = 0, full = 0;
    CTblOpr::getItemScore(item->PaperID, item->SecID, item->ItemID, stored, full, m_services.tables.HomeworkTables());
    item->FullScore = full < 0 ? 0 : full;
  }
  // A maximum that stays 0 shows 0 rather than dividing by it.
  CString call;
  // The page gets a percentage: 7.5 points of 10 are passed as 75.
  call.Format("showScore_1( 100, %lf, %d)", item->FullScore > 0 ? total / item->FullScore * 100 : 0.0,
              m_scores.colorSample == 1 ? 0 : 1);
  RunPageScript(call);

  ShowCategoryScores(*item, false);
  const bool chapter = category == "read_chapter";
  // Only chapters and sentences with a word list go on to the part scores and the marked text; a
  // single word is done after its category scores.
  if ((!chapter && category != "read_sentence") || item->Score.WordList.IsEmpty()) return;
  HistoryScoreRow& h = item->Score;
  CTblOpr::loadItemHistory(m_open.homeworkId, item->ItemID, h.Integrity, h.Fluency, h.Accuracy, h.StandardScore, m_services.tables.HomeworkTables());
  RunPageScript(StepScripts::ScoreDetailCall(h.Accuracy, h.Fluency, h.Integrity, h.StandardScore,
                                             ProgramConfigRecord::ClientSettings(m_services.requests.config).show_standard_score, "showScoreDetail_1"));
  ShowEssay(h.WordList, chapter ? "showEssay_2" : "showPhrase_2", !chapter);
}

// ---- listening and replaying -------------------------------------------------------------------------

CString CSymbolItemFrameWnd::ListenMaterialPath() {
  if (m_sel.current == nullptr) return CString();
  CString pubNo;
  // The item's own publish number leads to the audio of a word or sentence; for other categories
  // the section's number does.
  if (OwnResult(m_sel.current->Category)) {
    CTblOpr::getItemPubNo(m_sel.current->SecID, m_sel.current->ItemID, pubNo);
  } else {
    CTblOpr::getPubNoBySec(m_sel.current->SecID, pubNo);
  }
  return CParsePaper::IsPlainName(pubNo) ? MaterialOfPubNo(pubNo) : CString();
}

CString CSymbolItemFrameWnd::ReplayRecordingFile() {
  // Only words and sentences are looked up by paper and item publish number; the rest, and a
  // missing item, are left to the base class.
  if (m_sel.current == nullptr || !OwnResult(m_sel.current->Category)) return CStepItemFrameWnd::ReplayRecordingFile();
  CString file, level;
  CTblOpr::getRecordFiles(m_open.pubNo, m_sel.current->ItemPubID, file, level, m_services.tables.HomeworkTables());
  if (!file.IsEmpty() && !CParsePaper::IsPlainName(file)) {
    SYMBOL_LOG(LOG_WARNING, "CSymbolItemFrameWnd replay refused: recording [%s]", file.GetString());
  }
  return file;
}
