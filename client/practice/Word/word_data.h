#pragma once
// The word module's records, their JSON readers and the run's two word stores (WordStores, kept
// in the application context) through which the word requests, the homework loader, the notebook
// page and the word windows hand words to each other; each is handed the stores at construction.
//
// Texts are narrow CString values; a text read "converted" goes through
// CStringUtil::Utf8ToAnsiString, the others keep the bytes the JSON gave.
//
// Both stores are written by pool jobs while windows read them: each store has one lock, and its
// operations hand out copies (SelectScoreList excepted: the practice-again path writes through
// the shared list it returns).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "client/core/job_services.h"
#include "client/core/word_homework_progress.h"
#include "client/db/paper_items.h"
#include "client/server/score_records.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

class EngineHostWatch;
struct cJSON;
class WordStructStore;
class WordListStore;
struct HomeworkStructFeeds;

// One practice question of a word.
struct WordQuestion {
  int id = 0;
  CString content;
  CString translate;
  int question_type = 0;
  CString type_name;
  CString phonics;
  CString stem;
  CString audio_url;
  CString option;
  CString answer;
  CString answer_text;
  int word_id = 0;
  CString word;
  int run = -1;    // position within its run of consecutive questions of one type
  int index = -1;  // position in the whole list
  int finish = 0;
  int state = 0;
  unsigned char flag = 0;
};

// One word with its questions.
struct WordExData {
  int id = 0;
  CString content;
  CString translate;
  CString eg;
  CString audio_url;
  int audio_size = 0;
  CString phonics;
  CString engine_type;
  CString engine_area;
  CString mark_type;
  int material_id = 0;
  CString image_url;
  int grasp = 0;
  int wrong_count = 0;
  std::vector<WordQuestion> questions;
};

// One word of a unit's word list.
struct WordPracData {
  int id = 0;
  WordExData ex;
  int grasp = 0;
  int collect = 0;
  double point = 0;
  CString link;
  CString xml_link;
  int in_class = 0;
  int material_id = 0;
  int position = 0;
};

struct WordListCatalog {
  int catalog_id = 0;
  CString name;
  std::vector<WordPracData> words;
};

struct WordNotebookData {
  double point = 0.0;
  CString link;
  CString create;
  int in_notebook = 1;
  std::shared_ptr<WordExData> ex;
};

// One page of the new-word notebook; items hold the page in reverse reply order.
struct WordNotebookData_Group {
  int count = 0;
  int offset = 0;
  CString create;  // the largest "create" seen so far (compared as text)
  std::vector<std::shared_ptr<WordNotebookData>> items;
};

struct WordQuestionTypeCount {
  CString type_name;
  int count = 0;
  int question_type = 0;
};

// What a word window reads of a scoring route's reply (the WM_COPYDATA JSON text of an engine task
// message): "id", "task" and the content's "msgcode", "resultxml", "resultfs" (a number or a
// decimal text), "wav_url", "xml_url", "wav_file_id", "xml_file_id" (a number is read as its
// decimal text).
struct EngineScoreMessage {
  CString id;
  CString task;
  int msgcode = 0;
  CString resultxml;
  double resultfs = 0;
  CString wavUrl;
  CString xmlUrl;
  CString wavFileId;
  CString xmlFileId;
};

// The per-pass score records of a homework's score detail.
using QuesScore = WordAnswerRecord;
using QuesScoreList = HomeworkDetailRecord;

namespace WordUtil {

// Readers of a service reply's word and question objects (cJSON); missing keys read as 0 or "".
WordExData ReadWordExData(const cJSON* object);
WordQuestion ReadWordQuestion(const cJSON* object);
// The same records from an element of a word homework's "word" or "word_question" array
// (RapidJSON); "audio_size" and "image_url" are not read from a homework word.
WordExData ReadHomeworkWordExData(const rapidjson::Value& value);
WordQuestion ReadHomeworkWordQuestion(const rapidjson::Value& value);

// A word homework's structure text: appends its words and questions (run and index set).
// 0 when read, -1 for an empty or "[]" text, a text without the two arrays, or a word element
// that is the number 0 (what was read before stays appended).
int ParseWordStruct(const CString& text, std::vector<WordExData>& words, std::vector<WordQuestion>& questions);

// "[" + the ids in decimal joined by "," + "]".
CString JoinIds(const std::vector<int>& ids);

// Fills the word homework's structure hand-over of the feeds handed (the run's,
// HomeworkStructFeeds::wordStruct): the structure reply's text goes to the run's
// WordStructStore::LoadHomeworkStruct (the store outlives the feed), and makes the set follow each
// record written into the run's homework progress handed (its listener). The other feeds stay.
void InstallHomeworkFeed(WordStructStore& structure, WordHomeworkProgress& progress, HomeworkStructFeeds& feeds);

// ---- the word routes (word_requests.cpp) ----------------------------------------------------
// Each sends "sn", "token" (requests.Token()) and its own parameters through requests.Send, blocks
// for the reply (call them on pool jobs) and touches no window; a "resource_id" is the current one
// of the study context the request services carry (requests.study; none: the active item's). 0 on
// success; -1 when no reply came, the service code was not 0 or the body is not JSON, and then
// nothing is changed.

// "g/word/struct": replaces the words of the store (questions with "word_id" 0 get their word's
// id). The service message goes to msg.
int RequestWordStruct(const JobServices::Requests& requests, const std::vector<int>& wordIds, CString& msg,
                      WordStructStore& structure);
// "g/set/word-list": replaces the list store's catalogs, index, unit id and material rows (a word
// without "struct" is left out of its catalog; its material row stays).
int RequestWordList(const JobServices::Requests& requests, int unitId, CString& msg, WordListStore& list);
// "g/word/master": rate = the reply's "rate" x 100, truncated.
int RequestMasterRate(const JobServices::Requests& requests, const std::vector<int>& wordIds, int unitId, int& rate);
// -1 without a request for material id 0; else SetNotebookWords of that one id.
int AddToNotebook(const JobServices::Requests& requests, int materialId, int add);
// "g/word/add-new": add 1 adds the words ("add_new" = the number 0), any other add removes them.
int SetNotebookWords(const JobServices::Requests& requests, const std::vector<int>& materialIds, int add);
// "g/word/new-notebook": fills page (offset, count, items newest first, the largest create).
int RequestNewNotebook(const JobServices::Requests& requests, int offset, int limit, const CString& create,
                       const std::shared_ptr<WordNotebookData_Group>& page);
// "g/word/is-in-notebook" for the keys of isIn: isIn[material id] = "is_in".
int QueryInNotebook(const JobServices::Requests& requests, std::map<int, int>& isIn);
// "g/word/score-report" of one spoken word ("mark_service" 0 while the run scores while recording:
// streamScore, the caller's score services' StreamScoreOn).
int ReportWordScore(const JobServices::Requests& requests, int wordId, int materialId, double point,
                    const CString& audioFileUrl, const CString& audioFileId, const CString& xmlFileUrl,
                    const CString& xmlFileId, bool streamScore);
// The material resources of the page's words fetched ("g/set/material-res") and stored. 1.
int SaveNotebookMaterialRes(const JobServices::Requests& requests, const std::shared_ptr<WordNotebookData_Group>& page);
// The material resources of the rows (first text = material id) fetched and the received rows
// stored (PPRResMtl). The request's code.
int SaveMaterialRes(const JobServices::Requests& requests, std::vector<SixFieldRow> rows);

// The reply readers of the routes above (also the fuzz targets' entry): false, with the outputs
// untouched, when the body is not JSON. ReadWordStructReply: -1 not JSON, 0 no "data" array
// (words untouched), 1 read.
int ReadWordStructReply(const CString& body, std::vector<WordExData>& words);
bool ReadWordListReply(const CString& body, std::vector<WordListCatalog>& catalogs, std::vector<SixFieldRow>& materialRows);
bool ReadNotebookReply(const CString& body, int offset, WordNotebookData_Group& page);
bool ReadInNotebookReply(const CString& body, std::map<int, int>& isIn);
bool ReadMasterRateReply(const CString& body, int& rate);
// A scoring route's reply: false, with the record untouched, for a text that is not a JSON object
// (a missing content reads as empty members). A "resultmark" read is no longer watched by the
// watch given (the window's score services' hostWatch; null: nothing is told).
bool ReadScoreMessage(const std::string& text, EngineScoreMessage& out, EngineHostWatch* watch);

}  // namespace WordUtil

// The words of the set in practice: what the word requests and the homework loader leave for the
// practice, result, detail windows and the homework page.
class WordStructStore {
 public:
  std::vector<WordExData> CopyWords() const;
  std::vector<WordQuestion> CopyQuestions() const;
  std::vector<WordQuestionTypeCount> CopyQuestionTypes() const;
  std::vector<SixFieldRow> CopyMaterialRows() const;
  std::vector<std::shared_ptr<QuesScoreList>> CopyScoreLists() const;  // the shared lists
  void SetWords(std::vector<WordExData> words);
  void SetQuestions(std::vector<WordQuestion> questions);

  void CountQuestionTypes();
  void CollectMaterialIds();
  void ClearScoreLists();
  void InitScoreLists();
  void MergeScoreLists(const std::vector<std::shared_ptr<QuesScoreList>>& lists);
  void MergeScoreList(const std::shared_ptr<QuesScoreList>& from, int position);
  // The pass a result shows; the list itself, shared with the store.
  std::shared_ptr<QuesScoreList> SelectScoreList(bool secondPassAllowed) const;
  // Every word's grasp from the unit's list store (nothing when that holds no catalogs).
  void ApplyGrasp(std::vector<WordExData>& words, WordListStore& list) const;

  // What the homework loader hands over for a word homework. The structure text: words and
  // questions replaced by what ParseWordStruct reads, then the type counts rebuilt and the
  // material rows appended; a refused text leaves the store as it was. ParseWordStruct's result.
  // The homework's id is kept with it (HomeworkId) so that a page of another homework takes
  // nothing of this set.
  int LoadHomeworkStruct(const CString& text, const CString& homeworkId = CString());
  // The homework whose structure the store holds ("" before any and for a set loaded without one).
  CString HomeworkId() const;
  // The homework's score detail: the two passes made afresh, then the attempts merged in order.
  void LoadHomeworkScores(const std::vector<std::shared_ptr<QuesScoreList>>& attempts);
  // A synchronised attempt of the homework: the pass at that position takes its use time,
  // completion and score rates and update time (its answers and sequence id stay). Nothing for
  // another homework's attempt or a position without a pass.
  void SetPassProgress(int position, const CString& homeworkId, int useTime, double completeRate, double scoreRate,
                       const CString& updateTime);

  // Test hook: empties every member.
  void ResetForTest();

 private:
  mutable vek::Mutex m_lock;
  std::vector<WordExData> m_words;
  std::vector<WordQuestion> m_questions;
  std::vector<WordQuestionTypeCount> m_questionTypes GUARDED_BY(m_lock);
  std::vector<std::shared_ptr<QuesScoreList>> m_scoreLists GUARDED_BY(m_lock);
  std::vector<SixFieldRow> m_materialRows GUARDED_BY(m_lock);
  CString m_homeworkId GUARDED_BY(m_lock);
};

// The unit's word list: what the unit's opener leaves for the list window, the practice and
// detail windows.
class WordListStore {
 public:
  std::vector<WordListCatalog> CopyCatalogs() const;
  std::shared_ptr<const WordPracData> FindIndexed(int wordId) const;  // a copy from the index
  int GetUnitId() const;
  std::vector<SixFieldRow> CopyMaterialRows() const;

  void SetCatalogs(std::vector<WordListCatalog> catalogs);
  void RebuildIndex(const std::vector<WordListCatalog>& catalogs);
  // Catalogs, index, unit id and material rows replaced together.
  void Replace(std::vector<WordListCatalog> catalogs, int unitId, std::vector<SixFieldRow> materialRows);
  void MarkGrasped(const std::vector<int>& wordIds);
  void SetCollect(int wordId, int collect);
  void SetWordScore(int wordId, double point, const CString& link);
  int CountWords(int& total, int& notGrasped) const;
  int GetGrasp(int wordId) const;
  bool HasCatalogs() const;
  // The index rebuilt from the catalogs, then the grasp of each id (0 when absent).
  std::map<int, int> RefreshGrasp(const std::vector<int>& wordIds);

  void ResetForTest();

 private:
  void RebuildIndexLocked(const std::vector<WordListCatalog>& catalogs) REQUIRES(m_lock);

  mutable vek::Mutex m_lock;
  std::vector<WordListCatalog> m_catalogs;
  std::map<int, std::shared_ptr<WordPracData>> m_index GUARDED_BY(m_lock);
  int m_unitId = 0;
  std::vector<SixFieldRow> m_materialRows GUARDED_BY(m_lock);
};

// The run's word stores: one of the application context (client/app/app_context.h), which
// outlives the word windows, their handlers and jobs; each is handed it by reference at
// construction. Beside the set and the list: the homework's progress the score synchronisation
// writes (progress, which the set follows through the listener its homework feed installs). Tests
// make their own.
struct WordStores {
  WordStructStore structure;
  WordListStore list;
  WordHomeworkProgress progress;
};
