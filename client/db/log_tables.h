#pragma once
// The two queues of incidents that wait to be sent out by the main window: TLMLog (records for
// the telemetry relay, oldest LogTime first) and MarkLog (scoring incidents for the service's
// mark report, lowest LogID first). Rows are marked handled, never deleted here; LogID is
// assigned by the database on insert.
#include <cstdint>
#include <string>

#include "platform/mfc/cstring.h"

struct TlmLogRow {
  int LogID = 0;
  CString MsgType;
  CString EventID;
  CString EventLabel;
  CString EventMsg;
  int EventDuration = 0;
  std::int64_t LogTime = 0;  // seconds since 1970-01-01 UTC
  int IsHandled = 0;
};

struct MarkLogRow {
  int LogID = 0;
  int RecordStatus = 0;
  int UploadStatus = 0;
  int UploadFileID = 0;
  int MarkCount = 0;
  int PointCount = 0;
  int ResultStatus = 0;
  int UseTime = 0;
  int System = 4;
  CString MarkType;
  CString Memo;
  int IsHandled = 0;
  int AICloudChannel = 0;
  int AICloudErrCode = 0;
};

class CTlmLogTable {
 public:
  // Updates the row of the record's LogID, else inserts (LogID assigned by the database).
  static int saveLog(TlmLogRow row);
  static int setHandled(int logId, int handled);
  // 1 and the oldest unhandled record by LogTime; 0 leaves the record as it was.
  static int getNextUnhandled(TlmLogRow& out);
};

class CMarkLogTable {
 public:
  // Memo becomes "Version:<version>, set_id:..., type:..., <memo>" (the version: the build's, of the
  // run's configuration the caller is handed); a negative UseTime is stored as 0.
  static int saveLog(MarkLogRow row, CString setId, const std::string& version);
  static int setHandled(int logId, int handled);
  // 1 and the unhandled record with the lowest LogID; 0 leaves the record as it was.
  static int getNextUnhandled(MarkLogRow& out);
};
