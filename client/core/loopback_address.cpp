/*
 * Hands the address's text to the platform's check, which decides.
 */
#include "client/core/loopback_address.h"

#include "platform/http/loopback_url.h"

bool IsLoopbackAddress(const CString& url) { return IsLoopbackUrl(url.GetString()); }
