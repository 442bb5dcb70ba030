/*
 * Reduces the item's amplitude and pitch signals to stress measures and lets a support vector
 * classifier decide on three finished features. first_run comes first for each item, because it
 * binds the amplitudes that top_energy_mean reads; top_pitch_mean takes its values from the word's
 * own "pitch" text, not from the bound track. Both means go through top_mean, which shortens the
 * caller's range in place, so the bounds handed back can differ from those passed in. judge is
 * independent of these signals: it needs only the features and the model.
 */
#include "engine/checks/detectcalc/stress_base.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/checks/detectcalc/paper_access.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"
#include "engine/res/svm/svm_classifier.h"

namespace detectcalc {

namespace {

constexpr int k_frame_reader = 3;
constexpr std::int32_t k_top = 10;

// The mean of the up to ten largest values of v; end handed back as min(start + 10, end).
float top_mean(std::vector<float>* v, std::int32_t start, std::int32_t* end) {
  // Ascending order puts the largest values at the back, where the loop below takes them. They may
  // come from anywhere in the range, so the shortened end only limits how many are taken: with
  // start 100 and end 130, end becomes 110 and the top 10 of the 30 values are averaged.
  std::sort(v->begin(), v->end());
  *end = std::min<std::int32_t>(start + k_top, *end);
  const std::int64_t k = static_cast<std::int64_t>(*end) - start;
  if (k <= 0 || v->empty()) return 0.0f;
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(k), v->size());
  double sum = 0.0;  // a range of equal values averages to exactly that value
  for (std::size_t i = v->size() - take; i < v->size(); ++i) sum += (*v)[i];
  return static_cast<float>(sum / static_cast<double>(take));
}

struct norm_row {
  const char* phone;
  float norm;
};
constexpr norm_row k_norms[] = {
    {"ir", 2485.62f}, {"uw", 3454.80f}, {"er", 4999.45f}, {"ao", 5563.40f}, {"ur", 2731.48f},
    {"ax", 4004.45f}, {"ey", 4609.19f}, {"ar", 5741.34f}, {"ae", 3746.94f}, {"ay", 4975.45f},
    {"uh", 4876.49f}, {"aw", 5835.89f}, {"ih", 3141.46f}, {"eh", 4879.17f}, {"aa", 5476.21f},
    {"oo", 5705.13f}, {"iy", 3429.43f}, {"ah", 6080.24f}, {"ow", 5284.69f}, {"oy", 5284.69f},
};

}  // namespace

int stress_base::first_run(int) {
  const std::string label = "detectcalc::" + name_ + "::first_run";
  step_scope s(label.c_str());
  // Cleared before anything can fail, so that an early return leaves no pointer to an earlier
  // item's data.
  amplitudes_ = nullptr;
  pitch_ = nullptr;
  pitch_reader_ = nullptr;
  eva_data_mgr_i* dm = data() ? data()->data_mgr : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (DOMElement* node = item ? dm->find_by_path("NODE_WAV_AMPLITUDE", item) : nullptr) {
    int32_list* list = nullptr;
    if (const int rc = get_slot_data(dm, node, &list)) {
      log_error(lines_.magnitude_failed, static_cast<unsigned>(rc));
      return rc;
    }
    amplitudes_ = list;
  }
  DOMElement* pitch_node = item ? dm->find_by_path("NODE_PITCH", item) : nullptr;
  if (!pitch_node) {
    log_error("%s", lines_.no_pitch_node);
    return scom::ret_code(scom::ec::fail);
  }
  void* content = nullptr;
  // A read that succeeds but yields null fails too; its code is 0, so the general failure code is
  // returned in its place.
  if (const int rc = get_content_ptr(dm, pitch_node, &content); rc != 0 || !content) {
    log_error("%s", lines_.no_pitch_data);
    return rc != 0 ? rc : scom::ret_code(scom::ec::fail);
  }
  // The cast is unchecked: the content of this node has to be a data_buffer<float>.
  pitch_ = static_cast<data_buffer<float>*>(content);
  pitch_reader_ = pitch_->reader_by_kind(k_frame_reader, "for_stress");
  if (!pitch_reader_) {
    log_error("%s", lines_.no_reader);
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

float stress_base::top_energy_mean(std::int32_t start, std::int32_t* end) {
  const std::int64_t n = amplitudes_ ? static_cast<std::int64_t>(amplitudes_->size()) : 0;
  // Without amplitudes n is 0, so every start is refused here. An end below start passes and gives
  // an empty range.
  if (start >= n || *end > n || start < 0) {
    log_error("frame is out of range ");
    return 0.0f;
  }
  std::vector<float> v;
  for (std::int32_t f = start; f < *end; ++f) v.push_back(static_cast<float>((*amplitudes_)[static_cast<std::size_t>(f)]));
  return top_mean(&v, start, end);
}

std::optional<float> stress_base::top_pitch_mean(DOMElement* word, std::int32_t* start, std::int32_t* end) {
  std::string text;
  if (const int rc = read_text(word, "pitch", &text)) {
    log_error(lines_.pitch_read_failed, static_cast<unsigned>(rc));
    return std::nullopt;
  }
  std::int32_t pitch_beg = 0, pitch_end = 0;
  read_int(word, "pitch_end", &pitch_end);
  read_int(word, "pitch_beg", &pitch_beg);
  std::vector<float> values;
  const char* p = text.c_str();
  while (*p) {
    char* stop = nullptr;
    const float v = std::strtof(p, &stop);
    if (stop == p) {
      // strtof skips leading blanks itself, so this branch is reached only when no number follows
      // them, as with blanks at the end of the text.
      if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
        ++p;
        continue;
      }
      break;  // text that is no number ends the list
    }
    values.push_back(v);
    p = stop;
  }
  const std::int64_t span = static_cast<std::int64_t>(pitch_end) - pitch_beg;
  // The text holds one value per frame from pitch_beg on: pitch_beg 200 and pitch_end 240 need at
  // least 40 values, and surplus ones are ignored.
  if (span > 0 && static_cast<std::int64_t>(values.size()) < span) {
    log_warning("detectcalc stress: the word's pitch holds %zu values for %lld frames: its vowels are left out",
                values.size(), static_cast<long long>(span));
    return std::nullopt;
  }
  *end = std::min(*end, pitch_end);
  *start = std::max(*start, pitch_beg);
  std::vector<float> v;
  for (std::int32_t f = *start; f < *end; ++f) {
    // Values are indexed from the word's first pitch frame: with pitch_beg 200, frame 203 reads
    // values[3].
    const std::int64_t k = static_cast<std::int64_t>(f) - pitch_beg;
    v.push_back(k >= 0 && k < static_cast<std::int64_t>(values.size()) ? values[static_cast<std::size_t>(k)] : 0.0f);
  }
  // If the clipping leaves no frame, the result is a present 0, not an absent value.
  return top_mean(&v, *start, end);
}

std::optional<float> stress_base::vowel_energy_norm(const std::string& name) {
  // The map is filled on the first call and then kept for the life of the object.
  if (!norms_loaded_) {
    for (const norm_row& r : k_norms) norms_[r.phone] = r.norm;
    norms_loaded_ = true;
  }
  auto it = norms_.find(name);
  if (it == norms_.end()) {
    log_warning("detectcalc stress: the vowel \"%s\" has no energy norm: it is left out", name.c_str());
    return std::nullopt;
  }
  return it->second;
}

int stress_base::judge(const float* f, DOMElement* item, const char* model_name, const char* missing_line,
                       const char* classify_line, bool* unstressed) {
  *unstressed = false;
  // Tested first, so that such features reach neither judged_ nor the classifier. The caller gets
  // 0 with *unstressed false, the same answer as for a stressed item.
  if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) {
    log_warning("detectcalc::%s features (%f, %f, %f) are not finite: not judged", name_.c_str(),
                static_cast<double>(f[0]), static_cast<double>(f[1]), static_cast<double>(f[2]));
    return 0;
  }
  // Stored ahead of the model lookup, so the features are kept even when no model is found.
  judged_.push_back({f[0], f[1], f[2]});
  auto log_judged = [&](int verdict) {
    std::string content;
    read_text(item, "content", &content);
    std::replace(content.begin(), content.end(), ' ', '_');  // a syllable's phones: one field
    log_debug("detectcalc::%s::judged %s %d %s=%.9g %s=%.9g %s=%.9g", name_.c_str(), content.c_str(), verdict, names_[0],
              static_cast<double>(f[0]), names_[1], static_cast<double>(f[1]), names_[2], static_cast<double>(f[2]));
  };
  sres::svm_res_i* model = find_en_resource_as<sres::svm_res_i>(model_name);
  if (!model) {
    log_judged(0);
    log_error("%s", missing_line);
    return 0;
  }
  auto c = std::make_unique<svm_classifier>();
  c->set_sample(f, 3);
  int rc = c->set_modul(model);
  if (rc == 0) rc = c->classify();
  // At this point the features are already in judged_, but no judged line is logged and
  // *unstressed stays false.
  if (rc != 0) {
    log_error("%s", classify_line);
    return rc;
  }
  // A decision value that is not a number counts as unstressed too.
  *unstressed = !(c->decision() >= 0.0);
  log_judged(*unstressed ? -1 : 1);
  return 0;
}

}  // namespace detectcalc
