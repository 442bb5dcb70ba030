#pragma once
// The process-wide keeper of the last speaker-adapted ("user") HMM set, and the two package
// operations on HMM sets made at run time.
//
// A user set is a copy of the configured set with the user's transform applied; successive items
// of one user usually carry the same transform, so the helper keeps the last set made under its
// name. The helper holds its set by shared ownership: letting it go (another name, release_hmm)
// drops only the helper's reference, and an aligner that still uses the set keeps it until it
// clears. The last reference releases the set from its package (the deleter the maker gives).
// One helper per process: the first module file that asks publishes its instance as
// "user_hmm_helper_i" of the module "main" (namespace "sr"); every other one finds it there.
#include <memory>
#include <string>

#include "engine/control/ifaces/user_hmm_if.h"
#include "platform/base/mutex.h"

namespace sres {
class SRes_Resource;
}

namespace submods {

using hmm_set_ptr = std::shared_ptr<sres::hmm_res_i>;
using pexa::user_hmm_helper_i;

class user_hmm_helper final : public user_hmm_helper_i {
 public:
  bool set_name(const char* name) override;
  hmm_set_ptr get_hmm() override;
  void set_hmm(const char* name, hmm_set_ptr set) override;
  void release_hmm() override;
  std::string name();

 private:
  vek::Mutex lock_;
  hmm_set_ptr hmm_ GUARDED_BY(lock_);
  std::string name_ GUARDED_BY(lock_);
};

// The process's helper: acquired from the module "main" and kept; published first when no module
// has one yet.
user_hmm_helper_i* get_user_hmm_helper();

// A new, empty resource of the source's type in the source's package, with its head values,
// named `name` and marked as made at run time; null when the source has no package or the
// package makes none.
sres::SRes_Resource* clone_head_res(sres::SRes_Resource* source, const char* name);
// Removes a resource from its package (which destroys it): 0, or -1 when it has no package or
// the package does not hold it.
int release_package_res(sres::SRes_Resource* res);
// A new, empty resource of the base set's type in the base set's package, with its head values,
// named `name` and marked as made at run time; 0, or -1 (null result) when the base set is not a
// package resource, has no package or the package makes none.
int copy_create_res(sres::hmm_res_i* base, sres::hmm_res_i** out, const char* name);
// Gives `copy` the base set's form, sizes and model data of its own: the decoder model's blob
// (mapped, and for form 3 its set view loaded) or a clone of the set image. False when the base has
// no model data or the copy does not take it.
bool copy_model_data(sres::hmm_res_i* base, sres::hmm_res_i* copy);
// Removes a run-time set from its package and clears the pointer; -1 when it is not a package
// resource, has no package or the package does not hold it.
int release_res(sres::hmm_res_i** set);
// A shared handle whose last reference releases the run-time set from its package.
hmm_set_ptr share_run_time_set(sres::hmm_res_i* set);

}  // namespace submods
