#pragma once
// The study context: what the student is studying now. Only the current resource id lives here
// yet (the resource whose tree the pages query); the pages that own the rest of the context
// extend this class.
#include <mutex>
#include <vector>

#include "platform/mfc/cstring.h"

// A book of the active resource's book list: its id and the resource it belongs to.
struct BookItem {
  int id = 0;
  CString resource_id;
};

class CStudyContext {
 public:
  // The one context, built on first use (thread-safe) and kept until the process ends.
  static CStudyContext* GetInstance();

  // A copy of the current resource id; empty when none was chosen.
  CString GetCurrentValue() const;
  void SetCurrentValue(const CString& resId);

  // The resource ids the study centre's item selector chose: the first for the types "1", "88"
  // and "12", the second for the columns of the level-1 groups "2", "3" and "5" (also the
  // special-training key), the third for the follow, practice and listening types.
  void SetSelectedResourceIds(const CString& first, const CString& second, const CString& third);
  CString GetFirstSelectedId() const;
  CString GetCurrentKey() const;  // the second selected id
  CString GetThirdSelectedId() const;
  // The selected resource id a module type belongs to; "" for other types
  // (client/db/study_context_module.cpp: it reads the column table).
  CString GetModuleResourceId(const CString& typeId) const;

  // The book list of the active resource (replaced as a whole by the catalogue requests).
  void SetBooks(std::vector<BookItem> books);
  // The resource id of the book with that id; "" when the list holds no such book.
  CString GetBookResourceId(int bookId) const;

 private:
  CStudyContext() = default;
  mutable std::mutex lock_;
  CString current_;
  CString selected_[3];
  std::vector<BookItem> books_;
};
