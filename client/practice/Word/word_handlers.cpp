/*
 * Supplies the word list and word detail windows with their words and carries score results back.
 * The list handler works on a copy of the catalogs, so its counts stay as they were at
 * construction while the run's store moves on. The detail handler turns one of three sources into
 * shared entries indexed by position and by material id; a report sends the score first and then
 * writes it to the entry and to the list store or notebook page. The share handler fills the list
 * store on the pool before it asks for the list window.
 */
#include "client/practice/Word/word_handlers.h"

#include <utility>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/core/window_messages.h"
#include "client/db/word_prac_hist_table.h"

// ---------------------------------------------------------------------------------------------
// CWordListHandler

CWordListHandler::CWordListHandler(const WordListStore& list, const CStudyContext& study)
    : m_catalogs(list.CopyCatalogs()), m_study(study) {}

// Call this before IsUnitInProgress and GetUnitName, which go by the id and the row stored here.
void CWordListHandler::SetUnit(int unitId) {
  m_unitId = unitId;
  m_unit = CWordStructTable::getById(unitId);
}

void CWordListHandler::CountWords(int& notMastered, int& total) const {
  notMastered = 0;
  total = 0;
  for (const WordListCatalog& catalog : m_catalogs) {
    for (const WordPracData& word : catalog.words) {
      ++total;
      if (word.grasp == 0) ++notMastered;
    }
  }
}

void CWordListHandler::GetUnmasteredWords(std::vector<WordPracData>& out) const {
  for (const WordListCatalog& catalog : m_catalogs) {
    for (const WordPracData& word : catalog.words) {
      if (word.grasp == 0) out.push_back(word);
    }
  }
}

void CWordListHandler::GetAllWords(std::vector<WordPracData>& out) const {
  for (const WordListCatalog& catalog : m_catalogs) out.insert(out.end(), catalog.words.begin(), catalog.words.end());
}

bool CWordListHandler::IsUnitInProgress() const { return CWordPracHistTable::hasUnfinished(m_unitId); }

CString CWordListHandler::GetUnitName() const {
  // The table's name is returned as it is, while the study context's name is UTF-8 and has to be
  // converted. A unit known to neither gives an empty string.
  if (!m_unit.Name.IsEmpty()) return m_unit.Name;
  const UnitPtr unit = m_study.FindUnit(m_unitId);
  return unit ? CStringUtil::Utf8ToAnsiString(unit->unit_name.GetString()) : CString();
}

// ---------------------------------------------------------------------------------------------
// CWordDetailHandler

void CWordDetailHandler::Append(std::shared_ptr<WordPracData> entry, int& position) {
  // The position grows only here, so an id that matched nothing leaves no gap: for ids 5, 9, 7
  // with 9 unknown, 5 gets position 0 and 7 gets 1. If a material id comes twice, both entries
  // keep their positions and the later one answers the lookup by material id.
  entry->position = position;
  m_entries.push_back(entry);
  m_byPosition[position] = entry;
  m_byMaterial[entry->material_id] = entry;
  ++position;
}

void CWordDetailHandler::LoadWords(std::shared_ptr<WordNotebookData_Group> notebook, const std::vector<int>& ids,
                                   const CString& listKind, const std::map<int, int>& marks) {
  vek::MutexLock lock(m_lock);
  // Stored before the branches because the parameter is empty after the move; the notebook branch
  // reads the member instead.
  m_notebook = std::move(notebook);
  int position = 0;
  if (listKind == "WordList") {
    // found points into this local copy, so the copy has to live until make_shared has copied the
    // word.
    const std::vector<WordListCatalog> catalogs = m_stores.list.CopyCatalogs();
    for (int id : ids) {
      const WordPracData* found = nullptr;
      for (const WordListCatalog& catalog : catalogs) {
        for (const WordPracData& word : catalog.words) {
          if (word.id == id) {
            found = &word;
            break;
          }
        }
        if (found != nullptr) break;
      }
      if (found != nullptr) Append(std::make_shared<WordPracData>(*found), position);
    }
  } else if (listKind == "WordResult") {
    const std::vector<WordExData> words = m_stores.structure.CopyWords();
    for (int id : ids) {
      for (const WordExData& word : words) {
        if (word.material_id != id) continue;
        auto entry = std::make_shared<WordPracData>();
        entry->id = word.id;  // a result's word is reported by its word id
        entry->ex = word;
        entry->material_id = word.material_id;
        auto mark = marks.find(word.material_id);
        entry->collect = mark == marks.end() ? 0 : mark->second;
        Append(std::move(entry), position);
        break;
      }
    }
  } else if (listKind == "NewNotebook" && m_notebook) {
    for (const auto& item : m_notebook->items) {
      if (!item) continue;
      // The word id isn't assigned in this branch; ReportScore sends the material id for an entry
      // whose id is 0. An item without ex still takes a position, with an empty word.
      auto entry = std::make_shared<WordPracData>();
      if (item->ex) entry->ex = *item->ex;
      entry->material_id = entry->ex.material_id;
      entry->collect = item->in_notebook;
      entry->point = item->point;
      entry->link = item->link;
      Append(std::move(entry), position);
    }
  }
  m_count = static_cast<int>(m_entries.size());
}

int CWordDetailHandler::Count() const {
  vek::MutexLock lock(m_lock);
  return m_count;
}

std::shared_ptr<WordPracData> CWordDetailHandler::GetEntry(int materialId) const {
  vek::MutexLock lock(m_lock);
  auto it = m_byMaterial.find(materialId);
  return it == m_byMaterial.end() ? nullptr : it->second;
}

std::shared_ptr<WordPracData> CWordDetailHandler::GetEntryAt(int position) const {
  vek::MutexLock lock(m_lock);
  auto it = m_byPosition.find(position);
  return it == m_byPosition.end() ? nullptr : it->second;
}

WordExData CWordDetailHandler::GetWordExData(int materialId) const {
  vek::MutexLock lock(m_lock);
  auto it = m_byMaterial.find(materialId);
  return it == m_byMaterial.end() ? WordExData() : it->second->ex;
}

// The request runs without the lock, so the window's lookups don't wait for it; the shared pointer
// keeps the entry alive meanwhile.
int CWordDetailHandler::ReportScore(const ScoreReport& report, bool streamScore) {
  std::shared_ptr<WordPracData> entry = GetEntry(report.materialId);
  if (!entry) {
    VEK_LOG(LOG_ERROR, "fail to find materialid [%d]", report.materialId);
    return -1;
  }
  int wordId = 0;
  {
    vek::MutexLock lock(m_lock);
    wordId = entry->id;
  }
  // At most one of the two ids is non-zero: word id 12 with material 300 goes out as 12 and 0, an
  // entry with word id 0 as 0 and 300. A failed request returns before anything local changes.
  const int result = WordUtil::ReportWordScore(RequestServices(), wordId, wordId == 0 ? report.materialId : 0,
                                               report.point, report.audioFileUrl, report.audioFileId,
                                               report.xmlFileUrl, report.xmlFileId, streamScore);
  if (result != 0) return result;
  vek::MutexLock lock(m_lock);
  entry->point = report.point;
  entry->link = report.recordLink;
  entry->xml_link = report.xmlFileUrl;
  if (wordId != 0) {
    m_stores.list.SetWordScore(wordId, report.point, report.recordLink);
  } else if (m_notebook) {
    for (const auto& item : m_notebook->items) {
      if (item && item->ex && item->ex->material_id == report.materialId) {
        item->point = report.point;
        item->link = report.recordLink;
      }
    }
  }
  return result;
}

// The job captures values and not this, so it may outlast the handler. The entry's collect stays
// as it is.
void CWordDetailHandler::SetNotebookAsync(int materialId, int inNotebook) {
  WordJobs::Run("AddToNotebook", [materialId, inNotebook, requests = RequestServices()] {
    return WordUtil::AddToNotebook(requests, materialId, inNotebook);
  });
}

void CWordDetailHandler::RegisterItem(int position, int materialId, DuiLib::CControlUI* item) {
  vek::MutexLock lock(m_lock);
  m_itemsByPosition[position] = item;
  m_itemsById[materialId] = item;
}

DuiLib::CControlUI* CWordDetailHandler::ItemAt(int position) const {
  vek::MutexLock lock(m_lock);
  auto it = m_itemsByPosition.find(position);
  return it == m_itemsByPosition.end() ? nullptr : it->second;
}

DuiLib::CControlUI* CWordDetailHandler::ItemOf(int materialId) const {
  vek::MutexLock lock(m_lock);
  auto it = m_itemsById.find(materialId);
  return it == m_itemsById.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// CWordShareHandler

int CWordShareHandler::OpenWordList(int unitId) const {
  const HWND main = m_openers.MainWindow();
  // The job has its own openers and requests, so this handler may go while it runs; the list store
  // is held by reference and must outlive the job.
  const bool queued = WordJobs::Run("OpenWordList", [unitId, &list = m_list, openers = m_openers,
                                                     requests = m_requests] {
    CString msg;
    const int result = WordUtil::RequestWordList(requests, unitId, msg, list);
    // The words' scoring resources, so that each material finds its ppr resource id.
    if (result == 0) WordUtil::SaveMaterialRes(requests, list.CopyMaterialRows());
    openers.CloseLoading(result);
    return result;
  });
  // Without a queued job nothing would close the loading window, so it isn't opened and -1 leads
  // straight to the warning.
  const int result = queued ? m_openers.ShowLoading(main, 0, 0) : -1;
  if (result != 0) {
    m_openers.ShowWarning(main, 0, "数据异常, 请重试", 3000, 0, 100);
    return result;
  }
  auto request = std::make_unique<MainWndMsgParam>();
  request->wordContext.unitId = unitId;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_LIST, std::move(request));
  return 0;
}
