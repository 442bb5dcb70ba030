#pragma once
// The procedure manager ("pcdmgmt" of the module "pcd_mngr"): the one place where the procedures
// of evaluations are made and destroyed. It takes the maker "pcd_maker" of the step-procedure
// library, creates procedures through it, remembers which maker handle belongs to which
// procedure, allows at most 200 procedures at once and destroys them all at fini.
//
// Every operation runs under the manager's lock (then the maker's lock, then its table's).
#include <cstdint>
#include <map>

#include "engine/control/ifaces/pcd_if.h"
#include "platform/base/mutex.h"

namespace pcd {

class pcd_mngr : public pcd_mngr_i {
 public:
  static constexpr int k_max_procedures = 200;

  pcd_mngr();
  ~pcd_mngr() override;
  pcd_mngr(const pcd_mngr&) = delete;
  pcd_mngr& operator=(const pcd_mngr&) = delete;

  // Capacity above 200 counts as 200. Takes the maker and initialises it, then reads every
  // configured category's module list. 1604 when already initialised; the maker's code (its
  // "pcd_maker" left acquired); 1632 without a maker; 49 without the parameter store; the code of
  // the first category whose module list cannot be read (2055 none, 6 no node).
  int init(int capacity) override;
  // Destroys every procedure and gives the maker back. 1602 before init.
  int fini() override;
  // 1602 before init; 1605 while 200 procedures exist (*out untouched); then *out = none and 3
  // for a non-zero flag; the maker's code; 1606 without a procedure for the maker's handle; else
  // the procedure (configured, its modules loaded) is held and the result of loading its modules
  // returned.
  int create_obj(const pcd_set* flow, procedure_i** out, cfgunit* unit, int flag) override;
  // Unloads and destroys a held procedure: 0, 1602 before init, 1603 for one it does not hold.
  int destroy_obj(procedure_i** procedure) override;
  int procedure_count() override;

 private:
  struct held {
    std::uint32_t handle;
    pcd_maker_i* maker;
  };
  pcd_maker_i* acquire_maker();
  void release_maker() REQUIRES(lock_);

  vek::RecursiveMutex lock_;
  std::map<procedure_i*, held> procedures_ GUARDED_BY(lock_);
  pcd_maker_i* maker_ GUARDED_BY(lock_) = nullptr;
  bool initialised_ GUARDED_BY(lock_) = false;
  bool log_open_ = false;
};

}  // namespace pcd
