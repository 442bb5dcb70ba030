#include "engine/control/orvoinst/orvoinst.h"

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named_data.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/data/inner/user_model.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/resmanage/res_pack_if.h"
#include "platform/base/mutex.h"

namespace pexa {

using namespace orvo_impl;

namespace {
cfg_holder* holder() { return static_cast<cfg_holder*>(*get_cfg_holder()); }
}  // namespace

const unsigned char k_placeholder_paper[16] = {0x79, 0xea, 0x43, 0x6b, 0x2d, 0x63, 0x94, 0x4d,
                                               0xe8, 0xc6, 0x0e, 0xd5, 0x3e, 0xf4, 0xa2, 0x6e};

// ---- construction -------------------------------------------------------------------------------

orvoinst::orvoinst() : inner_op_(std::make_unique<inner_data_operator>()), vars_(std::make_unique<cfghelper_isu>()) {
  // Audio goes straight into the buffer; the valid-data filter is not used by this instance.
  valid_switch_ = false;
  last_chunk_ms_ = 0;
  handle_ = 0;
  pexactlr_ = nullptr;
  init();  // a failure shows in later calls through the missing parts
}

orvoinst::~orvoinst() {
  lock_t g(inst_lock_);
  orvoinst::fini();
  if (pcd_mngr_) release_pcd_mngr(&pcd_mngr_);
  pcd_mngr_ = nullptr;
}

// ---- life cycle ---------------------------------------------------------------------------------

std::int32_t orvoinst::init() {
  lock_t g(inst_lock_);
  // init again without fini: what the instance holds goes back instead of being lost (the
  // container wrappers first, since they may point into the user-model record).
  inner_op_->reset();
  drop_data_mgr();
  release_textproc();
  procedure_ = nullptr;
  call_back_ = nullptr;
  user_data_ = nullptr;
  api_flag_ = 0;
  eval_done_ = false;
  exception_ = 0;
  status_ = status_idle;
  textproc_mngr_ = nullptr;
  textproc_count_ = 0;
  has_textproc_ = false;
  package_ = nullptr;

  cfgunit* isu = nullptr;
  cfgunit* common = nullptr;
  if (cfg_holder* h = holder()) {
    isu = h->find("isu");
    cfgunit* global = h->find("global");
    common = global ? global->find_child("module\\common") : nullptr;
  }
  if (const int rc = vars_->load_cfg_vars(common, isu, nullptr)) return rc;

  if (!reader_) reader_ = audio_.reader_by_kind(1, "audio");
  input_finished_ = false;

  acquire_data_mgr();
  if (!data_) {
    log_error("orvoinst::init cannot get interface of mod ed_mngr");
    return rc_of(ec::data_mngr_unreachable);
  }
  data_->clear_eval();

  if (const std::int32_t rc = take_store_flow("orvoinst::init")) return rc;

  delete user_model_;
  user_model_ = new usm::user_model_t();

  if (!data_->get_root())
    if (const std::int32_t rc = ensure_root("init")) return rc;
  DOMElement* model = data_->find_by_path(k_node_user_model, data_->get_root());
  if (!model) model = data_->create_by_path(k_node_user_model, data_->get_root(), 0, 0, 0);
  if (model) set_user_model_data(tree_heap(), model, data_, user_model_);

  if (auto* packs = static_cast<sres::SRes_Pack_Mngr*>(*get_res_pack_mngr())) {
    package_ = packs->find_package(vars_->res.package.c_str());
    if (!package_) {
      log_error("orvoinst::init cannot find resource package %s", vars_->res.package.c_str());
      return rc_of(ec::resource_missing);
    }
  }
  return 0;
}

void orvoinst::drop_data_mgr() {
  if (data_) {
    data_->reset();
    eva_data_mgr_i* held = data_;
    release_eva_data_mgr(&held);
  }
  data_ = nullptr;
}

void orvoinst::release_textproc() {
  if (textproc_mngr_ && has_textproc_) textproc_mngr_->destroy(textproc_handle_, nullptr);
  has_textproc_ = false;
}

std::int32_t orvoinst::fini() {
  lock_t g(inst_lock_);
  lock_t c(compute_lock_);
  inner_op_->reset();  // the wrappers let go of what they made for the user model first
  textproc_count_ = 0;
  // The modules are given back before the evaluation data they were handed: a module's fini
  // may still let go of what it hung on the tree.
  release_procedures();
  drop_data_mgr();
  release_textproc();
  {
    vek::MutexLock r(results_lock_);
    item_results_.clear();
  }
  procedure_ = nullptr;
  call_back_ = nullptr;
  user_data_ = nullptr;
  if (reader_) audio_.close_reader(&reader_);
  reader_ = nullptr;
  heap_.clear();
  audio_.release();
  audio_.rewind();
  params_ = param_set();
  flow_ = pcd_set();
  delete user_model_;
  user_model_ = nullptr;
  inner_op_->set_data_mgr(nullptr);
  inner_op_->set_heap_mgr(nullptr);
  return 0;
}

std::int32_t orvoinst::check_status(std::int32_t expected) {
  // No lock, unlike the base: the interface library serialises the status calls.
  return status_refusal(status_.load(), expected);
}

}  // namespace pexa
