// RecordFiles: the recordings of earlier answers on disk.
#include "client/core/record_files.h"

#include "client/core/window_openers_front.h"
#include "platform/win/file.h"

bool RecordFiles::IsRecordExpired(const WindowOpeners& openers, const CString& path, HWND parent) {
  if (!path.IsEmpty() && win::IsRegularFile(path.str())) return true;
  openers.ShowWarning(parent, 0, "录音已经过期", 3000, 0, 100);
  return false;
}
