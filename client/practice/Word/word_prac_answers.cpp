// CWordPracHandler: answers, the letter boxes of a spelling question, the stage bar, the
// new-word notebook marks, the completion count and the saving of a practice.
#include <cstdlib>
#include <utility>

#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/word_prac_hist_table.h"
#include "client/db/word_struct_table.h"
#include "client/practice/Word/word_prac_handler.h"
#include "client/score_sync/score_utils.h"
#include "platform/dui/dui.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"

using namespace DuiLib;

namespace {

// Takes its argument by value, so the caller's string keeps its case and just the copy is lowered.
CString LowerCopy(CString text) {
  text.MakeLower();
  return text;
}

// What a job hands back to the UI thread: written by the job, read once the loading window
// returned.
template <class T>
struct JobResult {
  vek::Mutex lock;
  // Tells a job that delivered nothing from one that delivered a default value; Take leaves its
  // argument untouched until this is set.
  bool ready GUARDED_BY(lock) = false;
  T value GUARDED_BY(lock){};
  void Set(T v) {
    vek::MutexLock guard(lock);
    value = std::move(v);
    ready = true;
  }
  // Call it once per result: the value is moved out while ready stays true, so a second call would
  // succeed with a moved-from value.
  bool Take(T& out) {
    vek::MutexLock guard(lock);
    if (!ready) return false;
    out = std::move(value);
    return true;
  }
};

// The unit's saved rows replaced in one transaction; false (rolled back) when the database
// refused a statement.
bool ReplaceSavedPractice(int unitId, const std::map<int, std::vector<WordPracHistRow>>& stages, int fullMode) {
  // The delete and the inserts share one transaction, so when a stage is refused the rollback also
  // brings back the rows deleted first and the earlier save survives.
  CBaseOpr::beginTrans();
  bool ok = CWordPracHistTable::deleteUnit(unitId) >= 0;
  // The loop tests ok before each stage, so the first refused insert ends it and no later stage is
  // tried.
  for (auto it = stages.begin(); ok && it != stages.end(); ++it) {
    ok = CWordPracHistTable::saveQuestions(it->second, unitId, it->first, fullMode) == 1;
  }
  if (ok) {
    ok = CBaseOpr::commitTrans();
  } else {
    CBaseOpr::rollbackTrans();
  }
  if (!ok) VEK_LOG(LOG_ERROR, "the practice of unit %d was not saved", unitId);
  return ok;
}

}  // namespace

// 0 gives green, 1 red, and other values the neutral grey, such as the -1 that ClearLetterBoxes
// passes. The numbering runs opposite to CWordPracFrame::SetChoiceStyle, where 1 is the green
// style and 0 the red one.
const char* CWordPracHandler::VerdictColour(int verdict) {
  switch (verdict) {
    case 0: return "#FF72E0A2";
    case 1: return "#FFFF6565";
    default: return "#FF474747";
  }
}

void CWordPracHandler::SaveAnswer(int questionId, const CString& answer, double scoreRate, double score) {
  auto it = m_answers.find(questionId);
  // An answer is stored only into a record that already exists; a question without one is ignored
  // and no entry is added.
  if (it == m_answers.end() || !it->second) return;
  QuesScore& record = *it->second;
  record.finished = true;
  record.choose = answer;
  record.score_rate = scoreRate;
  record.score = score;
  // Homework sets two more flags: send makes HomeworkProgressJob find something to upload, and
  // answered makes the frame skip the question when the homework is opened again.
  if (IsHomework()) {
    record.send = true;
    record.answered = true;
  }
}

// Remembers the first wrong answer of a homework question apart from m_answers, so the question
// does not count as answered while the student has another try. A later miss on the same question
// is ignored.
void CWordPracHandler::NoteMiss(int questionId, const CString& answer, double scoreRate, double score) {
  auto it = m_answers.find(questionId);
  if (!IsHomework() || it == m_answers.end() || !it->second || m_misses.count(questionId) != 0) return;
  QuesScore miss = *it->second;
  miss.choose = answer;
  miss.score_rate = scoreRate;
  miss.score = score;
  m_misses[questionId] = miss;
}

// With a noted miss the first try decides the homework result. Example: "B" is wrong and noted
// with rate 0 and score 0, then "A" is right and arrives here with 1.0 and 100; the record ends up
// holding "B", 0 and 0. Without a miss, or outside homework, the given answer is stored as it is.
void CWordPracHandler::SavePass(int questionId, const CString& answer, double scoreRate, double score) {
  auto miss = m_misses.find(questionId);
  auto it = m_answers.find(questionId);
  if (!IsHomework() || miss == m_misses.end() || it == m_answers.end() || !it->second) {
    SaveAnswer(questionId, answer, scoreRate, score);
    return;
  }
  *it->second = miss->second;
  // The copied miss was taken before the question was finished, so SaveAnswer has to run after the
  // copy to set finished, send and answered.
  SaveAnswer(questionId, miss->second.choose, miss->second.score_rate, miss->second.score);
}

// ---- letter boxes -------------------------------------------------------------------------------

void CWordPracHandler::AddLetterBox(CControlUI* control, int kind) {
  // The order of adding is the order in which the letters are later read, judged and stepped
  // through, so controls must be added from the first letter to the last.
  if (control != nullptr) m_letterBoxes[kind].push_back(control);
}

// Uses find rather than operator[], which would insert an empty list and cannot be used in a const
// method. The caller gets a copy of the pointers, so changing that vector does not change the
// stored one.
std::vector<CControlUI*> CWordPracHandler::EditBoxes() const {
  auto it = m_letterBoxes.find(kEditBox);
  return it == m_letterBoxes.end() ? std::vector<CControlUI*>() : it->second;
}

// Fills the edit boxes from the text's letters, dropping characters that IsLetter refuses, and
// takes the mouse away from the filled boxes.
void CWordPracHandler::SetSpellText(const CString& text) {
  std::string letters;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (IsLetter(text[i])) letters += text[i];
  }
  const std::vector<CControlUI*> boxes = EditBoxes();
  // The letters must match the edit boxes one to one; with 8 letters and 7 boxes nothing is
  // written, rather than a shifted or partial word.
  if (letters.size() != boxes.size()) return;
  for (std::size_t j = 0; j < boxes.size(); ++j) {
    boxes[j]->SetText(std::string(1, letters[j]).c_str());
    boxes[j]->SetMouseEnabled(false);
  }
}

CString CWordPracHandler::GetSpelledText() const {
  CString text;
  // Reads the controls registered under kAnyLetter, a separate list from the edit boxes, so a
  // letter added under another kind alone is missing from the result.
  auto it = m_letterBoxes.find(kAnyLetter);
  if (it == m_letterBoxes.end()) return text;
  for (CControlUI* control : it->second) text += control->GetText().c_str();
  return text;
}

// With no edit boxes the loop has nothing to refuse and the spelling counts as complete.
bool CWordPracHandler::IsSpellingComplete() const {
  for (CControlUI* box : EditBoxes()) {
    if (box->GetText().empty()) return false;
  }
  return true;
}

// The typed letters are appended to the caller's string, so it must come in empty. It keeps the
// case as typed; the comparison lowers copies of both sides, so "aPPLE" matches "Apple".
bool CWordPracHandler::JudgeSpelling(const CString& answer, CString& typed) const {
  for (CControlUI* box : EditBoxes()) typed += box->GetText().c_str();
  return LowerCopy(typed) == LowerCopy(answer);
}

void CWordPracHandler::SetLetterBoxColour(int verdict) {
  const char* colour = VerdictColour(verdict);
  for (const auto& [kind, controls] : m_letterBoxes) {
    // Edit boxes and fixed letters are coloured through their text, underlines through their
    // background. Other kinds have no attribute here and are passed over.
    const char* attribute = kind == kEditBox || kind == kFixedLetter ? "textcolor" : kind == kUnderline ? "bkcolor" : nullptr;
    if (attribute == nullptr) continue;
    for (CControlUI* control : controls) control->SetAttribute(attribute, colour);
  }
}

void CWordPracHandler::ClearLetterBoxes() {
  SetLetterBoxColour(-1);
  for (CControlUI* box : EditBoxes()) box->SetText("");
}

// Accepts null because the neighbour lookups return it at both ends of the word. Selecting the
// content lets the next typed letter replace the old one instead of being added to it.
void CWordPracHandler::FocusLetterBox(CControlUI* box) {
  if (box == nullptr) return;
  box->SetFocus();
  if (auto* edit = static_cast<CEditUI*>(box->GetInterface("Edit"))) edit->SetSelAll();
}

void CWordPracHandler::FocusFirstLetterBox() {
  const std::vector<CControlUI*> boxes = EditBoxes();
  if (!boxes.empty()) FocusLetterBox(boxes.front());
}

CControlUI* CWordPracHandler::GetFirstEmptyLetterBox() const {
  for (CControlUI* box : EditBoxes()) {
    if (box->GetText().empty()) return box;
  }
  return nullptr;
}

void CWordPracHandler::DisableLetterBoxes() {
  for (CControlUI* box : EditBoxes()) box->SetMouseEnabled(false);
}

CControlUI* CWordPracHandler::GetFocusedLetterBox() const {
  for (CControlUI* box : EditBoxes()) {
    if (box->IsFocused()) return box;
  }
  return nullptr;
}

CControlUI* CWordPracHandler::GetNextLetterBox(int index) const {
  const std::vector<CControlUI*> boxes = EditBoxes();
  // The lower bound is tested before the cast to an unsigned index. With 5 boxes, index 4 gives 5
  // and so null, while index -1 gives the first box.
  return index + 1 >= 0 && index + 1 < static_cast<int>(boxes.size()) ? boxes[static_cast<std::size_t>(index + 1)]
                                                                       : nullptr;
}

CControlUI* CWordPracHandler::GetPrevLetterBox(int index) const {
  const std::vector<CControlUI*> boxes = EditBoxes();
  // For index 0 the result would be -1, which is refused before the cast, so moving left from the
  // first box gives null.
  return index - 1 >= 0 && index - 1 < static_cast<int>(boxes.size()) ? boxes[static_cast<std::size_t>(index - 1)]
                                                                       : nullptr;
}

void CWordPracHandler::OnLetterKey(int key) {
  CControlUI* box = GetFocusedLetterBox();
  if (box == nullptr) return;
  // The box's user data holds its position among the edit boxes as text. It has to match the order
  // of AddLetterBox, or the arrow keys would jump to the wrong neighbour.
  const int index = std::atoi(box->GetUserData().c_str());
  if (key == VK_LEFT) {
    FocusLetterBox(GetPrevLetterBox(index));
  } else if (key == VK_RIGHT) {
    FocusLetterBox(GetNextLetterBox(index));
  } else if (key == VK_BACK && box->GetText().empty()) {
    // Backspace moves left only from a box that is already empty; a box that still holds a letter
    // keeps the focus.
    FocusLetterBox(GetPrevLetterBox(index));
  }
}

// ---- the notebook marks ---------------------------------------------------------------------------

bool CWordPracHandler::IsInNotebook(int materialId) const {
  auto it = m_notebookMarks.find(materialId);
  return it != m_notebookMarks.end() && it->second == 1;
}

void CWordPracHandler::SetInNotebook(int materialId, bool in) {
  auto it = m_notebookMarks.find(materialId);
  // Only words that QueryNotebookMarks entered can change; an unknown id is ignored rather than
  // added.
  if (it != m_notebookMarks.end()) it->second = in ? 1 : 0;
}

// Queues the job and holds the caller in the loading window until the job closes it; what
// ShowLoading returns is taken as the job's result. The job owns a copy of the openers, so it does
// not need this handler to report back.
int CWordPracHandler::RunBehindLoading(const char* what, std::function<int()> job, int showDelayMs) {
  const bool queued = WordJobs::Run(what, [job = std::move(job), openers = m_openers] {
    const int result = job();
    openers.CloseLoading(result);
    return result;
  });
  // When nothing was queued, no job would ever close the loading window, so it must not be opened.
  if (!queued) return -1;
  return m_openers.ShowLoading(GetOwnerWindow(), showDelayMs, 0);
}

int CWordPracHandler::QueryNotebookMarks(const std::vector<WordExData>& words) {
  m_notebookMarks.clear();
  // Each word starts as not in the notebook. A failed query therefore leaves usable entries, and
  // SetInNotebook can still change them later.
  for (const WordExData& word : words) m_notebookMarks[word.material_id] = 0;
  auto result = std::make_shared<JobResult<std::map<int, int>>>();
  const int code = RunBehindLoading(
      "QueryInNotebook",
      [marks = m_notebookMarks, result, requests = RequestServices()]() mutable {
        // The job works on its own copy of the marks and hands them over through the shared
        // result, so m_notebookMarks is touched by the calling thread alone. On an error the
        // result stays not ready.
        const int rc = WordUtil::QueryInNotebook(requests, marks);
        if (rc == 0) result->Set(std::move(marks));
        return rc;
      },
      0);
  std::map<int, int> marks;
  if (code == 0 && result->Take(marks)) {
    // Merges by the ids that were asked for: an id missing from the reply keeps 0, and an extra
    // one in the reply is dropped.
    for (auto& [materialId, mark] : m_notebookMarks) {
      auto it = marks.find(materialId);
      if (it != marks.end()) mark = it->second;
    }
  }
  return code;
}

// ---- completion and saving ----------------------------------------------------------------------------

void CWordPracHandler::CountCompletion(int& practised, int& total, int& remaining, std::vector<int>& wordIds) {
  practised = total = remaining = 0;
  int notGrasped = 0;
  WordListStore& list = m_stores.list;
  // Must run before MarkGrasped below, because remaining is worked out from the state before this
  // round. With 12 words not grasped and 5 practised, remaining is 7.
  list.CountWords(total, notGrasped);
  const bool poolIsAll = m_request.wordContext.allWords == 1;
  // The catalogs' grasp values (the store's index is a snapshot of an earlier build).
  std::map<int, int> grasp;
  if (poolIsAll) {
    for (const WordListCatalog& catalog : list.CopyCatalogs()) {
      // A word found in several catalogs keeps the grasp value seen first, since emplace does not
      // overwrite.
      for (const WordPracData& word : catalog.words) grasp.emplace(word.id, word.grasp);
    }
  }
  for (const WordQuestion& question : GetStageList(kStageSpelling)) {
    // When the round drew from every word, those mastered earlier are not part of notGrasped and
    // must not be subtracted from it. Of 5 questions with 2 mastered earlier, 3 count, so 12 not
    // grasped leaves 9.
    if (poolIsAll && grasp[question.word_id] != 0) continue;
    ++practised;
    wordIds.push_back(question.word_id);
  }
  remaining = notGrasped - practised;
  list.MarkGrasped(wordIds);
}

// Runs inside a job, so it takes what it needs as arguments. The local completion rate and the
// main window's row change only after the request succeeded; on failure both stay as they were and
// the caller may try again.
int CWordPracHandler::ReportMastered(const JobServices::Requests& requests, int unitId,
                                     const std::vector<int>& wordIds, HWND main) {
  int rate = 0;
  const int result = WordUtil::RequestMasterRate(requests, wordIds, unitId, rate);
  if (result != 0) return result;
  CWordStructTable::setComplete(unitId, rate);
  CString unit;
  unit.Format("%d", unitId);
  msgpayload::Post<WM_PAPER_ROW_REFRESH>(main, std::make_unique<CString>(unit), kPaperRowKeyMark);
  return result;
}

// Despite its name it returns after the save has ended: the rows are collected here, written by
// the job, and the caller waits behind the loading window for 0 or -1.
int CWordPracHandler::SaveUnitPracticeAsync() {
  // Taken on the UI thread before the job starts: the finish marks of the stages in play.
  std::map<int, std::vector<WordPracHistRow>> stages;
  // The full flow saves the stages from meaning to spelling, otherwise just spelling. Recognition
  // is not saved in either case.
  for (int stage = m_fullFlow ? kStageMeaning : kStageSpelling; stage <= kStageSpelling; ++stage) {
    std::vector<WordQuestion>& list = m_stageLists[stage];
    std::vector<WordPracHistRow>& rows = stages[stage];
    for (WordQuestion& question : list) {
      auto it = m_answers.find(question.id);
      question.finish = it != m_answers.end() && it->second && it->second->finished ? 1 : 0;
      WordPracHistRow row;
      row.QuesID = question.id;
      row.WordID = question.word_id;
      row.Finish = question.finish;
      row.QuesType = question.question_type;
      row.Option = question.option;
      row.Answer = question.answer;
      rows.push_back(row);
    }
  }
  const int unitId = m_unitId;
  const int fullMode = m_request.wordContext.studyAll;
  return RunBehindLoading(
      "SaveUnitPractice",
      [unitId, fullMode, stages = std::move(stages)] {
        ::Sleep(500);
        return ReplaceSavedPractice(unitId, stages, fullMode) ? 0 : -1;
      },
      0);
}

// Takes a snapshot on the calling thread and returns the upload as a function that can run
// elsewhere. The records are copied one by one, because sharing the pointers would let the job
// read them while the window changes them.
std::function<int()> CWordPracHandler::HomeworkProgressJob() {
  const auto now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  m_lastSaveTime = now;
  // The time of earlier sittings is added to this one: started at 100000, now 160000, with 30000
  // from before, gives 90000.
  const int useTime = static_cast<int>(now - m_startTime + m_earlierUseTime);
  bool changed = false;
  WordAnswerMap answers;
  for (const auto& [questionId, answer] : m_answers) {
    if (!answer) continue;
    // One record marked for sending is enough to start an upload, and the upload then carries the
    // whole set of records.
    changed |= answer->send;
    answers[questionId] = std::make_shared<QuesScore>(*answer);
  }
  // With nothing to send the caller still gets a job, one that reports success without a request,
  // so it needs no special case.
  if (!changed) return [] { return 0; };
  return [taskId = GetTaskId(), serial = m_serial, useTime, answers = std::move(answers), scores = ScoreServices(),
          requests = RequestServices()] {
    return CScoreUtils(requests).HomeworkScoreSync(taskId, 6, useTime, answers, serial, scores.StreamEngineOn());
  };
}

// Runs the upload on the calling thread, with no loading window and no retry.
int CWordPracHandler::SaveHomeworkProgress() { return HomeworkProgressJob()(); }

int CWordPracHandler::DropHomeworkScores() {
  const CString taskId = GetTaskId();
  // Read before the job starts, so the job does not touch m_scoreList; without a score list the
  // serial is empty.
  const CString serial = m_scoreList ? m_scoreList->seq_id : CString();
  return RunBehindLoading(
      "HomeworkScoreDrop",
      [taskId, serial, requests = RequestServices()] { return CScoreUtils(requests).HomeworkScoreDrop(taskId, serial); },
      500);
}
