// Benchmark: the speech module's share of an offline evaluation ("domark"): the shipped chain of
// sub-modules (offline MFCC, model VAD) over a 6.92 s utterance, from first_run to clear, median
// of 20 runs. Figures go into docs/performance.md; build it without sanitizers for them.
//   speechproc_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/framework/getters.h"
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

  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    speech_test::world w;
    auto m = w.make_module();
    if (m->init() != 0) return 1;
    w.put_item_audio();
    for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
      audio_buffer* b = nullptr;
      get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node(name), &b);
      b->write(audio.data(), static_cast<std::uint32_t>(audio.size() * 2));
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (m->ready() != 0 || m->first_run(0) != 0 || m->run(0) != 0 || m->final_run(1) != 0 || m->clear() != 0) return 1;
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    m->fini();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("speechproc (mfcc_off_cmn|model_vad) over 6.92 s: median %.2f ms, min %.2f ms, max %.2f ms (%d runs)\n",
              ms[ms.size() / 2], ms.front(), ms.back(), runs);
  *pexa::get_res_pack_mngr() = nullptr;
  return 0;
}
