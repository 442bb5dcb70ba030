// The procedure-manager module "pcd_mngr" of the tests: joins the module ring after its host and
// publishes the foundry that hands out "pcdmgmt". Its procedures run no modules; each pass is
// recorded, can be told to fail, and a final pass calls the procedure's callback.
//
// Script and records are process-wide and reached through the C exports below:
//   fake_pcd_reset()                       forget records and script
//   fake_pcd_fail_at(pass, code)           the pass-th process call (1-based, over all procedures)
//                                          returns code
//   fake_pcd_set_module_count(n)           module_count answers n (-1: the flow's module count)
//   fake_pcd_set_create_code(code)         create_obj fails with code (no procedure)
//   fake_pcd_set_load_code(code)           load_modules fails with code (no module loaded)
//   fake_pcd_pass_count()                  process calls so far
//   fake_pcd_pass_at(i, &proc, &ms, &fin)  call i: procedure id, duration, final flag (-1 when
//                                          there is no such call)
//   fake_pcd_live()                        procedures alive
//   fake_pcd_last_key(out, cap)            procedure key of the last flow loaded
//   fake_pcd_notify_count()                callback calls made
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/framework/module.h"
#include "platform/base/export.h"

namespace {

struct pass_record {
  int procedure;
  int left_time;
  int is_final;
};

struct script_state {
  std::mutex lock;
  int fail_pass = 0;
  int fail_code = 0;
  int module_count = -1;
  int create_code = 0;
  int load_code = 0;
  std::vector<pass_record> passes;
  std::string last_key;
  int live = 0;
  int notified = 0;
  int next_id = 1;
};

// Made when the library is loaded, so it outlives the manager (made on first use), whose
// procedures count themselves out when the library is unloaded.
script_state g_state;

script_state& state() { return g_state; }

class procedure final : public pcd::procedure_i {
 public:
  procedure() {
    std::lock_guard<std::mutex> g(state().lock);
    id_ = state().next_id++;
    ++state().live;
  }
  ~procedure() override {
    std::lock_guard<std::mutex> g(state().lock);
    --state().live;
  }
  int open() override { return 0; }
  int close() override { return unload_modules(); }
  int reset() override {
    finished_ = true;
    callback_ = nullptr;
    context_ = nullptr;
    return unload_modules();
  }
  int load_modules(const pcd_set* flow) override {
    if (!flow) return 6;
    std::lock_guard<std::mutex> g(state().lock);
    if (state().load_code != 0) {
      flow_.modules.clear();
      return state().load_code;
    }
    flow_ = *flow;
    state().last_key = flow->key;
    return 0;
  }
  int module_count() override {
    std::lock_guard<std::mutex> g(state().lock);
    return state().module_count >= 0 ? state().module_count : static_cast<int>(flow_.modules.size());
  }
  int unload_modules() override {
    flow_.modules.clear();
    return 0;
  }
  void set_config(cfgunit* unit) override { unit_ = unit; }
  void set_data(void* data) override { data_ = data; }
  int process(int left_time, int is_final) override {
    int code = 0;
    int number = 0;
    {
      std::lock_guard<std::mutex> g(state().lock);
      state().passes.push_back({id_, left_time, is_final});
      number = static_cast<int>(state().passes.size());
      if (number == state().fail_pass) code = state().fail_code;
    }
    finished_ = is_final != 0 || code != 0;
    if (is_final && callback_) {
      {
        std::lock_guard<std::mutex> g(state().lock);
        ++state().notified;
      }
      callback_(1, number, code, context_);
    }
    return code;
  }
  void set_finished(bool finished) override { finished_ = finished; }
  bool is_finished() override { return finished_; }
  void set_callback(pcd::step_callback callback) override { callback_ = callback; }
  void set_callback_context(void* context) override { context_ = context; }
  int reserved_14(int, int, int) override { return 0; }

 private:
  int id_ = 0;
  bool finished_ = true;
  pcd::step_callback callback_ = nullptr;
  void* context_ = nullptr;
  void* data_ = nullptr;
  cfgunit* unit_ = nullptr;
  pcd_set flow_;
};

class manager final : public pcd::pcd_mngr_i {
 public:
  ~manager() override { fini(); }
  int init(int capacity) override {
    std::lock_guard<std::mutex> g(lock_);
    if (initialised_) return 1604;
    if (capacity < 1) return 2306;
    initialised_ = true;
    return 0;
  }
  int fini() override {
    std::lock_guard<std::mutex> g(lock_);
    for (procedure* p : procedures_) delete p;
    procedures_.clear();
    const bool was = initialised_;
    initialised_ = false;
    return was ? 0 : 1602;
  }
  int create_obj(const pcd_set* flow, pcd::procedure_i** out, cfgunit* unit, int flag) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!out) return 6;
    *out = nullptr;
    if (flag != 0) return 3;
    {
      std::lock_guard<std::mutex> s(state().lock);
      if (state().create_code != 0) return state().create_code;
    }
    auto* p = new procedure();
    procedures_.insert(p);
    *out = p;
    p->set_config(unit);
    return p->load_modules(flow);
  }
  int destroy_obj(pcd::procedure_i** object) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!object || !*object) return 1603;
    auto* p = static_cast<procedure*>(*object);
    if (!procedures_.erase(p)) return 1603;
    p->unload_modules();
    delete p;
    return 0;
  }
  int procedure_count() override {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(procedures_.size());
  }

 private:
  std::mutex lock_;
  std::set<procedure*> procedures_;
  bool initialised_ = false;
};

class foundry final : public pcd::pcd_foundry_i {
 public:
  int create(const char* name, void** out) override {
    if (!name || !out || std::strcmp(name, pcd::pcd_mngr_i::if_name()) != 0) return -1;
    *out = static_cast<pcd::pcd_mngr_i*>(&scom::singleton<manager>::instance());
    return 0;
  }
  int release(const char* name, void* object) override {
    if (!name || std::strcmp(name, pcd::pcd_mngr_i::if_name()) != 0) return -1;
    return object == static_cast<pcd::pcd_mngr_i*>(&scom::singleton<manager>::instance()) ? 0 : -1;
  }
};

struct module_of_pcd_mngr {
  static const char* name() { return "pcd_mngr"; }
};

}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  static foundry f;
  if (!scom::this_module()) {
    scom::shdll_mod_base* self = scom::get_module<module_of_pcd_mngr>(handle, module_of_pcd_mngr::name(), host,
                                                                       host ? host->ns_name() : nullptr);
    self->add_if(scom::k_foundry_name, static_cast<pcd::pcd_foundry_i*>(&f), 1);
  }
  return scom::this_module();
}

VEK_EXTERN_C void fake_pcd_reset() {
  std::lock_guard<std::mutex> g(state().lock);
  state().fail_pass = 0;
  state().fail_code = 0;
  state().module_count = -1;
  state().create_code = 0;
  state().load_code = 0;
  state().passes.clear();
  state().last_key.clear();
  state().notified = 0;
}

VEK_EXTERN_C void fake_pcd_fail_at(int pass, int code) {
  std::lock_guard<std::mutex> g(state().lock);
  state().fail_pass = pass;
  state().fail_code = code;
}

VEK_EXTERN_C void fake_pcd_set_module_count(int n) {
  std::lock_guard<std::mutex> g(state().lock);
  state().module_count = n;
}

VEK_EXTERN_C void fake_pcd_set_create_code(int code) {
  std::lock_guard<std::mutex> g(state().lock);
  state().create_code = code;
}

VEK_EXTERN_C void fake_pcd_set_load_code(int code) {
  std::lock_guard<std::mutex> g(state().lock);
  state().load_code = code;
}

VEK_EXTERN_C int fake_pcd_pass_count() {
  std::lock_guard<std::mutex> g(state().lock);
  return static_cast<int>(state().passes.size());
}

VEK_EXTERN_C int fake_pcd_pass_at(int i, int* procedure_id, int* left_time, int* is_final) {
  std::lock_guard<std::mutex> g(state().lock);
  if (i < 0 || i >= static_cast<int>(state().passes.size())) return -1;
  const pass_record& r = state().passes[static_cast<std::size_t>(i)];
  if (procedure_id) *procedure_id = r.procedure;
  if (left_time) *left_time = r.left_time;
  if (is_final) *is_final = r.is_final;
  return 0;
}

VEK_EXTERN_C int fake_pcd_live() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().live;
}

VEK_EXTERN_C int fake_pcd_last_key(char* out, int cap) {
  std::lock_guard<std::mutex> g(state().lock);
  if (!out || cap <= static_cast<int>(state().last_key.size())) return -1;
  std::memcpy(out, state().last_key.c_str(), state().last_key.size() + 1);
  return 0;
}

VEK_EXTERN_C int fake_pcd_notify_count() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().notified;
}
