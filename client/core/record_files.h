#pragma once
// The recordings of earlier answers on disk.
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace RecordFiles {

// True when the recording file is there; otherwise the warning "录音已经过期" over the parent.
bool IsRecordExpired(const CString& path, HWND parent);

}  // namespace RecordFiles
