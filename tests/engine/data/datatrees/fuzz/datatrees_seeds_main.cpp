// Writes the seed corpora of the data manager's fuzz targets with the module's own writers:
//   datatrees_seeds <folder>   makes <folder>/result_xml, <folder>/data_tree_block and
//                              <folder>/paper_tree_block
// Run by hand when the result XML or the binary form changes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "tests/engine/data/datatrees/testutil/result_trees.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using namespace datatrees_test;

std::string block_of(data_mgr_impl& tree) {
  std::int32_t size = 0;
  if (tree.get_tree_serial_size(&size) != 0 || size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  tree.serialize_tree(out.data(), &size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  struct sample {
    const char* name;
    void (*build)(result_tree&);
  };
  const sample samples[] = {{"read_sentence", build_read_sentence},
                            {"read_chapter", build_read_chapter},
                            {"read_word", build_read_word}};
  for (const sample& s : samples) {
    result_tree r;
    s.build(r);
    testutil::WriteText(folder + "/result_xml/" + s.name, r.xml());
    testutil::WriteText(folder + "/data_tree_block/" + s.name, block_of(r.tree));
  }
  // A block with an object value and a text value, and one of a single element.
  struct blob : seri_class {
    int get_serialize_size(std::int32_t* size) override {
      *size = 6;
      return 0;
    }
    int serialize(char* buffer, std::int32_t* length) override {
      if (*length < 6) return 6;
      std::memcpy(buffer, "object", 6);
      *length = 6;
      return 0;
    }
    int unserialize(const char*, std::int32_t) override { return 0; }
  } object;
  heap_mgr heap;
  plain_tree with_object;
  DOMElement* root = nullptr;
  with_object.create_root("item", &root, nullptr);
  put(heap, root, "paper_info", 0, 0x111, static_cast<seri_class*>(&object), 200);
  std::string text = "content";
  put_text(heap, root, "cont_data", text, 0x101, false);
  child(child(root, "NODE_RESULT"), "score");
  testutil::WriteText(folder + "/data_tree_block/object_value", block_of(with_object));
  plain_tree single;
  single.create_root("alone", &root, nullptr);
  testutil::WriteText(folder + "/data_tree_block/single_element", block_of(single));

  // A paper of two sentences of two words with a silence and a filler, alone and hung on the
  // record node of an evaluation tree.
  paper_info_mgr paper;
  DOMElement* paper_root = nullptr;
  paper.create_root("paper", &paper_root, nullptr);
  for (int s = 0; s < 2; ++s) {
    DOMElement* sentence = paper.create_child(paper_root, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    for (int w = 0; w < 2; ++w) paper.create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    paper.insert_sibling(sentence, 0, paper_info_mgr_i::kind_paper,
                         s == 0 ? paper_info_mgr_i::kind_sil : paper_info_mgr_i::kind_fil, 0, 1, 1);
  }
  testutil::WriteText(folder + "/paper_tree_block/paper", block_of(paper));
  eva_data_mgr eval;
  DOMElement* eval_root = nullptr;
  eval.create_root("read_sentence", &eval_root, nullptr);
  eval.set_paper_info(eval.create_by_path("rec_paper", eval_root, 1, 1, 0), &paper);
  testutil::WriteText(folder + "/paper_tree_block/eval_with_paper", block_of(eval));
  eval.clear_eval();
  return 0;
}
