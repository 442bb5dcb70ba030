#pragma once
// The calibration manifest (data/engine/fit/manifest.txt): one section a fit, "[<target>]" then
// "key = value" lines (what made the models: the tool's sources, the set, the seed, the feature
// table; the shipped files' digests; the held-out figures). The full forms of the road tests write
// their section and check that the committed manifest holds it and that the committed files are
// the bytes they fitted, so a model that no longer comes out of its fit is seen.
#include <string>
#include <utility>
#include <vector>

namespace scorefit {

// A 64-bit FNV-1a digest as 16 hex digits.
std::string digest(const std::string& bytes);
// The digest of the files under the source root (paths relative to it), each by name and bytes.
std::string sources_digest(const std::string& root, const std::vector<std::string>& files);

std::string manifest_section(const std::string& target, const std::vector<std::pair<std::string, std::string>>& keys);
// The section of that target in the manifest's text, as written (empty when none).
std::string section_of(const std::string& manifest, const std::string& target);

}  // namespace scorefit
