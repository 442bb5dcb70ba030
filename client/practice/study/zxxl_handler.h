#pragma once
// CZxxlHandler: the work of the special-training detail window that leaves the UI thread. Its
// first field is the window of the frame that owns it; what it posts back is tagged with that
// window and dropped once the window is gone.
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CZxxlHandler {
 public:
  using Callback = std::function<void()>;

  explicit CZxxlHandler(HWND owner = nullptr) : m_owner(owner) {}
  void SetOwnerWindow(HWND owner) { m_owner = owner; }
  HWND GetOwnerWindow() const { return m_owner; }

  // Returns at once. A thread of its own asks the service for the study context's current
  // resource's sets of the column ("g/set/list", unit 0, book 0, empty columns too) and stores
  // them; then the callback runs on the UI thread while the owner window exists, whether or not
  // the request succeeded. Several refreshes may run at once: their callbacks run in the order
  // the requests finish.
  void RefreshSetListAsync(const CString& columnId, Callback callback);

 private:
  HWND m_owner = nullptr;
};
