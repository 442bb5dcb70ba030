// Fuzz target: the RBM model, weight and word-weight texts of a paper. The first byte picks the
// reader; a model or weight list read cleanly must serialise into exactly its computed size.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/paper/rbm_parsers.h"
#include "fuzz/fuzz_util.h"

namespace {

template <class T>
void serialise(T& object) {
  std::int32_t size = 0;
  if (object.get_serialize_size(&size) != 0 || size < 0) __builtin_trap();
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::int32_t length = size;
  if (object.serialize(out.data(), &length) != 0 || length != size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t kind = in.byte();
  const std::string text = in.rest();
  if (kind % 3 == 0) {
    seri::rbm_ww_res res;
    if (tree_node_parser_rbm_model::structure_rbm_ww_res(text, &res) == 0) serialise(res);
  } else if (kind % 3 == 1) {
    seri::float_arr values;
    if (tree_node_parser_rbm_ww::structure_weights(text, &values) == 0) serialise(values);
  } else {
    std::vector<std::pair<std::string, float>> pairs;
    tree_node_parser_rbm_model::structure_word_weight(text, &pairs);
  }
  return 0;
}
