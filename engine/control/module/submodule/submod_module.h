#pragma once
// The module object of a module built on sub-modules: it computes nothing itself. init reads the
// configuration (the module's Cfg, from the holder's unit of the module's name as the own unit
// and the category's module and common sections), fills the shared record and has the proxy
// produce and initialise the configured sub-modules; every later step is handed to the proxy.
//
// ready always answers 0 and sets the ready flag when the proxy answers 0. run sets the run mark
// first, so the step procedure books its fixed time for it (and never skips the module for lack
// of time). fini always answers 0. The setters of the data manager, the callback and its context
// also put that one value into the shared record.
//
// The module's pool registry (pools) holds the module's private objects and the values the
// sub-modules write; it is emptied by init, fini and destruction. The record's fields are named
// by the module (submod_links). One instance is driven by one thread at a time.
#include <memory>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/module/module_base.h"

class cfgunit;
class eva_data_mgr_i;

namespace pexa {

// The fields of a module's record that its module object fills. own_unit and module_unit are
// filled only when the record has them.
template <class Data, class Cfg>
struct submod_links {
  Cfg* Data::*cfg;
  eva_data_mgr_i* Data::*data_mgr;
  void* Data::*callback;
  void* Data::*callback_context;
  heap_mgr* Data::*pools;
  cfgunit* Data::*own_unit = nullptr;     // the holder's unit of the module's name
  cfgunit* Data::*module_unit = nullptr;  // the category's section of the module
};

// Sets *unit to the holder's unit at path when there is a configuration holder; else leaves it.
void find_holder_unit(const char* path, cfgunit** unit);

template <class Proxy>
class submod_module : public module_base {
 public:
  using data_type = typename Proxy::data_type;
  using cfg_type = typename Proxy::cfg_type;
  using links_type = submod_links<data_type, cfg_type>;

  submod_module(const char* name, const links_type& links, std::unique_ptr<Proxy> proxy)
      : links_(links), proxy_(std::move(proxy)) {
    set_name(name);
  }
  ~submod_module() override {
    proxy_.reset();  // finishes and deletes the sub-modules while the configuration still exists
    pools_.release();
  }

  int init() override {
    module_base::init();  // time, amount and flags; the owned objects go
    pools_.release();
    find_holder_unit(name_, &global_unit_);
    if (const int rc = cfg_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
    data_type& d = *proxy_->data();
    d.*links_.cfg = &cfg_;
    d.*links_.data_mgr = static_cast<eva_data_mgr_i*>(data_);
    d.*links_.callback = callback_;
    d.*links_.callback_context = context_;
    d.*links_.pools = &pools_;
    if (links_.own_unit) d.*links_.own_unit = global_unit_;
    if (links_.module_unit) d.*links_.module_unit = module_unit_;
    return proxy_->init();
  }
  int fini() override {
    proxy_->fini();  // its answer is not the module's
    module_base::fini();
    pools_.release();
    return 0;
  }
  int reset() override { return proxy_->reset(); }
  int ready() override {
    ready_ = proxy_->ready() == 0;
    return 0;
  }
  int run(int pass) override {
    has_run_ = true;
    return proxy_->run(pass);
  }
  int first_run(int pass) override { return proxy_->first_run(pass); }
  int final_run(int pass) override { return proxy_->final_run(pass); }
  int clear() override { return proxy_->clear(); }
  int set_data(void* data_mgr) override {
    data_ = data_mgr;
    proxy_->data()->*links_.data_mgr = static_cast<eva_data_mgr_i*>(data_mgr);
    return 0;
  }
  void set_callback(void* callback) override {
    callback_ = callback;
    proxy_->data()->*links_.callback = callback;
  }
  void set_callback_context(void* context) override {
    context_ = context;
    proxy_->data()->*links_.callback_context = context;
  }

  cfg_type& config() { return cfg_; }
  Proxy& proxy() { return *proxy_; }
  heap_mgr& pools() { return pools_; }
  cfgunit* own_unit() const { return global_unit_; }

 private:
  links_type links_;
  heap_mgr pools_;
  cfg_type cfg_;
  std::unique_ptr<Proxy> proxy_;
};

}  // namespace pexa
