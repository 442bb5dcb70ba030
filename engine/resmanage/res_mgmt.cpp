/*
 * Finds the loader libraries of a folder, binds their exported functions and passes requests to
 * create or destroy resources and interfaces on to them. Opening scans and filters the folder,
 * drops debug twins, loads what is left and sorts the exports into one list per kind of function;
 * packages then call in, and the lists are tried front to back. Interfaces offered by several
 * loaders are joined by a merger, and a record of the parts is kept so they can be released later.
 * Everything made here must be given back before close, which empties the lists and unloads the
 * code behind them.
 */
#include "engine/resmanage/res_mgmt.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/res/res_object.h"
#include "engine/resmanage/res_pack.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace {

// Libraries of the bin folder that are never resource loaders (prefixes of system names,
// compared ignoring case).
const char* const res_lib_skip_list[] = {
    "xerces-c_2_7", "spellsound", "quelm",       "cublas32_31_9",    "cudart32_31_9",  "cudpp32_31_9", "cufft32_31_9",
    "cutil32",      "tarnq",      "pluvet",      "Trellisb.dll",     "Trellis.dll",    "Trellis_sse2.dll",
    "Trellisres.dll", "resmanage", "Pexapic",    "Pexapid",          "Pexapi",         "Pexapis",      "mlp",
    "res"};

// Cuts at the last dot only, so "a.b.dll" gives "a.b"; a name without a dot comes back whole.
std::string stem_of(const std::string& system_name) {
  const std::size_t dot = system_name.rfind('.');
  return dot == std::string::npos ? system_name : system_name.substr(0, dot);
}

}  // namespace

// With "lib*.so" and "libfoo.so", the three letters match, the star jumps to ".so" at index 6, and
// the literals then run to the end at 9. "liba.so.so" fails: the star stops at the first ".so",
// index 4, so matching ends at 7 of 10 characters.
bool wildcard_match(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  const std::string pat(pattern);
  std::size_t p = 0, n = 0;
  const std::size_t nlen = std::strlen(name);
  while (p < pat.size()) {
    const char c = pat[p];
    if (c == '?') {
      if (n >= nlen) return false;
      ++p;
      ++n;
    } else if (c == '*') {
      ++p;
      if (p >= pat.size()) return true;
      std::size_t end = p;
      while (end < pat.size() && pat[end] != '*' && pat[end] != '?') ++end;
      const std::string seg = pat.substr(p, end - p);
      // A star followed directly by another wildcard has no literal to look for, so it takes no
      // characters and the next wildcard is handled from the same place.
      if (seg.empty()) continue;
      const char* at = std::strstr(name + n, seg.c_str());
      if (!at) return false;
      // Only the name position moves here; the pattern stays at the start of the segment, and the
      // literal branch then steps through both together.
      n = static_cast<std::size_t>(at - name);
    } else {
      if (n >= nlen || name[n] != c) return false;
      ++p;
      ++n;
    }
  }
  // Characters left over in the name mean no match, since the pattern has to cover all of it.
  return n == nlen;
}

std::string res_lib_system_name(const std::string& path) {
  return win::FileNameToDll(scom::path_file_name(path));
}

bool res_lib_filter(const std::string& path) {
  const std::string base = res_lib_system_name(path);
  // Since these are prefixes, a short entry covers many names: "res" alone refuses every library
  // whose system name starts with those letters in any case.
  for (const char* prefix : res_lib_skip_list)
    if (strncasecmp(base.c_str(), prefix, std::strlen(prefix)) == 0) return false;
  return true;
}

void res_lib_dedupe(std::vector<std::string>* paths) {
  if (!paths) return;
  std::vector<std::string> sorted = *paths;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < sorted.size();) {
    kept.push_back(sorted[i]);
    // Sorting puts "libfoo.so" before "libfood.so" because '.' orders below 'd'. The stems are
    // then "foo" and "food", which is "foo" plus "d", so the second path is stepped over. Only the
    // direct neighbour is compared.
    if (i + 1 < sorted.size() &&
        stem_of(res_lib_system_name(sorted[i + 1])) == stem_of(res_lib_system_name(sorted[i])) + "d") {
      i += 2;
    } else {
      i += 1;
    }
  }
  if (!kept.empty()) *paths = kept;
  std::string listing;
  for (const auto& p : *paths) listing += p + "\r\n";
  log_info("All resource library:\n%s", listing.c_str());
}

std::vector<std::string> res_lib_scan(const std::string& folder) {
  std::vector<std::string> out;
  if (folder.empty()) return out;
  // The normalised form serves the file system calls only; the paths returned are built from the
  // folder as the caller wrote it.
  const std::string fs_folder = win::NormalizePath(folder);
  for (const auto& name : win::ListFolder(fs_folder, "*")) {
    if (name == "." || name == "..") continue;
    if (!wildcard_match("lib*.so", name.c_str())) continue;
    const std::string path = scom::path_join(folder, name);
    if (path.empty() || win::IsDirectory(win::NormalizePath(path))) continue;
    if (res_lib_filter(path)) out.push_back(path);
  }
  return out;
}

// The order must follow list_index, because one index selects the export name, the slot looked up
// in a library and the function list.
const char* const sr_res_mgmt::export_names[fn_list_count] = {
    "sres_create_from_name",        "sres_create_from_id",        "sres_create_from_file",
    "sres_destroy_resource",        "sres_create_interface",      "sres_destroy_interface",
    "sres_create_interface_mngr",   "sres_destroy_interface_mngr", "sres_create_interface_merger",
    "sres_destroy_interface_merger"};

sr_res_mgmt& sr_res_mgmt::instance() {
  static sr_res_mgmt object;
  return object;
}

sr_res_mgmt::~sr_res_mgmt() { close(); }

std::vector<std::string> sr_res_mgmt::library_paths() const { return lib_paths_; }

// Without a manager the mode counts as 0.
int sr_res_mgmt::mode() const { return mngr_ ? mngr_->mode() : 0; }

int sr_res_mgmt::open(const std::string& bin_folder) {
  // This library's own module has to exist before others are loaded and join the ring.
  if (!scom::this_module())
    scom::get_module<scom::module_of_resmanage>(nullptr, "resmanage", nullptr, "sr");
  // The libraries of the bin folder found and loaded: "resmanage::libraries <ms> msec.".
  perf_timer timer("resmanage::libraries");
  std::vector<std::string> paths = res_lib_scan(bin_folder);
  res_lib_dedupe(&paths);
  return open_i(paths);
}

int sr_res_mgmt::open_i(const std::vector<std::string>& paths) {
  std::vector<std::string> fragments;
  scom::split_str(",", dll_names_.c_str(), &fragments, true, true);
  // Having no fragments is not an error: nothing is loaded, and the caller sees success.
  if (fragments.empty()) {
    log_warning("sr_res_mgmt::open_i | no res to load.");
    return 0;
  }
  for (const auto& path : paths) {
    // A fragment may sit anywhere in the system name, and case counts. A library that matches none
    // is still loaded and kept, but no function of it is bound.
    const std::string base = res_lib_system_name(path);
    bool matches = false;
    for (const auto& f : fragments)
      if (base.find(f) != std::string::npos) matches = true;
    auto* rec = new sp::lib_loader();
    // A library that cannot be loaded is passed over, so one bad file does not stop the rest.
    if (!load_module_dll(rec, path.c_str())) {
      delete rec;
      continue;
    }
    if (matches) {
      void* found[fn_list_count] = {};
      auto look = [&](list_index i) { found[i] = scom::proc_address(rec, export_names[i]); };
      look(fn_create_from_name);
      look(fn_create_from_id);
      look(fn_create_from_file);
      const bool creator = found[fn_create_from_name] || found[fn_create_from_id] || found[fn_create_from_file];
      // A destroy function is looked up only when its create counterpart was found, so a library
      // is never asked to destroy a kind of object it cannot make.
      if (creator) look(fn_destroy_resource);
      look(fn_create_interface);
      if (found[fn_create_interface]) look(fn_destroy_interface);
      look(fn_create_interface_mngr);
      if (found[fn_create_interface_mngr]) look(fn_destroy_interface_mngr);
      look(fn_create_interface_merger);
      if (found[fn_create_interface_merger]) look(fn_destroy_interface_merger);
      if (!creator && !found[fn_create_interface] && !found[fn_create_interface_mngr] &&
          !found[fn_create_interface_merger]) {
        // A library chosen by name but with no create function is unloaded at once and does not
        // appear in library_paths.
        rec->unload();
        delete rec;
        continue;
      }
      // Each list grows on its own, so the same index in two lists may belong to different
      // libraries. That is why the destroy loops ask one function after another until one returns
      // 0.
      for (int i = 0; i < fn_list_count; ++i)
        if (found[i]) fns_[i].push_back(found[i]);
    }
    libs_.push_back(rec);
    lib_paths_.push_back(path);
  }
  return 0;
}

int sr_res_mgmt::close() {
  // The bound pointers lead into the libraries, so they are dropped before anything is unloaded.
  // The manager pointer and the name fragments stay set.
  for (auto& l : fns_) l.clear();
  mergers_.clear();
  for (auto* rec : libs_) {
    rec->unload();
    delete rec;
  }
  libs_.clear();
  lib_paths_.clear();
  return 0;
}

int sr_res_mgmt::add_entry(const char* name, void* fn) {
  if (!fn || !name) return -1;
  for (int i = 0; i < fn_list_count; ++i) {
    if (std::strcmp(name, export_names[i]) == 0) {
      // The entry joins the end of its list, so it is tried after loaders bound earlier. Close
      // drops it along with the others.
      fns_[i].push_back(fn);
      return 0;
    }
  }
  return -1;
}

// Tries the name, then the id, then the file, skipping a key that is null or 0. A loader has
// succeeded when it fills the out pointer; its return code is passed on but does not decide. If
// nobody fills it, the last code is only logged and the result is res_loader_missing.
int sr_res_mgmt::create_resource(sres::SRes_Resource** out, const char* name, int id, const char* file,
                                 sr_res_pack* pack, int mode) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  *out = nullptr;
  int rc = 0;
  if (name) {
    for (void* f : fns_[fn_create_from_name]) {
      rc = reinterpret_cast<sres_create_from_name_fn>(f)(name, out, pack, mode);
      if (*out) return rc;
    }
  }
  if (id != 0) {
    for (void* f : fns_[fn_create_from_id]) {
      rc = reinterpret_cast<sres_create_from_id_fn>(f)(id, out, pack, mode);
      if (*out) return rc;
    }
  }
  if (file) {
    for (void* f : fns_[fn_create_from_file]) {
      rc = reinterpret_cast<sres_create_from_file_fn>(f)(file, out, pack, mode);
      if (*out) return rc;
    }
  }
  log_error("sr_res_mgmt::create_resource cannot create res name %s, id %d, file %s, ret = 0x%x.", name ? name : "",
            id, file ? file : "", static_cast<unsigned>(rc));
  return scom::ret_code(scom::ec::res_loader_missing);
}

int sr_res_mgmt::destroy_resource(sres::SRes_Resource* res, int mode) {
  if (!res) return 0;
  // Objects of mode 3 are made with plain new in sr_res_pack::load, without a loader, so they are
  // deleted here directly.
  if (mode == 3) {
    delete res;
    return 0;
  }
  for (void* f : fns_[fn_destroy_resource])
    if (reinterpret_cast<sres_destroy_resource_fn>(f)(res, mode) == 0) break;
  return 0;
}

int sr_res_mgmt::create_interface(sr_res_pack* pack, const char* name, void** out, int mode) {
  std::vector<void*> made;
  std::vector<int> results;
  // All loaders are asked, not just the first that answers. One answer is handed out as it is; two
  // or more go to a merger.
  for (void* f : fns_[fn_create_interface]) {
    void* local = nullptr;
    const int rc = reinterpret_cast<sres_create_interface_fn>(f)(name, &local, pack, mode, 0);
    if (local) {
      made.push_back(local);
      results.push_back(rc);
      log_info("sr_res_mgmt::create_interface create %s intface 0x%x, ret = %d.", name ? name : "",
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(local)), rc);
    }
  }
  if (made.empty()) return scom::ret_code(scom::ec::not_supported);
  if (made.size() == 1) {
    if (out) *out = made[0];
    return results[0];
  }
  merger_rec rec;
  rec.name = name ? name : "";
  rec.parts = made;
  for (void* f : fns_[fn_create_interface_merger]) {
    void* merged = nullptr;
    // Each merger gets its own copy of the array, since it receives a writable pointer and the
    // record and the next merger need the original parts.
    std::vector<void*> parts = made;
    const int rc = reinterpret_cast<sres_create_interface_merger_fn>(f)(name, &merged, parts.data(),
                                                                        static_cast<int>(parts.size()), mode, 0);
    if (merged) {
      if (out) *out = merged;
      rec.merged = merged;
      mergers_.push_back(rec);
      log_info("sr_res_mgmt::create_interface create %s intface merger 0x%x, ret = %d.", rec.name.c_str(),
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(merged)), rc);
      return rc;
    }
  }
  log_error("sr_res_mgmt::create_interface create %s intface merger failed.", rec.name.c_str());
  return scom::ret_code(scom::ec::res_not_exist);
}

int sr_res_mgmt::destroy_interface(const char* name, void* intf) {
  for (std::size_t i = 0; i < mergers_.size(); ++i) {
    // A null interface never matches a record and goes straight to the loaders.
    if (mergers_[i].merged != intf || !intf) continue;
    // The record goes with its merged interface, so a second release cannot reach the parts again.
    const merger_rec rec = mergers_[i];
    mergers_.erase(mergers_.begin() + static_cast<long>(i));
    // The parts are released by the same method; they normally have no merger record, so they
    // reach the loaders' loop below. Only then is the merged object given back.
    for (void* part : rec.parts) destroy_interface(name, part);
    for (void* f : fns_[fn_destroy_interface_merger])
      if (reinterpret_cast<sres_destroy_interface_merger_fn>(f)(rec.name.c_str(), intf, mode()) == 0) break;
    log_info("sr_res_mgmt::destroy_interface_mergers | intf merger %s x0%x destroyed.", rec.name.c_str(),
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(intf)));
    return 0;
  }
  // With no destroy function bound the result stays 0; otherwise a refusal by all of them returns
  // the last code.
  int rc = 0;
  for (void* f : fns_[fn_destroy_interface]) {
    rc = reinterpret_cast<sres_destroy_interface_fn>(f)(name, intf, mode());
    if (rc == 0) return 0;
  }
  return rc;
}
