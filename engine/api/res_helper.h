#pragma once
// The binding of the resource manager library (resmanage): opening it creates the resource
// package manager, whose folder scan loads the engine's module libraries into the module ring;
// the manager is published as "SRes_Pack_Mngr" and its packages loaded. One process-wide object.
#include <cstdint>
#include <string>

#include "engine/framework/module.h"
#include "engine/resmanage/resmanage_api.h"

namespace sres {

class SRes_Pack_Mngr;

class res_helper {
 public:
  static res_helper& instance();

  // Opens the resource manager for the engine home (the program's parent folder when empty):
  // 0, 52 without the unit "pexares\resource", 48 when the library does not load, or the
  // manager's code. When another component of the process already published a manager, nothing
  // is opened and close leaves it alone.
  int open(const char* home);
  // Releases what open made, withdraws the manager and closes the configuration holder. 0.
  int close();

  bool opened() const { return opened_; }
  bool owned_elsewhere() const { return owned_elsewhere_; }
  const sp::lib_loader& library() const { return library_; }

 private:
  // The address open writes the manager to, and the word after it.
  struct manager_words {
    SRes_Pack_Mngr* manager = nullptr;
    std::uint32_t word = 0;
  };

  sp::lib_loader library_;
  sres_mgmt_open_fn open_ = nullptr;
  sres_mgmt_close_fn close_ = nullptr;
  sres_mgmt_add_entry_fn add_entry_ = nullptr;
  manager_words words_;
  std::string home_;
  bool opened_ = false;
  bool owned_elsewhere_ = false;
};

}  // namespace sres
