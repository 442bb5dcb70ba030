// Fuzz target: loading a lexicon blob against the small model and its dictionary, then growing
// the loaded tree by a word (the temporary tree is rebuilt from the loaded arrays).
#include <cstdint>
#include <string>

#include "tests/engine/trellis/fuzz/fuzz_fixture.h"
#include "engine/trellis/lex_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static trellis_fuzz::SmallModel* model = new trellis_fuzz::SmallModel;
  if (size > INT32_MAX || model->blob.empty()) return 0;
  trellisres::LmDict dict(&model->phones);
  if (trellis_fuzz::load_dict_text(dict, trellis_fuzz::dict_text()) != 0) __builtin_trap();
  trellisres::LexNet tree;
  if (tree.LoadFromMemory(data, static_cast<int32_t>(size), &model->phones, &model->ac, &dict) != 0) return 0;
  int32_t n = 0;
  tree.GetMemorySize(&n);
  std::string buf(static_cast<std::size_t>(n), '\0');
  if (tree.SaveToMemory(buf.data(), &n) != 0) __builtin_trap();
  char slot[768] = "K AE T IY";
  bool added = false;
  if (tree.AppendWord("kati", slot, 1, &added) == 0) tree.FinishAppending();
  return 0;
}
