// Benchmark: the speech module's share of an evaluation ("domark") over a 6.92 s utterance, from
// ready to clear, median of 20 runs: the shipped chain of sub-modules (offline MFCC, model VAD)
// over the whole recording, and the online chain (voxgate first pass, model-VAD second pass,
// recording-end watcher; the engine home's libvoxgate_iv.so) with the audio in 100 ms chunks, a
// run after each; the read sentence's chain with its pitch track, without and with the i-vector
// (the shipped one); and the offline noise
// imposition's mixing over the same audio beside `sox -m` mixing the same noise in the same run;
// and the i-vector sub-module's final step (frames inside the speech bounds, the extraction over
// the staged models of tools/ivtrain) after the shipped chain.
// Figures go into docs/performance.md; build it without sanitizers for them.
//   speechproc_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "engine/res/models/ivect_data_res.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/imnoise_mix.h"
#include "engine/speech/submodules/ivect_extract.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  sres::hmm_res models;
  sres::sr_res_cfg c;
  c.set_file(VEK_ENGINE_HOME "/data/en/mvad_hmm.bin");
  c.set_mode(sres::res_mode_binary);
  if (models.load(&c) != 0) {
    std::fprintf(stderr, "speechproc_bench: the staged mvad_hmm does not load\n");
    return 1;
  }
  models.set_name("mvad_hmm");
  models.set_type(1);
  sres::hmm_res ubm;
  sres::ivect_data_res mat;
  c.set_file(VEK_ENGINE_HOME "/data/en/ivect_ubm.bin");
  if (ubm.load(&c) != 0 || mat.LoadFromBinaryFile(VEK_ENGINE_HOME "/data/en/ivect_mat.bin", true) != 0) {
    std::fprintf(stderr, "speechproc_bench: the staged i-vector models do not load\n");
    return 1;
  }
  ubm.set_name("ivect_ubm");
  ubm.set_type(1);
  mat.set_name("ivect_mat");
  mat.set_type(29);
  fake_res::pack pack("en");
  pack.resources["mvad_hmm"] = &models;
  pack.resources["ivect_ubm"] = &ubm;
  pack.resources["ivect_mat"] = &mat;
  fake_res::pack_mngr mngr(&pack);
  *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);

  // 6.92 s of speech fixtures, one after the other.
  std::vector<std::int16_t> audio;
  for (const char* f : {"en-gb_weather_r150_padded.wav", "en-us_hello_r150_padded.wav"}) {
    const auto s = speech_test::read_wav(speech_test::fixture_path(f));
    audio.insert(audio.end(), s.begin(), s.end());
  }
  audio.resize(110720);

  cfg::srconf conf;
  conf.set_home(VEK_ENGINE_HOME);
  *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf);

  // One chain: whole (chunk 0) or in chunks of that many samples.
  auto measure = [&](const char* chain, std::size_t chunk, const char* label) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      speech_test::world w;
      if (chain) w.set_common("sub_module", "value", chain);
      auto m = w.make_module();
      if (m->init() != 0) return false;
      w.put_item_audio();
      audio_buffer* buffers[2] = {};
      get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_ORI_WAV"), &buffers[0]);
      get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_WORKED_WAV"), &buffers[1]);
      const std::size_t step = chunk ? chunk : audio.size();
      if (!chunk)
        for (audio_buffer* b : buffers) b->write(audio.data(), static_cast<std::uint32_t>(audio.size() * 2));
      const auto t0 = std::chrono::steady_clock::now();
      if (m->ready() != 0 || m->first_run(0) != 0) return false;
      for (std::size_t at = 0; at < audio.size(); at += step) {
        if (chunk)
          for (audio_buffer* b : buffers)
            b->write(audio.data() + at, static_cast<std::uint32_t>(std::min(step, audio.size() - at) * 2));
        if (m->run(0) != 0) return false;
      }
      if (m->final_run(1) != 0 || m->clear() != 0) return false;
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      m->fini();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("speechproc (%s) over 6.92 s: median %.2f ms, min %.2f ms, max %.2f ms (%d runs)\n", label,
                ms[ms.size() / 2], ms.front(), ms.back(), runs);
    return true;
  };
  if (!measure(nullptr, 0, "mfcc_off_cmn|model_vad, whole")) return 1;
  if (!measure("mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|auto_record", 1600,
               "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|auto_record, 100 ms chunks"))
    return 1;
  if (!measure("mfcc_off_cmn|model_vad|pitch_base", 0, "mfcc_off_cmn|model_vad|pitch_base, whole")) return 1;
  if (!measure("mfcc_off_cmn|model_vad|ivect_extract|pitch_base", 0,
               "mfcc_off_cmn|model_vad|ivect_extract|pitch_base, whole"))
    return 1;

  // The i-vector sub-module's final step over the shipped chain's frames and bounds.
  {
    speech_test::world w;
    auto m = w.make_module();
    if (m->init() != 0) return 1;
    w.put_item_samples(audio.data(), audio.size());
    if (m->ready() != 0 || m->first_run(0) != 0 || m->run(0) != 0 || m->final_run(1) != 0) return 1;
    cfghelper_speechproc cfg;
    if (cfg.load_cfg_vars(nullptr, w.section, w.common) != 0) return 1;
    heap_mgr pools;
    speechproc::submod_data data;
    data.cfg = &cfg;
    data.data_mgr = &w.tree;
    data.pools = &pools;
    speechproc::ivect_extract x;
    x.set_submod_data(&data);
    if (x.init() != 0 || x.first_run(0) != 0) return 1;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (x.final_run(0) != 0) return 1;
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("ivect_extract final step over 6.92 s (%d frames in the bounds): median %.3f ms, min %.3f ms, "
                "max %.3f ms (%d runs)\n",
                x.frame_count(), ms[ms.size() / 2], ms.front(), ms.back(), runs);
    x.fini();
    m->clear();
    m->fini();
  }

  // The offline mixing beside sox: the staged white noise at the gain of a 30 RMS default.
  std::vector<std::int16_t> noise(audio.size());
  {
    std::ifstream in(VEK_ENGINE_HOME "/data/zh-cn/white_noise.pcm", std::ios::binary);
    in.read(reinterpret_cast<char*>(noise.data()), static_cast<std::streamsize>(noise.size() * 2));
  }
  speechproc::white_noise w;
  w.samples = noise.data();
  w.count = static_cast<std::int32_t>(noise.size());
  const float gain = speechproc::default_gain(30.0f, speechproc::white_noise_level(w));
  std::vector<double> ours, sox;
  std::vector<std::int16_t> out(audio.size());
  const std::string dir = "/tmp/speechproc_bench_mix";
  std::system(("mkdir -p " + dir).c_str());
  auto wav = [](const std::string& path, const std::vector<std::int16_t>& x) {
    std::ofstream(path, std::ios::binary) << espeak_fixture::wav16k(x);
  };
  wav(dir + "/speech.wav", audio);
  wav(dir + "/noise.wav", noise);
  const std::string command = "sox -m -v 1 " + dir + "/speech.wav -v " + std::to_string(gain) + " " + dir +
                              "/noise.wav " + dir + "/out.wav 2>/dev/null";
  for (int i = 0; i < runs; ++i) {
    w.pos = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < audio.size(); ++k) out[k] = speechproc::mix_offline(audio[k], gain, &w);
    const auto t1 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "speechproc_bench: sox -m failed\n");
      return 1;
    }
    const auto t2 = std::chrono::steady_clock::now();
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    sox.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::sort(ours.begin(), ours.end());
  std::sort(sox.begin(), sox.end());
  std::printf("offline noise mix over 6.92 s: median %.3f ms; sox -m of the same files: median %.2f ms (%d runs)\n",
              ours[ours.size() / 2], sox[sox.size() / 2], runs);
  std::system(("rm -rf " + dir).c_str());
  *pexa::get_srconf() = nullptr;
  *pexa::get_res_pack_mngr() = nullptr;
  return 0;
}
