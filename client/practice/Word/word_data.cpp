/*
 * Turns the service's word and question JSON into records and holds them in two mutex-guarded
 * stores. WordStructStore keeps one homework's words, questions and two score passes:
 * LoadHomeworkStruct fills the structure first, then LoadHomeworkScores lays the attempts over it.
 * WordListStore keeps the catalogs with a separate index of word copies, so a change to a catalog
 * shows in index look-ups only after a rebuild. InstallHomeworkFeed connects replies and progress
 * records to the first store, and ApplyGrasp carries the grasp flags from the second store into a
 * word list.
 */
#include "client/practice/Word/word_data.h"

#include <cjson/cJSON.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/word_homework_progress.h"
#include "client/server/homework_struct.h"

namespace {

const cJSON* Member(const cJSON* object, const char* name) {
  // A null or non-object parent gives null, so the helpers below read a missing object as a
  // missing member. Names are matched with their case.
  return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}
int IntOf(const cJSON* object, const char* name) { return jsonvalue::ToInt(Member(object, name)); }
CString TextOf(const cJSON* object, const char* name) { return jsonvalue::ToString(Member(object, name)); }
// For texts that need the ANSI code page. Ids, URLs, phonics and engine settings go through TextOf
// and keep the bytes they arrived with.
CString ConvertedOf(const cJSON* object, const char* name) {
  return CStringUtil::Utf8ToAnsiString(TextOf(object, name).GetString());
}

// The RapidJSON side reads as the cJSON helpers do: a number gives its value, a text is read as
// a decimal number, anything else is 0 or "".
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}
int IntOf(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value* v = Member(object, name);
  if (v == nullptr) return 0;
  if (v->IsInt()) return v->GetInt();
  if (v->IsNumber()) {
    const double d = v->GetDouble();
    // Converting a double outside the int range is undefined behaviour, so such values and
    // non-finite ones give 0. Within the range the fraction is cut: 3.9 gives 3.
    if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0) return 0;
    return static_cast<int>(d);
  }
  // Leading digits are enough: "12abc" gives 12, and a text with no number gives 0.
  if (v->IsString()) return static_cast<int>(std::strtol(v->GetString(), nullptr, 10));
  return 0;
}
CString TextOf(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value* v = Member(object, name);
  if (v == nullptr) return CString();
  // The text passes through c_str(), so it ends at the first embedded null character.
  if (v->IsString()) return CString(std::string(v->GetString(), v->GetStringLength()).c_str());
  if (v->IsInt()) {
    CString out;
    out.Format("%d", v->GetInt());
    return out;
  }
  if (v->IsNumber()) {
    CString out;
    // A number that is not an int is written as IntOf reads it: 2.7 becomes "2", and one beyond
    // the int range becomes "0".
    out.Format("%d", IntOf(object, name));
    return out;
  }
  return CString();
}
CString ConvertedOf(const rapidjson::Value& object, const char* name) {
  return CStringUtil::Utf8ToAnsiString(TextOf(object, name).GetString());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------------------------

WordExData WordUtil::ReadWordExData(const cJSON* object) {
  // Missing members do not fail the read; each becomes 0 or an empty text, so the caller gets a
  // record even from a null object.
  WordExData word;
  word.id = IntOf(object, "id");
  word.content = ConvertedOf(object, "content");
  word.translate = ConvertedOf(object, "translate");
  word.eg = ConvertedOf(object, "eg");
  word.audio_url = TextOf(object, "audio_url");
  word.audio_size = IntOf(object, "audio_size");
  word.phonics = TextOf(object, "phonics");
  word.engine_type = TextOf(object, "engine_type");
  word.engine_area = TextOf(object, "engine_area");
  word.mark_type = TextOf(object, "mark_type");
  word.material_id = IntOf(object, "material_id");
  word.image_url = TextOf(object, "image_url");
  return word;
}

WordQuestion WordUtil::ReadWordQuestion(const cJSON* object) {
  WordQuestion q;
  q.id = IntOf(object, "id");
  q.content = ConvertedOf(object, "content");
  q.translate = ConvertedOf(object, "translate");
  q.question_type = IntOf(object, "question_type");
  q.type_name = ConvertedOf(object, "type_name");
  q.phonics = TextOf(object, "phonics");
  q.stem = ConvertedOf(object, "stem");
  q.audio_url = TextOf(object, "audio_url");
  q.option = ConvertedOf(object, "option");
  q.answer = TextOf(object, "answer");
  q.word_id = IntOf(object, "word_id");
  // The question text also serves as its word, copied after the conversion so that both hold the
  // same encoding.
  q.word = q.content;
  return q;
}

WordExData WordUtil::ReadHomeworkWordExData(const rapidjson::Value& value) {
  // The homework reply is read without audio_size and image_url, so these two keep the defaults of
  // WordExData.
  WordExData word;
  word.id = IntOf(value, "id");
  word.content = ConvertedOf(value, "content");
  word.translate = ConvertedOf(value, "translate");
  word.eg = ConvertedOf(value, "eg");
  word.audio_url = TextOf(value, "audio_url");
  word.phonics = TextOf(value, "phonics");
  word.engine_type = TextOf(value, "engine_type");
  word.engine_area = TextOf(value, "engine_area");
  word.mark_type = TextOf(value, "mark_type");
  word.material_id = IntOf(value, "material_id");
  return word;
}

WordQuestion WordUtil::ReadHomeworkWordQuestion(const rapidjson::Value& value) {
  WordQuestion q;
  q.id = IntOf(value, "id");
  q.content = ConvertedOf(value, "content");
  q.translate = ConvertedOf(value, "translate");
  q.question_type = IntOf(value, "question_type");
  q.type_name = ConvertedOf(value, "type_name");
  q.phonics = TextOf(value, "phonics");
  q.stem = ConvertedOf(value, "stem");
  q.audio_url = TextOf(value, "audio_url");
  q.option = ConvertedOf(value, "option");
  q.answer = TextOf(value, "answer");
  q.word_id = IntOf(value, "word_id");
  q.word = q.content;
  return q;
}

// Returns 0, or -1 when the text is empty, is not valid JSON, or lacks either array. Results are
// appended, and a refusal halfway can leave words behind, so callers should pass empty vectors and
// use them only on 0.
int WordUtil::ParseWordStruct(const CString& text, std::vector<WordExData>& words,
                              std::vector<WordQuestion>& questions) {
  if (text.IsEmpty() || text == "[]") {
    VEK_LOG(LOG_ERROR, "word struct response is empty");
    return -1;
  }
  rapidjson::Document doc;
  doc.Parse(text.GetString(), static_cast<size_t>(text.GetLength()));
  // After a parse error the document is not searched; both pointers stay null and share the
  // refusal below.
  const rapidjson::Value* wordArray = doc.HasParseError() ? nullptr : Member(doc, "word");
  const rapidjson::Value* questionArray = doc.HasParseError() ? nullptr : Member(doc, "word_question");
  if (wordArray == nullptr || questionArray == nullptr || !wordArray->IsArray() || !questionArray->IsArray()) {
    VEK_LOG(LOG_ERROR, "cannot find word or word_question");
    return -1;
  }
  for (const rapidjson::Value& element : wordArray->GetArray()) {
    // A plain 0 in place of a word object refuses the whole reply.
    if (element.IsNumber() && element.GetDouble() == 0) return -1;
    words.push_back(ReadHomeworkWordExData(element));
  }
  int previousType = 0;
  int runCounter = 0;
  int position = 0;
  for (const rapidjson::Value& element : questionArray->GetArray()) {
    WordQuestion q = ReadHomeworkWordQuestion(element);
    // run counts a question's place within an unbroken stretch of one type, index its place in the
    // whole list. Types 3, 3, 5, 3 get runs 0, 1, 0, 0 and indexes 0, 1, 2, 3: a type that comes
    // back later starts again at 0.
    if (q.question_type == previousType) {
      ++runCounter;
    } else {
      previousType = q.question_type;
      runCounter = 0;
    }
    q.run = runCounter;
    q.index = position++;
    questions.push_back(std::move(q));
  }
  return 0;
}

CString WordUtil::JoinIds(const std::vector<int>& ids) {
  // Ids 4 and 7 give "[4,7]" with no comma after the last; an empty list gives "[]".
  CString out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    CString item;
    item.Format("%d", ids[i]);
    out += item;
    out += i + 1 < ids.size() ? "," : "";
  }
  out += "]";
  return out;
}

// ---------------------------------------------------------------------------------------------
// WordStructStore
// ---------------------------------------------------------------------------------------------

std::vector<WordExData> WordStructStore::CopyWords() const {
  // The Copy methods return copies made under the lock, so a caller can walk the result while
  // another thread replaces the member.
  vek::MutexLock lock(m_lock);
  return m_words;
}
std::vector<WordQuestion> WordStructStore::CopyQuestions() const {
  vek::MutexLock lock(m_lock);
  return m_questions;
}
std::vector<WordQuestionTypeCount> WordStructStore::CopyQuestionTypes() const {
  vek::MutexLock lock(m_lock);
  return m_questionTypes;
}
std::vector<SixFieldRow> WordStructStore::CopyMaterialRows() const {
  vek::MutexLock lock(m_lock);
  return m_materialRows;
}
std::vector<std::shared_ptr<QuesScoreList>> WordStructStore::CopyScoreLists() const {
  vek::MutexLock lock(m_lock);
  // Only the pointers are copied. The caller shares the score lists with the store and sees later
  // merges in them.
  return m_scoreLists;
}
void WordStructStore::SetWords(std::vector<WordExData> words) {
  vek::MutexLock lock(m_lock);
  m_words = std::move(words);
}
void WordStructStore::SetQuestions(std::vector<WordQuestion> questions) {
  // The type counts are not updated here; CountQuestionTypes has to run again after the questions
  // change.
  vek::MutexLock lock(m_lock);
  m_questions = std::move(questions);
}

void WordStructStore::CountQuestionTypes() {
  // Entries stand in the order in which types first appear, under the type name of the first
  // question. Types 3, 3, 5, 3 give a count of 3 for type 3, then 1 for type 5.
  vek::MutexLock lock(m_lock);
  m_questionTypes.clear();
  for (const WordQuestion& q : m_questions) {
    bool found = false;
    for (WordQuestionTypeCount& entry : m_questionTypes) {
      if (entry.question_type == q.question_type) {
        ++entry.count;
        found = true;
        break;
      }
    }
    if (!found) m_questionTypes.push_back({q.type_name, 1, q.question_type});
  }
}

void WordStructStore::CollectMaterialIds() {
  vek::MutexLock lock(m_lock);
  for (const WordExData& word : m_words) {
    // One row for each word, in word order, with the material id as text; repeated ids are kept.
    SixFieldRow row;
    row.Text1.Format("%d", word.material_id);
    m_materialRows.push_back(std::move(row));
  }
}

void WordStructStore::ClearScoreLists() {
  vek::MutexLock lock(m_lock);
  m_scoreLists.clear();
}

// Adds two passes, each with a blank score for every question, so a question without an answer can
// still be looked up. The passes get separate QuesScore objects. It appends, so the lists must be
// cleared first, and the questions must already be loaded.
void WordStructStore::InitScoreLists() {
  vek::MutexLock lock(m_lock);
  m_scoreLists.push_back(std::make_shared<QuesScoreList>());
  m_scoreLists.push_back(std::make_shared<QuesScoreList>());
  for (const auto& list : m_scoreLists) {
    for (const WordQuestion& q : m_questions) {
      auto score = std::make_shared<QuesScore>();
      score->question_id = q.id;
      score->word_id = q.word_id;
      list->answers[q.id] = std::move(score);
    }
  }
}

void WordStructStore::MergeScoreLists(const std::vector<std::shared_ptr<QuesScoreList>>& lists) {
  // An attempt's place in the vector decides its pass. The lock is taken anew for each list, so
  // other threads can run between two merges.
  for (size_t i = 0; i < lists.size(); ++i) MergeScoreList(lists[i], static_cast<int>(i));
}

void WordStructStore::MergeScoreList(const std::shared_ptr<QuesScoreList>& from, int position) {
  if (!from || position < 0) return;
  vek::MutexLock lock(m_lock);
  // Attempts beyond the existing passes are dropped: with two passes, a third attempt at position
  // 2 is ignored.
  if (static_cast<size_t>(position) >= m_scoreLists.size()) return;
  QuesScoreList& target = *m_scoreLists[static_cast<size_t>(position)];
  target.complete_rate = from->complete_rate;
  target.score_rate = from->score_rate;
  target.seq_id = from->seq_id;
  target.use_time = from->use_time;
  target.update_time = from->update_time;
  // Answers replace the blanks by question id, and questions absent from the attempt keep theirs.
  // The score objects are shared with the source list, not copied.
  for (const auto& [questionId, score] : from->answers) target.answers[questionId] = score;
}

// Picks the pass by completion, with small tolerances instead of exact comparisons with 0 and 1.
// If a second pass is allowed and the first stands at 0.5, a second at 0 gives the first, a second
// at 1 gives the second, and a second at 0.4 gives null. Null also means that the passes have not
// been set up.
std::shared_ptr<QuesScoreList> WordStructStore::SelectScoreList(bool secondPassAllowed) const {
  vek::MutexLock lock(m_lock);
  if (m_scoreLists.size() < 2) return nullptr;
  const auto& first = m_scoreLists[0];
  const auto& second = m_scoreLists[1];
  if (!secondPassAllowed) return first;
  if (first->complete_rate > 0.9999) return first;
  if (second->complete_rate < 0.0001) return first;
  if (second->complete_rate > 0.9999) return second;
  return nullptr;
}

void WordStructStore::ApplyGrasp(std::vector<WordExData>& words, WordListStore& list) const {
  std::vector<int> ids;
  ids.reserve(words.size());
  for (const WordExData& word : words) ids.push_back(word.id);
  // With no catalogs loaded there is nothing to compare with, so the words keep the grasp values
  // they came with.
  if (!list.HasCatalogs()) return;
  const std::map<int, int> grasp = list.RefreshGrasp(ids);
  for (WordExData& word : words) {
    auto it = grasp.find(word.id);
    word.grasp = it == grasp.end() ? 0 : it->second;
  }
}

int WordStructStore::LoadHomeworkStruct(const CString& text, const CString& homeworkId) {
  // Parsed into locals, so a refused reply leaves the previous words, questions and homework id in
  // place.
  std::vector<WordExData> words;
  std::vector<WordQuestion> questions;
  const int rc = WordUtil::ParseWordStruct(text, words, questions);
  if (rc != 0) return rc;
  {
    // Words, questions and homework id change under one lock, so they stay consistent for readers.
    // The block ends before the calls below because each of them takes m_lock itself.
    vek::MutexLock lock(m_lock);
    m_words = std::move(words);
    m_questions = std::move(questions);
    m_homeworkId = homeworkId;
  }
  CountQuestionTypes();
  CollectMaterialIds();
  return 0;
}

CString WordStructStore::HomeworkId() const {
  vek::MutexLock lock(m_lock);
  return m_homeworkId;
}

void WordStructStore::LoadHomeworkScores(const std::vector<std::shared_ptr<QuesScoreList>>& attempts) {
  // The three steps depend on their order: without the clear, Init would add two more passes
  // behind the old ones, and without Init there would be no pass for the merge to fill. The
  // questions must be loaded beforehand.
  ClearScoreLists();
  InitScoreLists();
  MergeScoreLists(attempts);
}

void WordStructStore::SetPassProgress(int position, const CString& homeworkId, int useTime, double completeRate,
                                      double scoreRate, const CString& updateTime) {
  vek::MutexLock lock(m_lock);
  // The homework id must match the loaded one, so a late progress record of another homework
  // cannot change the passes shown now.
  if (position < 0 || static_cast<size_t>(position) >= m_scoreLists.size() || homeworkId != m_homeworkId) return;
  QuesScoreList& pass = *m_scoreLists[static_cast<size_t>(position)];
  pass.use_time = useTime;
  pass.complete_rate = completeRate;
  pass.score_rate = scoreRate;
  pass.update_time = updateTime;
}

// Both callbacks hold a reference to structure, which must therefore outlive feeds and progress.
void WordUtil::InstallHomeworkFeed(WordStructStore& structure, WordHomeworkProgress& progress,
                                   HomeworkStructFeeds& feeds) {
  feeds.wordStruct = [&structure](const CString& homeworkId, const std::string& replyJson) {
    if (structure.LoadHomeworkStruct(CString(replyJson.c_str()), homeworkId) != 0) {
      VEK_LOG(LOG_WARNING, "homework %s: word structure refused, word set kept", homeworkId.GetString());
    }
  };
  // A completed attempt's synchronised rates and times become the pass's the result shows.
  progress.SetListener([&structure](int index, const WordHomeworkProgressRecord& record) {
    structure.SetPassProgress(index, record.homeworkId, record.useTime, record.completeRate, record.scoreRate,
                              record.updateTime);
  });
}

void WordStructStore::ResetForTest() {
  vek::MutexLock lock(m_lock);
  m_words.clear();
  m_questions.clear();
  m_questionTypes.clear();
  m_scoreLists.clear();
  m_materialRows.clear();
  m_homeworkId.Empty();
}

// ---------------------------------------------------------------------------------------------
// WordListStore
// ---------------------------------------------------------------------------------------------

std::vector<WordListCatalog> WordListStore::CopyCatalogs() const {
  vek::MutexLock lock(m_lock);
  return m_catalogs;
}

std::shared_ptr<const WordPracData> WordListStore::FindIndexed(int wordId) const {
  vek::MutexLock lock(m_lock);
  auto it = m_index.find(wordId);
  if (it == m_index.end()) return nullptr;
  // Returns a fresh copy, so the caller can read it without the lock and does not see later
  // changes.
  return std::make_shared<const WordPracData>(*it->second);
}

int WordListStore::GetUnitId() const {
  vek::MutexLock lock(m_lock);
  return m_unitId;
}

std::vector<SixFieldRow> WordListStore::CopyMaterialRows() const {
  vek::MutexLock lock(m_lock);
  return m_materialRows;
}

// Leaves the index alone: FindIndexed and GetGrasp keep answering from the old one until it is
// rebuilt. Replace changes both together.
void WordListStore::SetCatalogs(std::vector<WordListCatalog> catalogs) {
  vek::MutexLock lock(m_lock);
  m_catalogs = std::move(catalogs);
}

// The caller must hold m_lock. The index stores copies of the words, not pointers into the
// catalogs, so replacing the catalogs cannot leave it dangling. When an id occurs in several
// catalogs, the last one wins.
void WordListStore::RebuildIndexLocked(const std::vector<WordListCatalog>& catalogs) {
  m_index.clear();
  for (const WordListCatalog& catalog : catalogs) {
    for (const WordPracData& word : catalog.words) m_index[word.id] = std::make_shared<WordPracData>(word);
  }
}

void WordListStore::RebuildIndex(const std::vector<WordListCatalog>& catalogs) {
  vek::MutexLock lock(m_lock);
  RebuildIndexLocked(catalogs);
}

void WordListStore::Replace(std::vector<WordListCatalog> catalogs, int unitId, std::vector<SixFieldRow> materialRows) {
  vek::MutexLock lock(m_lock);
  // Indexed before the move, which takes the words out of the parameter. One lock covers all four
  // members, so no reader sees new catalogs with the old unit id.
  RebuildIndexLocked(catalogs);
  m_catalogs = std::move(catalogs);
  m_unitId = unitId;
  m_materialRows = std::move(materialRows);
}

void WordListStore::MarkGrasped(const std::vector<int>& wordIds) {
  // The set is built before locking and makes each test quick. Only the catalogs are changed;
  // index look-ups show the new grasp after RefreshGrasp.
  const std::set<int> ids(wordIds.begin(), wordIds.end());
  vek::MutexLock lock(m_lock);
  for (WordListCatalog& catalog : m_catalogs) {
    for (WordPracData& word : catalog.words) {
      if (ids.count(word.id) != 0) word.grasp = 1;
    }
  }
}

void WordListStore::SetCollect(int wordId, int collect) {
  vek::MutexLock lock(m_lock);
  for (WordListCatalog& catalog : m_catalogs) {
    for (WordPracData& word : catalog.words) {
      if (word.id == wordId) {
        word.collect = collect;
        // Leaves only the inner loop: the first match in each catalog is updated, and the search
        // goes on because a word can stand in several catalogs.
        break;
      }
    }
  }
}

void WordListStore::SetWordScore(int wordId, double point, const CString& link) {
  // Score and link change together under the lock, in each catalog that lists the word. The index
  // copies keep the old values until a rebuild.
  vek::MutexLock lock(m_lock);
  for (WordListCatalog& catalog : m_catalogs) {
    for (WordPracData& word : catalog.words) {
      if (word.id == wordId) {
        word.point = point;
        word.link = link;
        break;
      }
    }
  }
}

int WordListStore::CountWords(int& total, int& notGrasped) const {
  vek::MutexLock lock(m_lock);
  // Both outputs are reset, so no catalogs gives 0 and 0. A word listed in two catalogs counts
  // twice.
  total = 0;
  notGrasped = 0;
  for (const WordListCatalog& catalog : m_catalogs) {
    total += static_cast<int>(catalog.words.size());
    for (const WordPracData& word : catalog.words) notGrasped += word.grasp == 0 ? 1 : 0;
  }
  return 0;
}

int WordListStore::GetGrasp(int wordId) const {
  vek::MutexLock lock(m_lock);
  auto it = m_index.find(wordId);
  // Zero stands both for a word not yet grasped and for one not in the index.
  return it == m_index.end() ? 0 : it->second->grasp;
}

bool WordListStore::HasCatalogs() const {
  vek::MutexLock lock(m_lock);
  return !m_catalogs.empty();
}

std::map<int, int> WordListStore::RefreshGrasp(const std::vector<int>& wordIds) {
  vek::MutexLock lock(m_lock);
  // Rebuilding first brings in changes that MarkGrasped made to the catalogs alone. Doing it under
  // the same lock as the look-ups keeps all answers from one state.
  RebuildIndexLocked(m_catalogs);
  std::map<int, int> out;
  for (int id : wordIds) {
    auto it = m_index.find(id);
    // Each requested id gets an entry. If only word 5 is listed, with grasp 1, asking for 5 and 9
    // returns 1 for 5 and 0 for 9.
    out[id] = it == m_index.end() ? 0 : it->second->grasp;
  }
  return out;
}

void WordListStore::ResetForTest() {
  vek::MutexLock lock(m_lock);
  m_catalogs.clear();
  m_index.clear();
  m_unitId = 0;
  m_materialRows.clear();
}
