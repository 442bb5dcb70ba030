#pragma once
// ListenClassStores: the order of the classroom's record stores in one run. Each store of a record
// (the lesson used last, a lesson's last page, the progress) is numbered when it is posted and is
// sent later, from a pool thread; a store that finds a later store of the same record already sent
// is dropped, so an older content never overwrites a newer one. The run's classroom record
// (ListenClassState) holds one, shared with the store jobs, which may outlive the record.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class ListenClassStores {
 public:
  // The number of a store posted now: 1, then one more with each store.
  std::uint64_t Post();
  // Runs send unless a store of the same record (its resource and key, one text) with a later
  // number was sent already; then nothing is sent. The sends of one run never overlap (they run
  // under the lock), so the service gets a record's stores in their order.
  void SendInOrder(const CString& record, std::uint64_t number, const std::function<void()>& send);

 private:
  vek::Mutex m_lock;
  std::uint64_t m_posted GUARDED_BY(m_lock) = 0;
  std::map<CString, std::uint64_t> m_lastSent GUARDED_BY(m_lock);
};
