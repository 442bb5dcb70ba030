/*
 * Makes and takes back three kinds of data-tree object by interface name, recording each one
 * handed out, and joins that foundry to a module ring. create files the new pointer under its
 * name, and release deletes only a pointer it finds there under the same name.
 */
#include "tools/fake_data_mngr/fake_data_mngr.h"

#include <cstring>

#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/datatrees/path_tree_mngr.h"

namespace fake_dm {

int foundry::create(const char* name, void** out) {
  if (!name || !out || refuse) return -1;
  void* made = nullptr;
  // Each object is cast to its interface before it becomes void*, because release casts the void*
  // back to that same interface and deletes through it.
  if (std::strcmp(name, paper_info_mgr_i::if_name()) == 0)
    made = static_cast<paper_info_mgr_i*>(new paper_info_mgr);
  else if (std::strcmp(name, eva_data_mgr_i::if_name()) == 0)
    made = static_cast<eva_data_mgr_i*>(new eva_data_mgr);
  else if (std::strcmp(name, path_tree_mngr_i::if_name()) == 0)
    made = static_cast<path_tree_mngr_i*>(new path_tree_mngr);
  else
    return -1;
  std::lock_guard<std::mutex> g(lock_);
  names_[made] = name;
  live.insert(made);
  *out = made;
  return 0;
}

int foundry::release(const char* name, void* object) {
  if (!name) return -1;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = names_.find(object);
    if (it == names_.end() || it->second != name) return -1;
    names_.erase(it);
    live.erase(object);
  }
  // Only names that create accepts are ever recorded, so the last branch can only be a path tree.
  if (std::strcmp(name, paper_info_mgr_i::if_name()) == 0)
    delete static_cast<paper_info_mgr_i*>(object);
  else if (std::strcmp(name, eva_data_mgr_i::if_name()) == 0)
    delete static_cast<eva_data_mgr_i*>(object);
  else
    delete static_cast<path_tree_mngr_i*>(object);
  return 0;
}

int foundry::live_count(const char* name) {
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  for (const auto& kv : names_)
    if (name && kv.second == name) ++n;
  return n;
}

in_process_module::in_process_module(scom::i_shdll_mod* host) {
  module_.init(nullptr, "data_mngr", "sr", host ? host : scom::main_module());
  module_.add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry_), 1);
}

// Runs before the members are destroyed, so the ring lets go while foundry_ still exists.
in_process_module::~in_process_module() { module_.detach(); }

}  // namespace fake_dm
