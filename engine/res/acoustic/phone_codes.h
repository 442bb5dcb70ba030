#pragma once
// Phone-name codes of HMM dictionaries: every phone name of the code table becomes one byte (its
// id + 1; 0 ends a code string). The table is the one of the engine's pronunciation
// dictionaries; both lookups are built when the library is loaded and only read afterwards.
#include <map>
#include <string>

namespace sres {

// The code table: 253 names, a name's id is its position.
extern const char* const* const g_PhoneNames;
// Code byte -> id and name -> id (exact, case-sensitive).
extern const std::map<unsigned char, int>& g_PhoneCodeToId;
extern const std::map<std::string, int>& g_PhoneNameToId;

// Entry hook: both names become code strings in place. A name is cut at every "+" and "-"
// (empty pieces dropped); two pieces whose second begins with a digit count as one name. An
// empty second name takes the first's codes. 0, or 1290 when a phone name is not in the table.
int EncodePhoneString(std::string& first, std::string& second);

// Hand-out hook: both code strings become names again (a three-byte string is written l-c+r,
// other lengths with the names joined). Equal strings are decoded once. A byte that is no code
// leaves its string as it was. Always 0.
int DecodePhoneString(std::string& first, std::string& second);

}  // namespace sres
