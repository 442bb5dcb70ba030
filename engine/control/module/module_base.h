#pragma once
// The module base of the step-module shell: every module of an evaluation's chain derives its
// module class from pexa::module_base and overrides what it needs. The base keeps the module's
// name, the objects an evaluation hands it (data manager, configuration units, callback and its
// context), its readiness, the last-data flag, its parameters, the objects it owns and its time
// statistics, from which estimate_time predicts what a run costs.
//
// A module instance is driven by one evaluation thread at a time and takes no lock.
#include <cstdint>
#include <map>
#include <string>

#include "engine/control/ifaces/module_if.h"

class cfgunit;

namespace pexa {

class module_base : public module_i {
 public:
  module_base();
  ~module_base() override;
  module_base(const module_base&) = delete;
  module_base& operator=(const module_base&) = delete;

  // Ready off, time and amount 0, has-run off, last on, owned objects deleted (parameters stay).
  int init() override;
  // Data manager and module unit forgotten, owned objects deleted, callback and context null.
  int fini() override;
  int reset() override;  // fini, then init
  int ready() override;  // sets ready
  int run(int amount) override;
  int first_run(int amount) override;
  int final_run(int amount) override;
  // Key and value trimmed of bytes 0x01-0x20 at both ends (bytes of 0x80 and above are text);
  // -1 for a null key or value.
  int set_param(const char* key, const char* value) override;
  // The value's characters without a terminator and their count; -1 for a null argument or an
  // unknown (trimmed) key. The buffer must hold the longest value.
  int get_param(const char* key, char* out, int* out_length) override;
  int set_data(void* data_mgr) override;
  void* data() override { return data_; }
  bool is_ready() override { return ready_; }
  void set_last(bool last) override { last_ = last; }
  bool last() override { return last_; }
  void set_cfg_units(cfgunit* module_unit, cfgunit* common_unit) override;
  void get_cfg_unit(cfgunit** module_unit) override;
  // 10000000 for an amount of 0; 0 before any amount was charged; else amount x time / charged
  // amount, truncated.
  int estimate_time(std::uint32_t amount) override;
  std::uint32_t add_amount(std::uint32_t amount) override;
  void add_time(double milliseconds) override { time_ += milliseconds; }
  bool has_run() override { return has_run_; }
  void set_has_run(bool has_run) override { has_run_ = has_run; }
  void set_callback(void* callback) override { callback_ = callback; }
  void* callback() override { return callback_; }
  void set_callback_context(void* context) override { context_ = context; }
  void* callback_context() override { return context_; }
  const char* name() override { return name_; }
  int clear() override;

  // An object the instance owns until init, fini or its destruction: replaces (and deletes) an
  // earlier one of the same name.
  void own(const std::string& name, sr::if_base* object);
  sr::if_base* owned(const std::string& name);
  double total_time() const { return time_; }
  double total_amount() const { return amount_; }

 protected:
  // The name field (at most 31 characters).
  void set_name(const char* name);
  void drop_owned();

  char name_[32] = {};
  void* data_ = nullptr;
  cfgunit* global_unit_ = nullptr;
  cfgunit* module_unit_ = nullptr;
  cfgunit* common_unit_ = nullptr;
  bool ready_ = false;
  bool last_ = true;
  double time_ = 0.0;
  double amount_ = 0.0;
  std::map<std::string, std::string> params_;
  void* callback_ = nullptr;
  void* context_ = nullptr;
  bool has_run_ = false;
  std::map<std::string, sr::if_base*> owned_;
};

}  // namespace pexa
