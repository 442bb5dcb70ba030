#pragma once
// Package archives for tests: zip files whose entries are encrypted with traditional PKWARE
// encryption under a password, followed by the 336-byte trailer that carries the password seed;
// and the version-2 package set of a paper (set description plus template, content and ppr
// zips named after their MD5).
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace paperfix {

// One archive entry: name inside the archive and its bytes.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

enum class TrailerMarker { kFirst, kSecond, kNone };

// The archive bytes (entries deflated; encrypted when the password is not empty).
std::string ZipBytes(const ZipEntries& entries, const std::string& password);
// 336 bytes: the marker ("KOVARTEC" at 0, or "QUPAN" + zero byte at 144, or neither) and the
// seed at 16 (zero-terminated when shorter than 128 bytes).
std::string Trailer(const std::string& seed, TrailerMarker marker = TrailerMarker::kFirst);
// The password that the trailer of the seed yields: upper-case hex MD5 of the seed followed by
// the upper-case hex MD5 of that text.
std::string TrailerPassword(const std::string& seed);
// A zip encrypted with the seed's password with its trailer appended (no trailer and no
// encryption when the seed is empty).
std::string PackageBytes(const ZipEntries& entries, const std::string& seed);
std::string Md5Hex(const std::string& bytes);  // lower case
bool WriteFile(const std::string& path, const std::string& bytes);

// ---- version-2 papers ---------------------------------------------------------------------
struct V2Content {
  std::string codeId;  // used in placeholders: "{{" codeId "}}"
  std::string realId;
  ZipEntries files;     // info.json, Content.json, info_extra.json or data.json, material/...
  ZipEntries pprFiles;  // ppr/1.ppr ...
  std::string minUnitJson = "1";  // the JSON value written for "min_unit" ("" leaves it out)
};
struct V2Template {
  std::string id;
  ZipEntries files;  // res.json, ctrl.json, info.json, material/...
  std::vector<V2Content> contents;
};
struct V2Paper {
  std::vector<V2Template> templates;
  std::string seed = "v2-seed";  // trailer seed of every package
};
// The packages of the paper as served: url path ("/pkg/<md5>.zip") to bytes, and the Structs
// column (array form) naming them relative to the base url.
struct V2Served {
  std::string structs;
  std::map<std::string, std::string> files;
};
V2Served BuildV2(const V2Paper& paper);

}  // namespace paperfix
