/*
 * Supplies the default behaviour of a step module: state handling, trimmed parameters, owned
 * objects and a cost estimate from past runs. The run methods do nothing and report success, so a
 * derived class overrides those it needs. Time and amount add up across runs until init clears
 * them, and estimate_time works from their ratio.
 */
#include "engine/control/module/module_base.h"

#include <cstring>

#include "engine/framework/text.h"

namespace pexa {

namespace {
constexpr int k_estimate_of_nothing = 10000000;
}  // namespace

module_base::module_base() = default;

module_base::~module_base() { drop_owned(); }

void module_base::set_name(const char* name) {
  // The zero fill and the limit of 31 characters together guarantee a terminator; a null name
  // leaves the field empty.
  std::memset(name_, 0, sizeof name_);
  if (name) std::strncpy(name_, name, sizeof name_ - 1);
}

void module_base::drop_owned() {
  for (auto& [key, object] : owned_) delete object;
  owned_.clear();
}

void module_base::own(const std::string& name, sr::if_base* object) {
  auto it = owned_.find(name);
  // Registering the same object again under its name must not delete it, as the map would then
  // keep a dangling pointer.
  if (it != owned_.end() && it->second != object) delete it->second;
  owned_[name] = object;
}

sr::if_base* module_base::owned(const std::string& name) {
  auto it = owned_.find(name);
  return it == owned_.end() ? nullptr : it->second;
}

int module_base::init() {
  ready_ = false;
  time_ = 0.0;
  amount_ = 0.0;
  has_run_ = false;
  last_ = true;
  drop_owned();
  return 0;
}

int module_base::fini() {
  data_ = nullptr;
  module_unit_ = nullptr;
  drop_owned();
  callback_ = nullptr;
  context_ = nullptr;
  return 0;
}

int module_base::reset() {
  fini();
  return init();
}

int module_base::ready() {
  ready_ = true;
  return 0;
}

int module_base::run(int) { return 0; }
int module_base::first_run(int) { return 0; }
int module_base::final_run(int) { return 0; }
int module_base::clear() { return 0; }

int module_base::set_param(const char* key, const char* value) {
  if (!key || !value) return -1;
  std::string k = key, v = value;
  // get_param trims its key the same way, so " rate " and "rate" name one parameter.
  scom::trim_blank(k);
  scom::trim_blank(v);
  params_[k] = v;
  return 0;
}

int module_base::get_param(const char* key, char* out, int* out_length) {
  if (!key || !out || !out_length) return -1;
  std::string k = key;
  scom::trim_blank(k);
  auto it = params_.find(k);
  if (it == params_.end()) return -1;
  std::memcpy(out, it->second.data(), it->second.size());
  *out_length = static_cast<int>(it->second.size());
  return 0;
}

int module_base::set_data(void* data_mgr) {
  data_ = data_mgr;
  return 0;
}

void module_base::set_cfg_units(cfgunit* module_unit, cfgunit* common_unit) {
  module_unit_ = module_unit;
  common_unit_ = common_unit;
}

void module_base::get_cfg_unit(cfgunit** module_unit) {
  if (module_unit) *module_unit = module_unit_;
}

int module_base::estimate_time(std::uint32_t amount) {
  if (amount == 0) return k_estimate_of_nothing;
  // Also keeps the division below from dividing by zero.
  if (amount_ <= 0.0) return 0;
  // With 300 units charged over 200 ms, an amount of 100 gives 100 x 200 / 300 = 66.7, returned as
  // 66.
  return static_cast<int>(static_cast<double>(amount) * time_ / amount_);
}

std::uint32_t module_base::add_amount(std::uint32_t amount) {
  amount_ += static_cast<double>(amount);
  // Returns the amount just added, not the running total.
  return amount;
}

}  // namespace pexa
