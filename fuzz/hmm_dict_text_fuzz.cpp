// Fuzz target: an HMM dictionary text resource (head, then "[data]" lines of phone-name strings),
// then its entries and look-ups.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/res/acoustic/hmm_dict_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/hmm-dict-fuzz-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    sres::hmm_dict_res dict;
    if (dict.LoadFromTextFile(path, true) == 0) {
      std::string word, pron;
      for (int i = 0; i < dict.entry_count() && i < 64; ++i) dict.GetEntry(i, &word, &pron);
      dict.Lookup("k-ah+t", &pron);
      dict.Lookup("SIL", &pron);
    }
  }
  ::unlink(path);
  return 0;
}
