/*
 * Builds and parses the text of manifests and run lists, and makes digests of bytes and files.
 * manifest_section writes one section and section_of cuts the same text back out of a whole
 * manifest, so the two can be compared as strings. read_sections parses the general form into maps
 * sorted by name; read_run_list builds on it, goes over the text again for the file's order, then
 * checks each fit's keys. Both parsers report failure by an empty result and a message, and no
 * state is kept between calls.
 */
#include "tools/scorefit/manifest.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace scorefit {

namespace {

// The arithmetic wraps modulo 2^64, and unsigned char keeps bytes above 127 from being
// sign-extended. Passing an earlier result as h continues that digest, which is how sources_digest
// chains its files.
std::uint64_t fnv(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex(std::uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

std::string digest(const std::string& bytes) { return hex(fnv(bytes)); }

// Empty fields are kept so that columns hold their places: "a", two tabs and "b" give three
// fields, and a tab at the end gives a last empty one.
std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    f.push_back(line.substr(from, tab - from));
  f.push_back(line.substr(from));
  return f;
}

// The root only opens the files and is not hashed, so the same tree elsewhere gives the same
// digest. The order of the list counts, since each file continues the digest of those before it.
std::string sources_digest(const std::string& root, const std::vector<std::string>& files) {
  std::uint64_t h = fnv("");
  for (const std::string& f : files) {
    std::ifstream in(root + "/" + f, std::ios::binary);
    h = fnv(f + "\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), h);
  }
  return hex(h);
}

std::string manifest_section(const std::string& target, const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out = "[" + target + "]\n";
  for (const auto& [k, v] : keys) out += k + " = " + v + "\n";
  return out;
}

std::string section_of(const std::string& manifest, const std::string& target) {
  const std::string head = "[" + target + "]\n";
  // A head at the very start has no newline before it, hence the separate test. Elsewhere the
  // newline is part of the search, so a bracketed name in the middle of a line does not match.
  std::size_t at = manifest.rfind(head, 0) == 0 ? 0 : manifest.find("\n" + head);
  if (at == std::string::npos) return "";
  if (at != 0) ++at;
  std::size_t end = manifest.find("\n[", at);
  // The section runs up to the next line that starts with "[" and keeps its own last newline. The
  // blank lines that part it from the next are then dropped, which gives back what
  // manifest_section wrote.
  std::string s = manifest.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
  return s;
}

namespace {

// Carriage returns go too, so files with CRLF line ends read the same.
std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") + 1 - b);
}

}  // namespace

sections read_sections(const std::string& text, std::string* error) {
  sections out;
  std::istringstream in(text);
  std::string line, current;
  bool in_section = false;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return sections{};
  };
  while (std::getline(in, line)) {
    ++number;
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    if (t.front() == '[') {
      if (t.back() != ']' || t.size() < 3) return fail("a section name in brackets expected");
      current = t.substr(1, t.size() - 2);
      if (out.count(current)) return fail("section [" + current + "] repeats");
      // Makes the entry even if no key follows, so an empty section is still returned and its
      // repeat is still caught.
      out[current];
      in_section = true;
      continue;
    }
    // The first "=" divides the line, so a value may hold more of them; it may also be empty, but
    // a key may not.
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return fail("\"key = value\" expected");
    if (!in_section) return fail("a key before the first section");
    const std::string key = trimmed(t.substr(0, eq));
    if (key.empty()) return fail("a key is empty");
    if (!out[current].emplace(key, trimmed(t.substr(eq + 1))).second) return fail("key " + key + " repeats");
  }
  if (error) error->clear();
  return out;
}

namespace {

bool tree_path(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  for (char c : path)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  // getline yields no empty part after a final "/", which is why the last character is tested
  // above; "data//x.tsv" does yield one in the middle.
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

}  // namespace

std::vector<calibration_run> read_run_list(const std::string& text, std::string* error) {
  std::string why;
  const sections s = read_sections(text, &why);
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return std::vector<calibration_run>{};
  };
  if (!why.empty()) return fail(why);
  // The sections in the file's order (read_sections checked the heads).
  std::vector<std::string> order;
  // The map has lost the file's order, so the heads are collected again. They must be trimmed just
  // as read_sections does, or s.at(name) below would throw.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string t = trimmed(line);
    if (!t.empty() && t.front() == '[') order.push_back(t.substr(1, t.size() - 2));
  }
  std::vector<calibration_run> out;
  for (const std::string& name : order) {
    const auto& keys = s.at(name);
    calibration_run r;
    r.name = name;
    r.keys = keys;
    auto key = [&](const char* k) {
      const auto it = keys.find(k);
      return it == keys.end() ? std::string() : it->second;
    };
    r.target = key("target");
    r.table = key("table");
    r.manifest_section = key("manifest_section");
    r.road_test = key("road_test");
    if (r.target.empty()) return fail("[" + name + "]: no target");
    if (r.road_test.empty()) return fail("[" + name + "]: no road_test");
    // Tests the key's presence, not its value: "table =" is refused, while a section without the
    // key passes.
    if (keys.count("table") && !tree_path(r.table))
      return fail("[" + name + "]: the table \"" + r.table + "\" is not a relative path down the tree");
    if (!r.table.empty() && r.manifest_section.empty()) return fail("[" + name + "]: a table without a manifest_section");
    for (const char* k : {"sentences", "words"}) {
      if (!keys.count(k)) continue;
      const std::string v = keys.at(k);
      // The length and digit tests come first so that std::stol gets only one to six digits and
      // cannot throw.
      if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos || std::stol(v) < 1 ||
          std::stol(v) > 100000)
        return fail("[" + name + "]: " + k + " \"" + v + "\" is not a whole number from 1 to 100000");
      r.count = static_cast<int>(std::stol(v));
    }
    out.push_back(std::move(r));
  }
  if (error) error->clear();
  return out;
}

// For "12 of 40" the separator is at 2, and the second number starts four characters later, at 6.
// The outputs are written only on success.
bool read_share(const std::string& value, int* n, int* of) {
  const std::size_t at = value.find(" of ");
  if (at == std::string::npos || at == 0) return false;
  const std::string a = value.substr(0, at), b = value.substr(at + 4);
  char* end = nullptr;
  const long x = std::strtol(a.c_str(), &end, 10);
  if (*end || a.find_first_not_of("0123456789") != std::string::npos) return false;
  const long y = std::strtol(b.c_str(), &end, 10);
  // strtol would accept spaces and a sign, so the digits are checked as well. Nine digits at most
  // keep both numbers within a 32-bit int.
  if (b.empty() || *end || b.find_first_not_of("0123456789") != std::string::npos || a.size() > 9 || b.size() > 9)
    return false;
  if (y < 1 || x > y) return false;
  *n = static_cast<int>(x);
  *of = static_cast<int>(y);
  return true;
}

// With 0.90 committed, a fresh 0.89 is within the margin and 0.87 is worse; a higher figure never
// is.
bool worse_than_committed(double fresh, double committed) { return fresh < committed - k_worse_margin; }

}  // namespace scorefit
