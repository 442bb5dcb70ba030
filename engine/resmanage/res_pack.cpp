/*
 * Turns a configuration tree into packages of loaded resources and keeps them available and up to
 * date. The manager reads its own settings, then initialises the master package and the others;
 * each package collects its file entries, has the resource manager create an object for each,
 * loads them and asks for its interfaces. In mode 0 a package may run a thread that replaces
 * resources whose files changed, moving the old ones to a retired list until nobody holds them.
 * Entries and retired entries share one recursive lock, and packages need their owner alive until
 * they are uninitialised, because it supplies their mode.
 */
#include "engine/resmanage/res_pack.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/res/res_head.h"
#include "engine/res/res_object.h"
#include "engine/resmanage/res_mgmt.h"
#include "engine/resmanage/res_pack_keys.h"
#include "platform/win/file.h"

namespace {

bool is_absolute(const std::string& p) { return !p.empty() && (p[0] == '/' || p[0] == '\\'); }

bool is_folder(const std::string& p) { return !p.empty() && win::IsDirectory(win::NormalizePath(p)); }

// A relative value is always taken below its base folder; an absolute one as written.
std::string below(const std::string& base, const std::string& value) {
  return is_absolute(value) ? value : scom::path_join(base, value);
}

// A null on either side is never equal, not even to another null, so lookups by a null name find
// nothing.
bool ieq(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Splits at blanks, semicolons and commas outside quotes, and drops empty items. The text a, "b
// c";d gives three names: a, then b c with its blank kept, then d. Quotes are removed, and one
// left open makes the rest a single name.
std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == ' ' || c == ';' || c == ',')) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Keeps the low bits that fit %x; it serves log messages only and cannot be turned back into a
// pointer.
unsigned ptr_text(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// The time is in nanoseconds, so two writes within one second can still differ: 5 s and 20 ns give
// 5000000020. An empty path or a file that cannot be read gives 0, which the reload pass sees as a
// change from any recorded time.
std::int64_t res_file_mtime(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(win::NormalizePath(path).c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// ---- configurations ----

int res_pack_cfg::open(cfgunit* unit) {
  unit_ = unit;
  if (!unit) {
    log_error("res_pack_cfg::open | invalid cfgunit.");
    return -1;
  }
  // The record starts from the present values, except for the interfaces, which start empty. The
  // members are overwritten only after a successful read, so a bad configuration leaves them as
  // they were.
  res_pack_keys keys{name_, path_, description_, {}, reload_};
  if (const std::string bad = cfg_read_record(unit, &keys); !bad.empty()) {
    log_error("res_pack_cfg::open | bad cfg \"%s\" - %s", unit->path(), bad.c_str());
    return -1;
  }
  name_ = keys.name;
  path_ = keys.path;
  description_ = keys.description;
  interfaces_ = keys.interfaces;
  reload_ = keys.reload;
  return 0;
}

int sr_pack_mngr_cfg::open(cfgunit* unit, int mode) {
  if (!unit) return -1;
  res_mngr_keys keys;
  if (const std::string bad = cfg_read_record(unit, &keys); !bad.empty()) {
    log_error("sr_pack_mngr_cfg::open | bad cfg \"%s\" - %s", unit->path(), bad.c_str());
    return -1;
  }
  if (unit->path()) name_ = unit->path();
  mode_ = mode;
  master_ = keys.default_pack.empty() ? res_mngr_keys::k_master : keys.default_pack;
  // The master package must be a child of this unit; without it the open fails before the unit,
  // resource path and interfaces are replaced.
  if (!unit->find_child(master_.c_str())) {
    log_error("Open resource key %s failed!", master_.c_str());
    return -1;
  }
  unit_ = unit;
  res_path_ = keys.path.empty() ? "data" : keys.path;
  // The current package changes only when a default is configured; otherwise an earlier selection
  // stays.
  if (!keys.default_pack.empty()) current_ = keys.default_pack;
  interfaces_ = keys.interfaces;
  return 0;
}

// ---- package ----

sr_res_pack::~sr_res_pack() { uninitialize(); }

int sr_res_pack::mode() const { return owner_ ? owner_->mode() : 0; }

sres::SRes_Pack_Mngr* sr_res_pack::owner() { return owner_; }

void sr_res_pack::set_owner(sres::SRes_Pack_Mngr* mngr) { owner_ = static_cast<sr_res_pack_mngr*>(mngr); }

// Settles the package's folder, collects the entries below it and ends by loading them. The owner
// is set first because the mode, the base folder and the master's name all come from it.
int sr_res_pack::initialize(cfgunit* unit, sr_res_pack_mngr* mngr) {
  if (!mngr) return scom::ret_code(scom::ec::fail);
  owner_ = mngr;
  cfg_.open(unit);
  std::string path = cfg_.path();
  if (path.empty()) {
    log_error("Resource package %s path not found, did you install zimra system?", cfg_.name());
    return scom::ret_code(scom::ec::invalid_res_item_cfg);
  }
  // With "/opt/app/data" as the manager's path, "voices" becomes "/opt/app/data/voices". The full
  // path then replaces the configured one.
  path = below(mngr->mngr_cfg().res_path(), path);
  if (!is_folder(path)) {
    log_error("sr_res_pack::Load get info of dir %s failed with %d, package is %s.", path.c_str(), ENOENT,
              cfg_.name());
    return scom::ret_code(scom::ec::resource_missing);
  }
  cfg_.set_path(path.c_str());
  // The master is loaded even when it is marked to be skipped. The folder was checked before this,
  // so a skipped package whose folder is missing reports resource_missing, not res_skipped.
  if (!ieq(cfg_.name(), mngr->mngr_cfg().master()) && cfg_.skip()) {
    log_warning("Resource package %s is skipped!", cfg_.name());
    return scom::ret_code(scom::ec::res_skipped);
  }
  const int found = read_group(unit, path);
  log_info("sr_res_pack::initialize | read resource group found %d resources.", found);
  const auto names = split_names(cfg_.interfaces());
  // Only the names are noted here; load fills in the pointers.
  for (const auto& n : names) interfaces_.emplace_back(n, nullptr);
  log_info("sr_res_pack::initialize | read interface group found %d interfaces.", static_cast<int>(names.size()));
  return load(nullptr, mngr);
}

int sr_res_pack::read_group(cfgunit* group, const std::string& base) {
  const int count = group ? group->child_count(nullptr) : 0;
  for (int i = 0; i < count; ++i) {
    cfgunit* child = group->child_at(i, nullptr);
    if (!child) continue;
    // A child with children of its own is a group, and its path moves the base for everything
    // under it. With base "/d", group path "en" and file "a.bin", the entry becomes "/d/en/a.bin".
    // A group without a path keeps the outer base.
    if (child->child_count(nullptr) > 0) {
      res_group_keys keys;
      if (const std::string bad = cfg_read_record(child, &keys); !bad.empty())
        log_error("sr_res_pack::read_group | bad cfg \"%s\" - %s", child->path(), bad.c_str());
      read_group(child, keys.path.empty() ? base : below(base, keys.path));
      continue;
    }
    auto e = std::make_unique<res_entry>();
    const int rc = e->cfg.load_from_node(child);
    const std::string file = e->cfg.file();
    // Preload 3 marks a resource as excluded, so it gets no entry at all.
    if (rc == 0 && !file.empty() && e->cfg.preload() != 3) {
      const std::string full = below(base, file);
      e->cfg.set_file(full.c_str());
      // The time is taken before the file is loaded, so a change made in between is noticed by the
      // first reload pass.
      e->mtime = res_file_mtime(full);
      entries_.push_back(std::move(e));
    } else {
      log_warning("sr_res_pack::load | the resource key [%s] is wrong or resource is excluded, ignore it!!!",
                  child->path());
    }
  }
  // Counts the direct children of this group, nested groups and ignored keys included, rather than
  // the entries added.
  return count;
}

// Entries that already hold a loaded object are stepped over, so a repeated call works only on the
// rest. A null manager keeps the present owner.
int sr_res_pack::load(void*, sres::SRes_Pack_Mngr* mngr) {
  if (mngr) owner_ = static_cast<sr_res_pack_mngr*>(mngr);
  const int load_mode = mode();
  int result = 0;
  for (std::size_t i = 0; i < entries_.size();) {
    res_entry* e = entries_[i].get();
    if (e->res && e->loaded) {
      ++i;
      continue;
    }
    if (load_mode != 3 && !is_required(&e->cfg)) {
      log_warning("sr_res_pack::load | resource [%s] is not required, ignore.", e->cfg.file());
      vek::RecursiveMutexLock g(lock_);
      // The index does not advance after an erase, because the next entry slides into this place.
      // The entry pointer is dead from here on, so its file name was logged first.
      entries_.erase(entries_.begin() + static_cast<long>(i));
      continue;
    }
    const std::string file = e->cfg.file();
    if (!scom::is_existing_file(file)) {
      log_warning("sr_res_pack::load | the resource file [%s] not exist!", file.c_str());
      vek::RecursiveMutexLock g(lock_);
      entries_.erase(entries_.begin() + static_cast<long>(i));
      // A missing file drops its entry and ends the whole load at once: later entries, the
      // interfaces and the reload thread are not reached.
      return scom::ret_code(scom::ec::open_file);
    }
    sres::sr_res_head<sres::SRes_head_t> head;
    // An unreadable head is no reason to stop. Loaders can still be asked by file name, and the
    // result is replaced by the creation below.
    result = head.read(file.c_str());
    if (result != 0) {
      log_warning("sr_res_pack::load | the head of resource file [%s] not valid, you should create from file",
                  file.c_str());
    } else {
      std::string configured = e->cfg.name();
      scom::trim_blank(configured);
      // Trimming serves only to test for a blank name; the name is set as configured, cut to 31
      // characters.
      if (!configured.empty()) head.set_name(std::string(e->cfg.name()).substr(0, 31).c_str());
    }
    // When the head gives no type, it is read from the configuration child named by the last part
    // of the key: "main\voice" looks for "voice".
    if (head.res_type() == 0) {
      std::string key = e->cfg.key();
      const std::size_t cut = key.find_last_of("\\/");
      if (cut != std::string::npos) key = key.substr(cut + 1);
      cfgunit* unit = cfg_.unit();
      res_entry_keys keys;
      if (const std::string bad = cfg_read_record(unit ? unit->find_child(key.c_str()) : nullptr, &keys); !bad.empty()) {
        log_error("sr_res_pack::load | bad cfg of resource [%s] - %s", file.c_str(), bad.c_str());
        // A type of 0 makes create_resource skip its search by id, leaving the name and the file.
        keys.res_type = 0;
      }
      head.set_res_type(keys.res_type);
      head.set_res_type_id(keys.res_type);
    }
    sres::SRes_Resource* res = nullptr;
    if (load_mode == 3) {
      // Mode 3 uses a generic object and asks no loader; destroy_resource relies on the same mode
      // to delete it.
      res = new sres::sr_res<sres::SRes_head_t>();
    } else {
      result = sr_res_mgmt::instance().create_resource(&res, head.name(), head.res_type_id(), file.c_str(), this,
                                                       load_mode);
      if (result != 0 || !res) {
        log_error("sr_res_pack::load | create resource [%s] failed, is resource error?", file.c_str());
        return result;
      }
    }
    res->set_package(this);  // the owner makes working copies of it and takes them back
    e->res = res;
    // Preload 2 creates the object but leaves its data unread, except in mode 1. The entry is not
    // marked as loaded, so the reload pass passes it by.
    if (e->cfg.preload() == 2 && load_mode != 1) {
      log_warning("sr_res_pack::load | resource [%s] is skipped to load.", file.c_str());
      ++i;
      continue;
    }
    {
      // One timing line a resource: "resmanage::resource <name> <ms> msec.".
      perf_timer timer("resmanage::resource");
      timer.set_detail(e->cfg.name());
      result = res->load(&e->cfg);
    }
    if (result != 0) {
      log_error("sr_res_pack::load | load resource [%s] failed, code = %d(0x%x).", file.c_str(), result,
                static_cast<unsigned>(result));
      // Only mode 0 gives up at the first resource that fails to load. Other modes keep the entry,
      // not marked as loaded, and go on.
      if (load_mode == 0) break;
    } else {
      e->loaded = true;
      // The configured name wins over the name of the file head.
      std::string configured = e->cfg.name();
      scom::trim_blank(configured);
      if (!configured.empty()) res->set_name(std::string(e->cfg.name()).substr(0, 31).c_str());
    }
    ++i;
  }
  // Interfaces are created after the resources, since the loaders are handed this package and may
  // look into it. A failure is logged and the next name is still tried.
  for (auto& [name, intf] : interfaces_) {
    result = sr_res_mgmt::instance().create_interface(this, name.c_str(), &intf, load_mode);
    if (result != 0) log_error("sr_res_pack::load | create interface [%s] failed.", name.c_str());
  }
  if (cfg_.reload() && load_mode == 0) thr_start();
  return result;
}

// Interfaces go first, then the reload thread, then the resources. The owner must still exist
// here, as it supplies the mode that decides how objects are destroyed. The destructor calls this
// again, which finds the lists empty.
int sr_res_pack::uninitialize() {
  for (auto& [name, intf] : interfaces_) {
    if (sr_res_mgmt::instance().destroy_interface(name.c_str(), intf) != 0)
      log_error("sr_res_pack::load | create interface [%s] failed.", name.c_str());
  }
  interfaces_.clear();
  // The thread is stopped before the lock is taken: a running pass needs that lock to finish, so
  // waiting for it while holding the lock would block both.
  thr_stop();
  const int load_mode = mode();
  auto release_all = [&](std::vector<std::unique_ptr<res_entry>>& list, bool only_unused) {
    for (auto& e : list) {
      if (!e->res) continue;
      // A retired resource that a user still holds is left to that user.
      if (only_unused && e->res->ref_count() > 0) continue;
      // Each object is unloaded before it is destroyed, and a failed unload is logged without
      // preventing the destruction.
      const int rc = e->res->unload();
      if (rc != 0)
        log_error("sr_res_pack::uninitialize | reource %s unload failed, ret = %d.", e->res->path(), rc);
      sr_res_mgmt::instance().destroy_resource(e->res, load_mode);
      e->res = nullptr;
    }
    list.clear();
  };
  vek::RecursiveMutexLock g(lock_);
  release_all(entries_, false);
  release_all(retired_, true);
  return 0;
}

// A package that is alone is active whatever is selected. With several, the selected name decides,
// and if it names no package the master counts as active.
bool sr_res_pack::is_active() {
  if (!owner_) return false;
  if (owner_->package_count() == 1) return true;
  sres::SRes_Pack* cur = owner_->current_package();
  if (!cur) return owner_->master_package() == this;
  return ieq(owner_->mngr_cfg().current(), cfg_.name());
}

bool sr_res_pack::is_master() { return owner_ && owner_->master_package() == this; }

// Returns a position for next_resource rather than an object; positions start at 1, and 0 means
// there is nothing to visit.
int sr_res_pack::first_resource(void*) {
  if (!entries_.empty()) return 1;
  log_warning("sr_res_pack::first_resource | no resource.");
  return 0;
}

// Returns the entry at the position and moves it on: with three entries it goes 1, 2, 3 and then
// 0, which ends the walk. The object can be null when an entry has none yet, so null alone does
// not mean the end.
sres::SRes_Resource* sr_res_pack::next_resource(int* pos, void*) {
  vek::RecursiveMutexLock g(lock_);
  const int count = static_cast<int>(entries_.size());
  if (!pos || *pos < 1 || *pos > count) {
    log_warning("sr_res_pack::next_resource | invalid resource.");
    return nullptr;
  }
  const int p = *pos;
  *pos = p == count ? 0 : p + 1;
  return entries_[static_cast<std::size_t>(p - 1)]->res;
}

sres::SRes_Resource* sr_res_pack::get_resource(int pos) {
  vek::RecursiveMutexLock g(lock_);
  if (pos < 1 || pos > static_cast<int>(entries_.size())) {
    log_warning("sr_res_pack::get_resource | no resource.");
    return nullptr;
  }
  return entries_[static_cast<std::size_t>(pos - 1)]->res;
}

// The name is compared ignoring case, and the first match in list order wins. A null token accepts
// any resource of that name; otherwise the resource itself decides whether the token fits.
sres::SRes_Resource* sr_res_pack::find_resource(const char* name, const char* token) {
  vek::RecursiveMutexLock g(lock_);
  for (auto& e : entries_) {
    if (!e->res || !ieq(e->res->name(), name)) continue;
    if (token && !e->res->matches(name, token)) continue;
    return e->res;
  }
  log_warning("sr_res_pack::find_resource | cannot find resource named %s, token %s.", name ? name : "",
              token ? token : "");
  return nullptr;
}

sres::SRes_Resource* sr_res_pack::find_resource_by_id(const char* name, int id, void*) {
  // The id is passed on as decimal text, so 42 becomes "42". The token is never null here, so the
  // resource's own match test is always asked.
  const std::string token = id == 0 ? std::string() : std::to_string(id);
  return find_resource(name, token.c_str());
}

int sr_res_pack::release_resource(sres::SRes_Resource* res) {
  if (!res) return 0;
  vek::RecursiveMutexLock g(lock_);
  // Retired entries are searched too, because a user may still hold an object that the reload pass
  // has replaced.
  for (auto* list : {&entries_, &retired_})
    for (auto& e : *list)
      if (e->res == res) return res->release();
  log_error("sr_res_pack::release_resource | cannot find resource named %s.", res->name());
  return -1;
}

void* sr_res_pack::find_interface(const char* res_name, const char* token, const char* if_name,
                                  sres::SRes_Resource** out_res) {
  vek::RecursiveMutexLock g(lock_);
  res_entry* hit = nullptr;
  for (auto& e : entries_) {
    if (e->res && ieq(e->res->name(), res_name) && e->res->matches(res_name, token)) {
      hit = e.get();
      break;
    }
  }
  if (!hit) {
    log_error("sr_res_pack::find_interface | cannot find resource %s, token %s.", res_name ? res_name : "",
              token ? token : "");
    return nullptr;
  }
  // The resource is reported before the interface is queried, so the caller receives it even when
  // the query fails.
  if (out_res) *out_res = hit->res;
  // Without an interface name, the resource's own name is asked for.
  const char* wanted = if_name ? if_name : res_name;
  void* intf = nullptr;
  if (hit->res->query_if(wanted, &intf, 0) == 0 && intf) {
    // Remembering the pointer lets release_interface find its resource again. An entry keeps just
    // one, the latest handed out.
    hit->intf = intf;
    log_info("sr_res_pack::find_interface | find intf %s from res %s succeed.", wanted, hit->res->path());
    return intf;
  }
  log_error("sr_res_pack::find_interface | cannot find intface from resource %s, intface name %s.",
            hit->res->path(), wanted ? wanted : "");
  return nullptr;
}

// Giving back an interface means releasing the resource it came from, found through the pointer
// stored by find_interface. Null is accepted and does nothing.
int sr_res_pack::release_interface(void* intf) {
  if (!intf) return 0;
  vek::RecursiveMutexLock g(lock_);
  for (auto* list : {&entries_, &retired_})
    for (auto& e : *list)
      if (e->intf == intf && e->res) return e->res->release();
  log_error("sr_res_pack::release_interface | cannot find intface 0x%x.", ptr_text(intf));
  return -1;
}

// Creates an object and appends it without loading it; loading is left to the caller. Only the
// append is done under the lock, so a slow loader does not hold up lookups. The package destroys
// the object when it is removed or uninitialised.
int sr_res_pack::add_resource(sres::SRes_Resource** out, const char* type_name, int type_id, const char* file,
                              int mode) {
  sres::SRes_Resource* res = nullptr;
  const int rc = sr_res_mgmt::instance().create_resource(&res, type_name, type_id, file, this, mode);
  if (rc != 0 || !res) {
    log_error("sr_res_pack::load | create resource [%s] failed, is resource error?", file ? file : "");
    return rc;
  }
  res->set_package(this);
  auto e = std::make_unique<res_entry>();
  e->res = res;
  {
    vek::RecursiveMutexLock g(lock_);
    entries_.push_back(std::move(e));
  }
  if (out) *out = res;
  return 0;
}

// The caller holds the lock, so that finding a position and removing it form one step. Later
// entries move down by one, which makes positions kept elsewhere stale.
int sr_res_pack::remove_resource_locked(int pos) {
  if (pos < 1 || pos > static_cast<int>(entries_.size())) {
    log_warning("sr_res_pack::remove_resource | no resource.");
    return scom::ret_code(scom::ec::res_not_exist);
  }
  auto& e = entries_[static_cast<std::size_t>(pos - 1)];
  if (e->res) {
    e->res->unload();
    sr_res_mgmt::instance().destroy_resource(e->res, mode());
  }
  entries_.erase(entries_.begin() + (pos - 1));
  return 0;
}

int sr_res_pack::remove_resource(int pos) {
  vek::RecursiveMutexLock g(lock_);
  return remove_resource_locked(pos);
}

// Searches from the given position, or from 1 without one, and removes the first entry holding
// this object. A start below 1 or an object that is not found changes nothing and returns 0.
int sr_res_pack::remove_resource_ptr(int* start, sres::SRes_Resource* res) {
  vek::RecursiveMutexLock g(lock_);
  int p = start ? *start : 1;
  const int count = static_cast<int>(entries_.size());
  if (p < 1) return 0;
  for (; p >= 1 && p <= count; ++p)
    if (entries_[static_cast<std::size_t>(p - 1)]->res == res) return remove_resource_locked(p);
  return 0;
}

int sr_res_pack::find_interface_by_name(const char* name, void** out, void*) {
  // These are the package's own interfaces made by load, not those queried from single resources.
  // One that could not be created is still found, with a null pointer.
  for (auto& [n, intf] : interfaces_) {
    if (ieq(n.c_str(), name)) {
      if (out) *out = intf;
      return 0;
    }
  }
  return -1;
}

// Tells whether a pointer belongs to a live entry by comparing addresses, without touching the
// object. Retired objects do not count, and null is false without a log message.
bool sr_res_pack::check_resource_ptr(sres::SRes_Resource* res) {
  vek::RecursiveMutexLock g(lock_);
  for (auto& e : entries_)
    if (e->res == res && res) return true;
  if (res) log_error("sr_res_pack::check_resource_ptr | cannot find resource pointer 0x%x.", ptr_text(res));
  return false;
}

std::size_t sr_res_pack::retired_count() {
  vek::RecursiveMutexLock g(lock_);
  return retired_.size();
}

// ---- reload thread ----

void sr_res_pack::thr_start() {
  if (mode() != 0 || !cfg_.reload()) return;
  // A thread that is already running is stopped first, so there is never more than one for a
  // package.
  thr_stop();
  // The flag must be cleared before the work is posted, or the service loop would end at once.
  stop_ = false;
  if (!reloader_.Start(1) || !reloader_.Post([this] { thr_svc(); })) {
    log_error("sr_res_pack::thr_start | resource reload thread cannot start");
    reloader_.Stop(false);
    return;
  }
  log_error("sr_res_pack::thr_start | resource reload thread starting...");
}

void sr_res_pack::thr_stop() {
  if (!reloader_.Running()) return;
  {
    // The flag changes under the lock the waiting thread uses for its test. Without it the change
    // and the wake-up could fall between that test and the start of the wait, and the thread would
    // sleep on until its timeout.
    vek::MutexLock g(wake_lock_);
    stop_ = true;
  }
  wake_.notify_all();
  reloader_.Stop(true);
}

int sr_res_pack::thr_svc() {
  log_error("sr_res_pack::thr_svc | resource reload thread enter");
  while (!stop_) {
    {
      vek::MutexLock g(wake_lock_);
      // Waits a second between passes but returns early when asked to stop; the condition also
      // absorbs spurious wake-ups.
      wake_.wait_for(g, std::chrono::seconds(1), [this]() REQUIRES(wake_lock_) { return stop_.load(); });
    }
    // Checked again after the wait so that no new pass starts once a stop was requested.
    if (stop_) break;
    reload_pass();
  }
  log_error("sr_res_pack::thr_svc | resource reload thread leave");
  return 0;
}

// Compares each loaded file's time with the recorded one, builds a replacement for those that
// changed, swaps it in and finally frees retired objects. Creating and loading happen outside the
// lock so that lookups can go on; the lock is held only to copy settings and to change the lists.
bool sr_res_pack::reload_pass() {
  const int load_mode = mode();
  // Snapshot of the entries to check; entries only leave the list on this thread or under the
  // lock by position, so each is looked up again before it is swapped.
  std::vector<res_entry*> snapshot;
  {
    vek::RecursiveMutexLock g(lock_);
    for (auto& e : entries_)
      if (e->res && e->loaded) snapshot.push_back(e.get());
  }
  for (res_entry* old : snapshot) {
    std::string file;
    std::int64_t recorded = 0;
    sres::SRes_Resource* old_res = nullptr;
    std::string type_name;
    int type_id = 0;
    sres::sr_res_cfg cfg;
    {
      vek::RecursiveMutexLock g(lock_);
      bool present = false;
      // Only addresses are compared, because the entry may have been freed since the snapshot. It
      // is read only once it is known to be present.
      for (auto& e : entries_) present = present || e.get() == old;
      if (!present) continue;
      // All that the reload needs is copied while the lock is held, since the entry may disappear
      // as soon as it is let go.
      file = old->cfg.file();
      recorded = old->mtime;
      old_res = old->res;
      type_name = old_res->name();
      type_id = old_res->type();
      cfg.copy_load_settings(old->cfg);
      cfg.set_name(old->cfg.name());
    }
    const std::int64_t now = res_file_mtime(file);
    // Any difference counts, not just a later time, so putting back an older file also triggers a
    // reload.
    if (now == recorded) continue;
    log_warning("sr_res_pack::thr_svc | resource [%s][0x%x] changed, need reload.", file.c_str(), ptr_text(old_res));
    sres::SRes_Resource* fresh = nullptr;
    int rc = sr_res_mgmt::instance().create_resource(&fresh, type_name.c_str(), type_id, file.c_str(), this,
                                                     load_mode);
    if (rc != 0 || !fresh) {
      log_error("sr_res_pack::thr_svc | create resource [%s] failed %d, cannot reload.", file.c_str(), rc);
      // The old entry stays in use with its old time, so the next pass tries again. A failed load
      // below behaves the same way.
      continue;
    }
    rc = fresh->load(&cfg);
    if (rc != 0) {
      log_error("sr_res_pack::thr_svc | load resource [%s] failed, code = 0x%08x.", file.c_str(),
                static_cast<unsigned>(rc));
      sr_res_mgmt::instance().destroy_resource(fresh, load_mode);
      continue;
    }
    std::string configured = cfg.name();
    scom::trim_blank(configured);
    if (!configured.empty()) fresh->set_name(std::string(cfg.name()).substr(0, 31).c_str());
    auto made = std::make_unique<res_entry>();
    made->res = fresh;
    // This is the time read before loading, so a file written during the load differs again at the
    // next pass.
    made->mtime = now;
    made->loaded = true;
    bool swapped = false;
    {
      vek::RecursiveMutexLock g(lock_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->get() != old) continue;
        made->cfg.copy_load_settings(old->cfg);
        made->cfg.set_name(old->cfg.name());
        // The old entry is moved, not destroyed, so users of its object can still release it. Its
        // settings were copied just before, while it was still in the list.
        retired_.push_back(std::move(*it));
        entries_.erase(it);
        // The replacement goes to the end, so the positions of this and the following resources
        // change.
        entries_.push_back(std::move(made));
        swapped = true;
        break;
      }
    }
    // The entry was removed by another thread while the new object was read: nothing to replace.
    if (!swapped) {
      fresh->unload();
      sr_res_mgmt::instance().destroy_resource(fresh, load_mode);
    }
  }
  // Retired resources go once nobody holds them.
  std::vector<std::unique_ptr<res_entry>> done;
  {
    vek::RecursiveMutexLock g(lock_);
    for (auto it = retired_.begin(); it != retired_.end();) {
      // A count of 0 (never taken) or -1 (the last user gave it back) means nobody holds it.
      const int count = (*it)->res ? (*it)->res->ref_count() : 0;
      if (count <= 0) {
        log_error("sr_res_pack::thr_svc | resource [%s] reference count = %d, unload it.", (*it)->cfg.file(), count);
        // Unheld entries are only collected under the lock; unloading and destroying them follows
        // after it is released.
        done.push_back(std::move(*it));
        it = retired_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& e : done) {
    if (!e->res) continue;
    e->res->unload();
    sr_res_mgmt::instance().destroy_resource(e->res, load_mode);
  }
  return true;
}

// ---- manager ----

sr_res_pack_mngr::~sr_res_pack_mngr() { uninitialize(); }

// The type doubles as the load mode of the packages. A repeated call with type 3 does nothing once
// packages exist.
int sr_res_pack_mngr::initialize(void*, int type, void*) {
  if (type == 3 && !packages_.empty()) return 0;
  struct rlimit lim {};
  // Raises the soft limit on open files to 2048 when the hard limit allows it: 1024 with a hard
  // limit of 4096 is raised, while a hard limit of 1024 leaves it alone. Failing to raise it does
  // not stop the initialisation.
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 2048 &&
      (lim.rlim_max == RLIM_INFINITY || lim.rlim_max >= 2048)) {
    lim.rlim_cur = 2048;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  // The install folder as the opener gave it: a second initialisation joins from it again.
  const std::string install = install_;
  cfgunit* unit = cfg_.unit();
  int result = cfg_.open(unit, type);
  if (result != 0) {
    log_error("sr_res_pack_mngr::initialize | cfg open failed, cu = 0x%x, instpath = %s, ret %d.", ptr_text(unit),
              install.c_str(), result);
    cfg_.set_res_path(install.c_str());
    // Type 1 keeps whatever packages exist after a failure; the other types clear them.
    if (type != 1) uninitialize();
    return result;
  }
  const std::string master = cfg_.master();
  // The configured path is joined to the install folder: "/opt/app" and "data" give
  // "/opt/app/data", the base for relative package paths.
  cfg_.set_res_path(scom::path_join(install, cfg_.res_path()).c_str());
  const int count = unit->child_count(nullptr);
  if (count == 0) {
    log_error("sr_res_pack_mngr::initialize no resource found!");
    return 0;
  }
  int master_index = -1;
  for (int i = 0; i < count && master_index < 0; ++i) {
    cfgunit* c = unit->child_at(i, nullptr);
    if (c && ieq(c->name(), master.c_str())) master_index = i;
  }
  if (master_index < 0) {
    log_error("sr_res_pack_mngr::initialize master resouce package must exists!");
    return 0;
  }
  // The master is initialised first, and the rest follow in file order. With children A, M and B
  // and master M, the order is 1, 0, 2.
  std::vector<int> order{master_index};
  for (int i = 0; i < count; ++i)
    if (i != master_index) order.push_back(i);
  result = 0;
  for (int idx : order) {
    cfgunit* child = unit->child_at(idx, nullptr);
    auto* pack = new sr_res_pack(this);
    const int rc = pack->initialize(child, this);
    // A skipped package is deleted under every type. For any other failure, type 0 deletes the
    // package and stops, while the other types keep it in the list and go on with the next.
    if (rc == 0) {
      packages_.push_back(pack);
    } else if (rc == scom::ec::res_skipped.code) {
      log_error("sr_res_pack_mngr::initialize resouce package [%s] initialize failed, code = 0x%x!", pack->name(),
                static_cast<unsigned>(rc));
      delete pack;
      result = rc;
    } else if (type == 0) {
      delete pack;
      result = rc;
      break;
    } else {
      packages_.push_back(pack);
      result = rc;
    }
  }
  for (const auto& n : split_names(cfg_.interfaces())) if_names_.emplace_back(n, 0);
  if (!if_names_.empty()) result = 0;
  if (result != 0 && type != 1) uninitialize();
  return result;
}

// The packages are uninitialised while the manager's settings still exist, since they ask it for
// the mode. Doing so before the delete lets a failure be logged with the package's name.
void sr_res_pack_mngr::uninitialize() {
  if_names_.clear();
  for (auto* p : packages_) {
    const int rc = p->uninitialize();
    if (rc != 0) log_error("sr_res_pack_mngr::uninitialize pack %s failed, ret = %d.", p->name(), rc);
    delete p;
  }
  packages_.clear();
}

// Works like next_resource: positions start at 1, and the position becomes 0 after the last
// package.
sres::SRes_Pack* sr_res_pack_mngr::next_package(int* pos) {
  const int count = static_cast<int>(packages_.size());
  if (!pos || *pos < 1 || *pos > count) {
    log_error("sr_res_pack_mngr::next_package | invalid position %d.", pos ? *pos : 0);
    return nullptr;
  }
  const int p = *pos;
  *pos = p == count ? 0 : p + 1;
  return packages_[static_cast<std::size_t>(p - 1)];
}

sres::SRes_Pack* sr_res_pack_mngr::get_package(int pos) {
  if (pos < 1 || pos > static_cast<int>(packages_.size())) {
    log_error("sr_res_pack_mngr::next_package | invalid position %d.", pos);
    return nullptr;
  }
  return packages_[static_cast<std::size_t>(pos - 1)];
}

sres::SRes_Pack* sr_res_pack_mngr::find_package(const char* name, void*) {
  if (!name) return nullptr;
  for (auto* p : packages_)
    if (ieq(p->name(), name)) return p;
  return nullptr;
}

// A null name selects the master, and if there is none nothing changes and 0 is returned. An
// unknown name is refused and the present selection stays.
int sr_res_pack_mngr::select_package(const char* name) {
  std::string chosen;
  if (name) {
    if (!find_package(name)) return scom::ret_code(scom::ec::res_not_exist);
    chosen = name;
  } else {
    if (!master_package()) return 0;
    chosen = master_package()->name();
  }
  // The settings are marked as modified only when the selection really changes; a different
  // spelling in upper or lower case is no change.
  if (!ieq(chosen.c_str(), cfg_.current())) {
    cfg_.set_current(chosen.c_str());
    cfg_.set_modified(true);
  }
  return 0;
}

sres::SRes_Pack* sr_res_pack_mngr::current_package() { return find_package(cfg_.current()); }

// The position goes in as an index from 0 and comes back counted from 1: with three packages, 1
// inserts before the second and returns 2, which get_package accepts. Without a usable index the
// package is appended and the position stays untouched. A package already listed is refused with
// position 0. Once added, the package is deleted by uninitialize.
int sr_res_pack_mngr::add_package(sres::SRes_Pack* pack, int* pos) {
  for (auto* p : packages_) {
    if (p == pack) {
      if (pos) *pos = 0;
      return -1;
    }
  }
  if (!pack) return -1;
  if (pos && *pos >= 0 && *pos < static_cast<int>(packages_.size())) {
    packages_.insert(packages_.begin() + *pos, pack);
    *pos += 1;
  } else {
    packages_.push_back(pack);
  }
  return 0;
}

int sr_res_pack_mngr::remove_package(int pos) {
  if (pos < 1 || pos > static_cast<int>(packages_.size())) {
    log_error("sr_res_pack_mngr::remove_package | invalid position %d.", pos);
    return 0;
  }
  // Only the list entry goes; the package is not deleted, so the caller becomes responsible for
  // it.
  packages_.erase(packages_.begin() + (pos - 1));
  return 0;
}

// Looks up the names from the manager's own configuration, ignoring case. The out value is left
// alone when the name is unknown.
int sr_res_pack_mngr::find_interface_name(const char* name, int* out, void*) {
  for (auto& [n, v] : if_names_) {
    if (ieq(n.c_str(), name)) {
      if (out) *out = v;
      return 0;
    }
  }
  return -1;
}
