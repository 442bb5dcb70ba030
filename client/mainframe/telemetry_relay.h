#pragma once
// TelemetryRelay: the main window's side of the telemetry relay ("TLMLog"): the next record sent
// to it, and whether it is busy with one. Busy from the send on (and from a begin reply) until
// the end reply of the record in flight, which marks that record handled; a busy flag older than
// 60 s (platform clock) is dropped with a WARNING, so a lost end reply does not stop telemetry
// until restart. Sends on the UI thread; the flag may be read from any thread.
#include "client/db/log_tables.h"
#include "platform/base/mutex.h"
#include "platform/win/types.h"

class TelemetryRelay {
 public:
  // Whether a record is in hand (the telemetry timer sends only while clear).
  bool Busy();
  void SetBusy(bool busy);
  // The record to the relay window; nothing when the relay is not running (the record waits
  // for a later tick).
  void Send(const TlmLogRow& row);
  // The relay's end reply for the record id: only the record in flight is marked handled and
  // clears the flag; the end of any other is logged and ignored.
  void OnEnd(int id);

 private:
  vek::Mutex lock_;
  bool busy_ GUARDED_BY(lock_) = false;
  DWORD since_ GUARDED_BY(lock_) = 0;
  int inFlight_ GUARDED_BY(lock_) = 0;
};
