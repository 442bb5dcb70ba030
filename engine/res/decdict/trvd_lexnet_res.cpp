#include "engine/res/decdict/trvd_lexnet_res.h"

#include <cstring>

#include "engine/framework/log.h"

namespace sres {

namespace {

std::int64_t lex_word(const std::uint8_t* blob, int k) { return trvd::rd<std::int32_t>(blob, static_cast<std::size_t>(k)); }

template <class T>
const T* lex_at(const std::uint8_t* blob, std::int64_t offset) {
  return reinterpret_cast<const T*>(blob + offset);
}

}  // namespace

std::vector<std::string> trvd_split_prons(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    std::string piece = text.substr(start, bar - start);
    res_trim(piece);
    if (!piece.empty()) out.push_back(piece);
    start = bar + 1;
  }
  return out;
}

trvd_lexnet_res::trvd_lexnet_res(decdictres_lib* lib) : lib_(lib) { set_type(k_trvd_lexnet_type); }

trvd_lexnet_res::~trvd_lexnet_res() { handle_ = nullptr; }

int trvd_lexnet_res::set_hmm_res(hmm_res_i* hmm) EXCLUDES(lock_) {
  vek::MutexLock hold(lock_);
  hmm_ = hmm;
  return hmm ? 0 : scom::ret_code(scom::ec::load_resource);
}

int trvd_lexnet_res::set_dict_res(trvd_dict_res_i* dict) EXCLUDES(lock_) {
  vek::MutexLock hold(lock_);
  dict_ = dict;
  return 0;
}

const char* trvd_lexnet_res::language_name() {
  return reinterpret_cast<const char*>(head_.record()) + trvd_lexnet_res_head::name_at;
}
const char* trvd_lexnet_res::language_code() {
  return reinterpret_cast<const char*>(head_.record()) + trvd_lexnet_res_head::code_at;
}

bool trvd_lexnet_res::take_instance(const char* who) {
  ResInst* inst = dict_ ? dict_->handle() : nullptr;
  if (!inst) {
    log_error("trvd_lexnet_res::%s res inst is NULL, you must read dict first! trvd error code[0x%x].", who, 0u);
    return false;
  }
  handle_ = inst;
  return true;
}

int trvd_lexnet_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!lib_ || !lib_->loaded()) {
    log_error("trvd_lexnet_res::LoadFromTextFile loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (read_head) {
    int rc = path ? head_.read_txt(path) : scom::ret_code(scom::ec::invalid_arg);
    if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(data_file(nullptr)));
    if (rc != 0) {
      log_error("trvd_lexnet_res::LoadFromTextFile cannot read the text head of \"%s\", ret = %d.", path ? path : "", rc);
      return rc;
    }
  }
  data_loaded_ = true;
  return 0;
}

int trvd_lexnet_res::SaveToBinaryFile(const char* path, bool, bool) {
  if (!lib_ || !lib_->has(decdictres_lib::res_get_size) || !lib_->has(decdictres_lib::res_write)) {
    log_error("trvd_lexnet_res::SaveToBinaryFile loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!take_instance("SaveToBinaryFile")) return scom::ret_code(scom::ec::load_resource);
  std::int32_t length = 0;
  std::int32_t rc = lib_->GetSize()(handle_, 4, &length);
  if (rc != 0 || length <= 0) {
    log_error("trvd_lexnet_res::SaveToBinaryFile trellis res get lexnet data size failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  std::vector<std::uint8_t> blob(static_cast<std::size_t>(length));
  rc = lib_->Write()(handle_, 4, blob.data(), &length);
  if (rc != 0 || length < 0 || static_cast<std::size_t>(length) > blob.size()) {
    log_error("trvd_lexnet_res::SaveToBinaryFile trellis res get lexnet data failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  blob.resize(static_cast<std::size_t>(length));
  trvd_stamp_head(head_, trvd_lexnet_res_head::name_at, trvd_lexnet_res_head::code_at,
                  static_cast<std::int64_t>(blob.size()), k_trvd_lexnet_type, "trvd_lexnet");
  if (trvd_write_file(path, head_, blob.data(), static_cast<std::int64_t>(blob.size())) != 0) {
    log_error("trvd_lexnet_res::SaveToBinaryFile Cannot write file - %s\n", path ? path : "");
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

int trvd_lexnet_res::LoadFromBinaryFile(const char* path, bool) {
  std::vector<std::uint8_t> image;
  if (trvd_read_file(path, &image) != 0) {
    log_error("trvd_lexnet_res::LoadFromBinaryFile Cannot open the binary file \"%s\" for loading lexnet",
              path ? path : "");
    return scom::ret_code(scom::ec::read_file);
  }
  if (image.empty()) {
    log_error("trvd_lexnet_res::LoadFromBinaryFile read file \"%s\" is empty.", path);
    return scom::ret_code(scom::ec::fail);
  }
  const int rc = take_blob(std::move(image), true);
  data_loaded_ = rc == 0;
  return rc;
}

int trvd_lexnet_res::check_blob(const std::uint8_t* blob, std::int64_t size) {
  if (!blob || size < 4 * trvd::LH_COUNT) return scom::ret_code(scom::ec::res_data_conflict);
  auto h = [&](int k) { return lex_word(blob, k); };
  const std::int64_t N = h(trvd::LH_NODE_COUNT), L = h(trvd::LH_LA_COUNT), S = h(trvd::LH_SIL_NODES),
                     A = h(trvd::LH_SIL_ARCS);
  auto inside = [&](std::int64_t off, std::int64_t bytes) { return off >= 0 && bytes >= 0 && off + bytes <= size; };
  const bool ok = N >= 0 && L >= 0 && S >= 0 && A >= 0 && inside(h(trvd::LH_NODE_OFF), 32 * N) &&
                  inside(h(trvd::LH_LA_OFF), 8 * L) && inside(h(trvd::LH_FSIL_NODE_OFF), 32 * S) &&
                  inside(h(trvd::LH_FSIL_TARGET_OFF), 4 * A) && inside(h(trvd::LH_FSIL_COST_OFF), 2 * A) &&
                  inside(h(trvd::LH_BSIL_NODE_OFF), 32 * S) && inside(h(trvd::LH_BSIL_TARGET_OFF), 4 * A) &&
                  inside(h(trvd::LH_BSIL_COST_OFF), 2 * A);
  return ok ? 0 : scom::ret_code(scom::ec::res_data_conflict);
}

int trvd_lexnet_res::LoadFromMemory(const void* data, std::int64_t size, bool read_head) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!bytes || size <= 0) return scom::ret_code(scom::ec::null_pointer);
  return take_blob(std::vector<std::uint8_t>(bytes, bytes + size), read_head);
}

int trvd_lexnet_res::take_blob(std::vector<std::uint8_t> image, bool read_head) {
  const std::int64_t size = static_cast<std::int64_t>(image.size());
  const std::int64_t skip = read_head ? static_cast<std::int64_t>(k_trvd_head_bytes) : 0;
  if (size < skip || check_blob(image.data() + skip, size - skip) != 0) {
    log_error("trvd_lexnet_res::LoadFromMemory the lexicon tree does not fit its %lld bytes.",
              static_cast<long long>(size));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  if (read_head) head_.take_raw(image.data(), k_trvd_head_bytes);
  image.erase(image.begin(), image.begin() + skip);
  lex_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(image));
  return 0;
}

const std::vector<std::uint8_t>& trvd_lexnet_res::lex_data() const { return *lex_; }

int trvd_lexnet_res::clone_from(trvd_lexnet_res_i* source, trvd_dict_res_i* dict) {
  auto* from = dynamic_cast<trvd_lexnet_res*>(source);
  if (!from) {
    log_error("trvd_lexnet_res::clone lexnet_rhs is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  if (!hmm_) hmm_ = from->hmm_;  // a copy given its own model keeps it; the source is only read
  dict_ = dict;
  if (from != this) lex_ = from->lex_;
  return load_2_trvd();
}

int trvd_lexnet_res::load_2_trvd() {
  if (!lib_ || !lib_->has(decdictres_lib::res_load)) {
    log_error("trvd_lexnet_res::load_2_trvd loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!take_instance("load_2_trvd")) return scom::ret_code(scom::ec::load_resource);
  const std::int32_t rc = lib_->Load()(handle_, 4, lex_->data(), static_cast<std::int32_t>(lex_->size()));
  if (rc != 0) {
    log_error("trvd_lexnet_res::load_2_trvd trellis res load lexnet data failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

int trvd_lexnet_res::reload_instance() {
  handle_ = nullptr;
  return load_2_trvd();
}

int trvd_lexnet_res::add_new_words(const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (!lib_ || !lib_->loaded()) {
    log_error("trvd_lexnet_res::add_new_words loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!take_instance("add_new_words")) return scom::ret_code(scom::ec::load_resource);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    bool added = false;
    const int rc = dict_->add_new_words(pairs[i].first.c_str(), trvd_split_prons(pairs[i].second), &added,
                                        i + 1 == pairs.size());
    if (rc != 0) {
      log_error("trvd_lexnet_res::add_new_words trellis res appending new word(%s) failed!", pairs[i].first.c_str());
      return rc;
    }
  }
  return 0;
}

int trvd_lexnet_res::update() {
  if (!lib_ || !lib_->has(decdictres_lib::res_get_size) || !lib_->has(decdictres_lib::res_write)) {
    log_error("trvd_lexnet_res::update loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!take_instance("SaveToBinaryFile")) return scom::ret_code(scom::ec::load_resource);
  std::int32_t length = 0;
  std::int32_t rc = lib_->GetSize()(handle_, 4, &length);
  if (rc != 0 || length <= 0) {
    log_error("trvd_lexnet_res::update trellis res get lexnet data size failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  auto tree = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(length), 0);
  rc = lib_->Write()(handle_, 4, tree->data(), &length);
  if (rc != 0) {
    log_error("trvd_lexnet_res::update trellis res get lexnet data failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  if (length >= 0 && static_cast<std::size_t>(length) < tree->size()) tree->resize(static_cast<std::size_t>(length));
  lex_ = std::move(tree);
  return 0;
}

int trvd_lexnet_res::assign_to(trvd_inst* record) {
  if (!record) return scom::ret_code(scom::ec::null_pointer);
  if (const int rc = update()) {
    log_error("trvd_lexnet_res::assign_to update lexnet data failed!");
    return rc;
  }
  return assign_lex(record, lex_->data());
}

int trvd_lexnet_res::assign_lex(trvd_inst* r, const std::uint8_t* blob) {
  if (!r || !blob) return scom::ret_code(scom::ec::null_pointer);
  auto h = [&](int k) { return lex_word(blob, k); };
  r->m_nNodeNum = static_cast<std::int32_t>(h(trvd::LH_NODE_COUNT));
  r->m_pNodes = lex_at<trvd::LexNode>(blob, h(trvd::LH_NODE_OFF));
  r->m_nSilNodeNum = static_cast<std::int32_t>(h(trvd::LH_SIL_NODES));
  r->m_pSilNodes = lex_at<trvd::LexNode>(blob, h(trvd::LH_FSIL_NODE_OFF));
  r->m_pSilSucc = lex_at<std::int32_t>(blob, h(trvd::LH_FSIL_TARGET_OFF));
  r->m_pSilCost = lex_at<std::int16_t>(blob, h(trvd::LH_FSIL_COST_OFF));
  r->m_nLaNodeNum = static_cast<std::int32_t>(h(trvd::LH_LA_COUNT));
  r->m_pLaNodes = lex_at<trvd::LaNode>(blob, h(trvd::LH_LA_OFF));
  r->m_pBackSilNodes = lex_at<trvd::LexNode>(blob, h(trvd::LH_BSIL_NODE_OFF));
  r->m_pBackSilSucc = lex_at<std::int32_t>(blob, h(trvd::LH_BSIL_TARGET_OFF));
  r->m_pBackSilCost = lex_at<std::int16_t>(blob, h(trvd::LH_BSIL_COST_OFF));
  return 0;
}

}  // namespace sres
