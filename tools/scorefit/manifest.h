#pragma once
// The calibration manifest (data/engine/fit/manifest.txt): one section a fit, "[<target>]" then
// "key = value" lines (what made the models: the tool's sources, the set, the seed, the feature
// table; the shipped files' digests; the held-out figures). The full forms of the road tests write
// their section and check that the committed manifest holds it and that the committed files are
// the bytes they fitted, so a model that no longer comes out of its fit is seen.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace scorefit {

// A 64-bit FNV-1a digest as 16 hex digits.
std::string digest(const std::string& bytes);
// The tab-separated fields of a line of a feature table (one field when it has no tab).
std::vector<std::string> tab_fields(const std::string& line);
// The digest of the files under the source root (paths relative to it), each by name and bytes.
std::string sources_digest(const std::string& root, const std::vector<std::string>& files);

std::string manifest_section(const std::string& target, const std::vector<std::pair<std::string, std::string>>& keys);
// The section of that target in the manifest's text, as written (empty when none).
std::string section_of(const std::string& manifest, const std::string& target);

// A file of "[<name>]" sections of "key = value" lines, with blank lines and "#" comment lines
// anywhere (the manifest, and the calibration's run list data/engine/fit/calibration.txt). Empty,
// with *error saying why, when a line is none of these, a key comes before the first section, a
// section or a key of a section repeats, or a name or key is empty.
using sections = std::map<std::string, std::map<std::string, std::string>>;
sections read_sections(const std::string& text, std::string* error);

// One fit of the calibration's run list (data/engine/fit/calibration.txt): its section's name and
// keys. A fit with a committed feature table names it ("table", a path under the source root) and
// the manifest section its figures are compared with ("manifest_section"); the other fits are
// made by their road test ("road_test") only.
struct calibration_run {
  std::string name, target, table, manifest_section, road_test;
  int count = 0;  // "sentences" or "words": how many of the set's sentences or words the table covers (0: all)
  std::map<std::string, std::string> keys;  // every key of the section
};
// The fits in the order of the file. Empty, with *error saying why, when the text is not a file of
// sections (read_sections), a section lacks "target" or "road_test", a table is not a relative
// path down the tree (letters, digits, "_", "-", "." and "/"; no empty, "." or ".." part), a
// section with a table lacks "manifest_section", or "sentences" or "words" is not a whole number
// from 1 to 100000.
std::vector<calibration_run> read_run_list(const std::string& text, std::string* error);

// A held-out figure written "<n> of <m>": false when the value is not that form with
// 0 <= n <= m and m >= 1.
bool read_share(const std::string& value, int* n, int* of);

// Whether a fresh held-out figure (a share) is worse than the committed one by more than
// k_worse_margin: the fitter then refuses to write its model unless asked (--accept-worse).
constexpr double k_worse_margin = 0.02;
bool worse_than_committed(double fresh, double committed);

}  // namespace scorefit
