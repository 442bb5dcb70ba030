// Split-linear models and pause-weight resources, in their text and binary forms.
#include "engine/res/models/pw_res.h"
#include "engine/res/models/split_linear_res.h"
#include "fuzz/res_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t type = in.byte();
  const int mode = vekfuzz::ResourceMode(in.byte());
  const std::string file = in.rest();
  if (type % 2 == 0) vekfuzz::LoadResource<sres::split_linear_res>(file, mode);
  else vekfuzz::LoadResource<sres::pw_res>(file, mode);
  return 0;
}
