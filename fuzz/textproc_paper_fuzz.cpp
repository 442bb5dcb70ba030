// Fuzz target: a paper as the text-processing module receives it on NODE_PAPER. The first byte
// picks a binary paper (digest, head and text offset checked) or a plain one (mark or GBK checked),
// the engine language and the paper type; the rest is the paper's bytes, which go through the
// encoding checks, the conversion, the element splitting and the element parsers into the paper
// tree.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/text/textproc/module/testutil/textproc_world.h"
#include "engine/text/textproc/utf8togbk.h"
#include "fuzz/fuzz_util.h"

namespace {

constexpr const char* k_types[] = {"pt_sentence", "pt_content", "pt_word", "pt_topic"};

textproc_test::world& shared_world() {
  static textproc_test::world w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string paper = in.rest();
  textproc_test::world& w = shared_world();
  textproc_test::world::set(w.own, "param", "is_md5_check", (choice & 1) ? "true" : "false");
  textproc_test::world::set(w.own, "param", "engine_type", (choice & 2) ? "CN" : "EN");
  textproc_test::world::set(w.own, "param", "parser_type", k_types[(choice >> 2) & 3]);
  textproc::text_proc& m = w.make();
  if (m.init() != 0) return 0;
  if (!paper.empty()) {
    w.put_paper(paper);
    if (m.ready() == 0) m.first_run(0);
  }
  m.fini();
  // The conversions the module and its readers use, on the same bytes.
  std::string out;
  gbk2utf8(paper.data(), paper.size(), &out);
  wchar2gbk(paper.data(), paper.size(), &out);
  return 0;
}
