/*
 * Turns INI-style text into the key/value pairs of one section. read_cfg_section loads the whole
 * file into memory and hands it to read_cfg_text, which cuts it into lines and gives them to
 * take_line with a flag that carries the open section from one line to the next. Pairs are
 * appended in file order and duplicates are kept, so the lookup in find_cfg_key decides which one
 * counts.
 */
#include "engine/nn/seqnet/cfg_reader.h"

#include <strings.h>

#include <cstdio>

namespace seqnet {

namespace {

constexpr std::size_t k_line_buffer = 10000;
constexpr std::size_t k_part_max = 16383;

// The casts matter: with a signed char, bytes of 128 and above would be negative and trimmed as
// blanks. Carriage returns (13) go too, so CRLF files read alike.
std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// Handles one line; in_section says whether the wanted section is open.
void take_line(std::string line, const char* section, bool* in_section, cfg_section* list) {
  line = trim(line);
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '[') {
    // Only the line's end is stripped: "[mlp] x" leaves "mlp] x", which matches nothing and closes
    // the section.
    std::string name = line.substr(1);
    std::size_t e = name.size();
    while (e > 0 && (name[e - 1] == ']' || static_cast<unsigned char>(name[e - 1]) < 32)) --e;
    std::size_t b = 0;
    while (b < e && static_cast<unsigned char>(name[b]) < 32) ++b;
    *in_section = strcasecmp(name.substr(b, e - b).c_str(), section) == 0;
    return;
  }
  if (!*in_section) return;
  CfgPair pair;
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    pair.key = line.substr(0, k_part_max);
  } else {
    pair.key = trim(line.substr(0, eq)).substr(0, k_part_max);
    // Quotes come off after trimming, so blanks inside them survive.
    std::string value = trim(line.substr(eq + 1)).substr(0, k_part_max);
    if (value.size() >= 2 && (value[0] == '\'' || value[0] == '"') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    pair.value = value;
  }
  list->push_back(std::move(pair));
}

}  // namespace

void read_cfg_text(cfg_section* list, const char* section, const std::string& text) {
  if (!list || !section) return;
  bool in_section = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    // A line that does not fit the reader's buffer ends the reading.
    if (stop - at >= k_line_buffer - 1) return;
    take_line(text.substr(at, stop - at), section, &in_section, list);
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

// The result is 0 on every path, so callers cannot tell a missing file from an empty section by
// it.
int read_cfg_section(cfg_section* list, const char* section, const char* file) {
  if (!list || !section || !file) return 0;
  std::FILE* f = std::fopen(file, "r");
  if (!f) return 0;
  std::string text;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);
  read_cfg_text(list, section, text);
  return 0;
}

// The pointer refers into list and is invalid once the vector reallocates.
const CfgPair* find_cfg_key(const cfg_section& list, const char* key) {
  if (!key) return nullptr;
  for (const CfgPair& p : list)
    if (strcasecmp(p.key.c_str(), key) == 0) return &p;
  return nullptr;
}

}  // namespace seqnet
