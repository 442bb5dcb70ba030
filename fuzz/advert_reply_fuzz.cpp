// The advert replies: the type list ("advertisement") and the recommended-advert configuration
// ("config").
#include "client/server/advert_info.h"
#include "fuzz/fuzz_util.h"

// The first byte picks the reader and the rest is the body: 3 % 2 = 1 selects the configuration
// reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 2;
  const std::string rest = in.rest();
  const CString body(rest.c_str());
  if (choice == 0) {
    std::vector<std::shared_ptr<AdRow>> rows;
    // Only a refused body that still left rows traps; an accepted empty list passes.
    if (!ParseAdvertisementList(body, rows) && !rows.empty()) __builtin_trap();
  } else {
    std::vector<RecommendAdRow> rows;
    if (!CAdvertInfo::ParseRecommendConfig(body, rows) && !rows.empty()) __builtin_trap();
  }
  return 0;
}
