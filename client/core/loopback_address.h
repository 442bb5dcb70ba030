#pragma once
// Whether an address names this machine.
#include "platform/mfc/cstring.h"

// True for an http or https address (any letter case) whose host is "localhost", an IPv4
// address 127.x.x.x or "[::1]", with or without a port; false for anything else, an address with
// credentials ("user@host") included.
bool IsLoopbackAddress(const CString& url);
