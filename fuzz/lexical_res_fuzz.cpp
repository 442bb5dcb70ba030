// Lexical resource files: dictionaries, indexes, binary data and binary lists.
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/index_res.h"
#include "fuzz/res_fuzz.h"

// The first byte picks one of six resource types, the second goes through ResourceMode to give the
// load mode, and the remaining bytes are the file handed to LoadResource.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t type = in.byte();
  const int mode = vekfuzz::ResourceMode(in.byte());
  const std::string file = in.rest();
  // A type byte of 8 gives 8 % 6 = 2, a hash_dict_res; default takes remainder 5.
  switch (type % 6) {
    case 0: vekfuzz::LoadResource<sres::embed_dict_res>(file, mode); break;
    case 1: vekfuzz::LoadResource<sres::custom_dict_res>(file, mode); break;
    case 2: vekfuzz::LoadResource<sres::hash_dict_res>(file, mode); break;
    case 3: vekfuzz::LoadResource<sres::index_res>(file, mode); break;
    case 4: vekfuzz::LoadResource<sres::binary_data_res>(file, mode); break;
    default: vekfuzz::LoadResource<sres::binary_list_res>(file, mode); break;
  }
  return 0;
}
