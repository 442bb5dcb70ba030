// The user HMM helper and the run-time HMM set operations.
#include "engine/decode/submods/user_hmm_helper.h"

#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/res_head.h"
#include "engine/res/res_resource.h"
#include "engine/resmanage/res_pack_if.h"

namespace submods {

// True means the name changed and the kept set was let go, so the caller has to make a new one. A
// null name counts as the empty one, which is also the initial name: set_name(nullptr) on a new
// helper answers false.
bool user_hmm_helper::set_name(const char* name) {
  const std::string n = name ? name : "";
  hmm_set_ptr dropped;  // let go outside the lock
  {
    vek::MutexLock g(lock_);
    if (n == name_) return false;
    dropped = std::move(hmm_);
    hmm_.reset();
    name_ = n;
  }
  return true;
}

// Returns a reference of the caller's own, so the set stays alive even if another thread renames
// or releases it right after. Null when none is kept.
hmm_set_ptr user_hmm_helper::get_hmm() {
  vek::MutexLock g(lock_);
  return hmm_;
}

void user_hmm_helper::set_hmm(const char* name, hmm_set_ptr set) {
  // Declared before the locked block so that it is destroyed after the unlock: if this was the
  // last reference, the deleter runs without the lock held.
  hmm_set_ptr dropped;
  {
    vek::MutexLock g(lock_);
    dropped = std::move(hmm_);
    hmm_ = std::move(set);
    name_ = name ? name : "";
  }
}

// The name stays. A later set_name with the same name then answers false while get_hmm gives null,
// so false alone does not prove that a set is there.
void user_hmm_helper::release_hmm() {
  hmm_set_ptr dropped;
  {
    vek::MutexLock g(lock_);
    dropped = std::move(hmm_);
    hmm_.reset();
  }
}

std::string user_hmm_helper::name() {
  vek::MutexLock g(lock_);
  return name_;
}

// The static lock covers the whole search, so two threads of this module file cannot both find
// nothing and publish twice.
user_hmm_helper_i* get_user_hmm_helper() {
  static vek::Mutex lock;
  // Registered with the answering module, which empties it when that module leaves the ring.
  static void* holder GUARDED_BY(lock) = nullptr;
  vek::MutexLock g(lock);
  if (holder) return static_cast<user_hmm_helper_i*>(holder);
  scom::shdll_mod_base* self = scom::this_module() ? scom::this_module() : scom::main_module();
  // The module "main" first, then any module of the ring: another module file may hold it.
  scom::acquire_if_by_name(user_hmm_helper_i::if_name(), &holder, self, "main");
  if (!holder) scom::acquire_if_by_name(user_hmm_helper_i::if_name(), &holder, self, nullptr);
  if (!holder) {
    // Nobody has one yet: this module file's instance becomes the process's.
    self->add_if(user_hmm_helper_i::if_name(),
                 static_cast<user_hmm_helper_i*>(&scom::singleton<user_hmm_helper>::instance()), 1);
    // Acquired through the registry instead of assigned directly, so that holder is registered
    // like one found in another module.
    scom::acquire_if_by_name(user_hmm_helper_i::if_name(), &holder, self, nullptr);
  }
  // Here holder is still null, so the next call searches again instead of settling on this
  // instance.
  if (!holder) return static_cast<user_hmm_helper_i*>(&scom::singleton<user_hmm_helper>::instance());
  return static_cast<user_hmm_helper_i*>(holder);
}

sres::SRes_Resource* clone_head_res(sres::SRes_Resource* source, const char* name) {
  if (!source || !source->package()) return nullptr;
  sres::SRes_Pack* pack = source->package();
  sres::SRes_Resource* made = nullptr;
  if (pack->add_resource(&made, nullptr, source->type(), "", 0) != 0 || !made) {
    log_error("copy_create_res | the package made no resource of type %d.", source->type());
    return nullptr;
  }
  // release_package_res finds the package through the resource, so a resource without this link
  // could not be removed again.
  if (!made->package()) made->set_package(pack);
  if (sres::SRes_head* from = source->head(); from && made->head()) {
    sres::SRes_head* head = made->head();
    head->set_version(from->version());
    head->set_modify_time(from->modify_time());
    head->set_author(from->author());
    head->set_description(from->description());
    head->set_bundle(from->bundle());
  }
  made->set_name(name ? name : "");
  made->set_type(source->type());
  made->set_flag_a(false);
  made->set_flag_b(true);  // made at run time
  return made;
}

int release_package_res(sres::SRes_Resource* res) {
  if (!res || !res->package()) return -1;
  sres::SRes_Pack* pack = res->package();
  // Asking first turns a resource the package does not hold into -1 before any removal is tried.
  if (!pack->check_resource_ptr(res)) return -1;
  int pos = pack->first_resource();
  if (pos < 1) pos = 1;
  return pack->remove_resource_ptr(&pos, res) != 0 ? -1 : 0;
}

// *out is cleared before any check and set only at the end, so it is null after every failure.
int copy_create_res(sres::hmm_res_i* base, sres::hmm_res_i** out, const char* name) {
  if (out) *out = nullptr;
  auto* source = dynamic_cast<sres::SRes_Resource*>(base);
  if (!out || !source || !source->package()) {
    log_error("copy_create_res | the base HMM set is no package resource.");
    return -1;
  }
  sres::SRes_Resource* made = clone_head_res(source, name);
  if (!made) return -1;
  void* intf = nullptr;
  if (made->query_if(nullptr, &intf) != 0 || !intf) {
    log_error("copy_create_res | the new resource has no HMM-set interface.");
    // Without this the half-made resource would stay in the package with nobody holding a pointer
    // to it.
    release_package_res(made);
    return -1;
  }
  *out = static_cast<sres::hmm_res_i*>(intf);
  return 0;
}

// Form and sizes are written before the model data, so after false the copy is already changed and
// should be released, not used.
bool copy_model_data(sres::hmm_res_i* base, sres::hmm_res_i* copy) {
  if (!base || !copy) return false;
  const std::uint32_t form = base->GetModelForm();
  copy->SetModelForm(form);
  copy->SetVecSize(base->GetVecSize());
  copy->SetPackVecSize(base->GetPackVecSize());
  if (form == 3 || form == 4) {
    copy->SetACModelSize(base->GetACModelSize());
    void* blob = base->CopyACModelData();
    // The chain stops at the first failure: a null blob is never handed to the copy. Form 4 is
    // done once the blob is taken, while form 3 also needs LoadACModel2HMMSet to return 0.
    return blob && copy->SetACModelData(blob) == 0 && (form == 4 || copy->LoadACModel2HMMSet() == 0);
  }
  sres::hmm_set_head* data_copy = base->CloneHMMSet();
  if (!data_copy) return false;
  copy->SetHMMSetSize(base->GetHMMSetSize());
  copy->ReplaceHMMSet(data_copy);
  return true;
}

int release_res(sres::hmm_res_i** set) {
  if (!set || !*set) return -1;
  // A set that is no package resource casts to null, which release_package_res answers with -1;
  // the caller's pointer is then left as it was.
  if (release_package_res(dynamic_cast<sres::SRes_Resource*>(*set)) != 0) return -1;
  *set = nullptr;
  return 0;
}

// Wrap a set only once: two separate handles would each count to zero and release it twice.
hmm_set_ptr share_run_time_set(sres::hmm_res_i* set) {
  if (!set) return nullptr;
  // The deleter works on its own copy of the pointer, so release_res clearing it touches no one
  // else's. A deleter has no result to return, so a failure is only logged.
  return hmm_set_ptr(set, [](sres::hmm_res_i* s) {
    if (release_res(&s) != 0) log_error("user HMM set: its package did not release it.");
  });
}

}  // namespace submods
