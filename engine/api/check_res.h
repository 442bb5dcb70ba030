#pragma once
// The check of the language resources that the letter-to-sound library and the paper parser read
// ("lts.uk", "lts.us", "product_dict.or" in the engine's data folder): each file must be there and
// carry the MD5 digest of the file delivered with the engine.
#include <string>

namespace pxe_utility {

struct lang_resource {
  char name[64];    // file name in the data folder
  char digest[64];  // 32 lower-case hexadecimal digits
};
constexpr int k_lang_resource_count = 3;
// The delivered files, in the order they are checked.
extern const lang_resource k_lang_resources[k_lang_resource_count];

// 0, 2055 for the first file that is missing or modified, 0x80000000 when a digest cannot be
// computed. data_folder ends with a separator.
int check_res(const std::string& data_folder);
// Same over a table of one's own.
int check_res(const std::string& data_folder, const lang_resource* table, int count);

}  // namespace pxe_utility
