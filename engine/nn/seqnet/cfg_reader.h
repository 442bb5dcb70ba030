#pragma once
// The reader of the library's settings file "ferrow.cfg": INI-style sections of "key = value"
// lines, read from the process's current folder by that relative name.
//
// Lines end at a line feed and are trimmed of every byte of code 32 or less at both ends; empty
// lines and lines starting with '#' or ';' are skipped; "[name]" starts a section (trailing ']'
// and control characters trimmed; names compare without ASCII case; lines before the first header
// belong to none). In the wanted section a line splits at its first '=' into a trimmed key and
// value (at most 16383 bytes each; a value quoted at both ends with the same ' or " loses the
// quotes); a line without '=' is a key with an empty value. A section may appear several times.
// Reading stops at the end of the file, a read error or a line of 9999 bytes or more; what was
// read before stays.
#include <string>
#include <vector>

namespace seqnet {

struct CfgPair {
  std::string key;
  std::string value;
};
using cfg_section = std::vector<CfgPair>;

// The file the library reads.
constexpr const char* k_cfg_file = "ferrow.cfg";

// Appends the pairs of section to list; a missing or unreadable file adds nothing. 0.
int read_cfg_section(cfg_section* list, const char* section, const char* file = k_cfg_file);
// The same over the file's bytes (the reader's rules without the file).
void read_cfg_text(cfg_section* list, const char* section, const std::string& text);
// The first pair whose key equals key without ASCII case, or null.
const CfgPair* find_cfg_key(const cfg_section& list, const char* key);

}  // namespace seqnet
