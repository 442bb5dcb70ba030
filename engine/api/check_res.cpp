/*
 * Compares the files of a table with the MD5 digests listed for them and stops at the first that
 * fails. The one-argument check_res hands the built-in table to the general form, which opens a
 * file, lets file_digest read it and closes it before judging the digest. A read error travels
 * back as an empty digest.
 */
#include "engine/api/check_res.h"

#include <cstdio>
#include <cstring>

#include "engine/api/lang_res_digests.h"
#include "engine/framework/cipher.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "platform/win/file.h"

namespace pxe_utility {

const lang_resource k_lang_resources[k_lang_resource_count] = {
    {"lts.uk", VEK_DIGEST_LTS_UK},
    {"lts.us", VEK_DIGEST_LTS_US},
    {"product_dict.or", VEK_DIGEST_PRODUCT_DICT},
};

namespace {

// The file's digest as 32 lower-case hexadecimal digits; empty when it cannot be read whole.
std::string file_digest(std::FILE* f) {
  md5_ctx ctx;
  md5_init(&ctx);
  unsigned char block[1024];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, f);
    if (n > 0) md5_update(&ctx, block, n);
    // A short block means end of file or a read error; a file of 2048 bytes takes a third read,
    // which returns 0 and ends the loop.
    if (n < sizeof block) break;
  }
  if (std::ferror(f)) return std::string();
  md5_final(&ctx);
  return md5_hex(&ctx);
}

}  // namespace

int check_res(const std::string& data_folder, const lang_resource* table, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = win::ResolvePath(data_folder + table[i].name);
    std::FILE* f = win::IsRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!f) {
      log_error("pxe_utility::check_res Resource %d is not found.", i);
      return scom::ret_code(scom::ec::data_not_found);
    }
    const std::string digest = file_digest(f);
    std::fclose(f);
    if (digest.size() != 32) return scom::ret_code(scom::ec::fail);
    // The comparison is exact, so a table entry with upper-case digits never matches.
    if (digest != table[i].digest) {
      log_error("pxe_utility::check_res %d has been modified.", i);
      return scom::ret_code(scom::ec::data_not_found);
    }
  }
  return scom::ret_code(scom::ec::ok);
}

int check_res(const std::string& data_folder) {
  return check_res(data_folder, k_lang_resources, k_lang_resource_count);
}

}  // namespace pxe_utility
