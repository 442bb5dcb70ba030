#pragma once
// The run's paper state cache (AppContext::paperStates): which version-2 papers need a download (1)
// and which were found complete (0), each with the layout of packages it was found or made for.
// Handed through the paper services (JobServices::Papers::states) to the download manager's
// acquisitions and the local-paper import's reload, and by its maker to the paper check window;
// tests make their own. Written and read on the pool's workers and the UI thread, behind one lock.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class PaperStateCache {
 public:
  struct Entry {
    int state = 0;
    std::string layout;  // which package each folder holds; "" when the state was set alone
  };

  // The paper's entry; none when it was never checked or set.
  std::optional<Entry> Find(const CString& paperId) const;
  void Store(const CString& paperId, int state, std::string layout);
  // Runs the check under the cache's lock (one check at a time) and stores its state with the
  // layout given; the state.
  int CheckAndStore(const CString& paperId, std::string layout, const std::function<int()>& check);
  void Clear();

 private:
  mutable vek::Mutex lock_;
  std::map<CString, Entry> entries_ GUARDED_BY(lock_);
};
