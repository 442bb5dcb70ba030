// Matrix sets: the compact memory form (user models and snapshots carry it), the memory image,
// and the text form. What loads is saved in the same form and read back.
#include <vector>

#include "engine/res/models/matrix_res.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t form = in.byte() % 3;
  const std::string bytes = in.rest();
  sres::matrix_res set;
  int rc = 0;
  if (form == 0) rc = set.load_from_mem(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  else if (form == 1) rc = set.load_image(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  else rc = set.LoadFromTextFile(vekfuzz::WriteInput("matrix.txt", bytes).c_str(), true);
  if (rc != 0) return 0;
  std::string digest;
  set.hash_str(&digest);
  const std::int64_t need = form == 1 ? set.image_size() : set.mem_size();
  if (need <= 0 || need > static_cast<std::int64_t>(sres::k_matrix_form_max)) return 0;
  std::vector<unsigned char> buf(static_cast<std::size_t>(need));
  int n = static_cast<int>(need);
  if ((form == 1 ? set.save_image(buf.data(), &n, 1) : set.save_to_mem(buf.data(), &n, 1)) != 0) return 0;
  sres::matrix_res back;
  if (form == 1) back.load_image(buf.data(), n);
  else back.load_from_mem(buf.data(), n);
  return 0;
}
