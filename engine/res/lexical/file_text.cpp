/*
 * Drains the stream in 64 KiB blocks; a read error ends the loop like end of file.
 */
#include "engine/res/lexical/file_text.h"

namespace sres {

void append_rest_and_close(std::FILE* f, std::string* out) {
  char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, got);
  std::fclose(f);
}

}  // namespace sres
