/*
 * Loads notebook pages in two steps: Fetch fills a fresh group and parks it in m_fetched under the
 * lock, then TakeFetched moves it out and copies it into the shared page. LoadPageAsync runs the
 * first step on the worker and posts the second to the window, while LoadPage leaves the second to
 * its caller.
 */
#include "client/wordbook/new_notebook_handler.h"

#include "client/core/log.h"

CNewNotebookHandler::CNewNotebookHandler() { m_worker.Start(); }

// The worker is stopped and joined first: a request still running ends before the page goes.
CNewNotebookHandler::~CNewNotebookHandler() { m_worker.Stop(); }

int CNewNotebookHandler::Fetch(int page, int size, const CString& create) {
  auto fetched = std::make_shared<WordNotebookData_Group>();
  const int result = WordUtil::RequestNewNotebook(RequestServices(), page, size, create, fetched);
  // A failed request returns before m_fetched is touched, so a page already waiting there stays.
  if (result != 0) return result;
  WordUtil::SaveNotebookMaterialRes(RequestServices(), fetched);
  vek::MutexLock lock(m_fetchedLock);
  m_fetched = fetched;
  return 0;
}

int CNewNotebookHandler::LoadPage(int page, int size, const CString& create) { return Fetch(page, size, create); }

void CNewNotebookHandler::LoadPageAsync(int page, int size, const CString& create, PageCallback callback) {
  // Read here on the calling thread and captured by value, so the worker never asks for the window
  // itself.
  HWND window = GetWindow();
  const bool queued = m_worker.PostTask([this, page, size, create, callback = std::move(callback), window]() mutable {
    int index = page;
    for (;;) {
      if (Fetch(index, size, create) != 0) {
        VEK_LOG(LOG_ERROR, "notebook page %d not loaded", index);
        return;
      }
      bool empty = false;
      {
        // Fetch has released the lock by now, so m_fetched may already have been taken; a null one
        // counts as not empty and ends the loop.
        vek::MutexLock lock(m_fetchedLock);
        empty = m_fetched && m_fetched->items.empty();
      }
      // A page emptied by removals falls back to the nearest earlier page that holds words.
      if (!empty || index - 1 < 0) break;
      // An empty page 3 leads to 2, then 1, then 0; page 0 is delivered even when empty.
      --index;
    }
    CMessageWindow::Post(window, [this, callback] {
      TakeFetched();
      if (callback) callback();
    });
  });
  if (!queued) VEK_LOG(LOG_ERROR, "notebook page %d not queued", page);
}

bool CNewNotebookHandler::TakeFetched() {
  std::shared_ptr<WordNotebookData_Group> fetched;
  {
    vek::MutexLock lock(m_fetchedLock);
    // The swap leaves m_fetched null, so a second call returns false, and the copy below runs
    // outside the lock.
    fetched.swap(m_fetched);
  }
  if (!fetched) return false;
  *m_page = *fetched;
  return true;
}

CString CNewNotebookHandler::DayKey(const CString& create) {
  CString key;
  // "2024-05-17" gives "2024年05月17日": the characters at 4 and 7 are skipped, whatever they are.
  key.Format("%s年%s月%s日", create.Mid(0, 4).GetString(), create.Mid(5, 2).GetString(), create.Mid(8, 2).GetString());
  return key;
}

CNewNotebookHandler::DayGroups CNewNotebookHandler::GroupByDay() const {
  DayGroups days;
  for (const std::shared_ptr<WordNotebookData>& entry : m_page->items) {
    if (!entry || entry->create.GetLength() < 10) continue;
    days[DayKey(entry->create)].push_back(entry);
  }
  return days;
}

void CNewNotebookHandler::SetFavourite(int materialId, int flag) {
  for (const std::shared_ptr<WordNotebookData>& entry : m_page->items) {
    if (entry && entry->ex && entry->ex->material_id == materialId) {
      entry->in_notebook = flag;
      return;
    }
  }
}
