#pragma once
// What client code written against MFC expects from <afx.h>: the Windows-shaped types of the
// platform layer and CString.
#include "platform/win/types.h"
#include "platform/mfc/cstring.h"
