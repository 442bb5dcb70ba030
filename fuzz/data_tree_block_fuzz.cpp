// Binary blocks of data trees from outside (stored results, snapshots) read into a tree that
// makes loaded nodes, below an existing root and into a path tree; what is read is written out
// again, as a block and as result XML.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/data/datatrees/path_tree_mngr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  const char* block = reinterpret_cast<const char*>(data);
  const std::int32_t length = static_cast<std::int32_t>(size);

  datatrees_test::plain_tree tree(true);
  std::int32_t n = length;
  if (tree.load_tree_ex(block, &n) == 0 && tree.get_root()) {
    DOMElement* root = tree.get_root();
    datatrees_test::mark(root, true, true);
    std::int32_t written = 0;
    if (tree.get_tree_serial_size(&written) == 0 && written > 0) {
      std::vector<char> again(static_cast<std::size_t>(written));
      tree.serialize_tree(again.data(), &written);
    }
    tree.get_xml_size(0, nullptr);
    // The same block again, below the root this time.
    n = length;
    tree.load_tree_ex(block, &n);
  }

  path_tree_mngr single;
  n = length;
  single.load_tree_ex(block, &n);
  return 0;
}
