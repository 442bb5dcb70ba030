#pragma once
// The configuration holder: reads every ".cfu" file of a configuration folder (the library
// subfolder plain, its five unit subfolders deciphered on request) into one tree below a root
// unit "ROOT_NODE", resolves the "default" inheritance between file units, answers lookups by path
// and can write the tree back as plain text. Published in the module ring as "cfg_holder".
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/framework/cfgunit.h"

class cfg_holder {
 public:
  static const char* if_name() { return "cfg_holder"; }
  virtual ~cfg_holder() = default;                                                           // 0
  virtual int open(const char* folder, bool keep, const char* subfolder, bool decipher) = 0;  // 1
  virtual int save() = 0;                                                                    // 2
  virtual int close() = 0;                                                                   // 3
  virtual cfgunit* find(const char* path) = 0;                                               // 4
  virtual const char* folder() = 0;                                                          // 5
};

class cfg_holder_ini final : public cfg_holder {
 public:
  // The subfolders of the library folder whose units are enciphered, in load order.
  static constexpr const char* k_unit_subfolders[5] = {"category", "parameters", "module", "unittest", "technology"};

  int open(const char* folder, bool keep, const char* subfolder, bool decipher) override;
  int save() override;
  int close() override;
  cfgunit* find(const char* path) override;
  const char* folder() override { return folder_.c_str(); }

  cfgunit_ini_root* root() { return root_.get(); }
  int resolve_defaults();

 private:
  int resolve_unit(cfgunit_ini* unit);

  std::unique_ptr<cfgunit_ini_root> root_;
  int file_count_ = 0;
  std::string folder_;
  std::set<cfgunit_ini*> resolving_;
};

// Path texts of the configuration folder (at most 4087 characters).
namespace cfg_path {
constexpr std::size_t k_max = 4087;
std::string join(const std::string& folder, const std::string& relative);
std::string dir(const std::string& path);
std::string file_name(const std::string& path);
bool is_absolute(const std::string& path);
std::string make_absolute(const std::string& path);
// Full paths of the entries of the pattern's folder whose paths match it, in ascending byte
// order of their names.
std::vector<std::string> list_files(const std::string& pattern);
}  // namespace cfg_path

// '?' one character, '*' at the end the rest, '*' before text its first occurrence (no retry);
// case-sensitive.
bool cfg_wildcard_match(const char* pattern, const char* text);
