/*
 * Holds the books, units, modules, grades, classes and columns being studied, together with the
 * current and selected resource ids, and shares them between threads. Each access to this state
 * takes lock_, and getters return copies. List elements are shared pointers to const items: a
 * change puts in a new item instead of editing the old one, so a caller's pointer or list copy
 * stays valid and unchanged after a replace or clear. The type checks at the end decide which of
 * the three selected ids belongs to a type, one of them through a process-wide lookup that other
 * code installs.
 */
#include "client/core/study_context.h"

#include <algorithm>

#include "platform/base/mutex.h"

namespace {

// Replaces the first element whose key matches (at its place), else appends.
template <typename T, typename Key>
void Upsert(std::vector<std::shared_ptr<const T>>& list, const T& item, Key key) {
  // The copy becomes a new const element rather than overwriting the old one, because readers may
  // still hold the old pointer. The caller must already hold the lock that guards the list.
  auto element = std::make_shared<const T>(item);
  for (auto& existing : list) {
    if (key(*existing) == key(item)) {
      existing = std::move(element);
      return;
    }
  }
  list.push_back(std::move(element));
}

// Scans in list order, so the earliest of several equal ids wins. The returned pointer shares
// ownership and outlives a later clear of the list; null means not found.
template <typename T, typename Key>
std::shared_ptr<const T> FindFirst(const std::vector<std::shared_ptr<const T>>& list, int id, Key key) {
  for (const auto& element : list) {
    if (key(*element) == id) return element;
  }
  return nullptr;
}

int BookId(const BookItem& b) { return b.id; }
int UnitId(const UnitItem& u) { return u.unit_id; }
int ModuleId(const ModuleItem& m) { return m.module_id; }
int GradeId(const GradeItem& g) { return g.id; }
int ColumnId(const SetColV2& c) { return c.column_id; }

// The installed column-group lookup (CStudyContext::SetColumnGroupLookup).
struct ColumnGroupSlot {
  vek::Mutex lock;
  CStudyContext::ColumnGroupLookup lookup GUARDED_BY(lock);
};

// Built on first use, which C++ makes thread-safe, so a lookup can be installed even while other
// static objects are still being set up.
ColumnGroupSlot& GroupSlot() {
  static ColumnGroupSlot slot;
  return slot;
}

}  // namespace

// ---- books -----------------------------------------------------------------------------------

void CStudyContext::ClearBooks() {
  vek::MutexLock lock(lock_);
  books_.clear();
}

void CStudyContext::AddOrReplaceBook(const BookItem& book) {
  vek::MutexLock lock(lock_);
  // Ids of 0 or less are never looked up, so such books are always appended.
  if (book.id <= 0) {
    books_.push_back(std::make_shared<const BookItem>(book));
    return;
  }
  Upsert(books_, book, BookId);
}

BookPtr CStudyContext::FindBook(int id) const {
  if (id <= 0) return nullptr;
  vek::MutexLock lock(lock_);
  return FindFirst(books_, id, BookId);
}

BookPtr CStudyContext::FirstBook() const {
  vek::MutexLock lock(lock_);
  return books_.empty() ? nullptr : books_.front();
}

std::vector<BookPtr> CStudyContext::GetBooks() const {
  vek::MutexLock lock(lock_);
  return books_;
}

// Calls FindFirst directly because lock_ is already held here and FindBook would take it again. An
// unknown id gives the empty text.
CString CStudyContext::GetBookResourceId(int bookId) const {
  vek::MutexLock lock(lock_);
  BookPtr book = FindFirst(books_, bookId, BookId);
  return book ? book->resource_id : CString();
}

// Gives distinct names in the order of their first appearance: books named A, B, A yield A, B.
std::vector<CString> CStudyContext::GetBookNames() const {
  vek::MutexLock lock(lock_);
  std::vector<CString> names;
  for (const BookPtr& book : books_) {
    if (std::find(names.begin(), names.end(), book->name) == names.end()) names.push_back(book->name);
  }
  return names;
}

// ---- units -----------------------------------------------------------------------------------

void CStudyContext::ClearUnits() {
  vek::MutexLock lock(lock_);
  units_.clear();
}

void CStudyContext::AddOrReplaceUnit(const UnitItem& unit) {
  vek::MutexLock lock(lock_);
  Upsert(units_, unit, UnitId);
}

UnitPtr CStudyContext::FindUnit(int id) const {
  vek::MutexLock lock(lock_);
  return FindFirst(units_, id, UnitId);
}

UnitPtr CStudyContext::FirstUnit() const {
  vek::MutexLock lock(lock_);
  return units_.empty() ? nullptr : units_.front();
}

// The lock is released on return, so the index describes the list only as it was during the call.
// -1 means the id is unknown.
int CStudyContext::IndexOfUnit(int id) const {
  vek::MutexLock lock(lock_);
  for (size_t i = 0; i < units_.size(); ++i) {
    if (units_[i]->unit_id == id) return static_cast<int>(i);
  }
  return -1;
}

// IndexOfUnit takes lock_ itself, so it has to run before the lock is taken here; the index is
// then checked against the list's present size. With units 5, 7, 9, id 5 has index 0 and gives
// unit 7, while id 9 and an unknown id give null.
UnitPtr CStudyContext::NextUnit(int id) const {
  const int index = IndexOfUnit(id);
  vek::MutexLock lock(lock_);
  if (index < 0 || static_cast<size_t>(index) + 1 >= units_.size()) return nullptr;
  return units_[static_cast<size_t>(index) + 1];
}

UnitPtr CStudyContext::PreviousUnit(int id) const {
  const int index = IndexOfUnit(id);
  vek::MutexLock lock(lock_);
  // Index 0 has no predecessor and -1 is an unknown id, so one test covers both. The upper bound
  // keeps index - 1 inside the list.
  if (index <= 0 || static_cast<size_t>(index) > units_.size()) return nullptr;
  return units_[static_cast<size_t>(index) - 1];
}

std::vector<UnitPtr> CStudyContext::GetUnits() const {
  vek::MutexLock lock(lock_);
  return units_;
}

// ---- modules ---------------------------------------------------------------------------------

void CStudyContext::ClearModules() {
  vek::MutexLock lock(lock_);
  modules_.clear();
}

void CStudyContext::AddOrReplaceModule(const ModuleItem& module) {
  vek::MutexLock lock(lock_);
  Upsert(modules_, module, ModuleId);
}

ModulePtr CStudyContext::FindModule(int id) const {
  vek::MutexLock lock(lock_);
  return FindFirst(modules_, id, ModuleId);
}

std::vector<ModulePtr> CStudyContext::GetModules() const {
  vek::MutexLock lock(lock_);
  return modules_;
}

// ---- grades and classes ----------------------------------------------------------------------

void CStudyContext::ClearGrades() {
  vek::MutexLock lock(lock_);
  grades_.clear();
}

// Appends without looking for an equal id, unlike the book, unit and module lists. To load a new
// set, call ClearGrades first; FindGrade returns the earliest of equal ids.
void CStudyContext::AddGrade(const GradeItem& grade) {
  vek::MutexLock lock(lock_);
  grades_.push_back(std::make_shared<const GradeItem>(grade));
}

std::vector<GradePtr> CStudyContext::GetGrades() const {
  vek::MutexLock lock(lock_);
  return grades_;
}

GradePtr CStudyContext::FindGrade(int id) const {
  vek::MutexLock lock(lock_);
  return FindFirst(grades_, id, GradeId);
}

void CStudyContext::ClearClasses() {
  vek::MutexLock lock(lock_);
  classes_.clear();
}

void CStudyContext::AddClass(const ClassItem& item) {
  vek::MutexLock lock(lock_);
  classes_.push_back(std::make_shared<const ClassItem>(item));
}

bool CStudyContext::HasClasses() const {
  vek::MutexLock lock(lock_);
  return !classes_.empty();
}

std::vector<ClassPtr> CStudyContext::GetClasses() const {
  vek::MutexLock lock(lock_);
  return classes_;
}

// ---- columns ---------------------------------------------------------------------------------

void CStudyContext::SetColumns(int tag, const CString& resId, std::vector<ColumnPtr> list) {
  // Tag 1 has a map of its own and all other tags share the second, so lists stored for one
  // resource under tags 2 and 3 replace each other. The old list is replaced whole, not merged.
  vek::MutexLock lock(lock_);
  (tag == 1 ? columnsTag1_ : columnsOther_)[resId] = std::move(list);
}

// Takes the resource id before the tag, the reverse of SetColumns and FindColumn. The search adds
// no entry for an unknown resource, and the empty result is the same as for a stored empty list.
std::vector<ColumnPtr> CStudyContext::GetColumns(const CString& resId, int tag) const {
  vek::MutexLock lock(lock_);
  const auto& map = tag == 1 ? columnsTag1_ : columnsOther_;
  auto it = map.find(resId);
  return it == map.end() ? std::vector<ColumnPtr>() : it->second;
}

ColumnPtr CStudyContext::FindColumn(int tag, const CString& resId, int columnId) const {
  vek::MutexLock lock(lock_);
  const auto& map = tag == 1 ? columnsTag1_ : columnsOther_;
  auto it = map.find(resId);
  return it == map.end() ? nullptr : FindFirst(it->second, columnId, ColumnId);
}

// ---- extra modules and selections ------------------------------------------------------------

ExpandModule CStudyContext::GetExpandModule() const {
  vek::MutexLock lock(lock_);
  return expand_;
}

void CStudyContext::SetExpandModule(const ExpandModule& modules) {
  vek::MutexLock lock(lock_);
  expand_ = modules;
}

CString CStudyContext::GetCurrentValue() const {
  vek::MutexLock lock(lock_);
  return current_;
}

// Changes the id alone and leaves the kind of an earlier SetCurrentResource in place; use that
// method when both change.
void CStudyContext::SetCurrentValue(const CString& resId) {
  vek::MutexLock lock(lock_);
  current_ = resId;
}

int CStudyContext::GetCurrentKind() const {
  vek::MutexLock lock(lock_);
  return currentKind_;
}

void CStudyContext::SetCurrentResource(const CString& resId, int kind) {
  vek::MutexLock lock(lock_);
  current_ = resId;
  currentKind_ = kind;
}

// The slots are the same ones the three single setters below write: SetMnksGradeResId the first,
// SetZxGradeResId the second, SetTbBookResId the third. A call here therefore overwrites all of
// their values.
void CStudyContext::SetSelectedResourceIds(const CString& first, const CString& second, const CString& third) {
  vek::MutexLock lock(lock_);
  selected_[0] = first;
  selected_[1] = second;
  selected_[2] = third;
}

CString CStudyContext::GetFirstSelectedId() const {
  vek::MutexLock lock(lock_);
  return selected_[0];
}

// Reads the second selected id, not the value kept by SetCurrentValue.
CString CStudyContext::GetCurrentKey() const {
  vek::MutexLock lock(lock_);
  return selected_[1];
}

CString CStudyContext::GetThirdSelectedId() const {
  vek::MutexLock lock(lock_);
  return selected_[2];
}

void CStudyContext::SetMnksGradeResId(const CString& resId) {
  vek::MutexLock lock(lock_);
  selected_[0] = resId;
}

void CStudyContext::SetZxGradeResId(const CString& resId) {
  vek::MutexLock lock(lock_);
  selected_[1] = resId;
}

void CStudyContext::SetTbBookResId(const CString& resId) {
  vek::MutexLock lock(lock_);
  selected_[2] = resId;
}

// Ids are compared as text, so "04" is not "4". No id is in both this list and that of IsMnksType.
bool CStudyContext::IsTbType(const CString& typeId) {
  for (const char* type : {"159", "4", "9", "5", "104", "92", "127", "10"}) {
    if (typeId == type) return true;
  }
  return false;
}

bool CStudyContext::IsMnksType(const CString& typeId) {
  for (const char* type : {"1", "88", "12"}) {
    if (typeId == type) return true;
  }
  return false;
}

// Applies to the whole process, not to one context. Installing an empty lookup makes IsZxType
// answer false again.
void CStudyContext::SetColumnGroupLookup(ColumnGroupLookup lookup) {
  ColumnGroupSlot& slot = GroupSlot();
  vek::MutexLock hold(slot.lock);
  slot.lookup = std::move(lookup);
}

bool CStudyContext::IsZxType(const CString& typeId) {
  ColumnGroupLookup lookup;
  {
    // The lookup is copied under the lock and called after its release, so it may take locks of
    // its own or even install another lookup without a deadlock.
    ColumnGroupSlot& slot = GroupSlot();
    vek::MutexLock hold(slot.lock);
    lookup = slot.lookup;
  }
  if (!lookup) return false;
  const CString level1 = lookup(typeId);
  return level1 == "3" || level1 == "2" || level1 == "5";
}

// The order decides when a type fits more than one group: for "88", a lookup answer of "3" selects
// the Zx id before IsMnksType is asked. Types known to IsTbType never reach the lookup, and a type
// in no group gives the empty text.
CString CStudyContext::GetResIdForType(const CString& typeId) const {
  if (IsTbType(typeId)) return GetTbBookResId();
  if (IsZxType(typeId)) return GetZxGradeResId();
  if (IsMnksType(typeId)) return GetMnksGradeResId();
  return "";
}
