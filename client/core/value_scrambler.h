#pragma once
// Account values kept in the local store are written as the marker "YFgES393" followed by
// the base64 text of the value XORed with a repeating key, so that plain values written by
// older versions stay readable. It hides values from casual reading; it is no cipher.
#include "platform/mfc/cstring.h"

namespace ValueScrambler {

// The marker followed by the base64 of XorWithKey(value, key); a value that already carries
// the marker is returned unchanged.
CString ScrambleValue(const CString& value);

// The plain value; a value that is not scrambled, or whose rest is not base64 or is empty,
// is returned unchanged.
CString UnscrambleValue(const CString& value);

// True when the value is longer than the marker and starts with it (case-sensitive); with
// strip set and a true result the marker is removed from the value.
bool IsScrambled(CString& value, bool strip);

// Byte i of data XOR byte (i mod key length) of key; the result has data's length (zero
// bytes kept). An empty key gives the empty text.
CString XorWithKey(const CString& data, const CString& key);

// The scrambler key (a setting; its default is the client's fixed key, which must not change
// once values are stored with it). An empty key is refused and the current one kept.
void SetScrambleKey(const CString& key);

CString GetScrambleKey();

}  // namespace ValueScrambler
