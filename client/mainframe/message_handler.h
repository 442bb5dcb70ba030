#pragma once
// CMessageHandler: the student's notifications from the service, a page at a time, marking them
// read, and the unread count for the message tab's badge.
//
// Each handler runs its requests one after another on a worker thread of its own and hands the
// result back to the UI thread as a call of the caller's function, guarded by the handler's
// hidden window: once the handler is destroyed, results still on their way are dropped. The
// destructor waits for the request in hand; requests still queued are dropped uncalled.
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "client/mainframe/msg_detail.h"
#include "platform/mfc/cstring.h"

class CMessageHandler : public CTaskVirtualWin {
 public:
  using GroupCallback = std::function<void(std::shared_ptr<MSG_Group>)>;
  using BoolCallback = std::function<void(bool)>;
  using CountCallback = std::function<void(int)>;

  // The requests go through the run's request services (a copy), with their session's token.
  explicit CMessageHandler(JobServices::Requests requests);
  ~CMessageHandler() override;

  // Queues the request of one page; the callback runs on the UI thread with the page, also when
  // the request failed (the page then keeps its defaults, or holds the entries read before the
  // failure).
  void RequestList(int pageIndex, int pageSize, int status, const CString& maxId, GroupCallback callback);
  // Queues marking one notification read ("0": all of them); the callback gets the result on the
  // UI thread.
  void MarkRead(const CString& id, BoolCallback callback);
  // Asks for the unread count on a thread of its own and returns at once; the callback runs on
  // that thread (0 after a failure) and must hand the count to the UI thread itself.
  static void QueryUnreadCount(const JobServices::Requests& requests, CountCallback callback);

  // The requests themselves, on the calling thread.
  static bool GetNotifyList(const JobServices::Requests& requests, int pageIndex, int pageSize, int status,
                            const CString& maxId, MSG_Group& group);
  static bool SendMarkRead(const JobServices::Requests& requests, const CString& id);

  // Reads a "m/notify/list" reply body (already in the client's code page) into group. False,
  // group untouched, unless the counts are integers and "list" an array; false too when an
  // element is malformed, with the elements before it kept.
  static bool ParseNotifyList(const CString& body, int pageIndex, MSG_Group& group);
  // The kind code of an "action" text (exact comparison; 0 when unknown).
  static int KindOfAction(const char* action);

 private:
  const JobServices::Requests requests_;
  CThreadWorker worker_{1024};
};
