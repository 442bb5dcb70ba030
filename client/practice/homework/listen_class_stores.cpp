/*
 * Hands out store numbers and sends a store only if no higher number has gone out for its record.
 */
#include "client/practice/homework/listen_class_stores.h"

std::uint64_t ListenClassStores::Post() {
  vek::MutexLock lock(m_lock);
  return ++m_posted;
}

void ListenClassStores::SendInOrder(const CString& record, std::uint64_t number, const std::function<void()>& send) {
  vek::MutexLock lock(m_lock);
  std::uint64_t& sent = m_lastSent[record];
  if (sent > number) return;
  // Noted before the send, so the number counts as sent whatever the send's outcome.
  sent = number;
  send();
}
