#pragma once
// CNewNotebookHandler: the data side of the word notebook tab. Pages of the student's notebook
// come from the service ("g/word/new-notebook", ten a page) with their words' scoring resources,
// on the handler's own worker thread (one request at a time, in the order asked) or, for the
// first page, on the caller's thread.
//
// The page shown is one shared WordNotebookData_Group, which the word detail window reads too
// (message 1300 carries it). It is only ever changed on the UI thread: a request fills a page of
// its own, which replaces the shared page's content in place when the UI thread takes it
// (TakeFetched), so no reader sees a page half refilled. Tasks posted back are tagged with the
// handler's hidden window and dropped once the handler is gone.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/Word/word_handler.h"
#include "platform/base/mutex.h"

class CNewNotebookHandler : public CTaskVirtualWin, public CWordBaseHandler {
 public:
  using PageCallback = std::function<void()>;
  using DayGroups = std::map<CString, std::vector<std::shared_ptr<WordNotebookData>>>;

  CNewNotebookHandler();
  ~CNewNotebookHandler() override;

  // The notebook request for the page (index from 0) and the scoring resources of its words,
  // on the calling thread; the page read is kept for TakeFetched. 0 on success.
  int LoadPage(int page, int size, const CString& create);
  // The same on the worker: a page that came back empty falls back to the nearest earlier page
  // that holds words; on success the callback runs on the UI thread (after TakeFetched) while
  // the handler lives. A failed request shows nothing.
  void LoadPageAsync(int page, int size, const CString& create, PageCallback callback);
  // UI thread: the last page read becomes the shared page's content (in place). False when none
  // waited.
  bool TakeFetched();

  // The shared page's entries by day ("%s年%s月%s日" of the create text's date), each day's in
  // page order; an entry whose create text is shorter than 10 characters is left out.
  DayGroups GroupByDay() const;
  static CString DayKey(const CString& create);
  int TotalCount() const { return m_page->count; }
  // The first entry of the word gets the flag (1 in the notebook, 0 removed).
  void SetFavourite(int materialId, int flag);
  const std::shared_ptr<WordNotebookData_Group>& Page() const { return m_page; }

 private:
  int Fetch(int page, int size, const CString& create);

  CThreadWorker m_worker{1024};
  std::shared_ptr<WordNotebookData_Group> m_page = std::make_shared<WordNotebookData_Group>();
  vek::Mutex m_fetchedLock;
  std::shared_ptr<WordNotebookData_Group> m_fetched GUARDED_BY(m_fetchedLock);
};
