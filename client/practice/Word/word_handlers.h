#pragma once
// The handlers of the word list and word detail windows, and the opener of a unit's word list.
//
// CWordListHandler: the word groups of one unit (a copy of the run's list store's catalogs taken
// when the handler is built) and the unit's row, with the counts of the unit header.
// CWordDetailHandler: the words the detail window pages through, taken from the unit's word list,
// from a finished practice or from a notebook page; it reports a spoken word's score and changes
// the notebook. Its entries are shared records the window reads on the UI thread; ReportScore
// (run on a pool job) changes them under the handler's lock.
// CWordShareHandler: loads a unit's word list behind the loading window and opens the list
// window (1299).
// The stores are the run's (WordStores, which outlive the handlers and their jobs), the openers the
// window's, handed at construction.
#include <map>
#include <memory>
#include <vector>

#include "client/core/study_context.h"
#include "client/core/window_openers_front.h"
#include "client/db/word_struct_table.h"
#include "client/practice/Word/word_handler.h"
#include "platform/base/mutex.h"
#include "platform/win/window.h"

namespace DuiLib {
class CControlUI;
}

class CWordListHandler : public CWordBaseHandler {
 public:
  // Over a copy of the list store's catalogs and the run's study context (which outlives it).
  CWordListHandler(const WordListStore& list, const CStudyContext& study);

  // The unit id and the unit's row of table wordstruct.
  void SetUnit(int unitId);
  // Over every catalog's words: the total and those with grasp 0.
  void CountWords(int& notMastered, int& total) const;
  void GetUnmasteredWords(std::vector<WordPracData>& out) const;
  void GetAllWords(std::vector<WordPracData>& out) const;
  // The unit has saved practice rows and at least one unfinished.
  bool IsUnitInProgress() const;
  // The unit row's name; when empty, the study context's unit name (UTF-8 converted).
  CString GetUnitName() const;
  const std::vector<WordListCatalog>& Catalogs() const { return m_catalogs; }
  const WordStructRow& Unit() const { return m_unit; }

 private:
  std::vector<WordListCatalog> m_catalogs;
  WordStructRow m_unit;
  const CStudyContext& m_study;
};

// What the detail window reports for a spoken word.
struct ScoreReport {
  int materialId = 0;
  double point = 0;
  CString recordLink;  // the recording's URL as the window keeps it
  CString audioFileUrl;
  CString audioFileId;
  CString xmlFileUrl;
  CString xmlFileId;
};

class CWordDetailHandler : public CWordBaseHandler {
 public:
  explicit CWordDetailHandler(WordStores& stores) : m_stores(stores) {}

  // Fills the entries by list kind (compared exactly): "WordList" the ids from the list store's
  // catalogs (first catalog holding each id); "WordResult" the words of the set's store with those
  // material ids, collect from marks; "NewNotebook" the notebook page's items in list order. Any
  // other kind loads nothing; ids that match nothing are skipped without a position. The
  // notebook page is kept (ReportScore updates its items).
  void LoadWords(std::shared_ptr<WordNotebookData_Group> notebook, const std::vector<int>& ids,
                 const CString& listKind, const std::map<int, int>& marks);
  int Count() const;
  // The shared entry of a material id / of a position; null when there is none.
  std::shared_ptr<WordPracData> GetEntry(int materialId) const;
  std::shared_ptr<WordPracData> GetEntryAt(int position) const;
  // A copy of the entry's word, or an empty one.
  WordExData GetWordExData(int materialId) const;
  // Reports the score (WordUtil::ReportWordScore: the word id, or the material id for a word
  // without one); on success the entry, and the list store (word id) or the notebook page's items
  // (no word id), take the point and the link. -1 without a request for a material id without
  // entry; else the request's result. streamScore: the run's score-while-recording switch (the
  // request's "mark_service").
  int ReportScore(const ScoreReport& report, bool streamScore);
  // WordUtil::AddToNotebook on the pool; nobody waits for it.
  void SetNotebookAsync(int materialId, int inNotebook);

  // The window's page items, by position and by material id.
  void RegisterItem(int position, int materialId, DuiLib::CControlUI* item);
  DuiLib::CControlUI* ItemAt(int position) const;
  DuiLib::CControlUI* ItemOf(int materialId) const;

 private:
  void Append(std::shared_ptr<WordPracData> entry, int& position) REQUIRES(m_lock);

  WordStores& m_stores;
  mutable vek::Mutex m_lock;
  std::vector<std::shared_ptr<WordPracData>> m_entries GUARDED_BY(m_lock);
  std::map<int, std::shared_ptr<WordPracData>> m_byPosition GUARDED_BY(m_lock);
  std::map<int, std::shared_ptr<WordPracData>> m_byMaterial GUARDED_BY(m_lock);
  std::map<int, DuiLib::CControlUI*> m_itemsByPosition GUARDED_BY(m_lock);
  std::map<int, DuiLib::CControlUI*> m_itemsById GUARDED_BY(m_lock);
  int m_count GUARDED_BY(m_lock) = 0;
  std::shared_ptr<WordNotebookData_Group> m_notebook GUARDED_BY(m_lock);
};

class CWordShareHandler {
 public:
  // The unit's list requests go through the request services handed (a copy).
  CWordShareHandler(WordListStore& list, const WindowOpeners& openers, const JobServices::Requests& requests)
      : m_list(list), m_openers(openers), m_requests(requests) {}

  // Loads the unit's word list on the pool (WordUtil::RequestWordList, then the words' material
  // resources stored) while the loading window runs over the main window; then posts 1299 with
  // the unit id (wordContext.unitId) to the main window, or shows the toast "数据异常, 请重试".
  // The loading window's code (0 when the list window was asked for).
  int OpenWordList(int unitId) const;

 private:
  WordListStore& m_list;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
};
