// A front-end parameter text into the default configuration record: the record splitter, every
// `ftr_` key's rule and the list reader; then the analysis prepared from the record (a record
// the text left inconsistent is refused there, never read past a table).
#include <cstdint>
#include <string>

#include "engine/quality/fixed/tonal_cepstra.h"
#include "engine/quality/fixed/tonal_frontend_config.h"
#include "engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at the first NUL
  tonal::frontend_config c;
  tonal::frontend_config_defaults(&c);
  const int32_t rc = tonal::frontend_config_apply_text(&c, text.c_str());
  if (c.warp > 24 || c.band > 3 || (c.dimension != 13 && c.dimension != 39)) __builtin_trap();
  if (c.pitch.coef_index != 13 && c.pitch.coef_index != 39) __builtin_trap();
  if (rc == 0) {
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
    tonal::pool_destroy(p);
  }
  return 0;
}
