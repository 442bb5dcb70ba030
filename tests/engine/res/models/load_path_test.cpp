// The model types through the resource object's own load: a text file (found to be text even when
// binary mode is asked for), then the binary file it saves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/res/models/cart_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

// One row per model type. The object from make belongs to the caller, and items must count for the
// same type that make builds.
struct type_case {
  const char* what;
  std::function<sres::SRes_Resource*()> make;
  std::string text;
  std::function<int(sres::SRes_Resource*)> items;
};

// The base pointer is cast without a check, so T has to be the type created in the same row.
template <class T>
int count_items(sres::SRes_Resource* r) {
  return static_cast<T*>(r)->item_count();
}

TEST(ModelLoadPath, TextThenBinaryThroughLoad) {
  // Each text describes a single item, because the loop expects a count of 1 after the text load
  // and again after the binary load.
  const type_case cases[] = {
      {"pw_res", [] { return new sres::pw_res; },
       "[head]\nname = pw\nres_type_id = 26\n[data]\n~s score\n1 0 0 50\n0.5 25 50 100\n", count_items<sres::pw_res>},
      {"split_linear", [] { return new sres::split_linear_res; },
       "[head]\nname = sl\nres_type_id = 12\ndata_size = 1\n[data]\nGlobal:\n0.8 1 1\nGrade1:\n"
       "Model_0_Score_Range::\n0 100\nModel_0_Case_Count::\n3\nModel_0_Var::\n1\nModel_0_Coeffients::\nw 1 2 3\nADD 4\n",
       count_items<sres::split_linear_res>},
      {"svm_res", [] { return new sres::svm_res; },
       "[head]\nname = svm\nres_type_id = 10\nparameter_list = 2 0 0.1 0 0 0\ndim_count = 2\n"
       "train_sample_amount = 4\nsupport_vector = 0\nthreshold = 0.25\n[data]\n1.5 1:1 2:2\n",
       count_items<sres::svm_res>},
      {"cart_res", [] { return new sres::cart_res; },
       "[head]\nname = cart\nres_type_id = 28\n[data]\na>=1\tLR1\nLR1:\nw 1\n", count_items<sres::cart_res>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_folder dir;
    write_file(dir.file("r.txt"), c.text);
    std::unique_ptr<sres::SRes_Resource> text(c.make());
    sres::sr_res_cfg cfg;
    cfg.set_file(dir.file("r.txt").c_str());
    cfg.set_mode(sres::res_mode_binary);
    ASSERT_EQ(text->load(&cfg), 0);
    // The load writes the mode it settled on back into the cfg, so a caller's cfg can change
    // during the call.
    EXPECT_EQ(cfg.mode(), sres::res_mode_text);
    ASSERT_EQ(c.items(text.get()), 1);

    // Saving is reached through the concrete types here, so the casts pick the right one. The
    // start value of -1 makes a row whose type has no cast fail at the assertion below, so a new
    // row needs its own line here.
    int rc = -1;
    if (auto* p = dynamic_cast<sres::pw_res*>(text.get())) rc = p->SaveToBinaryFile(dir.file("r.bin").c_str(), true, false);
    if (auto* p = dynamic_cast<sres::split_linear_res*>(text.get())) rc = p->SaveToBinaryFile(dir.file("r.bin").c_str(), true, false);
    if (auto* p = dynamic_cast<sres::svm_res*>(text.get())) rc = p->SaveToBinaryFile(dir.file("r.bin").c_str(), true, false);
    if (auto* p = dynamic_cast<sres::cart_res*>(text.get())) rc = p->SaveToBinaryFile(dir.file("r.bin").c_str(), true, false);
    ASSERT_EQ(rc, 0);

    // A fresh object and a fresh cfg make sure that the count comes from the binary file and that
    // the mode altered by the text load is not reused.
    std::unique_ptr<sres::SRes_Resource> bin(c.make());
    sres::sr_res_cfg bcfg;
    bcfg.set_file(dir.file("r.bin").c_str());
    bcfg.set_mode(sres::res_mode_binary);
    ASSERT_EQ(bin->load(&bcfg), 0);
    EXPECT_EQ(c.items(bin.get()), 1);
    EXPECT_EQ(bin->type(), text->type());
  }
}

}  // namespace
