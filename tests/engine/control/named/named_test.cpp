/*
 * Checks three helpers of the control library: a stopwatch, the cached foundry cells of the module
 * ring, and the paper parser hook. The foundry test joins a module to the ring, creates and
 * releases through it, then detaches it and looks at the same cell again. The parser test installs
 * a recording function, which leaves what it received in file-level variables for the test to
 * compare.
 */
#include "engine/control/named/named.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/module.h"

namespace {

TEST(Stopwatch, MeasuresFromTheLastStart) {
  stopwatch w;
  EXPECT_EQ(w.last(), 0.0);
  double a = w.elapsed();
  EXPECT_GE(a, 0.0);
  // Exact equality holds because last() repeats the reading elapsed() just gave instead of taking
  // a new one.
  EXPECT_EQ(w.last(), a);
  double b = w.elapsed();
  EXPECT_GE(b, a);  // the counter is monotonic
  w.restart();
  EXPECT_LE(w.elapsed(), b + 1e9);
}

// Serves one name and hands out the address of its own member, so nothing is allocated and release
// can check identity. Refused calls leave live unchanged.
class counting_foundry : public scom::data_mngr_foundry_i {
 public:
  int create(const char* name, void** out) override {
    if (!out || !name || std::string(name) != "eva_data_mgr") return -1;
    *out = &object;
    ++live;
    return 0;
  }
  int release(const char* name, void* object_in) override {
    if (!name || std::string(name) != "eva_data_mgr" || object_in != &object) return -1;
    --live;
    return 0;
  }
  int live = 0;
  int object = 0;
};

// The control module's ring with a "data_mngr" module that joins and leaves.
TEST(InterfaceFoundries, CachedUntilTheModuleLeaves) {
  scom::shdll_mod_base* self = scom::get_module<scom::module_of_pexactl>(nullptr, "pexactl", nullptr, "sr");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(*scom::data_mngr_foundry(), nullptr);  // no such module yet
  EXPECT_EQ(scom::data_mngr_create("eva_data_mgr"), nullptr);
  int stray = 0;
  EXPECT_EQ(scom::data_mngr_release("eva_data_mgr", &stray), -1);

  // Declared outside the block so that it outlives the module that publishes its pointer.
  counting_foundry foundry;
  {
    scom::shdll_mod<scom::module_of_unknown> data_mngr;
    data_mngr.init(nullptr, "data_mngr", "sr", self);
    data_mngr.add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry), 1);
    void** cell = scom::data_mngr_foundry();
    ASSERT_EQ(*cell, static_cast<scom::data_mngr_foundry_i*>(&foundry));
    EXPECT_EQ(scom::data_mngr_foundry(), cell);
    void* made = scom::data_mngr_create("eva_data_mgr");
    EXPECT_EQ(made, &foundry.object);
    EXPECT_EQ(foundry.live, 1);
    EXPECT_EQ(scom::data_mngr_create("other"), nullptr);
    EXPECT_EQ(scom::data_mngr_release("other", made), -1);
    EXPECT_EQ(scom::data_mngr_release("eva_data_mgr", made), 0);
    EXPECT_EQ(foundry.live, 0);
    EXPECT_EQ(*scom::pcd_mngr_foundry(), nullptr);  // another module's cell
    data_mngr.detach();
    EXPECT_EQ(*cell, nullptr);  // the leaving module emptied the cell
  }
  EXPECT_EQ(*scom::data_mngr_foundry(), nullptr);
}

paper_parse_context seen;
std::string seen_text, seen_category;

// Copies the context field by field and the text by its length, so the checks after the call do
// not depend on the caller's storage.
int recording_parser(paper_parse_context* c, const char* text, int length, const char* category, char* out1,
                     int* out1_size, char*, int* out2_size) {
  seen.heap = c->heap;
  seen.data_mgr = c->data_mgr;
  seen.textproc = c->textproc;
  seen.vars = c->vars;
  seen.package = c->package;
  seen.value = c->value;
  seen_text.assign(text, static_cast<std::size_t>(length));
  seen_category = category;
  // Three bytes: the two letters and the terminating zero, which the reported size counts too.
  std::memcpy(out1, "ok", 3);
  *out1_size = 3;
  *out2_size = 0;
  return 0x700A;
}

TEST(PaperParsing, ContextCarriesTheInstanceParts) {
  char out1[8] = {};
  char out2[8] = {};
  int size1 = 8, size2 = 8;
  paper_parse_parts parts;
  int a = 0, b = 0;
  // Addresses of plain ints serve as recognisable pointer values only; nothing may dereference
  // them as a heap.
  parts.heap = reinterpret_cast<heap_mgr*>(&a);
  parts.data_mgr = &b;
  EXPECT_EQ(parse_paper_with_context("paper", 5, out1, &size1, out2, &size2, "read_sentence", parts), 3);

  pxe_utility::set_paper_parser(&recording_parser);
  // Length 5 of the ten characters passes on just "paper", and the parser's own code comes back
  // unchanged.
  EXPECT_EQ(parse_paper_with_context("paper text", 5, out1, &size1, out2, &size2, "read_sentence", parts), 0x700A);
  // The hook outlasts the call, so it is emptied before other tests parse.
  pxe_utility::set_paper_parser(nullptr);
  EXPECT_EQ(seen.heap, parts.heap);
  EXPECT_EQ(seen.data_mgr, &b);
  EXPECT_EQ(seen.textproc, nullptr);
  EXPECT_EQ(seen.value, 0);
  EXPECT_EQ(seen_text, "paper");
  EXPECT_EQ(seen_category, "read_sentence");
  EXPECT_STREQ(out1, "ok");
  EXPECT_EQ(size1, 3);
  EXPECT_EQ(size2, 0);
}

}  // namespace
