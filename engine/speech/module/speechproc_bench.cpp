// Benchmark: the speech module's share of an evaluation ("domark") over a 6.92 s utterance, from
// ready to clear, median of 20 runs: the shipped chain of sub-modules (offline MFCC, model VAD)
// over the whole recording, and the online chain (voxgate first pass, model-VAD second pass,
// recording-end watcher; the engine home's libvoxgate_iv.so) with the audio in 100 ms chunks, a
// run after each. Figures go into docs/performance.md; build it without sanitizers for them.
//   speechproc_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/res_cfg.h"
#include "engine/speech/frontend/testutil/signals.h"
#include "engine/speech/module/testutil/speech_world.h"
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
  fake_res::pack pack("en");
  pack.resources["mvad_hmm"] = &models;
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
  *pexa::get_srconf() = nullptr;
  *pexa::get_res_pack_mngr() = nullptr;
  return 0;
}
