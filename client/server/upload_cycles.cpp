/*
 * Each call of the two cycles here works on at most one row of the current account's upload queue:
 * one cycle submits the score, the other sends the audio and XML files. A cycle picks a row that
 * is not in flight, claims it, does the network work on the calling thread and posts its table
 * changes to the UI thread. The claim is released by a last posted change, so neither cycle picks
 * the row again while its table state is out of date. A return of 0 follows a row that was worked
 * on; the other values go with closing, no row or no reserved id.
 */
#include "client/server/upload_cycles.h"

#include <algorithm>
#include <functional>

#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/db/upload_tables.h"
#include "client/server/ali_oss.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

namespace {

// Needed because claims are added on the cycles' threads and removed on the UI thread.
vek::Mutex g_inFlightLock;
std::vector<int> g_inFlight GUARDED_BY(g_inFlightLock);

// Takes a row out of both cycles until the UI thread has run every change queued for it in
// this cycle: the release is queued last, so it runs after them.
class RowClaim {
 public:
  explicit RowClaim(int recId) : recId_(recId) {
    vek::MutexLock lock(g_inFlightLock);
    g_inFlight.push_back(recId_);
  }
  ~RowClaim() {
    // Copied to a local because the claim object is gone by the time the posted change runs.
    int recId = recId_;
    CMessageWindow::Post(nullptr, [recId] {
      vek::MutexLock lock(g_inFlightLock);
      auto it = std::find(g_inFlight.begin(), g_inFlight.end(), recId);
      if (it != g_inFlight.end()) g_inFlight.erase(it);
    });
  }
  // A copy would post a second release for a single entry.
  RowClaim(const RowClaim&) = delete;
  RowClaim& operator=(const RowClaim&) = delete;

 private:
  int recId_;
};

// The change runs after the caller has moved on, so it must capture by value, never by reference
// to the cycle's locals.
void Queue(std::function<void()> change) { CMessageWindow::Post(nullptr, std::move(change)); }

// Reserves an id for one file of the row; false (the cycle pauses) when none came.
bool Reserve(CAliOSS& oss, int recId, CString& id, bool detail) {
  CString reserved;
  if (oss.PreUpload(reserved) != 0 || reserved.IsEmpty()) return false;
  // The caller's row gets the id at once and the table gets it later, so the cycle can go on
  // without waiting for the UI thread.
  id = reserved;
  Queue([recId, reserved, detail] {
    if (detail) {
      CRecDataForUpload::setDetailFileId(recId, reserved);
    } else {
      CRecDataForUpload::setUploadFileId(recId, reserved);
    }
  });
  return true;
}

bool IsFile(const CString& path) { return win::IsRegularFile(win::ResolvePath(path.GetString())); }

}  // namespace

std::vector<int> UploadRowsInFlight() {
  vek::MutexLock lock(g_inFlightLock);
  // Returns a copy made under the lock, so the row queries can use it without holding the lock.
  return g_inFlight;
}

int RunScoreUploadCycle(const JobServices::Requests& requests, const std::atomic<bool>& closing, bool streamEngine,
                        HWND mainWindow) {
  if (closing.load()) return 1000;
  UploadQueueRow row;
  const CString account = ResourceRows::Of(requests).GetCurrentUserInfo().Account;
  if (CRecDataForUpload::getNextToSubmit(&row, account, UploadRowsInFlight()) == 0) return 1000;
  const int recId = row.RecID;
  RowClaim claim(recId);
  CAliOSS oss(requests);
  // An id is reserved only for a file not yet uploaded that has none. If the audio id comes but
  // the detail id fails, the audio id is already queued for the table, and a later cycle asks only
  // for the detail id.
  if (row.IsUploadData == 0 && row.Upload_File_Id.IsEmpty() && !Reserve(oss, recId, row.Upload_File_Id, false)) {
    return 500;
  }
  if (row.IsUploadXml == 0 && row.Detail_file_id.IsEmpty() && !Reserve(oss, recId, row.Detail_file_id, true)) {
    return 500;
  }
  row.Serial_id = "1";
  // A file already marked uploaded may have no id; it is sent as "0". This must come before
  // SetRecord hands the row over.
  if (row.Upload_File_Id.IsEmpty()) row.Upload_File_Id = "0";
  if (row.Detail_file_id.IsEmpty()) row.Detail_file_id = "0";
  oss.SetRecord(row);
  int result = 0;
  try {
    result = oss.SyncAudioScore(streamEngine);
  } catch (int code) {
    // Any other raised code leaves the row queued for a later cycle.
    if (code != 91007) return 0;
    // Only a homework's pending rows go together; outside homework only this row is missed.
    CString homeworkId = row.HomeworkID;
    Queue([recId, homeworkId] {
      if (IsNonZeroText(homeworkId)) {
        CRecDataForUpload::markMissed(homeworkId);
      } else {
        CRecDataForUpload::setMissed(recId);
      }
    });
    if (mainWindow != nullptr) PostMessage(mainWindow, WM_HOMEWORK_EXPIRED, 0, 0);
    return 0;
  }
  if (result == 0) {
    Queue([recId] {
      VEK_LOG(LOG_INFO, "[5.1.0]SetUploadScoreSuccess");
      CRecDataForUpload::setRecUploaded(recId);
    });
  } else if (result == 91002 || result == 91006 || result == 91007 || result == 20001) {
    Queue([recId] { CRecDataForUpload::setMissed(recId); });
  }
  return 0;
}

int RunFileUploadCycle(const JobServices::Requests& requests) {
  UploadQueueRow row;
  const CString account = ResourceRows::Of(requests).GetCurrentUserInfo().Account;
  if (CRecDataForUpload::getNextWithFilesPending(&row, account, UploadRowsInFlight()) == 0) return 2000;
  const int recId = row.RecID;
  RowClaim claim(recId);
  CString xmlPath = CAliOSS::XmlFolderPath(CStringUtil::Utf8ToAnsiString(row.XmlPath.GetString()));
  CString wavPath = CAliOSS::RecordFolderPath(CStringUtil::Utf8ToAnsiString(row.FilePath.GetString()));
  // A file that no longer exists is marked uploaded, or the row would keep coming back with
  // nothing to send. The cycle ends there, and the row's other file waits for a later pass.
  if (row.IsUploadXml == 0 && !IsFile(xmlPath)) {
    Queue([recId] { CRecDataForUpload::setXmlUploaded(recId); });
    return 0;
  }
  if (row.IsUploadData == 0 && !IsFile(wavPath)) {
    Queue([recId] { CRecDataForUpload::setDataUploaded(recId); });
    return 0;
  }
  CAliOSS oss(requests);
  CString response;
  if (row.IsUploadData == 0) {
    if (oss.UploadFile(wavPath, row.Upload_File_Id, &response, nullptr)) {
      Queue([recId] { CRecDataForUpload::setDataUploaded(recId); });
    } else {
      // The two files are tried independently, each failure counting one retry, so a row whose
      // uploads both fail goes up by two.
      Queue([recId] { CRecDataForUpload::incrementRetry(recId); });
    }
  }
  if (row.IsUploadXml == 0) {
    if (oss.UploadFile(xmlPath, row.Detail_file_id, &response, nullptr)) {
      Queue([recId] { CRecDataForUpload::setXmlUploaded(recId); });
      // Only the XML is deleted after its upload; the audio stays on disk. Should the queued mark
      // be lost, the next pass finds no XML and marks it uploaded.
      win::RemoveFile(win::ResolvePath(xmlPath.GetString()));
    } else {
      Queue([recId] { CRecDataForUpload::incrementRetry(recId); });
    }
  }
  return 0;
}
