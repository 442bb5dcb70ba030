// The HMM-set resource: loading (configuration, heads, binary files of the five forms, memory,
// the text resource of the AC forms), the decoder model's views and the derived set, the filler
// penalty and unloading.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/ac_model.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/htk_text.h"
#include "engine/res/acoustic/regression_tree.h"

namespace sres {

namespace {

using framework_resource = SRes_Resource_T<sr_res_head<hmm_res_head>, sr_res_cfg, SRes_Resource>;

int code(const scom::result& r) { return scom::ret_code(r); }

// The whole rest of an open file (sized first, so that it is read in one piece).
bool read_rest(std::FILE* f, std::vector<unsigned char>* out) {
  const long at = std::ftell(f);
  if (at >= 0 && std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (end > at) out->reserve(static_cast<std::size_t>(end - at));
    std::fseek(f, at, SEEK_SET);
  }
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  return !std::ferror(f);
}

// An owned 16-byte aligned copy of n bytes, or null.
void* aligned_copy(const void* from, std::size_t n) {
  void* p = hmm_image::alloc_block(n);
  if (p && n) std::memcpy(p, from, n);
  return p;
}

// The companion of a form-2 resource: its last extension replaced by ".ac".
std::string companion_path(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  const std::size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, stem) + ".ac";
}

// A model name that stays inside the resource's folder: relative, no ".." part.
bool stays_inside(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return false;
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = name.find_first_of("/\\", from);
    if (name.compare(from, to == std::string::npos ? std::string::npos : to - from, "..") == 0) return false;
    if (to == std::string::npos) return true;
    from = to + 1;
  }
}

bool parse_int(const std::string& text, int base, std::int32_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

int get_head_value(std::FILE* file, const char* key, std::string* value) {
  if (!file || !key || !value) return -1;
  std::rewind(file);
  char buf[1000];
  bool in_head = false;
  while (std::fgets(buf, sizeof buf, file)) {
    std::string line;
    for (const char* p = buf; *p; ++p)
      if (*p != '\r' && *p != '\n' && *p != ' ') line += *p;
    if (!in_head) {
      in_head = strcasecmp(line.c_str(), "[head]") == 0;
      continue;
    }
    if (line.empty() || line[0] == '#' || line[0] == ';' || line.compare(0, 2, "//") == 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (line.compare(0, eq, key) == 0) {
      const std::size_t end = line.find('=', eq + 1);
      *value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
      return 0;
    }
  }
  return -1;
}

// ---- the set and the model ----

void hmm_res::free_set() {
  reg_tree::free_tree(m_pHMMSet);  // the tree and the statistics built here hang off the image
  if (m_bStatsBuilt) reg_tree::free_stats(m_pHMMSet);
  m_bStatsBuilt = false;
  free_hmm_image(m_pHMMSet);
  m_pHMMSet = nullptr;
  m_nHMMSetSize = 0;
  m_pSilHMM = nullptr;
  m_ppStates.clear();
  m_mapStateByName.clear();  // both point into the image
  m_mapTranspByName.clear();
}

void hmm_res::free_ac_model() {
  delete m_pACHMMSet;
  delete m_pACHMMPhone;
  delete m_pACModelEx;
  m_pACHMMSet = nullptr;
  m_pACHMMPhone = nullptr;
  m_pACModelEx = nullptr;
  std::free(m_pACModelData);
  m_pACModelData = nullptr;
}

void hmm_res::install_set(hmm_set_head* set, std::int32_t size) {
  free_set();
  m_pHMMSet = set;
  m_nHMMSetSize = size;
}

void hmm_res::rebuild_state_table() {
  if (m_ppStates.size() < static_cast<std::size_t>(k_state_table_size)) m_ppStates.assign(k_state_table_size, nullptr);
  else std::fill(m_ppStates.begin(), m_ppStates.end(), nullptr);
  for (hmm_state* st : hmm_image::distinct_states(m_pHMMSet)) {
    if (st->id >= 0 && static_cast<std::size_t>(st->id) < m_ppStates.size()) m_ppStates[st->id] = st;
    else log_warning("hmm_res::ReplaceHMMSet | state id %d outside the state table.", st->id);
  }
}

int hmm_res::MapACModel(const void* blob) {
  auto* model = new trvd::AcModel{};
  auto* phones = new trvd::AcPhoneTable{};
  const int rc = ac_model::map_model(blob, m_nACModelSize, m_nPhoneDim, model, phones);
  if (rc != 0) {
    delete model;
    delete phones;
    return rc;
  }
  delete m_pACHMMSet;
  delete m_pACHMMPhone;
  m_pACHMMSet = model;
  m_pACHMMPhone = phones;
  return 0;
}

int hmm_res::MapACModelEx(const void* blob) {
  auto* view = new ac_model_ex{};
  const int rc = ac_model::map_model_ex(blob, m_nACModelSize, view);
  if (rc != 0) {
    delete view;
    return rc;
  }
  delete m_pACModelEx;
  m_pACModelEx = view;
  return 0;
}

int hmm_res::install_derived(const trvd::AcModel& model, const trvd::AcPhoneTable& phones) {
  if (phones.phone_count > ac_model::k_narrow_dim) m_bWidePhoneDim = 1;
  m_nPhoneDim = ac_model::phone_dim_for(phones.phone_count, m_nPhoneDim);
  ac_model::derived_set d;
  const int rc = ac_model::derive_set(model, phones, m_nPhoneDim, m_PackVecSize, static_cast<int>(m_VecSize), m_szPath, &d);
  if (rc != 0) return rc;
  install_set(d.set, d.size);
  m_ppStates = std::move(d.states);
  m_nStateNum = static_cast<std::uint32_t>(model.state_count);
  set_data_loaded(true);
  return 0;
}

int hmm_res::LoadACModel2HMMSet() {
  if (!m_pACHMMSet || !m_pACHMMPhone) {
    log_error("hmm_res::LoadACModel2HMMSet | no decoder acoustic model.");
    return code(scom::ec::fail);
  }
  const int rc = install_derived(*m_pACHMMSet, *m_pACHMMPhone);
  if (rc != 0) free_set();  // the current set goes in any case
  return rc;
}

int hmm_res::install_blob(void* blob, std::uint32_t size) {
  // Map (and derive) into temporaries first: a refused blob changes nothing.
  ac_model_ex ex{};
  trvd::AcModel model{};
  trvd::AcPhoneTable phones{};
  int rc = m_nModelForm == 4 ? ac_model::map_model_ex(blob, size, &ex)
                             : ac_model::map_model(blob, size, m_nPhoneDim, &model, &phones);
  if (rc == 0 && m_nModelForm == 3) rc = install_derived(model, phones);
  if (rc != 0) {
    std::free(blob);
    return rc;
  }
  free_ac_model();
  m_pACModelData = blob;
  m_nACModelSize = size;
  if (m_nModelForm == 4) {
    m_pACModelEx = new ac_model_ex(ex);
  } else {
    m_pACHMMSet = new trvd::AcModel(model);
    m_pACHMMPhone = new trvd::AcPhoneTable(phones);
  }
  return 0;
}

int hmm_res::SetACModelData(void* blob) {
  if (!blob) return code(scom::ec::null_pointer);
  const std::uint32_t form = m_nModelForm;
  if (form == 3) m_nModelForm = 0;  // map only: the set stays
  const int rc = install_blob(blob, m_nACModelSize);
  m_nModelForm = form;
  if (rc == 0 && m_pHMMSet && m_pACHMMPhone && ac_form()) m_pHMMSet->tri_map = m_pACHMMPhone->tri_map;
  return rc;
}

namespace {

// The blob size of a decoder model file of `size` bytes (its own head skipped), or an error.
int model_blob_size(std::size_t size, std::size_t* blob_size) {
  if (size <= static_cast<std::size_t>(ac_model::k_model_head_bytes)) {
    log_error("hmm_res | decoder model of %zu bytes holds no model behind its head; refused.", size);
    return code(scom::ec::res_data_conflict);
  }
  *blob_size = size - ac_model::k_model_head_bytes;
  if (*blob_size > 0x7FFFFFFF) return code(scom::ec::res_data_conflict);
  return 0;
}

}  // namespace

int hmm_res::take_model_file(const unsigned char* bytes, std::size_t size) {
  std::size_t blob_size = 0;
  const int rc = model_blob_size(size, &blob_size);
  if (rc != 0) return rc;
  void* blob = aligned_copy(bytes + ac_model::k_model_head_bytes, blob_size);
  if (!blob) return code(scom::ec::fail);
  return install_blob(blob, static_cast<std::uint32_t>(blob_size));
}

int hmm_res::take_model_stream(std::FILE* f, const char* path) {
  // Sized first; a stream that cannot be sized is read whole and copied instead.
  const long at = std::ftell(f);
  long end = -1;
  if (at >= 0 && std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
  if (end < at || std::fseek(f, at, SEEK_SET) != 0) {
    std::vector<unsigned char> model;
    if (!read_rest(f, &model)) {
      log_error("hmm_res | cannot read the decoder model of %s.", path ? path : "");
      return code(scom::ec::read_file);
    }
    return take_model_file(model.data(), model.size());
  }
  std::size_t blob_size = 0;
  int rc = model_blob_size(static_cast<std::size_t>(end - at), &blob_size);
  if (rc != 0) return rc;
  // The blob goes straight into the block the resource keeps: no zeroing, no second copy.
  if (std::fseek(f, at + ac_model::k_model_head_bytes, SEEK_SET) != 0) return code(scom::ec::read_file);
  void* blob = hmm_image::alloc_raw_block(blob_size);
  if (!blob) return code(scom::ec::fail);
  if (std::fread(blob, 1, blob_size, f) != blob_size) {
    std::free(blob);
    log_error("hmm_res | cannot read the decoder model of %s.", path ? path : "");
    return code(scom::ec::read_file);
  }
  return install_blob(blob, static_cast<std::uint32_t>(blob_size));
}

void hmm_res::apply_filler_penalty() {
  const hmm_head_values v = read_hmm_head_values(head_);
  if (m_nModelForm == 4) {
    if (v.fil_index <= 0 || !m_pACModelEx) return;
    if (!(std::fabs(v.fil_penalty) < 1e6f)) {
      log_warning("hmm_res | filler penalty %g out of range; no penalty.", static_cast<double>(v.fil_penalty));
      return;
    }
    // The integer part of x * 1024 + 0.5, toward zero.
    const auto amount = static_cast<std::int32_t>(v.fil_penalty * 1024.0f + 0.5f);
    if (!ac_model::lower_filler_constants(*m_pACModelEx, v.fil_index, amount))
      log_warning("hmm_res::LoadFromBinaryFile | filler HMM %d not found in the model; no penalty.", v.fil_index);
    return;
  }
  if (!m_pHMMSet || v.fil_penalty == 0.0f) return;
  if (!std::isfinite(v.fil_penalty)) {
    log_warning("hmm_res | filler penalty is not a number; no penalty.");
    return;
  }
  for (std::uint32_t h = 0; h < m_pHMMSet->hmm_count; ++h) {
    hmm_def* hmm = m_pHMMSet->hmms[h];
    if (std::strcmp(hmm->name, "fil") != 0) continue;
    for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s)
      for (std::uint32_t x = 0; x < hmm->states[s]->mix_count; ++x) hmm->states[s]->mixes[x]->gconst += v.fil_penalty;
    return;
  }
}

// ---- heads ----

int hmm_res::apply_head(bool binary, const char* path) {
  set_name(head_.name());
  if (binary) m_nHMMSetSize = head_.data_size();
  const std::int32_t form = head_.res_type_ex();
  if (form < 0 || form > 5) {
    if (!binary) log_error("res %s [res_type_ex] error!", path);
    return code(scom::ec::res_head_conflict);
  }
  if (form > 0) m_nModelForm = static_cast<std::uint32_t>(form - 1);
  // The model's size is taken with the model itself, so that it always describes the held blob.
  if (binary && form >= 4) m_nHMMSetSize = 0;
  if (!binary) {
    std::FILE* f = res_fopen(path, "r");
    const int rc = LoadExternPropertyFromTextFile(f);
    if (f) std::fclose(f);
    if (rc != 0) {
      log_error("LoadMonoPhoneFromTxtFile");
      return rc;
    }
  }
  const hmm_head_values v = read_hmm_head_values(head_);
  m_PackVecSize = v.packed_vector_size;
  m_VecSize = static_cast<std::uint32_t>(v.vector_size);
  if (m_PackVecSize % 4 != 0) {
    log_error("hmm_res::read_head_txt m_PackVecSize isn't multiple of 4!");
    return code(scom::ec::fail);
  }
  if (v.vector_size <= 0 || v.vector_size > m_PackVecSize || m_PackVecSize > k_max_packed_vector) {
    log_error("hmm_res::read_head | resource %s: vector size %d and packed size %d do not fit 0 < vector <= packed <= %d.",
              path, v.vector_size, m_PackVecSize, k_max_packed_vector);
    return code(scom::ec::res_head_conflict);
  }
  return 0;
}

int hmm_res::read_head_bin(const char* path) {
  const int rc = head_.read_bin(path);
  if (rc != 0) {
    log_error("read_head_bin");
    return rc;
  }
  return apply_head(true, path);
}

int hmm_res::read_head_txt(const char* path) {
  const int rc = head_.read_txt(path);
  if (rc != 0) return rc;
  return apply_head(false, path);
}

int hmm_res::LoadExternPropertyFromTextFile(std::FILE* file) {
  if (!file) {
    log_error("hmm_res::LoadExternPropertyFromTextFile() | The input parameters is error.");
    return code(scom::ec::invalid_arg);
  }
  hmm_head_values v = read_hmm_head_values(head_);
  std::string text;
  std::int32_t n = 0;
  int rc = get_head_value(file, "packed_vector_size", &text);
  if (rc != 0) log_warning("hmm_res::LoadExternPropertyFromTextFile | Load hmm_res %s warning for get packed_vector_size", name());
  else if (parse_int(text, 10, &n)) v.packed_vector_size = n;
  rc = get_head_value(file, "vector_size", &text);
  if (rc != 0) log_warning("hmm_res::LoadExternPropertyFromTextFile | Load hmm_res %s warning for get vector_size", name());
  else if (parse_int(text, 10, &n)) v.vector_size = n;
  write_hmm_head_values(head_, v);
  return rc;
}

// ---- loading ----

int hmm_res::load(sr_res_cfg* cfg) {
  if (!cfg) {
    log_error("hmm_res::load(SRes_Cfg * cfg) error");
    return code(scom::ec::fail);
  }
  std::snprintf(m_szPath, sizeof m_szPath, "%s", cfg->file());
  if (cfg != &cfg_) {
    cfg_.copy_load_settings(*cfg);
    cfg_.set_name(cfg->name());
  }
  framework_resource::load(&cfg_);  // the framework's part; this type reads its data itself
  close_data(nullptr);
  int rc = 0;
  const int mode = cfg_.mode();
  if (mode == res_mode_binary) {
    free_set();
    rc = LoadFromBinaryFile(m_szPath, true);
  } else if (mode == res_mode_text) {
    // The HTK text readers replace the set only when the whole text matched: a failed read keeps
    // the set (and the sizes and form it was read with) and reports its code.
    const std::uint32_t form = m_nModelForm, vec = m_VecSize;
    const std::int32_t packed = m_PackVecSize;
    rc = read_head_txt(m_szPath);
    if (rc == 0 && m_nModelForm == 1) free_set();  // this form holds no data
    if (rc == 0) rc = LoadFromTextFile(m_szPath, false);
    if (rc != 0 && m_pHMMSet && (form == 0 || form == 2) && (m_nModelForm == 0 || m_nModelForm == 2)) {
      m_nModelForm = form;
      m_VecSize = vec;
      m_PackVecSize = packed;
      log_error("hmm_res::Load Load HMMSet failed.");
      return rc;
    }
    if (rc != 0 && m_nModelForm != 3 && m_nModelForm != 4) free_set();
    if (rc != 0 && !(ac_form() && ac_model_held())) {
      log_error("hmm_res::Load Load HMMSet failed.");
      return rc;
    }
  } else {
    free_set();
  }
  set_path(m_szPath);
  set_name(head_.name());
  set_type(k_hmm_res_type);
  if (m_pHMMSet || (ac_form() && ac_model_held())) {
    set_data_loaded(true);
    return 0;
  }
  log_error("hmm_res::Load Load HMMSet failed.");
  return rc != 0 ? rc : code(scom::ec::load_resource);
}

int hmm_res::unload() {
  sr_res_if::unload();
  free_set();
  free_ac_model();
  m_nACModelSize = 0;
  return 0;
}

int hmm_res::LoadFromTextFile(const char* path, bool read_head) {
  if (read_head) {
    const int rc = read_head_txt(path);
    if (rc != 0) return rc;
  }
  switch (m_nModelForm) {
    case 0:
    case 2:
      return load_htk_text(path);
    case 3:
    case 4:
      free_set();
      return LoadTriPhoneFromTxtFile_ACModel(path);
    default:
      return 0;
  }
}

int hmm_res::load_htk_text(const char* path) {
  std::FILE* f = res_fopen(path, "r");
  if (!f) {
    log_error("LoadTriPhoneFromTxtFile");
    return code(scom::ec::open_file);
  }
  if (m_nModelForm == 2 && (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) <= 0)) {
    std::fclose(f);
    log_error("hmm_res::LoadTriPhoneFromTxtFile read file \"%s\" is empty.", path);
    return code(scom::ec::fail);
  }
  std::rewind(f);
  htk_text::read_in in;
  in.path = path;
  in.hmm_count = head_.data_size();
  in.packed = m_PackVecSize;
  in.vec_size = m_VecSize;
  htk_text::read_out out;
  const int rc = m_nModelForm == 2 ? htk_text::read_macro(f, in, &out) : htk_text::read_plain(f, in, &out);
  std::fclose(f);
  if (rc != 0) return rc;
  install_set(out.set, out.size);
  m_nStateNum = out.state_count;
  m_mapStateByName = std::move(out.state_macros);
  m_mapTranspByName = std::move(out.transp_macros);
  if (m_nModelForm == 2) rebuild_state_table();
  set_data_loaded(true);
  return 0;
}

int hmm_res::LoadFromBinaryFile(const char* path, bool read_head) {
  free_set();  // a binary load replaces the set; the head's size then describes the new image
  if (read_head) {
    const int rc = read_head_bin(path);
    if (rc != 0) return rc;
  }
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("hmm_res::LoadFromBinaryFile | cannot open %s.", path ? path : "");
    return code(scom::ec::bad_file_path);
  }
  if (std::fseek(f, static_cast<long>(head_.head_length()), SEEK_SET) != 0) {
    std::fclose(f);
    log_error("hmm_res::LoadFromBinaryFile | cannot read %s.", path);
    return code(scom::ec::read_file);
  }
  if (ac_form()) {
    // The decoder model is read in place (the same as load_body's take_model_file).
    std::setvbuf(f, nullptr, _IONBF, 0);
    const int rc = take_model_stream(f, path);
    std::fclose(f);
    if (rc == 0) apply_filler_penalty();
    return rc;
  }
  std::vector<unsigned char> body;
  const bool ok = read_rest(f, &body);
  std::fclose(f);
  if (!ok) {
    log_error("hmm_res::LoadFromBinaryFile | cannot read %s.", path);
    return code(scom::ec::read_file);
  }
  const int rc = load_body(body.data(), body.size(), path);
  if (rc == 0) apply_filler_penalty();
  return rc;
}

int hmm_res::LoadFromBinaryImage(const void* data, std::size_t size) {
  if (!data) return code(scom::ec::null_pointer);
  free_set();
  const auto* bytes = static_cast<const unsigned char*>(data);
  head_.reset();
  head_.take_raw(bytes, std::min(size, k_head_buffer));
  const std::size_t hs = head_.head_length();
  if (size < hs || std::memcmp(head_.record() + head_off::magic, k_res_magic, k_res_magic_compared) != 0 ||
      hs < k_common_head_size) {
    log_error("hmm_res::LoadFromBinaryImage | no resource head; refused.");
    return code(scom::ec::res_data_conflict);
  }
  int rc = apply_head(true, "<memory>");
  if (rc == 0) rc = load_body(bytes + hs, size - hs, nullptr);
  if (rc == 0) apply_filler_penalty();
  return rc;
}

int hmm_res::load_body(const unsigned char* body, std::size_t size, const char* path) {
  switch (m_nModelForm) {
    case 0: {
      void* copy = aligned_copy(body, size);
      if (!copy) return code(scom::ec::fail);
      free_ac_model();
      m_pACModelData = copy;
      m_nACModelSize = static_cast<std::uint32_t>(size);
      return LoadFromMemory(copy, static_cast<std::int64_t>(size), false);
    }
    case 2: {
      int rc = LoadFromMemory(body, static_cast<std::int64_t>(size), false);
      if (rc != 0) return rc;
      free_ac_model();
      std::FILE* f = path ? res_fopen(companion_path(path).c_str(), "rb") : nullptr;
      if (!f) {
        log_error("hmm_res::LoadFromBinaryFile | companion model %s cannot be opened.",
                  path ? companion_path(path).c_str() : "<memory>");
        return code(scom::ec::bad_file_path);
      }
      rc = take_model_stream(f, companion_path(path).c_str());
      std::fclose(f);
      return rc;
    }
    case 3:
    case 4:
      return take_model_file(body, size);
    default:
      return 0;
  }
}

int hmm_res::LoadFromMemory(const void* data, std::int64_t size, bool read_head) {
  if (!data) {
    log_error("pxe_dict::LoadFromMemory The resource point is NULL.");
    return code(scom::ec::null_pointer);
  }
  if (read_head) return LoadFromBinaryImage(data, static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  const std::int64_t image = m_nHMMSetSize;
  free_set();
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (image <= 0 || size < image) {
    log_error("hmm_res::LoadFromMemory | image of %lld bytes in %lld bytes of data; nothing kept.",
              static_cast<long long>(image), static_cast<long long>(size));
    m_nHMMSetSize = 0;
    return code(scom::ec::res_data_conflict);
  }
  const std::uint32_t pairs = image >= static_cast<std::int64_t>(hmm_file::head_size)
                                  ? trvd::rd_at<std::uint32_t>(bytes, hmm_file::h_pair_count)
                                  : 0;
  head_.set_reserved_size(m_nHMMSetSize);
  int rc = LoadHMMSetFromImage(bytes, static_cast<std::size_t>(image));
  if (rc == 0) rc = hmm_image::read_pairs(bytes + image, static_cast<std::size_t>(size - image), pairs, m_pHMMSet);
  if (rc != 0) {
    free_set();
    return rc;
  }
  if (m_nModelForm == 2) rebuild_state_table();
  set_data_loaded(true);
  return 0;
}

int hmm_res::LoadHMMSetFromImage(const unsigned char* image, std::size_t size) {
  hmm_set_head* set = nullptr;
  std::int32_t used = 0;
  std::uint32_t states = 0;
  const int rc = hmm_image::convert_file_image(image, size, m_PackVecSize, &set, &used, &states);
  if (rc != 0) return rc;
  install_set(set, used);
  m_nStateNum = states;
  return 0;
}

int hmm_res::LoadTriPhoneFromTxtFile_ACModel(const char* path) {
  std::FILE* text = res_fopen(path, "rt");
  if (!text) return code(scom::ec::fail);
  std::string value;
  std::string model_path;
  const std::string res_path = path;
  if (get_head_value(text, "acmodel_bin_file", &value) != 0 || !stays_inside(value)) {
    log_error("hmm_res::LoadExternPropertyFromTextFile | can't load acmodel_bin_file %s. for get test_str", name());
    std::fclose(text);
    return -1;
  }
  const std::size_t slash = res_path.find_last_of("/\\");
  model_path = (slash == std::string::npos ? std::string() : res_path.substr(0, slash + 1)) + value;
  hmm_head_values v = read_hmm_head_values(head_);
  v.fil_penalty = 0.0f;
  if (get_head_value(text, "fil_penalty", &value) == 0) {
    v.fil_penalty = std::strtof(value.c_str(), nullptr);
  } else {
    log_warning("hmm_res::LoadTriPhoneFromTxtFile_ACModel | can't load fil_penalty %s. for get test_str", name());
  }
  if (m_nModelForm == 4) {
    if (get_head_value(text, "fil_index", &value) != 0 || !parse_int(value, 0, &v.fil_index)) {
      log_warning("hmm_res::LoadTriPhoneFromTxtFile_ACModel | can't load fil_index %s. for get test_str", name());
      v.fil_index = -1;
    }
  }
  write_hmm_head_values(head_, v);
  std::fclose(text);

  std::FILE* f = res_fopen(model_path.c_str(), "rb");
  if (!f) return code(scom::ec::fail);
  if (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) <= 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    log_error("hmm_res::LoadTriPhoneFromTxtFile_ACModel read file \"%s\" is empty.", model_path.c_str());
    return code(scom::ec::fail);
  }
  const int rc = take_model_stream(f, model_path.c_str());
  std::fclose(f);
  if (rc == 0) apply_filler_penalty();
  return rc;
}

}  // namespace sres
