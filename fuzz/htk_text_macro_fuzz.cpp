// Fuzz target: an HMM-set text resource (head, then "[data]" and HTK definitions with shared "~s" and "~t" macros (form 2)), read
// with the head's sizes, then copied, looked up and written back as text and as a binary resource.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/htk-text-fuzz-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    sres::hmm_res r;
    if (r.read_head_txt(path) == 0) {
      r.SetModelForm(2);
      if (r.load_htk_text(path) == 0) {
        r.GetHMMByName("k-ah+t");
        r.GetSilHMM();
        sres::free_hmm_image(r.CloneHMMSet());
        sres::free_hmm_image(r.CopyHMMSkeleton());
        const std::string out = std::string(path) + ".out";
        r.SaveToTextFile(out.c_str(), true);
        r.SaveToBinaryFile(out.c_str(), true, false);
        ::unlink(out.c_str());
      }
    }
  }
  ::unlink(path);
  return 0;
}
