#pragma once
// The study context: the catalogue the student works in (books, units and modules of the current
// resource, grades, classes, the study centre's columns, the extra-module switches) and the
// current selections. The run has one (MainFrameFeeds::study), handed by reference to what reads
// it: the catalogue requests fill it; the study pages, the main window and the word practice read
// it. One lock guards everything; lists are handed out as copies whose elements are shared.
#include <functional>
#include <map>
#include <vector>

#include "client/core/study_records.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

class CStudyContext {
 public:
  CStudyContext() = default;
  CStudyContext(const CStudyContext&) = delete;
  CStudyContext& operator=(const CStudyContext&) = delete;

  // ---- books ----
  void ClearBooks();
  // Replaces the first book with the same id (at its place), else appends.
  void AddOrReplaceBook(const BookItem& book);
  void UpsertBook(const BookItem& book) { AddOrReplaceBook(book); }
  // The first book with that id; null for an id of 0 or less or when none has it.
  BookPtr FindBook(int id) const;
  BookPtr FirstBook() const;
  std::vector<BookPtr> GetBooks() const;
  // The resource id of the first book with that id; "" when none has it.
  CString GetBookResourceId(int bookId) const;
  // The books' names in list order, each once.
  std::vector<CString> GetBookNames() const;

  // ---- units ----
  void ClearUnits();
  void AddOrReplaceUnit(const UnitItem& unit);
  void UpsertUnit(const UnitItem& unit) { AddOrReplaceUnit(unit); }
  UnitPtr FindUnit(int id) const;
  UnitPtr FirstUnit() const;
  int IndexOfUnit(int id) const;  // -1 when none has it
  UnitPtr NextUnit(int id) const;
  UnitPtr PreviousUnit(int id) const;
  UnitPtr PrevUnit(int id) const { return PreviousUnit(id); }
  std::vector<UnitPtr> GetUnits() const;

  // ---- modules ----
  void ClearModules();
  void AddOrReplaceModule(const ModuleItem& module);
  void UpsertModule(const ModuleItem& module) { AddOrReplaceModule(module); }
  ModulePtr FindModule(int id) const;
  std::vector<ModulePtr> GetModules() const;

  // ---- grades and classes (cleared first, then appended) ----
  void ClearGrades();
  void AddGrade(const GradeItem& grade);
  std::vector<GradePtr> GetGrades() const;
  GradePtr FindGrade(int id) const;
  void ClearClasses();
  void AddClass(const ClassItem& item);
  bool HasClasses() const;
  std::vector<ClassPtr> GetClasses() const;

  // ---- columns: tag 1 in one map, every other tag in the other, by resource id ----
  void SetColumns(int tag, const CString& resId, std::vector<ColumnPtr> list);
  // A copy of the stored list; empty (and nothing created) when none is stored.
  std::vector<ColumnPtr> GetColumns(const CString& resId, int tag) const;
  ColumnPtr FindColumn(int tag, const CString& resId, int columnId) const;

  // ---- extra modules ----
  ExpandModule GetExpandModule() const;
  void SetExpandModule(const ExpandModule& modules);

  // ---- selections ----
  // A copy of the current resource id; empty when none was chosen.
  CString GetCurrentValue() const;
  void SetCurrentValue(const CString& resId);
  int GetCurrentKind() const;
  // Sets the current resource id and kind (the main window and the study centre).
  void SetCurrentResource(const CString& resId, int kind);
  // The resource ids the study centre's item selector chose: the first for the types "1", "88"
  // and "12", the second for the columns of the level-1 groups "2", "3" and "5" (also the
  // special-training key), the third for the follow, practice and listening types.
  void SetSelectedResourceIds(const CString& first, const CString& second, const CString& third);
  CString GetFirstSelectedId() const;
  CString GetCurrentKey() const;  // the second selected id
  CString GetThirdSelectedId() const;
  // The three selections one by one: the mock-test grade (first), the special-training grade
  // (second) and the textbook book (third).
  void SetMnksGradeResId(const CString& resId);
  CString GetMnksGradeResId() const { return GetFirstSelectedId(); }
  void SetZxGradeResId(const CString& resId);
  CString GetZxGradeResId() const { return GetCurrentKey(); }
  void SetTbBookResId(const CString& resId);
  CString GetTbBookResId() const { return GetThirdSelectedId(); }

  // Column type codes: textbook practice ("159", "4", "9", "5", "104", "92", "127", "10"),
  // special training (the column table's row of that level-2 id has the level-1 id "3", "2" or
  // "5", as the installed column-group lookup gives it) and mock tests ("1", "88", "12").
  static bool IsTbType(const CString& typeId);
  static bool IsZxType(const CString& typeId);
  static bool IsMnksType(const CString& typeId);
  // The selected resource id a column type belongs to, the first test that matches in the order
  // textbook, special training, mock test; "" for other types.
  CString GetResIdForType(const CString& typeId) const;
  CString GetModuleResourceId(const CString& typeId) const { return GetResIdForType(typeId); }

  // The level-1 id of a level-2 column code ("" when the column is unknown). The column table is
  // the database's (client/db/study_column_lookup.h); the start-up installs its lookup. Without
  // one no code is special training.
  using ColumnGroupLookup = std::function<CString(const CString& level2Id)>;
  static void SetColumnGroupLookup(ColumnGroupLookup lookup);

 private:
  mutable vek::Mutex lock_;
  std::vector<BookPtr> books_ GUARDED_BY(lock_);
  std::vector<UnitPtr> units_ GUARDED_BY(lock_);
  std::vector<ModulePtr> modules_ GUARDED_BY(lock_);
  std::vector<GradePtr> grades_ GUARDED_BY(lock_);
  std::vector<ClassPtr> classes_ GUARDED_BY(lock_);
  std::map<CString, std::vector<ColumnPtr>> columnsTag1_ GUARDED_BY(lock_);
  std::map<CString, std::vector<ColumnPtr>> columnsOther_ GUARDED_BY(lock_);
  CString selected_[3];
  CString current_ GUARDED_BY(lock_);
  int currentKind_ GUARDED_BY(lock_) = 0;
  ExpandModule expand_ GUARDED_BY(lock_);
};
