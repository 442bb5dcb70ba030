#pragma once
// The engine controller of the control module (see pexactlr_i.h). One object per process,
// constructed when the module publishes it and destroyed when the module is unloaded.
//
// Locks: the controller lock guards init, fini and the live-instance count (taken only briefly
// by create_instance and destroy_instance); the user-model lock guards the user-model table.
// The instance table and the scheduler have locks of their own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/module.h"
#include "platform/base/mutex.h"

namespace sres {
class pw_res_i;
}

namespace pexa {

// The first handle of the user-model table.
constexpr int k_first_user_model = 0x4000;
// Most instances at once; the capacity before init.
constexpr int k_max_instances = 200;
constexpr int k_default_capacity = 20;

class pexactlr final : public pexactlr_i {
 public:
  pexactlr();
  ~pexactlr() override;
  pexactlr(const pexactlr&) = delete;
  pexactlr& operator=(const pexactlr&) = delete;

  std::int32_t init(unsigned int max_instances) override;
  std::int32_t fini() override;
  std::int32_t clear() override;
  std::int32_t create_instance(HPXEINST* handle_out, pexainst_i** instance_out) override;
  std::int32_t destroy_instance(HPXEINST handle) override;
  std::int32_t inst_status(HPXEINST handle) override;
  pexainst_i* get_inst(HPXEINST handle) override;
  std::int32_t get_param(const char* name, char* buffer, int* length) override;
  std::int32_t load_usermodel(const char* file_name, int* handle_out, const char* identification,
                              void* reserved) override;
  std::int32_t unload_usermodel(int handle) override;
  std::int32_t check_user_model(int handle, user_model_rec** out) override;
  std::int32_t update_score(const char* paper, int paper_length, const float* in_scores, float* out_scores,
                            int count) override;

  // Observation for the module's tests.
  int capacity();
  int live_count();
  int user_model_count();
  pcd::pcd_mngr_i* pcd_mngr() const { return pcd_mngr_; }

 private:
  std::int32_t configure_logger();
  std::int32_t open_own_holder();
  std::int32_t prepare_store();
  void acquire_pcd_mngr();
  void release_pcd_mngr();
  int add_user_model(const std::string& name, std::unique_ptr<user_model_rec> record);
  void empty_user_models();

  pcd::pcd_mngr_i* pcd_mngr_ = nullptr;
  std::map<int, std::unique_ptr<user_model_rec>> models_ GUARDED_BY(model_lock_);
  std::map<std::string, int> model_names_ GUARDED_BY(model_lock_);
  vek::Mutex model_lock_;
  int capacity_ GUARDED_BY(lock_) = k_default_capacity;
  int live_ GUARDED_BY(lock_) = 0;
  vek::Mutex lock_;
  int model_counter_ GUARDED_BY(model_lock_) = 0;
  std::map<std::string, std::string> params_ GUARDED_BY(lock_);
};

// Maps value through the first piece of the resource's item key whose range holds it (both ends
// inclusive) and clamps the result to [minimum, maximum]. 1282 without resource or item, 1290
// when no piece holds the value; value is changed only on success.
std::int32_t Get_feature_pw(sres::pw_res_i* resource, float* value, const char* key, float minimum,
                            float maximum);

// Lower-cases a parameter name: ASCII capitals, and the full-width capitals of the double-byte
// code page (0xA3 0xC1 to 0xA3 0xDA); other double-byte characters stay as they are.
std::string lower_param_name(const char* name);

// The module object of the control module: joins the ring after host on the first call,
// publishes the foundry and the controller "pexactlr"; later calls return the same object.
scom::i_shdll_mod* pexactl_get_mod(scom::i_shdll_mod* host, HMODULE handle);

}  // namespace pexa
