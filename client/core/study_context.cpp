#include "client/core/study_context.h"

CStudyContext* CStudyContext::GetInstance() {
  static CStudyContext* instance = new CStudyContext();  // lives until the process ends
  return instance;
}

CString CStudyContext::GetCurrentValue() const {
  std::lock_guard<std::mutex> lock(lock_);
  return current_;
}

void CStudyContext::SetCurrentValue(const CString& resId) {
  std::lock_guard<std::mutex> lock(lock_);
  current_ = resId;
}

void CStudyContext::SetSelectedResourceIds(const CString& first, const CString& second, const CString& third) {
  std::lock_guard<std::mutex> lock(lock_);
  selected_[0] = first;
  selected_[1] = second;
  selected_[2] = third;
}

CString CStudyContext::GetFirstSelectedId() const {
  std::lock_guard<std::mutex> lock(lock_);
  return selected_[0];
}

CString CStudyContext::GetCurrentKey() const {
  std::lock_guard<std::mutex> lock(lock_);
  return selected_[1];
}

CString CStudyContext::GetThirdSelectedId() const {
  std::lock_guard<std::mutex> lock(lock_);
  return selected_[2];
}

void CStudyContext::SetBooks(std::vector<BookItem> books) {
  std::lock_guard<std::mutex> lock(lock_);
  books_ = std::move(books);
}

CString CStudyContext::GetBookResourceId(int bookId) const {
  std::lock_guard<std::mutex> lock(lock_);
  for (const BookItem& book : books_) {
    if (book.id == bookId) return book.resource_id;
  }
  return "";
}
