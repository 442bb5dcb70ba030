#pragma once
// The recordings of earlier answers on disk.
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class WindowOpeners;

namespace RecordFiles {

// True when the recording file is there; otherwise the warning "录音已经过期" over the parent,
// through the caller's window openers.
bool IsRecordExpired(const WindowOpeners& openers, const CString& path, HWND parent);

}  // namespace RecordFiles
