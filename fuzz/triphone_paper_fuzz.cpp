// Fuzz target: a paper tree made from the input (a line per sentence, words separated by ";",
// a word "text=reading|reading" with "!" before a replacement reading; the first reading's phones
// also become the word's phone nodes with frames) read and built by one of the network builders;
// a build that succeeds has filled exactly the nodes it counted. The input's first byte chooses
// the builder, its second the lattice and complex builders' windows and switches.
//
// One builder per input: each builder's first stored list takes a fresh zeroed arena chunk of
// 512 KiB, so running all nine builders on every input cost most of its time in zeroing and page
// faults (and the fuzzer's bookkeeping of every builder's counters), about 100 inputs a second;
// the fuzzer also lengthened inputs that slowly that they stayed near the seeds' 70 bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/decode/search/build_triphone_net.h"
#include "engine/text/textproc/seri_arrays.h"
#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/build_test_net.h"

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

void check(CBuildNetNode& b) {
  if (CNetworkManager::BuildNetworkNode(&b) != 0) return;
  if (b.cursor() != b.node_count()) __builtin_trap();
  for (int i = 0; i < b.node_count(); ++i)
    if (b.nodes()[i].name[0] == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  const uint8_t builder = data[0];
  const uint8_t knobs = data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  paper_info_mgr tree;
  heap_mgr heap;
  std::vector<std::unique_ptr<seri::str_arr>> lists;
  DOMElement* root = nullptr;
  if (tree.create_root("read_chapter", &root, nullptr) != 0) return 0;
  DOMElement* node = tree.create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
  put_private_attr_text(&heap, node, "node_name", "content");
  DOMElement* part = tree.create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
  for (const std::string& line : split(text, '\n')) {
    DOMElement* s = tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    for (const std::string& word : split(line, ';')) {
      DOMElement* w = tree.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
      const std::size_t eq = word.find('=');
      put_private_attr_text(&heap, w, "content", word.substr(0, eq).c_str());
      if (eq == std::string::npos) continue;
      auto symbols = std::make_unique<seri::str_arr>();
      auto replace = std::make_unique<seri::str_arr>();
      int frame = 0;
      bool first = true;
      for (const std::string& r : split(word.substr(eq + 1), '|')) {
        if (first && !r.empty() && r[0] != '!')
          for (const std::string& ph : split(r, ' ')) {
            DOMElement* e = tree.create_child(w, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
            put_private_attr_text(&heap, e, "content", ph.c_str());
            put_private_value(&heap, e, "beg_pos", std::int32_t{frame}, 1);
            frame += static_cast<int>(ph.size());
            put_private_value(&heap, e, "end_pos", std::int32_t{frame}, 1);
          }
        first = false;
        if (!r.empty() && r[0] == '!')
          replace->items.push_back(r.substr(1));
        else
          symbols->items.push_back(r);
      }
      for (auto* l : {&symbols, &replace}) {
        if ((*l)->items.empty()) continue;
        put_private_record(&heap, w, l == &symbols ? "symbol" : "replace_symbol", l->get(), 0, 0x11,
                           static_cast<std::int32_t>(sizeof(seri::str_arr)), true);
        lists.push_back(std::move(*l));
      }
    }
  }
  CBuildLatticeNet::TLatticeParam lp;
  lp.word_lost_max = knobs % 3 - 1;
  lp.word_repeat_max = knobs / 3 % 3 - 1;
  lp.jump_prev_sent = knobs / 9 % 3 - 1;
  lp.end_jump_prev = knobs / 27 % 2 != 0;
  lp.lst_oper = true;
  lp.lst_node_cnt = knobs / 54 % 4;
  CBuildComplexNet::TComplexParam cp;
  cp.jump_window = knobs % 4 - 1;
  switch (builder % 9) {
    case 0: {
      CBuildTriphoneNet plain;
      plain.SetPaper(&tree);
      check(plain);
      break;
    }
    case 1: {
      CBuildTestNet test;
      test.SetPaper(&tree);
      check(test);
      break;
    }
    case 2: {
      CBuildKeywordsNet keywords;
      keywords.SetPaper(&tree);
      check(keywords);
      break;
    }
    case 3: {
      CBuildLatticeNet lattice;
      lattice.SetPaper(&tree);
      lattice.SetParam(&lp);
      check(lattice);
      break;
    }
    case 4: {
      CBuildWordLoopNet loop;
      loop.SetPaper(&tree);
      loop.SetParam(&lp);
      check(loop);
      break;
    }
    case 5: {
      CBuildComplexNet complex;
      complex.SetPaper(&tree);
      complex.SetParam(&cp);
      check(complex);
      break;
    }
    case 6: {
      CBuildErrorListNet errors;
      errors.SetPaper(&tree);
      check(errors);
      break;
    }
    case 7: {
      CBuildPhoneLoopNet phone_loop;
      phone_loop.SetPaper(&tree);
      check(phone_loop);
      break;
    }
    default: {
      CBuildComplexPhoneNet complex_phone;
      complex_phone.SetPaper(&tree);
      check(complex_phone);
      break;
    }
  }
  return 0;
}
