#include "engine/framework/cfgunit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/framework/cipher.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "platform/win/file.h"

namespace {

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t cut = path.find('\\', start);
    parts.push_back(path.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return parts;
}

void log_load_error(const char* fmt, const std::string& file, int line, const char* what) {
  if (scom::module_logger()) log_error(fmt, file.c_str(), line, what);
}

}  // namespace

// ---- unit ------------------------------------------------------------------------------------------

cfgunit_ini::cfgunit_ini(const std::string& name, cfgunit_ini* parent) : name_(name), parent_(parent) {
  if (parent && parent->parent_)
    path_ = parent->path_ + "\\" + name;
  else if (parent)
    path_ = name;
}

cfgunit_ini::cfgunit_ini(const cfgunit_ini& o)
    : cfgunit(),
      name_(o.name_),
      path_(o.path_),
      items_(o.items_),
      links_(o.links_),
      parent_(o.parent_),
      file_index_(o.file_index_),
      order_(o.order_),
      read_only_(o.read_only_) {
  for (const auto& [n, c] : o.children_) {
    auto copy = std::make_unique<cfgunit_ini>(*c);
    copy->parent_ = this;
    children_.emplace(n, std::move(copy));
  }
}

cfgunit_ini::~cfgunit_ini() = default;

cfgunit_ini* cfgunit_ini::root() {
  cfgunit_ini* u = this;
  while (u->parent_) u = u->parent_;
  return u;
}

void cfgunit_ini::recompute_paths() {
  if (parent_ && parent_->parent_)
    path_ = parent_->path_ + "\\" + name_;
  else if (parent_)
    path_ = name_;
  else
    path_.clear();
  for (auto& [n, c] : children_) c->recompute_paths();
}

cfgunit_ini* cfgunit_ini::child(const std::string& name) {
  auto it = children_.find(name);
  return it == children_.end() ? nullptr : it->second.get();
}

cfgunit_ini* cfgunit_ini::add_child_unit(const std::string& name, int file_index) {
  if (cfgunit_ini* c = child(name)) return c;
  auto u = std::make_unique<cfgunit_ini>(name, this);
  u->file_index_ = file_index_ == -1 ? -1 : file_index;
  u->order_ = static_cast<int>(children_.size());
  cfgunit_ini* raw = u.get();
  children_.emplace(name, std::move(u));
  return raw;
}

void cfgunit_ini::put_item(const std::string& key, const std::string& value, int file_index) {
  auto it = items_.find(key);
  if (it != items_.end()) {
    it->second.value = value;
    it->second.has_value = true;
    return;
  }
  cfg_item item;
  item.key = key;
  item.value = value;
  item.order = static_cast<int>(items_.size()) - 1;
  item.file_index = file_index;
  items_.emplace(key, std::move(item));
}

bool cfgunit_ini::add_link(const std::string& name, const std::string& target) {
  return links_.emplace(name, target).second;
}

namespace {
// Links may point at each other; lookups through links stop at this depth.
thread_local int t_link_depth = 0;
struct link_depth_guard {
  link_depth_guard() { ++t_link_depth; }
  ~link_depth_guard() { --t_link_depth; }
};
}  // namespace

cfgunit* cfgunit_ini::find_child(const char* path) {
  if (!path || t_link_depth > 32) return nullptr;
  link_depth_guard guard;
  std::vector<std::string> parts = split_path(path);
  cfgunit_ini* u = this;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    cfgunit_ini* next = u->child(parts[i]);
    if (!next) {
      auto link = u->links_.find(parts[i]);
      if (link != u->links_.end()) {
        next = static_cast<cfgunit_ini*>(root()->find_child(link->second.c_str()));
      }
    }
    if (!next) {
      if (i + 1 < parts.size()) return nullptr;
      // The last component may still be a link of the starting unit.
      auto link = links_.find(parts[i]);
      if (link == links_.end()) return nullptr;
      return root()->find_child(link->second.c_str());
    }
    u = next;
  }
  return u;
}

cfgunit_ini* cfgunit_ini::sub_unit(const char* sub) {
  if (!sub) return this;
  return static_cast<cfgunit_ini*>(find_child(sub));
}

int cfgunit_ini::get_value(const char* key, std::string* out, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || !key) return -1;
  auto it = u->items_.find(key);
  if (it == u->items_.end()) return -1;
  if (out) *out = it->second.value;
  return 0;
}

int cfgunit_ini::get_int(const char* key, int* out, const char* sub) {
  std::string v;
  if (get_value(key, &v, sub) != 0) return -1;
  int n = std::atoi(v.c_str());
  if (n == 0 && v.find('0') == std::string::npos) return -1;
  if (out) *out = n;
  return 0;
}

int cfgunit_ini::set_value(const char* key, const char* text, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || !key) return -1;
  auto it = u->items_.find(key);
  if (it != u->items_.end()) {
    it->second.value = text ? text : "";
    it->second.has_value = true;
    return 0;
  }
  cfg_item item;
  item.key = key;
  item.value = text ? text : "";
  item.order = 0;
  item.file_index = 0;
  u->items_.emplace(key, std::move(item));
  return 0;
}

int cfgunit_ini::set_int(const char* key, int value, const char* sub) {
  return set_value(key, std::to_string(value).c_str(), sub);
}

int cfgunit_ini::child_count(const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  return u ? static_cast<int>(u->children_.size() + u->links_.size()) : 0;
}

cfgunit* cfgunit_ini::child_at(int index, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || index < 0 || index >= u->child_count()) return nullptr;
  int c = static_cast<int>(u->children_.size());
  if (index < c) {
    auto it = u->children_.begin();
    std::advance(it, index);
    return it->second.get();
  }
  auto it = u->links_.begin();
  std::advance(it, index - c);
  return root()->find_child(it->second.c_str());
}

int cfgunit_ini::item_count(const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  return u ? static_cast<int>(u->items_.size()) : 0;
}

const cfg_item* cfgunit_ini::item_at(int index, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || index < 0 || index >= static_cast<int>(u->items_.size())) return nullptr;
  auto it = u->items_.begin();
  std::advance(it, index);
  return &it->second;
}

int cfgunit_ini::add_child(const char* name, cfgunit** out, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || !name) return -1;
  // A unit a program adds carries file index -1; an existing child is returned unchanged.
  cfgunit_ini* c = u->child(name);
  if (!c) {
    c = u->add_child_unit(name, -1);
    c->file_index_ = -1;
  }
  if (out) *out = c;
  return 0;
}

int cfgunit_ini::remove_child(const char* name, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || !name) return -1;
  return u->children_.erase(name) ? 0 : -1;
}

int cfgunit_ini::remove_item(const char* key, const char* sub) {
  cfgunit_ini* u = sub_unit(sub);
  if (!u || !key) return -1;
  return u->items_.erase(key) ? 0 : -1;
}

std::vector<cfgunit_ini*> cfgunit_ini::children_by_order() const {
  std::vector<cfgunit_ini*> v;
  for (const auto& [n, c] : children_) v.push_back(c.get());
  std::stable_sort(v.begin(), v.end(), [](cfgunit_ini* a, cfgunit_ini* b) { return a->order_ < b->order_; });
  return v;
}

// Merges source into this unit: children merged (links resolved, under the resolved unit's
// own name; missing children copied whole), then items this unit lacks.
void cfgunit_ini::merge_unit(cfgunit_ini* source) {
  // Links can make a unit its own ancestor's child; merging stops at this depth.
  static thread_local int depth = 0;
  if (read_only_ || !source || source == this || depth > 64) return;
  struct guard {
    guard() { ++depth; }
    ~guard() { --depth; }
  } g;
  int count = source->child_count();
  for (int i = 0; i < count; ++i) {
    auto* sc = static_cast<cfgunit_ini*>(source->child_at(i));
    if (!sc || sc == this) continue;
    if (cfgunit_ini* mine = child(sc->name_)) {
      mine->merge_unit(sc);
    } else {
      auto copy = std::make_unique<cfgunit_ini>(*sc);
      copy->parent_ = this;
      copy->order_ = static_cast<int>(children_.size());
      copy->read_only_ = false;
      copy->recompute_paths();
      children_.emplace(copy->name_, std::move(copy));
    }
  }
  for (const auto& [k, item] : source->items_) {
    if (items_.count(k)) continue;
    cfg_item copy = item;
    if (copy.file_index == -1) copy.file_index = file_index_;
    copy.order = static_cast<int>(items_.size()) - 1;
    items_.emplace(k, std::move(copy));
  }
}

int cfgunit_ini::copy_to(const char* name, cfgunit* source) {
  if (read_only_ || !name) return 0;
  if (!source) return -1;
  auto* src = static_cast<cfgunit_ini*>(source);
  if (*name) {
    cfgunit_ini* target = child(name);
    if (!target) {
      target = add_child_unit(name, file_index_);
      for (const auto& [k, item] : src->items_) target->items_.emplace(k, item);
    }
    target->merge_unit(src);
    return 0;
  }
  merge_unit(src);
  return 0;
}

int cfgunit_ini::clear(cfgunit* source) {
  items_.clear();
  children_.clear();
  return copy_to("", source);
}

// ---- unit files ------------------------------------------------------------------------------------

int cfgunit_ini::parse_text(cfgunit_ini_root* root, const std::string& all, int file_index,
                            const std::string& file_unit_name, const std::string& source_name) {
  std::string text = all.substr(0, all.find('\0'));
  cfgunit_ini* current = nullptr;
  std::size_t pos = 0;
  int line_no = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > k_cfg_line_max) {
      log_load_error("cfgunit_ini::load %s line %d: %s", source_name, line_no, "line too long");
      return -1;
    }
    if (line.empty()) {
      if (end == text.size()) break;
      continue;
    }
    bool header = line[0] == '[';
    if (!header && (line.find('=') == std::string::npos || line[0] == ';' || line[0] == '\\' || line[0] == '#')) continue;
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    if (header) {
      std::size_t close = line.find(']');
      if (close == std::string::npos) {
        log_load_error("cfgunit_ini::load %s line %d: %s", source_name, line_no, "section header without ']'");
        return -1;
      }
      std::string section = line.substr(1, close - 1);
      if (section.size() > k_cfg_path_max) {
        log_load_error("cfgunit_ini::load %s line %d: %s", source_name, line_no, "section path too long");
        return -1;
      }
      cfgunit_ini* u = root->add_child_unit(file_unit_name, file_index);
      for (const std::string& part : split_path(section)) u = u->add_child_unit(part, file_index);
      if (u->path_.size() > k_cfg_path_max) {
        log_load_error("cfgunit_ini::load %s line %d: %s", source_name, line_no, "unit path too long");
        return -1;
      }
      current = u;
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!current) {
      log_load_error("cfgunit_ini::load %s line %d: %s", source_name, line_no, "item before the first section");
      return -1;
    }
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    scom::trim_gbk(key, ' ', true);
    scom::trim_gbk(value, ' ', true);
    if (key.size() > k_cfg_key_max) {
      log_load_error("cfgunit_ini::load %s line %d: %s", source_name, line_no, "key too long");
      return -1;
    }
    if (!key.empty() && key[0] == '$')
      current->add_link(key.substr(1), value);
    else
      current->put_item(key, value, file_index);
    if (end == text.size()) break;
  }
  return 0;
}

int cfgunit_ini::load(cfgunit_ini_root* root, const char* path, int file_index, bool decipher) {
  if (!root || !path) return -1;
  std::string data;
  if (!win::IsRegularFile(path) || !win::ReadFileBytes(path, &data)) return -1;
  if (data.empty()) {
    if (scom::module_logger()) log_error("load read file \"%s\" is empty.", path);
    return scom::ret_code(scom::ec::fail);
  }
  if (decipher) {
    std::vector<unsigned char> out(data.size() + 1, 0);
    int cap = static_cast<int>(data.size());
    int r = decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                                            static_cast<int>(data.size()), out.data(), &cap,
                                            decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest);
    if (r != 0) {
      if (scom::module_logger()) log_error("cfgunit_ini::load decrypt cfg_file %s failed!", path);
      return r;
    }
    data.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(cap));
  }
  return parse_text(root, data, file_index, scom::path_base_name(path), path);
}

// ---- write-back ------------------------------------------------------------------------------------

void cfgunit_ini::write_units(const std::vector<std::string>& file_units, std::vector<std::string>* streams) const {
  // The header path below the file unit, so a saved file loads back into the same units.
  std::string header;
  std::string file_unit;
  if (parent_) {
    std::size_t cut = path_.find('\\');
    file_unit = path_.substr(0, cut);
    header = cut == std::string::npos ? std::string() : path_.substr(cut + 1);
  }
  std::vector<const cfg_item*> items;
  for (const auto& [k, item] : items_) items.push_back(&item);
  std::stable_sort(items.begin(), items.end(), [](const cfg_item* a, const cfg_item* b) { return a->order < b->order; });
  std::vector<bool> headed(streams->size(), false);
  int first_stream = -1;
  for (const cfg_item* item : items) {
    int i = item->file_index;
    // Only a file of this unit's own file unit can take it back; items inherited from a base
    // file are not written (they are inherited again when the tree is loaded).
    if (i < 0 || i >= static_cast<int>(streams->size()) || strcasecmp(file_units[i].c_str(), file_unit.c_str()) != 0)
      continue;
    std::string& s = (*streams)[i];
    if (!headed[i]) {
      s += "\n[" + header + "]\n";
      headed[i] = true;
    }
    if (first_stream < 0) first_stream = i;
    s += item->has_value ? item->key + "=" + item->value + "\n" : "\n";
  }
  if (first_stream >= 0)
    for (const auto& [n, target] : links_) (*streams)[first_stream] += "$" + n + "=" + target + "\n";
  for (cfgunit_ini* c : children_by_order()) c->write_units(file_units, streams);
}

int cfgunit_ini_root::save() {
  std::vector<std::string> streams(files_.size());
  std::vector<std::string> file_units;
  for (const std::string& f : files_) file_units.push_back(scom::path_base_name(f.c_str()));
  write_units(file_units, &streams);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!win::WriteFileBytes(files_[i], streams[i]) && scom::module_logger())
      log_error("cfgunit_ini_root::save cannot write \"%s\".", files_[i].c_str());
  }
  return 0;
}
