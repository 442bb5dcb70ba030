// The word-list types as the resource manager gets them: made by the small-resource loader's
// exports by name and by id, loaded from a text file through the resource interface.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using create_name_fn = int (*)(const char*, sres::SRes_Resource**);
using create_id_fn = int (*)(int, sres::SRes_Resource**);
using destroy_fn = int (*)(sres::SRes_Resource*);

TEST(LexicalLoader, MadeByNameAndIdAndLoadedFromText) {
  void* lib = ::dlopen(SMALLRES_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto by_name = reinterpret_cast<create_name_fn>(::dlsym(lib, "sres_create_from_name"));
  auto by_id = reinterpret_cast<create_id_fn>(::dlsym(lib, "sres_create_from_id"));
  auto destroy = reinterpret_cast<destroy_fn>(::dlsym(lib, "sres_destroy_resource"));
  ASSERT_TRUE(by_name && by_id && destroy);

  struct {
    const char* name;
    int id;
    const char* line;
    int item_size;
  } rows[] = {
      {"occ_res", 3, "w\t7\t0.25", 120},        {"pinyin_res", 6, "ba\tb\ta", 80},
      {"cost_weight_res", 2, "a\t0.5", 40},     {"lemma_index_res", 7, "walk\t3", 40},
      {"lemma_res", 8, "walk\t3\t4", 40},       {"error_list_res", 5, "k|a|b", 3640},
      {"simp_pron_res", 17, "going to = gonna", 288}, {"cdf_match_res", 11, "k\t1->2\t3->4\t5->6", 68},
  };
  sres::test::temp_folder dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir.file(std::string(r.name) + ".txt");
    sres::test::write_file(path, std::string("[head]\nname = ") + r.name + "\nres_type = " + std::to_string(r.id) +
                                     "\n[data]\n" + r.line + "\n");
    sres::SRes_Resource* made[2] = {nullptr, nullptr};
    ASSERT_EQ(by_name(r.name, &made[0]), 0);
    ASSERT_EQ(by_id(r.id, &made[1]), 0);
    for (sres::SRes_Resource* res : made) {
      ASSERT_NE(res, nullptr);
      sres::sr_res_cfg c;
      c.set_file(path.c_str());
      c.set_mode(sres::res_mode_text);
      ASSERT_EQ(res->load(&c), 0);
      void* itf = nullptr;
      ASSERT_EQ(res->query_if(r.name, &itf), 0);
      auto* list = static_cast<sres::res_if*>(itf);
      ASSERT_NE(list->item_at(0), nullptr);
      EXPECT_EQ(list->item_at(1), nullptr);
      EXPECT_STREQ(static_cast<const char*>(list->item_at(0)) + (r.item_size == 288 ? 32 : 0),
                   r.item_size == 288 ? "going to" : std::string(r.line).substr(0, std::string(r.line).find_first_of("\t|")).c_str());
      EXPECT_EQ(destroy(res), 0);
    }
  }

  // The dictionaries: entries looked up through the dictionary interface.
  struct {
    const char* name;
    int id;
  } dicts[] = {{"dict_res", 4}, {"embed_dict_res", 13}, {"hash_dict", 25}, {"custom_dict_res", 14}};
  for (const auto& d : dicts) {
    SCOPED_TRACE(d.name);
    const std::string path = dir.file(std::string(d.name) + ".txt");
    const bool custom = d.id == 14;
    sres::test::write_file(path, custom ? std::string("hello/hh ah l ow\n")
                                        : std::string("[head]\nname = ") + d.name + "\ndata_size = 1\n[data]\nhello|hh ah l ow\n");
    sres::SRes_Resource* made[2] = {nullptr, nullptr};
    ASSERT_EQ(by_name(d.name, &made[0]), 0);
    ASSERT_EQ(by_id(d.id, &made[1]), 0);
    for (sres::SRes_Resource* res : made) {
      ASSERT_NE(res, nullptr);
      void* itf = nullptr;
      ASSERT_EQ(res->query_if(nullptr, &itf), 0);
      auto* dict = static_cast<sres::dict_res_i*>(itf);
      if (custom) {
        auto* c = dynamic_cast<sres::custom_dict_res*>(res);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->LoadFromTextFile(path.c_str(), false), 0);
      } else {
        sres::sr_res_cfg c;
        c.set_file(path.c_str());
        c.set_mode(sres::res_mode_text);
        ASSERT_EQ(res->load(&c), 0);
      }
      std::string pron;
      ASSERT_TRUE(dict->Lookup("hello", &pron));
      EXPECT_EQ(pron, d.id == 13 ? "hh ah l ow " : "hh ah l ow");
      EXPECT_EQ(destroy(res), 0);
    }
  }

  // Data, list and index types: made both ways and loaded from their text form.
  sres::test::write_file(dir.file("rec_4.bin"), "abcdwxyz");
  sres::test::write_file(dir.file("blob.dat"), "blob");
  struct {
    const char* name;
    int id;
    std::string text;
  } others[] = {
      {"bin_data", 21, "[head]\nname = bin_data\ndata_file = " + dir.file("blob.dat") + "\n"},
      {"binary_list", 16, "[head]\nname = binary_list\ndata_size = 2\ndata_file = " + dir.file("rec_4.bin") + "\n"},
      {"index_res", 30, "[head]\nname = index_res\n[data]\nred fox\n"},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.name);
    const std::string path = dir.file(std::string(o.name) + ".txt");
    sres::test::write_file(path, o.text);
    sres::SRes_Resource* made[2] = {nullptr, nullptr};
    ASSERT_EQ(by_name(o.name, &made[0]), 0);
    ASSERT_EQ(by_id(o.id, &made[1]), 0);
    for (sres::SRes_Resource* res : made) {
      ASSERT_NE(res, nullptr);
      sres::sr_res_cfg c;
      c.set_file(path.c_str());
      c.set_mode(sres::res_mode_text);
      EXPECT_EQ(res->load(&c), 0);
      EXPECT_TRUE(res->data_loaded());
      EXPECT_EQ(destroy(res), 0);
    }
  }
  ::dlclose(lib);
}

}  // namespace
