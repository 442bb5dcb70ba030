// A parameter text into the front end's configuration record (the record splitter, every `ftr_`
// key's rule and the list reader), then the analysis prepared from the record (a record the text
// left inconsistent is refused there, never read past a table); the same text as a pitch
// tracker's text (`pitch_` keys, lists of exactly its dimension); and a front-end model made
// from it, with its tracker when the text asks for pitch, run over a little audio.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_cepstra.h"
#include "engine/quality/fixed/tonal_frontend.h"
#include "engine/quality/fixed/tonal_frontend_config.h"
#include "engine/quality/fixed/tonal_pitch.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at the first NUL
  tonal::frontend_config c;
  tonal::frontend_config_defaults(&c);
  const int32_t rc = tonal::frontend_config_apply_text(&c, text.c_str());
  if (c.warp > 24 || c.band > 3 || (c.dimension != 13 && c.dimension != 39)) __builtin_trap();
  if (c.pitch.coef_index != 13 && c.pitch.coef_index != 39) __builtin_trap();
  tonal::pitch_config pc;
  tonal::pitch_config_apply_text(&pc, text.c_str());
  if (pc.dimension != 2 && pc.dimension != 4) __builtin_trap();
  if (rc != 0) return 0;
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  if (tonal::pool_create(&p, &d, 0) != 0) __builtin_trap();
  tonal::cepstra cep;
  if (tonal::cepstra_prepare(&cep, tonal::frontend_cepstra_settings(c), p) == 0) {
    int16_t zeros[400] = {};
    int32_t out[13];
    tonal::cepstra_analyse(&cep, zeros, out);
  }
  tonal::cepstra_release(&cep, p);
  // Small stores and rings only: a text may ask for large ones, which are not the point here.
  if (c.cache_frames <= 2000 && c.ring_frames <= 2000 && c.window_samples <= 400 && c.pitch.cache_frames <= 2000) {
    tonal::frontend_model* m = nullptr;
    tonal::frontend_instance* f = nullptr;
    if (tonal::frontend_model_create(p, nullptr, text.c_str(), &m) == 0 && tonal::frontend_instance_create(m, &f) == 0 &&
        tonal::frontend_start(f) == 0) {
      std::vector<int16_t> audio(8000);
      for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<int16_t>((i * 7919) % 4001) - 2000;
      tonal::frontend_write(f, audio.data(), static_cast<int32_t>(audio.size() * 2), 0);
      tonal::frontend_write(f, nullptr, 0, 2);
      std::vector<int16_t> out(200000);
      int32_t got = 0;
      tonal::frontend_read(f, out.data(), static_cast<int32_t>(out.size() * 2), &got);
      if (got < 0 || got > static_cast<int32_t>(out.size() * 2)) __builtin_trap();
    }
    if (f) tonal::frontend_instance_destroy(f);
    if (m) tonal::frontend_model_destroy(m);
  }
  tonal::pool_destroy(p);
  return 0;
}
