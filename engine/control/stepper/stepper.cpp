#include "engine/control/stepper/stepper.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/control/stepper/module_unit_keys.h"
#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "platform/win/clock.h"

namespace pcd {
namespace {

constexpr double k_has_run_sample = -300000.0;

// The interface foundry of the ring module of that name, or null.
scom::if_foundry* foundry_of(const std::string& name) {
  scom::i_shdll_mod* self = scom::this_module();
  if (!self) return nullptr;
  return static_cast<scom::if_foundry*>(scom::acquire_if_by_name(scom::k_foundry_name, nullptr, self, name.c_str()));
}

void release_mngr(const std::string& name) {
  if (scom::if_foundry* f = foundry_of(name)) f->supports(pexa::module_mngr_i::if_name());
}

}  // namespace

stepper::stepper() {
  func_trace trace("stepper::stepper | stepper");
  frequency_ = win::PerformanceFrequency();
  counter_ = frequency_ > 0;
}

stepper::~stepper() { func_trace trace("stepper::~stepper | ~stepper"); }

int stepper::open() {
  func_trace trace("stepper::open | open");
  data_ = nullptr;
  config_ = nullptr;
  run_order_.clear();
  loaded_.clear();
  first_ = true;
  stopped_ = false;
  return 0;
}

int stepper::close() {
  func_trace trace("stepper::close | close");
  if (!finished_) log_warning("stepper::close is't abnormal close!");
  unload_modules();
  data_ = nullptr;
  return 0;
}

int stepper::reset() {
  data_ = nullptr;
  config_ = nullptr;
  unload_all();
  first_ = true;
  stopped_ = false;
  return 0;
}

int stepper::unload_modules() {
  if (!request_.modules.empty()) unload_all();
  return 0;
}

void stepper::unload_all() {
  for (loaded_module& m : loaded_) {
    if (m.mngr && m.handle) {
      m.mngr->destroy(m.handle, nullptr);
      m.handle = 0;
    }
    if (m.mngr) release_mngr(m.name);
  }
  run_order_.clear();
  loaded_.clear();
}

int stepper::load_modules(const pcd_set* flow) {
  if (!flow) return scom::ret_code(scom::ec::invalid_arg);
  if (flow->modules == request_.modules && !run_order_.empty()) return 0;
  if (!request_.modules.empty()) unload_all();
  request_ = *flow;
  for (const std::string& name : request_.modules) {
    if (const int rc = load_mod_unit(name)) {
      unload_all();
      return rc;
    }
  }
  return 0;
}

int stepper::load_mod_unit(const std::string& name) {
  void* got = nullptr;
  scom::if_foundry* foundry = foundry_of(name);
  if (foundry && foundry->create(pexa::module_mngr_i::if_name(), &got) != 0) got = nullptr;
  auto* mngr = static_cast<pexa::module_mngr_i*>(got);
  if (!mngr) {
    log_error("stepper::open can't acquire the interface of module : %s", name.c_str());
    return scom::ret_code(scom::ec::start_procedure_failed);
  }
  std::uint32_t handle = 0;
  int rc = mngr->create(&handle, nullptr);
  pexa::module_i* module = rc == 0 && handle ? mngr->get(handle) : nullptr;
  if (!module) {
    if (handle) mngr->destroy(handle, nullptr);
    release_mngr(name);
    // A manager that answers success without an instance has not made one.
    return rc != 0 ? rc : scom::ret_code(scom::ec::module_instance_failed);
  }
  cfgunit* own = config_ ? config_->find_child(("module\\" + name).c_str()) : nullptr;
  module_unit_keys keys;
  cfg_read_record(own, &keys);  // a text key keeps every value: nothing to refuse
  const std::int32_t priority = keys.priority();
  cfgunit* common = config_ ? config_->find_child("module\\common") : nullptr;
  module->set_cfg_units(own, common);
  rc = module->init();
  if (rc != 0) {
    log_error("stepper::load_mod_unit module [%s]->init have failed!", name.c_str());
    mngr->destroy(handle, nullptr);
    release_mngr(name);
    return rc;
  }
  auto at = run_order_.begin();
  while (at != run_order_.end() && at->second <= priority) ++at;
  run_order_.insert(at, {module, priority});
  loaded_.push_back({handle, mngr, name});
  return 0;
}

int stepper::prepare(pexa::module_i* m) {
  if (const int rc = m->ready()) {
    log_error("stepper::process module[%s]->ready() return %x", m->name(), static_cast<unsigned>(rc));
    return rc;
  }
  if (!m->is_ready()) return 0;
  const int rc = m->first_run(0);
  if (rc != 0) log_error("stepper::process module[%s]->run() return %x", m->name(), static_cast<unsigned>(rc));
  return rc;
}

int stepper::process(int left_time, int is_final) {
  func_trace trace("stepper::process");
  const std::int64_t call_start = win::PerformanceCounter();
  int code = 0;
  std::int32_t budget = left_time;
  auto elapsed_ms = [this](std::int64_t from) -> double {
    return counter_ ? static_cast<double>(win::PerformanceCounter() - from) * 1000.0 / static_cast<double>(frequency_)
                    : 0.0;
  };
  // Each module's time in this call (ready, first run, run, final run), for its timing line.
  std::vector<double> spent_ms(run_order_.size(), -1.0);
  auto charge = [&](std::size_t i, std::int64_t from) {
    spent_ms[i] = std::max(spent_ms[i], 0.0) + elapsed_ms(from);
  };

  if (first_) {
    for (auto& [m, priority] : run_order_) {
      m->set_callback(reinterpret_cast<void*>(callback_));
      m->set_callback_context(context_);
      m->set_data(data_);
      m->set_last(false);
    }
  }
  if (first_ && !is_final) {
    for (std::size_t i = 0; i < run_order_.size(); ++i) {
      const std::int64_t from = win::PerformanceCounter();
      code = prepare(run_order_[i].first);
      charge(i, from);
      if (code != 0) break;
    }
    first_ = false;
  }
  if (is_final)
    for (auto& [m, priority] : run_order_) m->set_last(true);

  for (std::size_t i = 0; i < run_order_.size(); ++i) {
    pexa::module_i* m = run_order_[i].first;
    if (code != 0 || stopped_) break;
    std::int64_t step_start = win::PerformanceCounter();
    if (!m->is_ready()) {
      code = prepare(m);
      charge(i, step_start);
      if (code != 0) break;
      step_start = win::PerformanceCounter();
    }
    if (!m->is_ready()) continue;
    const int estimate = m->estimate_time(static_cast<std::uint32_t>(left_time));
    if (estimate >= budget && !is_final) {
      log_debug("stepper::process mod::%s is out of time, left_time is %d, mod estimate time is %d.", m->name(), budget,
                estimate);
      continue;
    }
    m->set_has_run(false);
    m->add_amount(static_cast<std::uint32_t>(left_time));
    if (counter_) run_start_ = win::PerformanceCounter();
    code = m->run(0);
    m->add_time(m->has_run() ? k_has_run_sample : elapsed_ms(run_start_));
    if (counter_) run_end_ = win::PerformanceCounter();
    budget -= static_cast<std::int32_t>(elapsed_ms(run_start_));
    if (code != 0) {
      charge(i, step_start);
      log_error("stepper::process module[%s]->run() return %x", m->name(), static_cast<unsigned>(code));
      break;
    }
    if (is_final) code = m->final_run(0);
    charge(i, step_start);
    if (is_final && code != 0) {
      log_error("stepper::process module[%s]->final_run() return %x", m->name(), static_cast<unsigned>(code));
      if (std::strcmp(m->name(), "adp") != 0) break;
      code = scom::ret_code(scom::ec::ok);
    }
  }

  if (is_final || code != 0) {
    for (auto& [m, priority] : run_order_) {
      if (const int rc = m->clear())
        log_error("stepper::process module[%s]->clear() return %x", m->name(), static_cast<unsigned>(rc));
      stopped_ = true;
    }
  }
  finished_ = is_final != 0 || code != 0;
  if (scom::module_logger()) {
    for (std::size_t i = 0; i < run_order_.size(); ++i)
      if (spent_ms[i] >= 0) log_perf("stepper::module::%s %s %.03f msec.", run_order_[i].first->name(), "", spent_ms[i]);
    log_perf("%s %s %.03f msec.", "stepper::process", "",
             static_cast<double>(win::PerformanceCounter() - call_start) * 1e9 / static_cast<double>(frequency_) / 1e6);
  }
  return code;
}

}  // namespace pcd
