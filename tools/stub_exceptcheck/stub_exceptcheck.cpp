#include "tools/stub_exceptcheck/stub_exceptcheck.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/vad_endpoint.h"
#include "engine/features/score_list.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "engine/speech/frontend/levels.h"
#include "engine/speech/frontend/vadet.h"

namespace stub_exc {

namespace {

// Merges the code into the node's exception, making one from the evaluation tree's pools when it
// has none.
void merge_code(heap_mgr* pools, DOMElement* node, int code) {
  if (!node) return;
  TException* ex = nullptr;
  if (get_exception_attr(node, &ex) == 0 && ex) {
    ex->set_code(code, false);
    return;
  }
  if (alloc_pooled(pools, &ex) != 0 || !ex) {
    log_error("exceptcheck::final_run cannot make the exception object");
    return;
  }
  ex->set_code(code, false);
  put_exception_attr(pools, node, ex);
}

// Reports code on the item's result node and on the recognised paper's root.
void report(eva_data_mgr_i* dm, DOMElement* item, const std::string& rec_paper_name, int code) {
  heap_mgr* pools = node_heap(dm->get_root());
  merge_code(pools, dm->find_by_path("NODE_RESULT", item), code);
  if (DOMElement* rec = rec_paper_name.empty() ? nullptr : dm->find_by_path(rec_paper_name.c_str(), item)) {
    if (paper_info_mgr_i* paper = dm->get_paper_info(rec)) merge_code(pools, paper->get_root(), code);
  }
}

// The samples the item's recording holds (under the buffer's lock), in order.
std::vector<std::int16_t> recording(eva_data_mgr_i* dm, DOMElement* item) {
  std::vector<std::int16_t> out;
  DOMElement* node = dm->find_by_path("NODE_ORI_WAV", item);
  audio_buffer* buffer = nullptr;
  if (!node || get_slot_data(dm, node, &buffer) != 0 || !buffer) return out;
  std::lock_guard<std::recursive_mutex> g(buffer->mutex());
  const std::uint32_t head = buffer->head_bytes();
  const std::uint32_t tail = buffer->is_wrapped() ? buffer->tail_bytes() : 0;
  out.resize((head + tail) / sizeof(std::int16_t));
  char* to = reinterpret_cast<char*>(out.data());
  std::memcpy(to, buffer->read_position(), head / sizeof(std::int16_t) * sizeof(std::int16_t));
  if (tail) std::memcpy(to + head, buffer->buffer_begin(), out.size() * sizeof(std::int16_t) - head);
  return out;
}

}  // namespace

double speech_level(const std::int16_t* samples, std::size_t count) {
  vad_ns::vadet det;
  constexpr std::size_t block = vad_ns::vadet::k_block;
  for (std::size_t pos = 0; pos + block <= count; pos += block)
    det.process(samples + pos, static_cast<std::uint32_t>(block * sizeof(std::int16_t)));
  double level = 0.0;
  if (det.speech_frames() > 0) {
    level = det.speech_energy(true, 0, true);
  } else if (count >= block) {
    // No change of level for the detector to find: the level of the whole recording.
    vad_ns::level_meter meter;
    const auto bytes = static_cast<std::uint32_t>(count * sizeof(std::int16_t));
    const double mean = meter.level_mean(samples, bytes);
    level = meter.level_power(samples, bytes, mean, true);
  }
  return std::isfinite(level) && level > 0.0 ? level : 0.0;
}

int check_silence(eva_data_mgr_i* dm, const std::string& rec_paper_name, float min_speech_energy) {
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return -1;
  bool silent = false;
  if (DOMElement* node = dm->find_by_path("NODE_WORKED_VAD_BOUND", item)) {
    vad_ns::vad_endpoint* bounds = nullptr;
    if (get_slot_data(dm, node, &bounds) == 0 && bounds && bounds->segments.empty()) {
      log_info("exceptcheck::final_run the speech bounds hold no segment: silence");
      silent = true;
    }
  }
  if (!silent) {
    const std::vector<std::int16_t> samples = recording(dm, item);
    if (samples.empty()) return 0;  // nothing recorded: another check's matter
    const double level = speech_level(samples.data(), samples.size());
    if (static_cast<float>(level) < min_speech_energy) {
      log_info("exceptcheck::final_run speech energy %.3f below %.3f: silence", level, min_speech_energy);
      silent = true;
    }
  }
  if (!silent) return 0;
  report(dm, item, rec_paper_name, k_silence_code);
  return 1;
}

int check_off_topic(eva_data_mgr_i* dm, const std::string& rec_paper_name, const std::string& package,
                    const std::string& model, float* value) {
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return -1;
  DOMElement* rec = rec_paper_name.empty() ? nullptr : dm->find_by_path(rec_paper_name.c_str(), item);
  paper_info_mgr_i* paper = rec ? dm->get_paper_info(rec) : nullptr;
  eftr::score_list* rej = nullptr;
  if (!paper || get_private_attr_data("rej_eftr", paper->get_root(), &rej) != 0 || !rej || rej->empty()) {
    log_info("exceptcheck::final_run no rejection features: the off-topic check is skipped");
    return -1;
  }
  sres::SRes_Pack* pack = model.empty() ? nullptr : map_stg::find_package(package.c_str());
  if (!pack || !pack->find_resource(model.c_str(), nullptr)) {
    log_warning("exceptcheck::final_run no off-topic model \"%s\" in package \"%s\": the check is skipped",
                model.c_str(), package.c_str());
    return -1;
  }
  feature_vector features;
  for (const auto& [name, f] : *rej) features.add(name, f.score);
  map_stg::mapping_stra_ctrl ctrl;
  const float v = ctrl.map(0, package.c_str(), model.c_str(), features, 0.0f);
  if (value) *value = v;
  const bool off_topic = v < 0.0f;
  set_ref_attr(item, "is_rejected", static_cast<std::int32_t>(off_topic ? 1 : 0), k_attr_kind_output,
               node_heap(dm->get_root()));
  if (!off_topic) return 0;
  log_info("exceptcheck::final_run off-topic value %.4f below 0", v);
  report(dm, item, rec_paper_name, k_off_topic_code);
  return 1;
}

int cfghelper_exceptcheck::load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) {
  if (const int r = cfghelper_global::load_cfg_vars(global, module, common)) return r;
  if (!read_in_units("stra_decline_base", "min_speech_energy", &min_speech_energy))
    return missing("stra_decline_base", "min_speech_energy");
  if (!read_in_units("stra_nonsense", "offtopic_res", &offtopic_res)) return missing("stra_nonsense", "offtopic_res");
  return 0;
}

exceptcheck::exceptcheck() { set_name("exceptcheck"); }

exceptcheck::~exceptcheck() = default;

int exceptcheck::init() {
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find("exceptcheck");
  if (const int r = module_base::init()) return r;
  return config_.load_cfg_vars(global_unit_, module_unit_, common_unit_);
}

int exceptcheck::final_run(int) {
  auto* dm = static_cast<eva_data_mgr_i*>(data_);
  const std::string& rec_name = config_.flow.rec_paper_name;
  // A silent answer has nothing to judge for its topic.
  if (check_silence(dm, rec_name, config_.min_speech_energy) == 0)
    check_off_topic(dm, rec_name, config_.res.package, config_.offtopic_res);
  return 0;
}

}  // namespace stub_exc
