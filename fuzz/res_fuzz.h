#pragma once
// Resource files for the fuzz targets: a file of a resource type read in one of its modes, and
// what loaded saved in both forms and read back.
#include <cstdint>
#include <string>

#include "engine/res/res_cfg.h"
#include "fuzz/fuzz_util.h"

namespace vekfuzz {

// The load modes of a resource file, chosen by one byte of the input.
inline int ResourceMode(std::uint8_t choice) {
  static const int modes[] = {sres::res_mode_binary, sres::res_mode_image, sres::res_mode_text, sres::res_mode_head};
  return modes[choice % 4];
}

template <class R>
void LoadResource(const std::string& bytes, int mode) {
  const std::string path = WriteInput("res.in", bytes);
  R r;
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(mode);
  if (r.load(&cfg) != 0) return;
  r.SaveToTextFile((WorkFolder() + "/res.txt").c_str(), true);
  const std::string bin = WorkFolder() + "/res.bin";
  if (r.SaveToBinaryFile(bin.c_str(), true, false) != 0) return;
  R back;
  sres::sr_res_cfg again;
  again.set_file(bin.c_str());
  again.set_mode(sres::res_mode_binary);
  back.load(&again);
}

}  // namespace vekfuzz
