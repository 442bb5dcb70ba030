/*
 * Keeps the practice's columns, units and sets for several threads behind one lock. Getters copy
 * the vector while holding the lock, and units and sets are shared pointers to const objects, so a
 * reader can go on using its copy after a setter has replaced the list.
 */
#include "client/core/cc_paper_items.h"

const CcPaperItemList& CcPaperItemList::Of(const CcPaperItemList* list) {
  static const auto* none = new CcPaperItemList;  // never written: it is only handed as const
  return list != nullptr ? *list : *none;
}

CString CcPaperColumn::IconPath() const {
  CString path;
  path.Format("CcPaper\\Icon_Cc%d.png", id);
  return path;
}

std::vector<CcPaperColumn> CcPaperItemList::Columns() const {
  vek::MutexLock lock(lock_);
  return columns_;
}

void CcPaperItemList::SetColumns(std::vector<CcPaperColumn> columns) {
  vek::MutexLock lock(lock_);
  columns_ = std::move(columns);
}

std::vector<std::shared_ptr<const CcPaperUnit>> CcPaperItemList::Units() const {
  vek::MutexLock lock(lock_);
  return units_;
}

void CcPaperItemList::SetUnits(std::vector<std::shared_ptr<const CcPaperUnit>> units) {
  vek::MutexLock lock(lock_);
  units_ = std::move(units);
}

std::vector<std::shared_ptr<const CcPaperSet>> CcPaperItemList::Sets() const {
  vek::MutexLock lock(lock_);
  return sets_;
}

void CcPaperItemList::SetSets(std::vector<std::shared_ptr<const CcPaperSet>> sets) {
  vek::MutexLock lock(lock_);
  sets_ = std::move(sets);
}

bool CcPaperItemList::ReplaceQuestions(const CString& setId, std::vector<LRQues> questions) {
  vek::MutexLock lock(lock_);
  for (auto& set : sets_) {
    if (set->id != setId) continue;
    // Readers may hold the old set, so it is never edited: a copy gets the new questions and takes
    // over the slot, while earlier copies of the list keep the former set.
    auto changed = std::make_shared<CcPaperSet>(*set);
    changed->questions = std::move(questions);
    set = std::move(changed);
    return true;
  }
  return false;
}
