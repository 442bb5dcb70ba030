#pragma once
// The step-module shell as other libraries see it: a module instance (pexa::module_i) and the
// module manager (pexa::module_mngr_i, interface "module_mngr") that every step-module library
// publishes through its foundry "shmod_if_foundry". The step procedure drives the instances of a
// chain; the engine interface holds the text-processing module's manager while the engine runs.
// Only the virtual tables cross libraries; the operations are listed in table order.
#include <cstdint>

#include "engine/framework/if_base.h"

class cfgunit;

namespace pexa {

// One instance of a processing module. Results are engine codes (0 success) unless stated.
class module_i : public sr::if_base {
 public:
  ~module_i() override = default;                                          // 0
  virtual int init() = 0;                                                  // 1
  virtual int fini() = 0;                                                  // 2
  virtual int reset() = 0;                                                 // 3
  virtual int ready() = 0;                                                 // 4
  virtual int run(int amount) = 0;                                         // 5
  virtual int first_run(int amount) = 0;                                   // 6
  virtual int final_run(int amount) = 0;                                   // 7
  // -1 for a null key or value; both are trimmed and stored.
  virtual int set_param(const char* key, const char* value) = 0;           // 8
  // Copies the value without a terminator and writes its length; -1 when absent.
  virtual int get_param(const char* key, char* out, int* out_length) = 0;  // 9
  virtual int set_data(void* data_mgr) = 0;                                // 10
  virtual void* data() = 0;                                                // 11
  virtual bool is_ready() = 0;                                             // 12
  virtual void set_last(bool last) = 0;                                    // 13
  virtual bool last() = 0;                                                 // 14
  virtual void set_cfg_units(cfgunit* module_unit, cfgunit* common_unit) = 0;  // 15
  virtual void get_cfg_unit(cfgunit** module_unit) = 0;                    // 16
  // Expected milliseconds for that amount of work.
  virtual int estimate_time(std::uint32_t amount) = 0;                     // 17
  virtual std::uint32_t add_amount(std::uint32_t amount) = 0;              // 18
  virtual void add_time(double milliseconds) = 0;                          // 19
  virtual bool has_run() = 0;                                              // 20
  virtual void set_has_run(bool has_run) = 0;                              // 21
  virtual void set_callback(void* callback) = 0;                           // 22
  virtual void* callback() = 0;                                            // 23
  virtual void set_callback_context(void* context) = 0;                    // 24
  virtual void* callback_context() = 0;                                    // 25
  virtual const char* name() = 0;                                          // 26
  virtual int clear() = 0;                                                 // 27
};

// The module manager of one step-module library ("module_mngr"): makes, finds and destroys the
// library's module instances by handle.
class module_mngr_i : public sr::if_base {
 public:
  static const char* if_name() { return "module_mngr"; }
  ~module_mngr_i() override = default;                                     // 0
  // Opens the module's log and limits the instances (a maximum of 1024 or more changes nothing).
  virtual int init(std::uint32_t max_instances) = 0;                       // 1
  // Closes the module's log and deletes every instance.
  virtual int fini() = 0;                                                  // 2
  virtual int create(std::uint32_t* handle_out, void* ignored) = 0;        // 3
  // 259 for an unknown, stale or released handle.
  virtual int destroy(std::uint32_t handle, void* ignored) = 0;            // 4
  // The instance of a valid handle, else null.
  virtual module_i* get(std::uint32_t handle) = 0;                         // 5
};

}  // namespace pexa
