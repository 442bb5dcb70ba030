#include "engine/speech/bindings/tonal_lib.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "audio/format/audio_format.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "platform/win/file.h"

namespace tonal_ns {

namespace {

constexpr std::uint32_t k_piece = 1024;

}  // namespace

const char* const tonal_lib::k_model_files[4] = {"data/common/AccousticModel_16k.bin", "data/common/hmmset_complex.or",
                                                 "data/common/svmmodel.bin", "data/common/DNNModel_F.bin"};

const char* const tonal_lib::k_default_params =
    "tonal_sample_rate = " AUDIO_SPEECH_RATE_TEXT
    ",tonal_min_energy = 10,tonal_min_speech_energy = 55,tonal_max_cut_rate = 10,"
    "tonal_min_snr = 120,tonal_front_min_frames = 0,tonal_tail_min_frames = 0,tonal_front_check_frames = 20,"
    "tonal_tail_check_frames = 20,tonal_front_nonspeech_energy = 70,tonal_tail_nonspeech_energy = 75,"
    "tonal_use_external_vad = 0,tonal_remove_front_zero = 0,tonal_remove_front_exp = 0,"
    "tonal_remove_front_max_frame_cnt = 10,tonal_nonspeech_offline = 0,tonal_high_pass = 0,tonal_calc_snr_svm = 0,"
    "tonal_modules = TonalVadMod#TonalPropCalcMod#TonalSpeechEvaMod#TonalRateMod#TonalMlpFeaModEx#TonalExpDtctMod,";

tonal_lib::tonal_lib()
    : library_binding("Tonal.dll", {"TonalInitialize", "TonalCreateInstance", "TonalDestoryInstance",
                                    "TonalResetInstance", "TonalSetParam", "TonalAudioWrite", "TonalStart",
                                    "TonalStop", "TonalGetResult", "TonalUninitialize"}) {}

tonal_lib::~tonal_lib() {
  if (engine_ && uninit_fn()) uninit_fn()(engine_);
  engine_ = nullptr;
  initialised_ = false;
  unload();
  models_.clear();
}

std::shared_ptr<tonal_lib> tonal_lib::shared() {
  static const std::shared_ptr<tonal_lib> lib = [] {
    auto made = std::make_shared<tonal_lib>();
    made->open(sp::engine_bin_folder());
    return made;
  }();
  return lib;
}

bool tonal_lib::read_models(const std::string& home) {
  models_.clear();
  for (const char* name : k_model_files) {
    const std::string path = scom::path_join(home, name);
    std::ifstream in(win::ResolvePath(path), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0) {
      log_error("get_tonal_res read file \"%s\" is empty.", path.c_str());
      return false;
    }
    if (static_cast<std::uint64_t>(size) > k_model_cap) {
      log_error("get_tonal_res read file \"%s\" is over %zu bytes.", path.c_str(), k_model_cap);
      return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
    models_.push_back(std::move(bytes));
  }
  return true;
}

void tonal_lib::after_load(const std::string& folder) {
  const std::string home = scom::path_parent(folder.c_str());
  if (!read_models(home) || !init_fn()) return;
  void* resources[4];
  for (int i = 0; i < 4; ++i) resources[i] = models_[static_cast<std::size_t>(i)].data();
  initialised_ = init_fn()(&engine_, pool_.desc(), resources, 4, k_default_params) == 0;
  if (!initialised_) engine_ = nullptr;
}

tonal::tonal(tonal_lib* lib) : shared_(lib ? nullptr : tonal_lib::shared()), lib_(lib ? lib : shared_.get()) {}

tonal_lib* tonal::binding(const char* op) {
  tonal_lib* lib = lib_;
  if (lib && lib->initialised()) return lib;
  log_error("tonal::%s loading \"%s\" is failed!", op, "Tonal.dll");
  return nullptr;
}

void tonal::build_code_map() {
  struct row {
    std::int32_t library;
    scom::result engine;
  };
  const row rows[] = {{1000, {0, "OK"}}, {1003, scom::ec::ex_no_input}, {1004, scom::ec::ex_clipping},
                      {1005, scom::ec::ex_no_speech}, {1008, scom::ec::ex_low_snr}, {1006, {0, "OK"}},
                      {1007, {0, "OK"}}, {1002, {0, "OK"}}};
  code_map_.clear();
  for (const row& r : rows) code_map_[r.library] = scom::ret_code(r.engine);
}

std::int32_t tonal::engine_code(std::int32_t library_code) {
  auto [it, added] = code_map_.emplace(library_code, 0);
  (void)added;
  return it->second;
}

int tonal::create() {
  tonal_lib* lib = binding("create");
  if (!lib) return scom::ret_code(scom::ec::load_module_failed);
  TonalInstance made = nullptr;
  const std::int32_t rc = lib->create_fn() ? lib->create_fn()(lib->engine(), &made) : -1;
  if (rc != 0 || !made) {
    log_error("tonal::create TonalCreateInstance create instance failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::fail);
  }
  instance_ = made;
  build_code_map();
  return 0;
}

int tonal::start() {
  tonal_lib* lib = binding("start");
  if (!lib) return scom::ret_code(scom::ec::load_module_failed);
  started_ = false;
  const std::int32_t rc = instance_ && lib->start_fn() ? lib->start_fn()(instance_) : -1;
  if (rc != 0 || !instance_) {
    log_error("tonal::start TonalStart start instance failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int tonal::append_audio(const void* data, std::uint32_t bytes, bool last) {
  tonal_lib* lib = binding("append_audio");
  if (!lib) return scom::ret_code(scom::ec::load_module_failed);
  if (!data || bytes == 0) return 0;
  if (!lib->write_fn()) return scom::ret_code(scom::ec::fail);
  std::int32_t status = last ? (bytes <= k_piece ? 2 : 1) : (started_ ? 1 : 0);
  const auto* at = static_cast<const std::uint8_t*>(data);
  std::uint32_t left = bytes;
  while (left > 0) {
    TonalAudioRecord record{};
    record.data = const_cast<std::uint8_t*>(at);
    record.length = std::min(left, k_piece);
    record.status = status;
    if (const std::int32_t rc = lib->write_fn()(instance_, &record)) return rc;
    started_ = true;
    at += record.length;
    left -= record.length;
    status = left > k_piece ? 1 : (last ? 2 : 1);
  }
  return 0;
}

int tonal::get_result(tonal_list* list) {
  tonal_lib* lib = binding("get_result");
  if (!lib) return scom::ret_code(scom::ec::load_module_failed);
  TonalResult* result = nullptr;
  const std::int32_t rc = lib->result_fn() && list ? lib->result_fn()(instance_, &result) : -1;
  if (rc != 0 && rc != TONAL_E_FULL) {
    log_error("tonal::get_result TonalGetResult failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::fail);
  }
  // The item count is the record's 16-bit first field.
  const int count = result ? static_cast<std::uint16_t>(result->count & 0xFFFF) : 0;
  for (int i = 0; i < count; ++i) {
    const TonalResultItem* item = result->items ? result->items[i] : nullptr;
    if (!item) continue;
    list->push_back(tonal_item{item->index, engine_code(item->code), item->value, item->extra});
  }
  return 0;
}

int tonal::stop() {
  tonal_lib* lib = binding("stop");
  if (!lib) return scom::ret_code(scom::ec::load_module_failed);
  const std::int32_t rc = lib->stop_fn() ? lib->stop_fn()(instance_) : -1;
  if (rc != 0) {
    log_error("tonal::stop TonalStop stop instance failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int tonal::destory() {
  tonal_lib* lib = binding("destory");
  if (!lib) return scom::ret_code(scom::ec::load_module_failed);
  const std::int32_t rc = lib->destroy_fn() ? lib->destroy_fn()(lib->engine(), instance_) : -1;
  if (rc != 0) {
    log_error("tonal::destory TonalDestoryInstance destory instance failed, ERR[%d]", rc);
    return scom::ret_code(scom::ec::fail);
  }
  instance_ = nullptr;
  return 0;
}

}  // namespace tonal_ns
