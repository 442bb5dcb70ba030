/*
 * Measures noise and speech levels, derives a gain from them and adds noise to samples one at a
 * time. Both levels rest on the frame energies of the energy detector, with its floor taken off
 * again. default_gain turns a noise level into the factor that mix_offline and mix_online apply,
 * while white_noise carries the read position from sample to sample. noisy_output owns the buffer
 * for the result, and low_filter works on a whole recording at once.
 */
#include "engine/speech/submodules/imnoise_mix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/data_res.h"
#include "engine/speech/submodules/energy_vad.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
// Has to equal the floor that proto_frame_energies adds, since both level functions subtract it.
constexpr double k_energy_floor = 400000.0;
}  // namespace

void white_noise::bind(sres::binary_data_res_i* res) {
  // The samples are not copied, so the resource must outlive the binding. A null resource leaves
  // no samples, and both mix functions then give back their input.
  samples = res ? static_cast<const std::int16_t*>(res->content()) : nullptr;
  count = res ? static_cast<std::int32_t>(res->size() / 2) : 0;
  pos = 0;
}

double white_noise_level(const white_noise& noise) {
  const std::vector<double> e =
      proto_frame_energies(noise.samples, noise.samples ? static_cast<std::size_t>(noise.count) : 0);
  double sum = 0.0;
  // Samples alternating between +10 and -10 have 40000 above the floor per frame: 40000 / 160 =
  // 250, about 24 dB, where speech_level would give 40000 / 400 = 100, or 20 dB.
  for (double v : e) sum += (v - k_energy_floor) / 160.0;
  return 10.0 * std::log10(sum / static_cast<double>(e.size()));
}

double speech_level(const std::int16_t* samples, std::size_t count, int min_frames) {
  const std::vector<double> e = proto_frame_energies(samples, count);
  const frame_bounds segments = proto_vadet(e);
  double sum = 0.0;
  int frames = 0;
  for (const auto& [first, last] : segments) {
    for (int f = first; f <= last && f < static_cast<int>(e.size()); ++f) {
      sum += (e[static_cast<std::size_t>(f)] - k_energy_floor) / 400.0;
      ++frames;
    }
  }
  if (frames < min_frames) return -1.0;
  return 10.0 * std::log10(sum / frames);
}

float default_gain(float rms, double noise_level_db) {
  // A level of 20 dB gives a root of 10, so an rms of 50 needs a gain of 5.
  const float root = static_cast<float>(std::sqrt(std::pow(10.0, noise_level_db / 10.0)));
  return rms / root;
}

std::int16_t mix_offline(std::int16_t in, float gain, white_noise* noise) {
  // Written as a negation so that a NaN gain is turned away as well as a negative one.
  if (!(gain >= 0.0f) || !noise->samples || noise->count <= 0) return in;
  const float n = std::clamp(static_cast<float>(noise->next() * gain), -40.0f, 40.0f);
  const float x = static_cast<float>(in) + n;
  if (x > 32767.0f) return 32767;
  if (x < -32768.0f) return -32768;
  return static_cast<std::int16_t>(x);
}

std::int16_t mix_online(std::int16_t in, float gain, white_noise* noise) {
  if (!(gain >= 0.0f) || !noise->samples || noise->count <= 0) return in;
  const float x = static_cast<float>(noise->next() * gain + in);
  // An input of 32760 with noise of 50 stays 32760, where mix_offline would give 32767. The noise
  // position has moved on either way.
  if (x >= 32767.0f || x <= -32768.0f) return in;
  return static_cast<std::int16_t>(x);
}

int noisy_output::publish(eva_data_mgr_i* dm, const char* failure_line) {
  heap_mgr* registry = eval_pools(dm);
  audio_buffer* made = nullptr;
  // The new buffer is taken before the old one is given back, so a failure leaves the earlier
  // buffer in place.
  alloc_custom_type(registry, &made);
  if (!made) {
    log_error("%s", failure_line);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  give_back();
  buffer = made;
  pools = registry;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->find_by_path("NODE_WORKED_WAV", item) : nullptr;
  if (node) set_ptr_content(registry, node, dm, buffer);
  return 0;
}

void noisy_output::give_back() {
  if (!buffer) return;
  buffer->rewind();
  if (pools) free_audio_buffer(buffer, pools);
  buffer = nullptr;
  pools = nullptr;
}

void low_filter(std::int16_t* samples, std::size_t count) {
  static constexpr double b[5] = {0.7733, 3.0934, 4.6401, 3.0934, 0.7733};
  static constexpr double a[5] = {1.0, 3.4873, 4.5893, 2.6989, 0.5981};
  std::vector<double> y(count);
  double peak = 1.0;
  for (std::size_t i = 0; i < count; ++i) {
    double v = b[0] * samples[i];
    // Inputs and outputs before the first sample count as zero. The results go to y because later
    // steps still need the unfiltered samples.
    for (std::size_t j = 1; j <= 4 && j <= i; ++j) v += b[j] * samples[i - j] - a[j] * y[i - j];
    y[i] = v;
    peak = std::max(peak, std::fabs(v));
  }
  // A peak of 65534 halves the whole recording, which keeps its shape instead of clipping it.
  // Starting the peak at 1 avoids a division by zero on silence.
  const double scale = 32767.0 / peak < 1.0 ? 32767.0 / peak : 1.0;
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(y[i] * scale);
}

}  // namespace speechproc
