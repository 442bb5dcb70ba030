// Road test of Chinese content: a host starts the engine interface over a private engine home
// (the real libtextproc.so, the staged front-end resource file, package "en" with its shipped
// "pinyin_res"), takes a text-processing instance from the module "textproc" of the module ring
// and runs it with engine type CN on a plain Chinese paper and then on a study paper. The shipped
// units are English: the CN unit is a test-only unit of the scratch home.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/ifaces/module_if.h"
#include "engine/control/ifaces/speech_helpers_if.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/cfg_holder.h"
#include "engine/text/textproc/module/node_parser_content_cn.h"
#include "engine/text/textproc/module/paper_tree.h"

namespace {

using namespace pexapi_test;
using strings = std::vector<std::string>;

// GBK characters.
const std::string ni = "\xC4\xE3", hao = "\xBA\xC3", zhong = "\xD6\xD0", guo = "\xB9\xFA", ren = "\xC8\xCB",
                  min = "\xC3\xF1", full_stop = "\xA1\xA3";

// The shipped text-processing unit with engine type CN, plain text papers and Chinese content as the content
// element a sentence paper needs; every other key comes from the shipped unit "textproc".
void write_cn_unit(engine_home& home) {
  testutil::WriteText((home.root / "cfg" / "textproc_cn.cfu").string(),
                      "[param]\nengine_type = CN\nis_md5_check = false\n\n[param\\pt_necessary_node]\npt_content = content_cn\n");
}

// A foundry of a module of the ring.
// (No holder is recorded: the module would empty it when it leaves, after this call's has gone.)
scom::if_foundry* foundry_of(const char* module) {
  return static_cast<scom::if_foundry*>(scom::acquire_if_by_name(scom::k_foundry_name, nullptr, ring(), module));
}

std::string text_of(DOMElement* e, const char* name) {
  std::string text;
  read_node_text(name, &text, e);
  return text;
}

// The nodes of a level below at, in document order.
std::vector<DOMElement*> below(const textproc::tree::paper_tree& t, DOMElement* at, const char* level) {
  std::vector<DOMElement*> out;
  for (DOMElement* e = at ? t.first_descendant(at, level) : nullptr; e; e = t.next_of_kind(e, at)) out.push_back(e);
  return out;
}

// The evaluation tree the instance reads its paper from: a data manager of module "data_mngr"
// with one item, the test's pools and the paper bytes on the item's NODE_PAPER.
struct eval_tree {
  scom::data_mngr_foundry_i* foundry = static_cast<scom::data_mngr_foundry_i*>(
      scom::acquire_if_by_name(scom::k_foundry_name, nullptr, ring(), "data_mngr"));
  heap_mgr heap;
  eva_data_mgr_i* data = nullptr;
  std::string paper;

  eval_tree() {
    void* made = nullptr;
    if (!foundry || foundry->create("eva_data_mgr", &made) != 0) return;
    data = static_cast<eva_data_mgr_i*>(made);
    DOMElement* root = nullptr;
    data->create_root("eval", &root, &heap);
    const char* items[] = {"eval\\item"};
    data->set_items(items, 1);
    data->select_item(0);
  }
  ~eval_tree() {
    if (data) foundry->release("eva_data_mgr", data);
  }
  void put_paper(const std::string& bytes) {
    DOMElement* item = data->current_item();
    if (DOMElement* old = data->find_by_path("NODE_PAPER", item)) data->delete_node(&old);
    DOMElement* node = data->create_by_path("NODE_PAPER", item, 1, 0, 0);
    paper = bytes;
    set_test_paper(&heap, node, data, paper.data());
    set_ref_attr(node, "content_size", static_cast<std::int32_t>(paper.size()), 0x101, &heap);
  }
  paper_info_mgr_i* paper_info() { return data->get_paper_info(data->find_by_path("NODE_PAPER", data->current_item())); }
};

int run(pexa::module_i* m, eval_tree& tree, const std::string& paper) {
  tree.put_paper(paper);
  if (const int rc = m->ready()) return rc;
  return m->first_run(0);
}

void chinese_papers_through_the_ring() {
  engine_home home;
  write_cn_unit(home);
  ASSERT_TRUE(fs::exists(home.root / "data" / "tts" / textproc::k_front_resource_name));
  ASSERT_TRUE(fs::exists(home.root / "data" / "en" / "pinyin_res.txt"));
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  // The module is the real library, and the front-end lock is the one the interface publishes.
  ASSERT_TRUE(is_loaded(home.root / "bin" / "libtextproc.so"));
  auto* lock = static_cast<pexa::ctts_helper_imp*>(
      static_cast<pexa::ctts_helper*>(ring_interface(pexa::ctts_helper::if_name())));
  ASSERT_NE(lock, nullptr);

  auto* holder = static_cast<cfg_holder*>(ring_interface(cfg_holder::if_name()));
  ASSERT_NE(holder, nullptr);
  cfgunit* unit = holder->find("textproc_cn");
  cfgunit* global = holder->find("global");
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(global, nullptr);
  cfgunit* common = global->find_child("module\\common");
  ASSERT_NE(common, nullptr);

  scom::if_foundry* text = foundry_of("textproc");
  ASSERT_NE(text, nullptr);
  void* got = nullptr;
  ASSERT_EQ(text->create(pexa::module_mngr_i::if_name(), &got), 0);
  auto* mngr = static_cast<pexa::module_mngr_i*>(got);
  ASSERT_NE(mngr, nullptr);
  std::uint32_t handle = 0;
  ASSERT_EQ(mngr->create(&handle, nullptr), 0);
  pexa::module_i* m = mngr->get(handle);
  ASSERT_NE(m, nullptr);
  {
    eval_tree tree;
    ASSERT_NE(tree.data, nullptr);
    m->set_cfg_units(unit, common);
    ASSERT_EQ(m->init(), 0) << home.all_logs();
    m->set_data(tree.data);
    ASSERT_EQ(m->set_param("parser_type", "pt_sentence"), 0);

    // The analysis waits for the interface's front-end lock while another thread holds it.
    lock->enter();
    auto first = std::async(std::launch::async, [&] { return run(m, tree, zhong + guo + ren + min + full_stop); });
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    lock->leave();
    ASSERT_EQ(first.get(), 0) << home.all_logs();
    {
      const textproc::tree::paper_tree t(tree.paper_info());
      DOMElement* content = t.find_by_attr(t.root(), "node", "node_name", "content_cn");
      ASSERT_NE(content, nullptr) << home.all_logs();
      const auto sentences = below(t, content, "sentence");
      ASSERT_EQ(sentences.size(), 1u);
      EXPECT_EQ(text_of(sentences[0], "content"), zhong + guo + ren + min);
      const auto sylls = below(t, content, "syll");
      ASSERT_EQ(sylls.size(), 4u);
      strings symbols, tones, contents, phones;
      for (DOMElement* s : sylls) {
        symbols.push_back(text_of(s, "symbol"));
        tones.push_back(text_of(s, "tone"));
        contents.push_back(text_of(s, "content"));
        const auto ph = below(t, s, "phone");
        EXPECT_EQ(ph.size(), 2u);
        for (DOMElement* p : ph) phones.push_back(text_of(p, "content"));
      }
      EXPECT_EQ(symbols, (strings{"zhong1", "guo2", "ren2", "min2"}));
      EXPECT_EQ(tones, (strings{"TONE1", "TONE2", "TONE2", "TONE2"}));
      EXPECT_EQ(contents, (strings{zhong, guo, ren, min}));
      // The initial and final of each syllable, as the shipped pinyin resource lists them.
      EXPECT_EQ(phones, (strings{"zh", "ong", "g", "uo", "r", "en", "m", "in"}));
    }

    // A study paper of one hanzi line and its pinyin line through the same instance.
    ASSERT_EQ(m->reset(), 0);
    ASSERT_EQ(run(m, tree, "#!paper!#\n#end#\n" + ni + hao + "\nni3|hao3"), 0) << home.all_logs();
    {
      const textproc::tree::paper_tree t(tree.paper_info());
      DOMElement* content = t.find_by_attr(t.root(), "node", "node_name", "content_cn");
      ASSERT_NE(content, nullptr);
      strings words;
      for (DOMElement* w : below(t, content, "word")) words.push_back(text_of(w, "content"));
      EXPECT_EQ(words, strings{ni + hao});
      strings symbols, phones;
      for (DOMElement* s : below(t, content, "syll")) {
        symbols.push_back(text_of(s, "symbol"));
        for (DOMElement* p : below(t, s, "phone")) phones.push_back(text_of(p, "content"));
      }
      EXPECT_EQ(symbols, (strings{"ni3", "hao3"}));
      EXPECT_EQ(phones, (strings{"n", "i", "h", "ao"}));
    }
    // Both runs left the front-end lock: another thread takes it.
    auto other = std::async(std::launch::async, [lock] {
      lock->enter();
      lock->leave();
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(m->fini(), 0);
  }
  EXPECT_EQ(mngr->destroy(handle, nullptr), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(TextprocRoad, ChinesePapersThroughTheRingInstanceWithShippedData) {
  PEXAPI_ISOLATED(chinese_papers_through_the_ring());
}

}  // namespace
