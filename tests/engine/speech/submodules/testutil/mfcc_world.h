#pragma once
// Tests only: the MFCC and model-VAD sub-modules on an evaluation tree. The configuration is the
// shipped unit with the test's overrides in the common unit; the package "en" of a fake resource
// manager holds "mvad_hmm", an HMM set whose speech score is twice one value of the frame (C0,
// index 12, by default: louder than the recording's mean is speech after mean normalisation);
// the path configuration's log folder is a scratch folder.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/heap/element_heap.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "engine/speech/submodules/feature_frames.h"
#include "engine/speech/submodules/submod_data.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/hmmimage/hmmimage.h"

namespace speech_test {

// Speech and nonspeech one-Gaussian models over 39 values whose score is 2 x[index].
inline std::vector<std::uint8_t> vad_models_at(int index) {
  auto mix = [index](double v) {
    std::string s = "mix 1";
    for (int d = 0; d < 39; ++d) s += d == index ? " " + std::to_string(v) : " 0";
    for (int d = 0; d < 39; ++d) s += " 1";
    return s + "\n";
  };
  const std::string desc = "form 0\nvecsize 39\nname mvad_hmm\nhmm speech\nstate 0.5 0.5\n" + mix(1.0) +
                           "hmm nonspeech\nstate 0.5 0.5\n" + mix(-1.0);
  hmmimage::Desc d;
  std::string error;
  hmmimage::parse_desc(desc, &d, &error);
  return hmmimage::write_resource(d);
}

// Quiet noise, then a loud stretch, then quiet noise: samples at 16 kHz.
inline std::vector<std::int16_t> burst(int quiet_before, int loud, int quiet_after, int amp = 6000) {
  std::vector<std::int16_t> s;
  std::uint32_t seed = 12345;
  auto noise = [&seed](int a) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int16_t>(static_cast<int>((seed >> 16) % (2 * a + 1)) - a);
  };
  for (int i = 0; i < quiet_before; ++i) s.push_back(noise(20));
  for (int i = 0; i < loud; ++i)
    s.push_back(static_cast<std::int16_t>(amp * std::sin(i * 0.07) * (0.6 + 0.4 * std::sin(i * 0.003)) + noise(200)));
  for (int i = 0; i < quiet_after; ++i) s.push_back(noise(20));
  return s;
}

class mfcc_world {
 public:
  explicit mfcc_world(int score_index = 12) : pack_("en"), mngr_(&pack_), logs_("/tmp/vek_mfcc_XXXXXX") {
    const auto file = vad_models_at(score_index);
    models.LoadFromBinaryImage(file.data(), file.size());
    models.set_name("mvad_hmm");
    models.set_type(1);
    pack_.resources["mvad_hmm"] = &models;
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr_);
    conf_.set_home(logs_.path().c_str());
    *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf_);
    w.put_item_audio();
    data.data_mgr = &w.tree;
    data.cfg = &cfg;
    data.pools = &module_pools;
  }
  ~mfcc_world() {
    *pexa::get_res_pack_mngr() = nullptr;
    *pexa::get_srconf() = nullptr;
  }
  mfcc_world(const mfcc_world&) = delete;
  mfcc_world& operator=(const mfcc_world&) = delete;

  // Another package of the resource manager (kept by the test).
  void add_package(fake_res::pack* pack) { mngr_.packages.push_back(pack); }
  // Another resource of package "en" (kept by the test).
  void add_resource(const std::string& name, sres::SRes_Resource* res) { pack_.resources[name] = res; }
  // The engine home of the path configuration (a scratch folder).
  const std::string& home() const { return logs_.path(); }
  void set(const std::string& section, const std::string& key, const std::string& value) {
    w.set_common(section, key, value);
  }
  int load_cfg() { return cfg.load_cfg_vars(nullptr, w.section, w.common); }
  audio_buffer* worked() {
    audio_buffer* b = nullptr;
    get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_WORKED_WAV"), &b);
    return b;
  }
  void write_audio(const std::vector<std::int16_t>& s) {
    if (!s.empty()) worked()->write(s.data(), static_cast<std::uint32_t>(s.size() * 2));
  }
  // The feature buffer of the item's node, or null.
  feature_buffer<float>* features(const char* node) {
    DOMElement* n = w.node(node);
    feature_buffer<float>* b = nullptr;
    if (n) get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), n, &b);
    return b;
  }
  std::vector<float> frames(const char* node) { return speechproc::all_frames(features(node)); }
  vad_ns::vad_endpoint* bounds(const char* node) {
    DOMElement* n = w.node(node);
    vad_ns::vad_endpoint* b = nullptr;
    if (n) get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), n, &b);
    return b;
  }
  std::string log_file(const std::string& name) { return logs_ / ("log/" + name); }
  void make_log_folder() { std::filesystem::create_directories(logs_ / "log"); }

  world w;
  cfghelper_speechproc cfg;
  speechproc::submod_data data;
  heap_mgr module_pools;
  sres::hmm_res models;

 private:
  fake_res::pack pack_;
  fake_res::pack_mngr mngr_;
  testutil::ScratchDir logs_;
  cfg::srconf conf_;
};

}  // namespace speech_test
