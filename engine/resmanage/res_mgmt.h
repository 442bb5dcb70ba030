#pragma once
// Discovery and binding of the resource-loader libraries.
//
// The resource manager loads every library of the engine's bin folder that its skip list does not
// refuse (joining each to the module ring) and binds the loader exports of those whose system
// name contains one of the configured name fragments. Resources and resource interfaces are then
// made and given back through the bound functions, asking the loaders in binding order.
#include <string>
#include <vector>

#include "engine/framework/module.h"

namespace sres {
class SRes_Resource;
}
class sr_res_pack;
class sr_res_pack_mngr;

namespace scom {
struct module_of_resmanage {
  static const char* name() { return "resmanage"; }
};
}  // namespace scom

// Loader exports, as the resource manager calls them (a loader may declare fewer trailing
// arguments and ignore the rest).
using sres_create_from_name_fn = int (*)(const char* name, sres::SRes_Resource** out, sr_res_pack* pack, int mode);
using sres_create_from_id_fn = int (*)(int id, sres::SRes_Resource** out, sr_res_pack* pack, int mode);
using sres_create_from_file_fn = int (*)(const char* file, sres::SRes_Resource** out, sr_res_pack* pack, int mode);
using sres_destroy_resource_fn = int (*)(sres::SRes_Resource* res, int mode);
using sres_create_interface_fn = int (*)(const char* name, void** out, sr_res_pack* pack, int mode, int reserved);
using sres_destroy_interface_fn = int (*)(const char* name, void* intf, int mode);
using sres_create_interface_merger_fn = int (*)(const char* name, void** out, void** parts, int count, int mode,
                                                int reserved);
using sres_destroy_interface_merger_fn = int (*)(const char* name, void* merged, int mode);

// Pattern match of file names: '?' one character, a final '*' the rest, any other '*' jumps to the
// first occurrence of the next literal segment (later occurrences are not tried).
bool wildcard_match(const char* pattern, const char* name);
// System form of a library file's base name ("libX.so" -> "X.dll").
std::string res_lib_system_name(const std::string& path);
// True when the library may be loaded (its system name starts with no skip-list prefix).
bool res_lib_filter(const std::string& path);
// Sorts the paths and drops a debug build ("xd") that follows its release build ("x").
void res_lib_dedupe(std::vector<std::string>* paths);
// Files of folder matching "lib*.so" that the filter accepts, as full paths.
std::vector<std::string> res_lib_scan(const std::string& folder);

class sr_res_mgmt {
 public:
  enum list_index {
    fn_create_from_name,
    fn_create_from_id,
    fn_create_from_file,
    fn_destroy_resource,
    fn_create_interface,
    fn_destroy_interface,
    fn_create_interface_mngr,
    fn_destroy_interface_mngr,
    fn_create_interface_merger,
    fn_destroy_interface_merger,
    fn_list_count
  };
  static const char* const export_names[fn_list_count];

  struct merger_rec {
    void* merged = nullptr;
    std::string name;
    std::vector<void*> parts;
  };

  static sr_res_mgmt& instance();
  virtual ~sr_res_mgmt();

  int open(const std::string& bin_folder);
  int close();
  int add_entry(const char* name, void* fn);
  int create_resource(sres::SRes_Resource** out, const char* name, int id, const char* file, sr_res_pack* pack,
                      int mode);
  // mode is the load mode of the package that owns the resource.
  int destroy_resource(sres::SRes_Resource* res, int mode);
  int create_interface(sr_res_pack* pack, const char* name, void** out, int mode);
  int destroy_interface(const char* name, void* intf);

  void set_pack_mngr(sr_res_pack_mngr* m) { mngr_ = m; }
  sr_res_pack_mngr* pack_mngr() const { return mngr_; }
  void set_res_dll_names(const std::string& names) { dll_names_ = names; }
  const std::string& res_dll_names() const { return dll_names_; }

  std::size_t library_count() const { return libs_.size(); }
  const std::vector<void*>& functions(list_index i) const { return fns_[i]; }
  // Paths of the loaded libraries, in load order.
  std::vector<std::string> library_paths() const;

 private:
  int open_i(const std::vector<std::string>& paths);
  int mode() const;

  std::vector<sp::lib_loader*> libs_;
  std::vector<std::string> lib_paths_;
  std::vector<void*> fns_[fn_list_count];
  sr_res_pack_mngr* mngr_ = nullptr;
  std::vector<merger_rec> mergers_;
  std::string dll_names_;
};
