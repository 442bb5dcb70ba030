#include "engine/resmanage/res_pack_keys.h"

void res_mngr_keys::register_keys(cfg_keys k) {
  k.add_optional("default_pack", &default_pack, default_pack,
                 "the master package, loaded first and in use until another is selected (left out or empty: "
                 "zh-cn, and none is in use until one is selected)");
  k.add_optional("path", &path, path, "the folder below the engine home every package's path is below (empty: data)");
  k.add_optional("interfaces", &interfaces, interfaces,
                 "the manager's own named interfaces, separated by spaces, ';' or ','");
  k.add_optional("res_dll_name", &res_dll_name, res_dll_name,
                 "fragments of the loader libraries' names that are bound, separated by ',' (empty: none)");
}

void res_pack_keys::register_keys(cfg_keys k) {
  k.add_optional("name", &name, name, "the package's name");
  k.add_optional("path", &path, path, "the package's folder, below the manager's path unless absolute");
  k.add_optional("description", &description, description, "what the package holds, for people");
  k.add_optional("rcreload", &reload, reload, "a thread reloads the package's resources whose files change");
  k.add_optional("interfaces", &interfaces, interfaces, "the named interfaces the package makes, separated by spaces, ';' or ','");
}

void res_group_keys::register_keys(cfg_keys k) {
  k.add_optional("Path", &path, path, "the group's folder, below its parent's unless absolute (empty: the parent's)");
}

void res_entry_keys::register_keys(cfg_keys k) {
  k.add_optional("res_type", &res_type, res_type, "the resource type a file whose head names none is loaded as")
      .at_least(0);
}
