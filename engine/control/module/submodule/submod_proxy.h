#pragma once
// The module proxy: it owns the record a module shares with its sub-modules (made with the proxy,
// never reallocated) and the sub-module factory, and forwards every life-cycle step of the module
// to the sub-modules in the order of the configured list. A step stops at the first sub-module
// that answers non-zero, logs "<label>::<step> <name> execute failed!" (the lines below say at
// which level and under which name) and answers that code.
//
// init produces the configured sub-modules (deleting those of an earlier init), hands them the
// record and initialises them in order: the first failing init's code, else the production's (0,
// or -1 when a name made nothing, after the module's production line; the sub-modules made before
// it are initialised all the same). fini empties the record and deletes the sub-modules only when
// every fini succeeded; reset empties the record, then resets the sub-modules. A module's proxy
// derives from this one, says where its list is and overrides the steps it handles otherwise.
// Destruction deletes the sub-modules, then the record.
//
// Data is the module's record (with empty(), which forgets the item and the links); Factory is
// the module's submod_factory. One thread at a time; no lock.
#include <memory>

#include "engine/control/module/submodule/submod_factory.h"

namespace pexa {

// How a module's proxy words its lines.
struct submod_proxy_lines {
  const char* label;          // "<label>::<step> <name> execute failed!"
  bool ready_warns;           // a failed ready at the warning level (else the error level)
  bool names_as_listed;       // a sub-module named as listed (else by its own name())
  // The production's failure line: "<produce_label>::submod_register produce sub module(<list>)
  // failed", without "(<list>)" when the list is not named.
  const char* produce_label;
  bool produce_names_list;
};

// The failure line of one step (the non-template part of the proxy).
void log_submod_failure(const submod_proxy_lines& lines, const char* step, const char* name);
void log_submod_produce_failure(const submod_proxy_lines& lines, const char* list);

template <class Data, class Factory>
class submod_proxy {
 public:
  using data_type = Data;
  using factory_type = Factory;
  using cfg_type = typename Factory::cfg_type;
  using product_type = sub_module_i<Data>;

  submod_proxy(const submod_proxy_lines& lines, std::unique_ptr<Factory> factory)
      : lines_(lines), data_(std::make_unique<Data>()), factory_(std::move(factory)) {}
  virtual ~submod_proxy() = default;  // the sub-modules go before the record they point to
  submod_proxy(const submod_proxy&) = delete;
  submod_proxy& operator=(const submod_proxy&) = delete;

  virtual int init() {
    const int produced = submod_register();
    factory_->set_submod_data(data());
    factory_->bind_submod_data();
    if (const int rc = walk("init", [](product_type* m) { return m->init(); })) return rc;
    return produced;
  }
  virtual int fini() {
    if (const int rc = walk("fini", [](product_type* m) { return m->fini(); })) return rc;
    data()->empty();
    factory_->clear();
    return 0;
  }
  virtual int reset() {
    data()->empty();
    return walk("reset", [](product_type* m) { return m->reset(); });
  }
  virtual int ready() {
    return walk("ready", [](product_type* m) { return m->ready(); });
  }
  virtual int first_run(int pass) {
    return walk("first_run", [pass](product_type* m) { return m->first_run(pass); });
  }
  virtual int run(int pass) {
    return walk("run", [pass](product_type* m) { return m->run(pass); });
  }
  virtual int final_run(int pass) {
    return walk("final_run", [pass](product_type* m) { return m->final_run(pass); });
  }
  virtual int clear() {
    return walk("clear", [](product_type* m) { return m->clear(); });
  }
  // Produces the configured list: 0, or -1 after the production line.
  int submod_register() {
    cfg_type* cfg = configuration();
    factory_->set_cfg(cfg);
    const char* list = cfg ? listed_names(*cfg) : "";
    const int rc = factory_->produce(list);
    if (rc != 0) log_submod_produce_failure(lines_, list);
    return rc;
  }

  // The shared record.
  Data* data() {
    if (!data_) data_ = std::make_unique<Data>();
    return data_.get();
  }
  Factory& factory() { return *factory_; }

 protected:
  // The module's configuration as the record holds it, and its list of sub-module names.
  virtual cfg_type* configuration() = 0;
  virtual const char* listed_names(const cfg_type& cfg) = 0;

  // Calls step on every sub-module in list order: 0, or the first non-zero answer after its line.
  template <class Step>
  int walk(const char* step_name, Step step) {
    for (auto& [listed, product] : *factory_) {
      if (const int rc = step(product)) {
        log_submod_failure(lines_, step_name, lines_.names_as_listed ? listed.c_str() : product->name());
        return rc;
      }
    }
    return 0;
  }
  // Every sub-module's fini, whatever they answer.
  void finish_each() {
    for (auto& [listed, product] : *factory_) product->fini();
  }

 private:
  submod_proxy_lines lines_;
  std::unique_ptr<Data> data_;
  std::unique_ptr<Factory> factory_;
};

}  // namespace pexa
