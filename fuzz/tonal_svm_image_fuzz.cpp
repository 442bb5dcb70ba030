// An SVM model image (resource 2, an image record whose length word is the bytes given) into the
// quality library's SVM: every count, offset and node index is checked at load, so a model that
// loads predicts on the eleven-node list of check 8 without reading outside what it holds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/engine/quality/testutil/image_record.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_svm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> record = tonal_testutil::image_record(data, size);
  tonal::svm_image* m = nullptr;
  if (tonal::svm_image_load(record.data(), &m) != 0) {
    if (m) __builtin_trap();
    return 0;
  }
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  if (tonal::pool_create(&p, &d, 0) == 0) {
    const double x[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int32_t value = 0;
    tonal::svm_image_predict(m, p, x, &value);
    tonal::pool_destroy(p);
  }
  tonal::svm_image_release(m);
  return 0;
}
