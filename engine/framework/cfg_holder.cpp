#include "engine/framework/cfg_holder.h"

#include <unistd.h>

#include <cstring>

#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/wild.h"
#include "platform/win/file.h"

namespace {

// A unit's "default" child: the units it inherits from.
struct default_units {
  std::string value;
  void register_keys(cfg_keys k) {
    k.add_optional("value", &value, value, "the units inherited from, separated by '|'");
  }
};

}  // namespace

// ---- path texts --------------------------------------------------------------------------------------

namespace cfg_path {

namespace {
std::string capped(std::string s) {
  if (s.size() > k_max) s.resize(k_max);
  return s;
}
bool is_sep(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string join(const std::string& folder_in, const std::string& relative_in) {
  std::string folder = capped(folder_in);
  if (relative_in.empty()) return folder;
  std::string rel = relative_in;
  // Leading "." and ".." (each with one separator after it) are consumed; ".." drops one
  // trailing component of the folder.
  for (;;) {
    if (rel.compare(0, 2, "..") == 0) {
      rel.erase(0, 2);
      if (!rel.empty() && is_sep(rel[0])) rel.erase(0, 1);
      std::size_t end = folder.size();
      if (end > 1 && is_sep(folder[end - 1])) --end;
      std::size_t cut = end;
      while (cut > 1 && !is_sep(folder[cut - 1])) --cut;
      folder.resize(std::max<std::size_t>(cut, 1));
    } else if (!rel.empty() && rel[0] == '.') {
      rel.erase(0, 1);
      if (!rel.empty() && is_sep(rel[0])) rel.erase(0, 1);
    } else {
      break;
    }
  }
  if (!folder.empty() && !is_sep(folder.back())) folder += '\\';
  return capped(folder + rel);
}

std::string dir(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string file_name(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool is_absolute(const std::string& p) {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\' || p[0] == '~') return true;
  return p.size() > 1 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] == ':';
}

std::string make_absolute(const std::string& path) {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return capped("C:\\" + path);
  return join(buf, path);
}

std::vector<std::string> list_files(const std::string& pattern) {
  std::string folder = dir(pattern);
  std::vector<std::string> out;
  for (const std::string& name : win::ListFolder(folder.empty() ? "." : folder, "*")) {
    std::string full = folder + name;
    if (cfg_wildcard_match(pattern.c_str(), full.c_str())) out.push_back(full);
  }
  return out;
}

}  // namespace cfg_path

bool cfg_wildcard_match(const char* pattern_in, const char* text) {
  if (!pattern_in || !text) return false;
  std::string pattern(pattern_in, strnlen(pattern_in, cfg_path::k_max));
  const char* p = pattern.c_str();
  const char* t = text;
  while (*p) {
    if (*p == '?') {
      if (!*t) return false;
      ++p;
      ++t;
    } else if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      if (*p == '?') continue;
      std::size_t seg = std::strcspn(p, "*?");
      std::string piece(p, seg);
      const char* found = std::strstr(t, piece.c_str());
      if (!found) return false;
      t = found + seg;
      p += seg;
    } else {
      if (*p != *t) return false;
      ++p;
      ++t;
    }
  }
  return *t == '\0';
}

// ---- holder ----------------------------------------------------------------------------------------------

int cfg_holder_ini::open(const char* folder, bool keep, const char* subfolder, bool decipher) {
  if (!folder) return -1;
  folder_ = folder;
  if (root_ && !keep) {
    root_.reset();
    file_count_ = 0;
  }
  if (!root_) root_ = std::make_unique<cfgunit_ini_root>();
  std::string base = cfg_path::join(folder_, subfolder ? subfolder : "lib");
  std::vector<std::string> list_a = cfg_path::list_files(cfg_path::join(base, "*.cfu"));
  if (list_a.empty()) return -1;
  std::vector<std::pair<std::string, bool>> files;
  for (const std::string& f : list_a) files.emplace_back(f, false);
  for (const char* sub : k_unit_subfolders)
    for (const std::string& f : cfg_path::list_files(cfg_path::join(cfg_path::join(base, sub), "*.cfu")))
      files.emplace_back(f, decipher);
  for (const auto& [path, dec] : files) {
    if (cfgunit_ini::load(root_.get(), path.c_str(), file_count_, dec) != 0) return scom::ret_code(scom::ec::invalid_config);
    root_->add_file(path);
    ++file_count_;
  }
  return resolve_defaults();
}

int cfg_holder_ini::save() {
  if (root_) root_->save();
  return 0;
}

int cfg_holder_ini::close() {
  root_.reset();
  file_count_ = 0;
  return 0;
}

cfgunit* cfg_holder_ini::find(const char* path) {
  if (!root_) return nullptr;
  if (!path) return root_.get();
  return root_->find_child(path);
}

int cfg_holder_ini::resolve_defaults() {
  if (!root_) return -1;
  for (cfgunit_ini* u : root_->children_by_order()) {
    int r = resolve_unit(u);
    if (r != 0) return r;
  }
  return 0;
}

int cfg_holder_ini::resolve_unit(cfgunit_ini* unit) {
  if (resolving_.count(unit)) return -1;
  resolving_.insert(unit);
  struct leave {
    std::set<cfgunit_ini*>& set;
    cfgunit_ini* unit;
    ~leave() { set.erase(unit); }
  } leave_guard{resolving_, unit};
  int result = 0;
  if (cfgunit_ini* def = unit->child("default")) {
    default_units keys;
    cfg_read_record(def, &keys);  // no rule to refuse: an empty list fails below
    std::vector<std::string> entries;
    scom::split_str("|", keys.value.c_str(), &entries, true, false);
    if (entries.empty()) return -1;
    for (const std::string& entry : entries) {
      std::string target, base = entry;
      if (wild_match("*+*", entry.c_str())) {
        std::vector<std::string> parts;
        scom::split_str("+", entry.c_str(), &parts, true, false);
        if (parts.size() != 2) return -1;
        target = parts[0];
        base = parts[1];
      }
      std::string base_name = scom::path_base_name(base.c_str());
      auto* parent = static_cast<cfgunit_ini*>(unit->parent());
      cfgunit_ini* base_unit = parent ? parent->child(base_name) : nullptr;
      if (!base_unit) return scom::ret_code(scom::ec::cfg_item_missing);
      result = resolve_unit(base_unit);
      if (result == 0) unit->copy_to(target.c_str(), base_unit);
    }
  }
  unit->set_read_only(true);
  return result;
}
