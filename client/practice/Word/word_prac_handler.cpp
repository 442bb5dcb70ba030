/*
 * Builds the question set of a word practice and holds the answer record behind each question.
 * LoadPractice clears the old set, then loads a homework's questions and scores, restores a unit's
 * saved rows, or draws new questions from the unit's words. m_questions is the list being worked
 * through, while m_stageLists holds a list per stage: SetStage copies one into m_questions and
 * RequeueQuestion writes the reordered list back. Answers are found by question id and words by
 * word id, and a failed lookup gives an empty value, null, 0 or -1.
 */
#include "client/practice/Word/word_prac_handler.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <utility>

#include "client/core/request_credentials.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/db/homework_list.h"
#include "client/db/word_prac_hist_table.h"
#include "client/db/word_struct_table.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

// The stage bar's item of a stage that is behind the student.
constexpr char kTickImage[] = "file='Word\\Icon_Green_Tick.png' dest='90,14,105,29'";
constexpr char kStageDoneTextColour[] = "#FF7C828B";

// The order in which a word's six question types are looked for: stage 1 draws from the first
// two, stage 2 from the next two, stage 3 from the last two.
constexpr int kPickOrder[6] = {19, 20, 6, 17, 18, 16};

// The seed is in whole seconds, so two generators made within the same second produce the same
// sequence.
std::mt19937 TimeSeeded() { return std::mt19937(static_cast<std::mt19937::result_type>(std::time(nullptr))); }

}  // namespace

// The default branch answers for spelling and for any value without its own case, kStageDone
// included.
const char* CWordPracHandler::StageName(int stage) {
  switch (stage) {
    case kStageRecognition: return "单词认识";
    case kStageMeaning: return "词义辨析";
    case kStageListenSpeak: return "单词听说";
    default: return "单词拼写";
  }
}

CWordPracHandler::CWordPracHandler(WordStores& stores, const WindowOpeners& openers)
    : m_stores(stores), m_openers(openers) {
  // Read once here; the history table calls in this file all use this stored id.
  m_unitId = stores.list.GetUnitId();
}

CWordPracHandler::~CWordPracHandler() {
  m_stageItems.clear();
  m_letterBoxes.clear();
  m_scoreList.reset();
  m_answers.clear();
}

// Returns -1 when the homework load fails, and the notebook marks are then not queried. Clearing
// first matters because the resumed path appends to m_words and to the stage lists, so a second
// load would double them. m_answers is not cleared here: each path replaces it itself.
int CWordPracHandler::LoadPractice() {
  m_stageLists.clear();
  m_words.clear();
  m_questions.clear();
  m_stageInfos.clear();
  m_reviewNumbers.clear();
  m_stage = kStageRecognition;
  m_fullFlow = false;
  if (IsHomework()) {
    if (LoadHomeworkPractice() != 0) return -1;
  } else {
    BuildUnitPractice();
  }
  QueryNotebookMarks(m_words);
  return 0;
}

void CWordPracHandler::BuildUnitPractice() {
  if (m_request.wordContext.resume) {
    BuildResumedPractice();
  } else {
    BuildFreshPractice();
  }
}

void CWordPracHandler::BuildResumedPractice() {
  const std::vector<int> saved = CWordPracHistTable::getWordIds(m_unitId);
  const std::set<int> ids(saved.begin(), saved.end());
  // The loop runs over a copy of the store's words, so moving them out leaves the store intact.
  // The words keep the store's order, not that of the saved ids, and a saved id the store lacks is
  // dropped.
  for (WordExData& word : m_stores.structure.CopyWords()) {
    if (ids.count(word.id) != 0) m_words.push_back(std::move(word));
  }
  m_fullFlow = CWordPracHistTable::getFullMode(m_unitId) != 0;
  // A full practice resumes at meaning, since recognition has no saved list to go back to;
  // otherwise spelling alone is loaded.
  const int first = m_fullFlow ? kStageMeaning : kStageSpelling;
  for (int stage = first; stage <= kStageSpelling; ++stage) {
    std::vector<WordPracHistRow> rows;
    CWordPracHistTable::getQuestions(rows, m_unitId, stage);
    // The index operator creates the list even when the table returns no rows, so the stage still
    // gets an entry with count 0.
    std::vector<WordQuestion>& list = m_stageLists[stage];
    for (const WordPracHistRow& row : rows) {
      WordQuestion question;
      question.id = row.QuesID;
      question.word_id = row.WordID;
      question.finish = row.Finish;
      question.question_type = row.QuesType;
      question.option = row.Option;
      question.answer = row.Answer;
      list.push_back(question);
    }
  }
  m_request.wordContext.wordCount = GetStoredWordCount();
  BuildStageInfos();
  BuildAnswerMap();
  IndexWords();
  // Has to follow the loading loop, because SetStage fills m_questions from m_stageLists.
  SetStage(first);
}

void CWordPracHandler::BuildFreshPractice() {
  std::mt19937 generator = TimeSeeded();
  std::vector<WordExData> candidates = m_stores.structure.CopyWords();
  // With allWords at 1 every word may be drawn, in random order; otherwise those with a nonzero
  // grasp are removed and the rest keep the store's order.
  if (m_request.wordContext.allWords == 1) {
    std::shuffle(candidates.begin(), candidates.end(), generator);
  } else {
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const WordExData& word) { return word.grasp != 0; }),
                     candidates.end());
  }
  // The clamp to 0 comes before the cast because a negative count would turn into a huge unsigned
  // number and select everything. Asking for 20 gives 20 words out of 30 candidates, but 12 out of
  // 12.
  const std::size_t count =
      std::min(candidates.size(), static_cast<std::size_t>(std::max(0, m_request.wordContext.wordCount)));
  m_words.assign(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count));
  m_request.wordContext.wordCount = static_cast<int>(count);

  std::vector<WordQuestion> lists[3];
  for (const WordExData& word : m_words) {
    WordQuestion picked[3];
    // A word without a usable set of six is left out of all three lists, which therefore stay
    // equally long. It remains in m_words, so it still counts and still appears in recognition.
    if (!PickStageQuestions(word.questions, generator, picked)) continue;
    for (int i = 0; i < 3; ++i) lists[i].push_back(picked[i]);
  }
  for (int i = 0; i < 3; ++i) {
    // Each stage is shuffled separately, so the words come in a different order from stage to
    // stage.
    std::shuffle(lists[i].begin(), lists[i].end(), generator);
    m_stageLists[kStageMeaning + i] = std::move(lists[i]);
  }
  // Without studyAll the practice consists of spelling alone, and BuildAnswerMap then makes
  // records for that stage only.
  if (m_request.wordContext.studyAll == 0) {
    m_fullFlow = false;
    m_stage = kStageSpelling;
    m_questions = m_stageLists[kStageSpelling];
  } else {
    m_fullFlow = true;
    m_stage = kStageRecognition;
    m_questions = BuildRecognitionList();
  }
  BuildStageInfos();
  BuildAnswerMap();
  IndexWords();
}

// Succeeds only with exactly six questions covering every type in kPickOrder. Six with a repeated
// type fail too, because another type must then be missing. On false, picked is left untouched.
bool CWordPracHandler::PickStageQuestions(const std::vector<WordQuestion>& questions, std::mt19937& generator,
                                          WordQuestion picked[3]) {
  if (questions.size() != 6) return false;
  const WordQuestion* ordered[6] = {};
  for (int i = 0; i < 6; ++i) {
    for (const WordQuestion& question : questions) {
      if (question.question_type == kPickOrder[i]) {
        ordered[i] = &question;
        break;
      }
    }
    if (ordered[i] == nullptr) return false;
  }
  std::uniform_int_distribution<int> coin(0, 1);
  // Each stage owns two neighbouring slots and the coin picks one: for stage 1 with coin 1 the
  // index is 2 * 1 + 1 = 3, which is type 17.
  for (int stage = 0; stage < 3; ++stage) picked[stage] = *ordered[2 * stage + coin(generator)];
  return true;
}

std::vector<WordQuestion> CWordPracHandler::BuildRecognitionList() const {
  std::vector<WordQuestion> list;
  int position = 0;
  for (const WordExData& word : m_words) {
    WordQuestion question;
    // Recognition entries all share id 0 and get no answer record, so word_id is what tells them
    // apart; a search by question id would stop at the first.
    question.id = 0;
    question.question_type = 0;
    question.type_name = StageName(kStageRecognition);
    question.word_id = word.id;
    question.word = word.content;
    question.phonics = word.phonics;
    question.audio_url = word.audio_url;
    question.translate = word.translate;
    question.run = position;
    question.index = position;
    list.push_back(question);
    ++position;
  }
  return list;
}

void CWordPracHandler::BuildStageInfos() {
  m_stageInfos.clear();
  // The recognition count is taken from m_questions, so in a fresh full practice the recognition
  // list must already be in place when this runs.
  m_stageInfos.push_back({StageName(kStageRecognition), static_cast<int>(m_questions.size()), kStageRecognition});
  for (const auto& [stage, list] : m_stageLists) {
    m_stageInfos.push_back({StageName(stage), static_cast<int>(list.size()), stage});
  }
}

void CWordPracHandler::BuildAnswerMap() {
  m_answers.clear();
  // Starts at the first stage with stored questions: meaning in a full practice, spelling
  // otherwise. The finished flag carries over from the saved row, which lets FindFirstUnanswered
  // continue where the student stopped.
  for (int stage = m_fullFlow ? kStageMeaning : kStageSpelling; stage <= kStageSpelling; ++stage) {
    auto it = m_stageLists.find(stage);
    if (it == m_stageLists.end()) continue;
    for (const WordQuestion& question : it->second) {
      auto answer = std::make_shared<QuesScore>();
      answer->finished = question.finish != 0;
      answer->word_id = question.word_id;
      answer->question_id = question.id;
      m_answers[question.id] = answer;
    }
  }
}

void CWordPracHandler::IndexWords() {
  m_wordsById.clear();
  m_wordsByMaterial.clear();
  for (const WordExData& word : m_words) {
    m_wordsById[word.id] = word;
    // If two words share a material id, the later one replaces the earlier in this map.
    m_wordsByMaterial[word.material_id] = word;
  }
}

int CWordPracHandler::LoadHomeworkPractice() {
  WordStructStore& store = m_stores.structure;
  m_words = store.CopyWords();
  m_questions = store.CopyQuestions();
  m_stageInfos = store.CopyQuestionTypes();
  m_scoreList = store.SelectScoreList(m_request.wordContext.returnFlag || m_request.wordContext.reviewSubset);
  if (m_scoreList) {
    if (m_request.wordContext.startOver) {
      // The stored scores are dropped before the loaded records are reset, so a failure returns
      // with those records still unchanged.
      if (DropHomeworkScores() != 0) return -1;
      for (auto& [questionId, answer] : m_scoreList->answers) {
        if (!answer) continue;
        answer->score_rate = 0;
        answer->score = 0;
        answer->send = false;
        answer->answered = false;
        answer->restored = false;
        answer->choose.Empty();
        answer->text.Empty();
        answer->finished = false;
        answer->audio_url.Empty();
        answer->audio_file_id_str.Empty();
        answer->xml_url.Empty();
        answer->xml_file_id_str.Empty();
      }
      m_scoreList->complete_rate = 0;
      m_scoreList->score_rate = 0;
      m_scoreList->update_time.Empty();
      // A restart gets a new serial, which the assignment to m_serial below then picks up; a list
      // continued without restart keeps the one it has.
      m_scoreList->seq_id = MakeSerial();
      m_scoreList->use_time = 0;
    }
    m_serial = m_scoreList->seq_id.IsEmpty() ? MakeSerial() : m_scoreList->seq_id;
    // GetUseTimeText adds this to the time of the current sitting, so the clock goes on from the
    // earlier total.
    m_earlierUseTime = m_scoreList->use_time;
    // Copies the map but shares the records: a change made through GetAnswer also shows in
    // m_scoreList.
    m_answers = m_scoreList->answers;
  } else {
    m_answers.clear();
  }
  IndexWords();
  // The round that practises the wrong questions again: what they were answered stays their verdict.
  m_misses.clear();
  if (m_request.wordContext.reviewSubset) {
    for (const auto& [questionId, answer] : m_answers) {
      // Stored by value, because the shared record may be overwritten when the question is
      // practised again.
      if (answer && answer->finished && !answer->answered) m_misses[questionId] = *answer;
    }
    NumberUnfinished();
  }
  return 0;
}

// Numbers the questions not marked answered from 1 in list order; one without a record counts as
// well. With ids 11, 12 and 13 where 12 is answered, 11 gets 1 and 13 gets 2.
void CWordPracHandler::NumberUnfinished() {
  m_reviewNumbers.clear();
  int number = 0;
  for (const WordQuestion& question : m_questions) {
    auto it = m_answers.find(question.id);
    if (it == m_answers.end() || !it->second || !it->second->answered) m_reviewNumbers[question.id] = ++number;
  }
}

WordQuestion CWordPracHandler::GetQuestion(int index) const {
  if (index < 0 || index >= GetQuestionCount()) return WordQuestion();
  return m_questions[static_cast<std::size_t>(index)];
}

WordQuestion CWordPracHandler::FindQuestion(int questionId) const {
  const int index = FindQuestionIndex(questionId);
  return index < 0 ? WordQuestion() : m_questions[static_cast<std::size_t>(index)];
}

int CWordPracHandler::FindQuestionIndex(int questionId) const {
  for (std::size_t i = 0; i < m_questions.size(); ++i) {
    if (m_questions[i].id == questionId) return static_cast<int>(i);
  }
  return -1;
}

// A question without a record is passed over. The result 0 can mean the first question or that no
// unfinished one was found.
int CWordPracHandler::FindFirstUnanswered() const {
  for (std::size_t i = 0; i < m_questions.size(); ++i) {
    auto it = m_answers.find(m_questions[i].id);
    if (it != m_answers.end() && it->second && !it->second->finished) return static_cast<int>(i);
  }
  return 0;
}

WordExData CWordPracHandler::GetWord(int wordId) const {
  auto it = m_wordsById.find(wordId);
  return it == m_wordsById.end() ? WordExData() : it->second;
}

int CWordPracHandler::GetMaterialId(int wordId) const {
  auto it = m_wordsById.find(wordId);
  return it == m_wordsById.end() ? 0 : it->second.material_id;
}

std::shared_ptr<QuesScore> CWordPracHandler::GetAnswer(int questionId) {
  auto it = m_answers.find(questionId);
  return it == m_answers.end() ? nullptr : it->second;
}

WordQuestionTypeCount CWordPracHandler::GetStageInfo(int stage) const {
  for (const WordQuestionTypeCount& info : m_stageInfos) {
    if (info.question_type == stage) return info;
  }
  return WordQuestionTypeCount();
}

std::vector<WordQuestion> CWordPracHandler::GetStageList(int stage) const {
  auto it = m_stageLists.find(stage);
  return it == m_stageLists.end() ? std::vector<WordQuestion>() : it->second;
}

// kStageDone deletes the unit's saved history and leaves m_questions as it is. Recognition changes
// only m_stage, since it has no entry in m_stageLists.
void CWordPracHandler::SetStage(int stage) {
  m_stage = stage;
  if (stage == kStageDone) {
    CWordPracHistTable::deleteUnit(m_unitId);
    return;
  }
  if (stage < kStageMeaning || stage > kStageSpelling) return;
  m_questions = GetStageList(stage);
  if (!m_fullFlow) return;
  // Ticks the stages behind the new one, so entering spelling marks listening and then meaning.
  // Stages without a registered item are skipped.
  for (int before = stage - 1; before >= kStageMeaning; --before) {
    auto it = m_stageItems.find(before);
    if (it == m_stageItems.end() || it->second == nullptr) continue;
    CControlUI* item = it->second;
    item->SetAttribute("bkimage", kTickImage);
    if (auto* bar = static_cast<CProgressUI*>(item->GetInterface("Progress"))) bar->SetValue(0);
    item->SetAttribute("textcolor", kStageDoneTextColour);
  }
}

// The question is passed by value because erasing would invalidate a reference into m_questions.
// Requeuing position 0 of A, B, C gives B, C, A, so the same position now holds the next question.
// A position out of range removes nothing and still appends.
void CWordPracHandler::RequeueQuestion(WordQuestion question, int position) {
  question.state = 0;
  if (position >= 0 && position < GetQuestionCount()) m_questions.erase(m_questions.begin() + position);
  m_questions.push_back(question);
  // Keeps the stage's stored list in step, so GetStageList and a later SetStage return the new
  // order.
  if (m_stage >= kStageMeaning && m_stage <= kStageSpelling) m_stageLists[m_stage] = m_questions;
}

CString CWordPracHandler::GetTitle() const {
  if (IsHomework()) return CStringUtil::Utf8ToAnsiString(HomeworkList::GetHomework(GetTaskId()).Name.GetString());
  return CWordStructTable::getName(m_unitId);
}

CString CWordPracHandler::GetUseTimeText() const {
  const auto now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  // m_startTime must come from the same tick clock for the difference to be meaningful.
  return CTimeUtil::FormatMinSec(static_cast<int>(now - m_startTime + m_earlierUseTime));
}

int CWordPracHandler::GetStoredWordCount() const { return CWordPracHistTable::countWords(m_unitId); }

// Numbers start at 1, so 0 means the question has none.
int CWordPracHandler::GetReviewNumber(int questionId) const {
  auto it = m_reviewNumbers.find(questionId);
  return it == m_reviewNumbers.end() ? 0 : it->second;
}

CString CWordPracHandler::MakeSerial() const {
  return RequestCredentials::MakeRequestSerial(GetTaskId(), RequestServices().AccountName());
}
