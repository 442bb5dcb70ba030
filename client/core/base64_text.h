#pragma once
// Base64 of the client's texts.
#include "platform/mfc/cstring.h"

namespace Base64Text {

CString Base64EncodeString(const CString& text);

// A new[] buffer with exactly the decoded bytes and count set; null (count unchanged) on
// malformed input.
unsigned char* Base64DecodeString(const CString& text, int& count);

CString Base64DecodeToString(const CString& text, int& count);

}  // namespace Base64Text
