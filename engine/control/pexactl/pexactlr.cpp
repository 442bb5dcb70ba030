#include "engine/control/pexactl/pexactlr.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "engine/control/named/named.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/control/pexactl/inst_table.h"
#include "engine/control/sched/inst_scheduler.h"
#include "engine/data/com_data_fmt/runtime.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"
#include "engine/framework/codes.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/log_unit.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/trace.h"
#include "engine/res/models/pw_res.h"
#include "platform/win/file.h"

namespace pexa {
namespace {

constexpr const char* k_module_path = "architecture";
constexpr int k_logger_retries = 10;
constexpr std::size_t k_max_param_name = 256;
// A binary paper: the 32-bit offset of its text at byte 200, the text after the fixed head, and
// the MD5 digest of everything before it in the last 16 bytes.
constexpr std::size_t k_text_offset_field = 200;
constexpr std::size_t k_paper_head = 204;
constexpr std::size_t k_digest_size = 16;
constexpr int k_min_paper = 17;
constexpr const char* k_default_pw_res = "simple_expression_pw";
constexpr const char* k_pw_package = "en";
constexpr const char* k_pw_key = "score";
constexpr const char* k_pw_marker = "[pw_res_name]";
constexpr float k_max_unit_score = 5.0f;

std::int32_t code(const scom::result& r) { return scom::ret_code(r); }

// The path configuration the ring offers; this library's own is registered when there is none.
cfg::srconf_i* path_config() {
  void** holder = get_srconf();
  if (!*holder && scom::this_module()) {
    scom::this_module()->add_if(cfg::srconf_i::if_name(), static_cast<cfg::srconf_i*>(&cfg::srconf::instance()), 1);
    holder = get_srconf();
  }
  return *holder ? static_cast<cfg::srconf_i*>(*holder) : &cfg::srconf::instance();
}

cfg_holder_ini& own_holder() {
  static cfg_holder_ini holder;
  return holder;
}

orvo_cfg_mngr* ring_store() { return static_cast<orvo_cfg_mngr*>(*get_cfg_mngr()); }

}  // namespace

pexactlr::pexactlr() {
  // The message classes of the engine need a compatible protobuf runtime. The runtime is shared
  // by the whole process, so the controller never shuts it down.
  data_format::verify_runtime();
}

pexactlr::~pexactlr() {
  empty_user_models();
  params_.clear();
}

std::int32_t pexactlr::configure_logger() {
  auto* holder = static_cast<cfg_holder*>(*get_cfg_holder());
  if (!holder) return 0;
  const std::string section = std::string(k_module_path) + "\\logger";
  const std::string node_path = std::string("pexa\\") + section;
  cfgunit* node = holder->find(node_path.c_str());
  for (int i = 0; !node && i < k_logger_retries && scom::this_module(); ++i) {
    auto* fresh = static_cast<cfg_holder*>(
        scom::acquire_if_by_name(cfg_holder::if_name(), nullptr, scom::this_module(), nullptr));
    if (fresh) node = fresh->find(node_path.c_str());
  }
  if (!node) return 0;
  return log_open_from_unit(node, path_config()->cfg_file("pexa.cfu"), section);
}

std::int32_t pexactlr::open_own_holder() {
  if (*get_cfg_holder() || !scom::this_module()) return 0;
  scom::this_module()->add_if(cfg_holder::if_name(), static_cast<cfg_holder*>(&own_holder()), 1);
  auto* holder = static_cast<cfg_holder*>(*get_cfg_holder());
  if (!holder) return code(scom::ec::fail);
  const int rc = holder->open(path_config()->home(), false, "cfg", true);
  if (rc != 0) log_error("pexactlr::init --> \"cfg_holder->open\" failed, ret %d.", rc);
  return rc;
}

std::int32_t pexactlr::prepare_store() {
  orvo_cfg_mngr_imp& own = orvo_cfg_mngr_imp::instance();
  bool start = false;
  if (!ring_store() && scom::this_module()) {
    scom::this_module()->add_if(orvo_cfg_mngr::if_name(), static_cast<orvo_cfg_mngr*>(&own), 1);
    start = true;
  } else if (ring_store() == static_cast<orvo_cfg_mngr*>(&own) && !own.tree()) {
    start = true;  // this library's store, finished by an earlier fini (or never started)
  }
  orvo_cfg_mngr* store = ring_store();
  if (!start || store != static_cast<orvo_cfg_mngr*>(&own)) return 0;
  int rc = own.init();
  if (rc != 0) {
    log_error("pexactlr::init --> \"cfg_mngr->init\" failed, ret %d.", rc);
    return rc;
  }
  rc = own.parse_cfg_forest(static_cast<cfg_holder*>(*get_cfg_holder()));
  if (rc != 0) log_error("pexactlr::init --> \"cfg_mngr->parse_cfg_forest\" failed, ret %d.", rc);
  return rc;
}

void pexactlr::acquire_pcd_mngr() {
  auto* foundry = static_cast<pcd::pcd_foundry_i*>(*scom::pcd_mngr_foundry());
  void* out = nullptr;
  if (foundry && foundry->create(pcd::pcd_mngr_i::if_name(), &out) == 0)
    pcd_mngr_ = static_cast<pcd::pcd_mngr_i*>(out);
}

void pexactlr::release_pcd_mngr() {
  if (!pcd_mngr_) return;
  pcd_mngr_->fini();
  if (auto* foundry = static_cast<pcd::pcd_foundry_i*>(*scom::pcd_mngr_foundry()))
    foundry->release(pcd::pcd_mngr_i::if_name(), pcd_mngr_);
  pcd_mngr_ = nullptr;
}

std::int32_t pexactlr::init(unsigned int max_instances) {
  vek::MutexLock g(lock_);
  func_trace trace("pexactlr | init");
  configure_logger();
  if (const int rc = open_own_holder()) return rc;
  if (const int rc = prepare_store()) return rc;
  if (max_instances == 0) return code(scom::ec::instance_capacity_zero);
  capacity_ = max_instances > static_cast<unsigned>(k_max_instances) ? k_max_instances
                                                                      : static_cast<int>(max_instances);
  if (const int rc = inst_scheduler::instance().init(capacity_)) {
    log_error("pexactlr::init --> \"instmgr->init\"");
    return rc;
  }
  se_inst_mngr::instance().set_capacity(capacity_);
  se_inst_mngr::instance().set_handle_map(true);
  if (!pcd_mngr_) acquire_pcd_mngr();
  if (pcd_mngr_) {
    if (const int rc = pcd_mngr_->init(k_max_instances)) {
      log_error("pexactlr::init --> \"pcd_mngr_->init\"");
      return rc;
    }
  }
  return 0;
}

std::int32_t pexactlr::fini() {
  vek::MutexLock g(lock_);
  func_trace trace("pexactlr | fini");
  const std::int32_t rc = inst_scheduler::instance().fini();
  se_inst_mngr::instance().release_all();
  live_ = 0;
  release_pcd_mngr();
  empty_user_models();
  log_release();
  if (orvo_cfg_mngr* store = ring_store()) store->fini();
  return rc;
}

std::int32_t pexactlr::clear() {
  {
    vek::MutexLock g(lock_);
    live_ = 0;
    params_.clear();
  }
  empty_user_models();
  return 0;
}

std::int32_t pexactlr::create_instance(HPXEINST* handle_out, pexainst_i** instance_out) {
  if (!handle_out) return code(scom::ec::invalid_pointer);
  {
    vek::MutexLock g(lock_);
    if (live_ >= capacity_) {
      log_error("pexactlr::create_instance Too many instances [>%d] are created.", live_);
      return code(scom::ec::instance_limit_reached);
    }
  }
  auto& table = se_inst_mngr::instance();
  inst_entry* entry = nullptr;
  HPXEINST handle = 0;
  std::int32_t rc = table.alloc_inst(&entry, &handle, nullptr);
  if (rc == 0 && (!entry->inst() || !entry->client())) {
    table.release_inst(handle);  // no instance could be made for the slot
    rc = -1;
  }
  if (rc != 0) {
    log_error("se_inst_mngr::instance().alloc_inst return: %d", rc);
    return rc;
  }
  *handle_out = handle;
  if (instance_out) *instance_out = entry->inst();
  entry->inst()->set_controller(this);
  {
    vek::MutexLock g(lock_);
    ++live_;
  }
  inst_scheduler::instance().register_instance(entry->client());
  return 0;
}

std::int32_t pexactlr::destroy_instance(HPXEINST handle) {
  auto& table = se_inst_mngr::instance();
  if (handle != 0) {
    if (inst_entry* entry = table.find(handle); entry && entry->inst()) {
      const std::int32_t status = entry->inst()->status();
      if (status != status_part_evaluated && status != status_final_evaluated) entry->inst()->cancel();
      inst_scheduler::instance().unregister_instance(entry->client());
    }
  }
  const std::int32_t rc = table.release_inst(handle);
  if (rc != 0) {
    log_error("se_inst_mngr::instance().release_inst retrun: %d", rc);
    return rc;
  }
  vek::MutexLock g(lock_);
  if (live_ > 0) --live_;
  return 0;
}

pexainst_i* pexactlr::get_inst(HPXEINST handle) {
  if (handle == 0) return nullptr;
  inst_entry* entry = se_inst_mngr::instance().find(handle);
  return entry ? entry->inst() : nullptr;
}

std::int32_t pexactlr::inst_status(HPXEINST handle) {
  pexainst_i* inst = get_inst(handle);
  return inst ? inst->status() : status_invalid;
}

std::string lower_param_name(const char* name) {
  std::string s = name ? name : "";
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c + ('a' - 'A'));
    } else if (c >= 0x80 && i + 1 < s.size()) {
      auto next = static_cast<unsigned char>(s[i + 1]);
      if (c == 0xA3 && next >= 0xC1 && next <= 0xDA) s[i + 1] = static_cast<char>(next + 0x20);
      ++i;  // the second byte of a double-byte character
    }
  }
  return s;
}

std::int32_t pexactlr::get_param(const char* name, char* buffer, int* length) {
  if (!name || !buffer || !length) return code(scom::ec::invalid_pointer);
  if (std::strlen(name) > k_max_param_name) return code(scom::ec::invalid_arg);
  const std::string key = lower_param_name(name);
  vek::MutexLock g(lock_);
  auto it = params_.find(key);
  if (it == params_.end()) return code(scom::ec::not_supported);
  const std::string& value = it->second;
  if (*length < 0 || static_cast<std::size_t>(*length) < value.size() + 1) return code(scom::ec::buffer_too_small);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  *length = static_cast<int>(value.size());
  return 0;
}

std::int32_t pexactlr::load_usermodel(const char* file_name, int* handle_out, const char* /*identification*/,
                                      void* /*reserved*/) {
  if (!file_name || !handle_out) return code(scom::ec::invalid_pointer);
  const std::string path = file_name;
  if (!win::PathExists(path) || win::IsDirectory(path)) {
    log_error("pexactlr::load_usermodel file:[%s] is't exist!", file_name);
    return code(scom::ec::bad_file_path);
  }
  const std::string file = scom::path_file_name(path);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && file.substr(0, dot) + ".irp" != file) {
    log_error("pexactlr::load_usermodel The save file name %s extern file name error, dose not equal .irp",
              file_name);
    return code(scom::ec::invalid_arg);
  }
  auto record = std::make_unique<user_model_rec>();
  record->name = scom::path_base_name(file_name);
  std::string bytes;
  if (!win::ReadFileBytes(path, &bytes) || bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    if (bytes.empty()) log_error("pexactlr::read_file file \"%s\" is empty.", file_name);
    return code(scom::ec::read_file);
  }
  record->size = static_cast<std::int32_t>(bytes.size());
  record->content.assign(bytes.begin(), bytes.end());
  const std::string name = record->name;
  *handle_out = add_user_model(name, std::move(record));
  return 0;
}

int pexactlr::add_user_model(const std::string& name, std::unique_ptr<user_model_rec> record) {
  vek::MutexLock g(model_lock_);
  auto known = model_names_.find(name);
  if (known != model_names_.end()) return known->second;  // the first loaded content stays
  const int handle = k_first_user_model + model_counter_++;
  models_[handle] = std::move(record);
  model_names_[name] = handle;
  return handle;
}

std::int32_t pexactlr::unload_usermodel(int handle) {
  user_model_rec* rec = nullptr;
  if (const std::int32_t rc = check_user_model(handle, &rec)) return rc;
  vek::MutexLock g(model_lock_);
  auto it = models_.find(handle);
  if (it == models_.end()) return 0;  // unloaded by another thread meanwhile
  model_names_.erase(it->second->name);
  models_.erase(it);
  return 0;
}

std::int32_t pexactlr::check_user_model(int handle, user_model_rec** out) {
  if (out) *out = nullptr;
  vek::MutexLock g(model_lock_);
  auto it = models_.find(handle);
  if (it == models_.end()) {
    log_error("pexactlr::check_user_model model_id %d has not been loaded.", handle);
    return code(scom::ec::invalid_handle);
  }
  if (out) *out = it->second.get();
  return 0;
}

void pexactlr::empty_user_models() {
  vek::MutexLock g(model_lock_);
  models_.clear();
  model_names_.clear();
}

int pexactlr::capacity() {
  vek::MutexLock g(lock_);
  return capacity_;
}

int pexactlr::live_count() {
  vek::MutexLock g(lock_);
  return live_;
}

int pexactlr::user_model_count() {
  vek::MutexLock g(model_lock_);
  return static_cast<int>(models_.size());
}

namespace {

// The name after "[pw_res_name]" in the paper text: from the first letter after the marker up to
// the line end, trimmed. 28693 when there is no letter or no line end.
std::int32_t pw_res_name_of(std::string_view text, std::string* name) {
  const std::size_t marker = text.find(k_pw_marker);
  if (marker == std::string_view::npos) {
    *name = k_default_pw_res;
    return 0;
  }
  std::size_t begin = marker + std::strlen(k_pw_marker);
  while (begin < text.size() && !std::isalpha(static_cast<unsigned char>(text[begin]))) ++begin;
  if (begin >= text.size()) {
    log_error("pexactlr::update_score cannot find pw res name.");
    return code(scom::ec::ex_paper_format);
  }
  const std::size_t end = text.find_first_of("\r\n", begin);
  if (end == std::string_view::npos) {
    log_error("pexactlr::update_score cannot find pw res name. name format is wrong!");
    return code(scom::ec::ex_paper_format);
  }
  std::string_view n = text.substr(begin, end - begin);
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  name->assign(n);
  return 0;
}

}  // namespace

std::int32_t pexactlr::update_score(const char* paper, int paper_length, const float* in_scores,
                                    float* out_scores, int count) {
  if (!paper || !in_scores || !out_scores) return code(scom::ec::invalid_pointer);
  if (count < 0) return code(scom::ec::invalid_arg);
  std::vector<unsigned char> plain(static_cast<std::size_t>(paper_length > 0 ? paper_length : 0) + 1, 0);
  int length = static_cast<int>(plain.size());
  std::int32_t rc = decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(paper),
                                                    paper_length, plain.data(), &length,
                                                    decrypt_integrality::k_key_paper,
                                                    decrypt_integrality::k_trailer_length);
  if (rc != 0) {
    log_error("pexactlr::update_score::decryption --> \"decrypt paper failed!\"");
    return rc;
  }
  if (length < k_min_paper) {
    log_error("pexactlr::update_score paper length is invalid when checking: text[%d] < %d.", length, k_min_paper);
    return code(scom::ec::data_size);
  }
  const std::size_t body = static_cast<std::size_t>(length) - k_digest_size;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, plain.data(), body);
  md5_final(&md5);
  if (md5_digest(&md5) != std::string(reinterpret_cast<const char*>(plain.data()) + body, k_digest_size)) {
    log_error("pexactlr::update_score The paper is illegal!");
    return code(scom::ec::ex_paper_content);
  }
  // The text offset must point into the paper, after the head and before the digest.
  std::uint32_t offset = 0;
  if (static_cast<std::size_t>(length) >= k_paper_head)
    std::memcpy(&offset, plain.data() + k_text_offset_field, sizeof offset);
  if (static_cast<std::size_t>(length) < k_paper_head || offset < k_paper_head || offset > body) {
    log_error("pexactlr::update_score the text offset %u lies outside the paper text [%zu, %zu].", offset,
              k_paper_head, body);
    return code(scom::ec::ex_paper_format);
  }
  const std::string_view text(reinterpret_cast<const char*>(plain.data()) + offset, body - offset);
  std::string name;
  if ((rc = pw_res_name_of(text, &name)) != 0) return rc;
  sres::pw_res_i* res = find_pw_res(k_pw_package, name.c_str());
  if (!res) {
    log_error("pexactlr::update_score::find_pack_resource pw_res \"%s\" load failed!", name.c_str());
    return code(scom::ec::res_not_exist);
  }
  float sum = 0;
  for (int i = 0; i < count; ++i) sum += in_scores[i];
  if (sum <= 0) {
    for (int i = 0; i < count; ++i) out_scores[i] = 0;
    return 0;
  }
  float value = sum;
  if ((rc = Get_feature_pw(res, &value, k_pw_key, 0.0f, k_max_unit_score * static_cast<float>(count))) != 0)
    return rc;
  const float ratio = value / sum;
  for (int i = 0; i < count; ++i) {
    const float s = in_scores[i] * ratio;
    out_scores[i] = s >= k_max_unit_score ? k_max_unit_score : (s <= 0 ? 0.0f : s);
  }
  return 0;
}

std::int32_t Get_feature_pw(sres::pw_res_i* resource, float* value, const char* key, float minimum,
                            float maximum) {
  if (!resource) {
    log_error("pw_res is NULL!");
    return code(scom::ec::resource_missing);
  }
  if (!value || !key) return code(scom::ec::invalid_arg);
  const void* item = resource->item_by_key(key);
  if (!item) {
    log_error("Get_feature_pw cannot find the pw item of the key \"%s\" in the pw_res!", key);
    return code(scom::ec::resource_missing);
  }
  float result = 0;
  if (!sres::pw_record_map(item, *value, &result)) {
    log_error("There is no piecewise to the feature %f , the feature named %s!", static_cast<double>(*value), key);
    return code(scom::ec::res_data_conflict);
  }
  if (result > maximum) result = maximum;
  else if (result < minimum) result = minimum;
  *value = result;
  return 0;
}

namespace {
using pexactl_foundry = scom::if_foundry_impl<scom::if_singleton<pexactlr_i, pexactlr>>;
}  // namespace

scom::i_shdll_mod* pexactl_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return scom::module_get_mod<scom::module_of_pexactl, pexactl_foundry>(host, handle);
}

}  // namespace pexa
