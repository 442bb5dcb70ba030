// The inner-data container of binary results, user models and snapshots: as stored, or a
// payload under a head that passes its checks (so the message itself is reached).
#include <vector>

#include "engine/data/inner/inner_data_operator.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool wrap = in.byte() & 1;
  const std::string bytes = in.rest();
  if (bytes.size() > (1u << 24)) return 0;
  inner_data_operator op;
  std::vector<unsigned char> container;
  if (wrap) {
    container.resize(inner_data_operator::k_head_size + bytes.size());
    std::copy(bytes.begin(), bytes.end(), container.begin() + inner_data_operator::k_head_size);
    op.build_head(container.data(), static_cast<int>(container.size()));
    op.code_data(container.data(), static_cast<int>(container.size()), container.data());
  } else {
    container.assign(bytes.begin(), bytes.end());
  }
  if (op.unserialize(container.data(), static_cast<int>(container.size())) != 0) return 0;
  // A container that was read is written again.
  const std::int64_t need = op.serialize_size();
  if (need <= 0 || need > (1 << 25)) return 0;
  std::vector<unsigned char> out(static_cast<std::size_t>(need));
  int n = static_cast<int>(need);
  op.serialize(out.data(), &n);
  return 0;
}
