#pragma once
// What the control module uses of the procedure modules: the procedure manager "pcdmgmt" of the
// module "pcd_mngr" and the step procedures it hands out. The control module reaches them only
// through the module ring (the foundry "shmod_if_foundry" of "pcd_mngr") and never links against
// them; the procedure modules implement these interfaces.
//
// An evaluation instance drives one procedure per procedure key: set_config, load_modules (a
// reused procedure is reset first), set_data, set_callback, set_callback_context, then process
// once per chunk of audio and a final process at the end of the input; is_finished tells whether
// the chain completed its last pass.
#include <cstdint>

#include "engine/data/pools/heap_mgr.h"
#include "engine/framework/if_base.h"

class cfgunit;

namespace pcd {

// The routine a procedure hands its modules for notifying the evaluation's client: three values
// and the context the instance registered (the instance itself).
using step_callback = int (*)(int a, int b, int c, void* context);

// A step procedure: the chain of processing modules of one flow.
class procedure_i : public sr::if_base {
 public:
  ~procedure_i() override = default;                                   // 0
  virtual int open() = 0;                                              // 1
  virtual int close() = 0;                                             // 2
  // Unloads the modules and makes the procedure ready for a new input.
  virtual int reset() = 0;                                             // 3
  // Opens the modules the flow lists (module names and procedure key).
  virtual int load_modules(const pcd_set* flow) = 0;                   // 4
  // Modules opened; 0 means the procedure cannot run.
  virtual int module_count() = 0;                                      // 5
  virtual int unload_modules() = 0;                                    // 6
  // The category's configuration unit (module settings are found below it).
  virtual void set_config(cfgunit* unit) = 0;                          // 7
  // The evaluation's data manager, handed on to every module.
  virtual void set_data(void* data) = 0;                               // 8
  // One pass over the modules; with is_final also the final run and the clear. The code of the
  // first module that failed, else 0.
  virtual int process(int left_time, int is_final) = 0;                // 9
  virtual void set_finished(bool finished) = 0;                        // 10
  // True once a final (or failed) pass completed.
  virtual bool is_finished() = 0;                                      // 11
  virtual void set_callback(step_callback callback) = 0;               // 12
  virtual void set_callback_context(void* context) = 0;                // 13
  virtual int reserved_14(int a, int b, int c) = 0;                    // 14
};

// The maker of step procedures ("pcd_maker" of the module "stepper_eval_maker"): makes, finds and
// destroys procedures by handle, as a module manager does its module instances. Only the
// procedure manager uses it.
class pcd_maker_i : public sr::if_base {
 public:
  static const char* if_name() { return "pcd_maker"; }
  ~pcd_maker_i() override = default;                                   // 0
  // Opens the maker's log and limits the procedures (a maximum of 1024 or more changes nothing).
  virtual int init(std::uint32_t max_procedures) = 0;                  // 1
  // Closes the log and deletes every procedure.
  virtual int fini() = 0;                                              // 2
  // A new procedure, opened before its handle is handed out.
  virtual int create(std::uint32_t* handle_out, void* ignored) = 0;    // 3
  // Closes the procedure and frees its slot; 259 for an unknown handle.
  virtual int destroy(std::uint32_t handle, void* ignored) = 0;        // 4
  virtual procedure_i* get(std::uint32_t handle) = 0;                  // 5
};

// The procedure manager ("pcdmgmt"): creates and destroys the procedures of the process.
class pcd_mngr_i : public sr::if_base {
 public:
  static const char* if_name() { return "pcdmgmt"; }
  ~pcd_mngr_i() override = default;                                    // 0
  // Prepares the manager for at most capacity procedures (above 200 counts as 200).
  virtual int init(int capacity) = 0;                                  // 1
  // Destroys every procedure.
  virtual int fini() = 0;                                              // 2
  // A new procedure for the flow, configured with the unit and its modules loaded; *out is the
  // procedure (also when loading its modules failed, whose code is then returned). flag must be 0.
  virtual int create_obj(const pcd_set* flow, procedure_i** out, cfgunit* unit, int flag) = 0;  // 3
  // Unloads and destroys the procedure *procedure (the caller's pointer is left as it is).
  virtual int destroy_obj(procedure_i** procedure) = 0;               // 4
  virtual int procedure_count() = 0;                                   // 5
};

// The interface foundry ("shmod_if_foundry") of the procedure modules: create fills out with the
// named interface (the module "pcd_mngr": "pcdmgmt", the process's one manager; the module
// "stepper_eval_maker": "procedure", a new procedure, and "pcd_maker", its one maker); release
// takes an interface back. 0, or -1 for a name the module does not publish.
class pcd_foundry_i {
 public:
  virtual int create(const char* name, void** out) = 0;     // 0
  virtual int release(const char* name, void* object) = 0;  // 1

 protected:
  ~pcd_foundry_i() = default;
};

}  // namespace pcd
