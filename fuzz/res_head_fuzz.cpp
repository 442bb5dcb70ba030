// The head of a resource file, in its binary or its text form.
#include "engine/res/res_head.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string path = vekfuzz::WriteInput("head.in", in.rest());
  sres::sr_res_head<sres::SRes_type_head_t> head;
  if (head.read(path.c_str()) != 0) return 0;
  // What was read is written back in its own form and read again.
  const std::string out = vekfuzz::WorkFolder() + "/head.out";
  if (head.write(out.c_str()) != 0) return 0;
  sres::sr_res_head<sres::SRes_type_head_t> again;
  again.read(out.c_str());
  return 0;
}
