// The engine message schema on the wire: required fields tested on parse only, fields of
// unknown numbers and unknown enumerators kept and written back, defaults, field order and
// narrow text carried as raw bytes.
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/com_data_fmt/inner_data.pb.h"
#include "engine/data/com_data_fmt/runtime.h"

namespace {

using namespace data_format;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// Top-level field numbers of serialised bytes, in wire order.
std::vector<int> field_numbers(const std::string& wire) {
  google::protobuf::UnknownFieldSet set;
  EXPECT_TRUE(set.ParseFromString(wire));
  std::vector<int> n;
  for (int i = 0; i < set.field_count(); ++i) n.push_back(set.field(i).number());
  return n;
}

TEST(Schema, RuntimeMatchesTheGeneratedClasses) { data_format::verify_runtime(); }

// The engine writes with the Partial forms (runtime.h): an element missing a required field is
// written, and the reader refuses it.
TEST(Schema, MissingRequiredFieldsSerialiseButDoNotParse) {
  eva_ftr_list list;
  list.add_eftr_pairs()->set_score(1.5f);
  std::string wire;
  ASSERT_TRUE(list.SerializePartialToString(&wire));
  EXPECT_FALSE(wire.empty());
  eva_ftr_list back;
  EXPECT_FALSE(back.ParseFromString(wire));

  inner_data bundle;
  bundle.add_elem_eva_ftr_list()->CopyFrom(list);
  ASSERT_TRUE(bundle.SerializePartialToString(&wire));
  inner_data bundle_back;
  EXPECT_FALSE(bundle_back.ParseFromString(wire));
  // With its name the same bundle parses.
  bundle.mutable_elem_eva_ftr_list(0)->set_name("f");
  ASSERT_TRUE(bundle.SerializeToString(&wire));
  EXPECT_TRUE(bundle_back.ParseFromString(wire));
  EXPECT_FALSE(bundle_back.elem_eva_ftr_list(0).eftr_pairs(0).is_ftr_valid());

  // An audio element without its buffer makes the whole bundle fail.
  inner_data with_audio;
  audio* a = with_audio.add_elem_audio();
  a->set_name("a");
  a->set_size(0);
  ASSERT_TRUE(with_audio.SerializePartialToString(&wire));
  EXPECT_FALSE(bundle_back.ParseFromString(wire));
}

TEST(Schema, NestedElementsOfAUserModelAreChecked) {
  user_model m;
  m.set_name("speaker");
  adp_model* adp = m.add_adp_model_set();
  adp->set_name("mllr");
  adp->set_size(4);
  EXPECT_FALSE(m.IsInitialized());
  std::string wire;
  ASSERT_TRUE(m.SerializePartialToString(&wire));
  user_model back;
  EXPECT_FALSE(back.ParseFromString(wire));
  adp->set_buffer("abcd");
  m.add_shared_ftr_set();  // a shared list without its name fails the check too
  EXPECT_FALSE(m.IsInitialized());
  m.mutable_shared_ftr_set(0)->set_name("s");
  EXPECT_TRUE(m.IsInitialized());
}

TEST(Schema, UnknownFieldsAreKeptAndWrittenAfterTheKnownOnes) {
  // id 1, field 7 = 5 (unknown), val2 2.
  result_item item;
  ASSERT_TRUE(item.ParseFromString(bytes({0x08, 0x01, 0x38, 0x05, 0x20, 0x02})));
  EXPECT_EQ(item.id(), 1);
  EXPECT_EQ(item.val2(), 2);
  EXPECT_EQ(item.SerializeAsString(), bytes({0x08, 0x01, 0x20, 0x02, 0x38, 0x05}));
  // Merging carries them along; Clear drops them.
  result_item merged;
  merged.MergeFrom(item);
  EXPECT_EQ(merged.SerializeAsString(), item.SerializeAsString());
  merged.Clear();
  EXPECT_EQ(merged.SerializeAsString(), "");
}

TEST(Schema, NegativeInt32TakesTenBytes) {
  result_item item;
  item.set_val1(-1);
  EXPECT_EQ(item.SerializeAsString(),
            bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  result_item back;
  ASSERT_TRUE(back.ParseFromString(item.SerializeAsString()));
  EXPECT_EQ(back.val1(), -1);
}

TEST(Schema, EmptyQualityResultKeepsItsName) {
  tonal_result r;
  r.set_name("q");
  std::string wire = r.SerializeAsString();
  EXPECT_EQ(wire, bytes({0x0A, 0x01, 'q'}));
  tonal_result back;
  ASSERT_TRUE(back.ParseFromString(wire));
  EXPECT_EQ(back.tonal_result_set_size(), 0);
}

TEST(Schema, EnumeratorsOutsideTheTypeAreKeptAsUnknownFields) {
  // name "p", language 5, size 1, buffer "x".
  paper_tree tree;
  ASSERT_TRUE(tree.ParseFromString(bytes({0x0A, 0x01, 'p', 0x10, 0x05, 0x50, 0x01, 0x5A, 0x01, 'x'})));
  EXPECT_FALSE(tree.has_language());
  EXPECT_EQ(tree.language(), paper_tree::ENGLISH);
  EXPECT_EQ(tree.SerializeAsString(), bytes({0x0A, 0x01, 'p', 0x50, 0x01, 0x5A, 0x01, 'x', 0x10, 0x05}));

  // A declared value after an unknown one is set; the unknown one stays retained.
  paper_tree later;
  ASSERT_TRUE(later.ParseFromString(bytes({0x0A, 0x01, 'p', 0x10, 0x05, 0x10, 0x00, 0x50, 0x00, 0x5A, 0x00})));
  EXPECT_TRUE(later.has_language());
  EXPECT_EQ(later.language(), paper_tree::CHINESE);

  param_pair pair;
  ASSERT_TRUE(pair.ParseFromString(bytes({0x10, 0x03})));
  EXPECT_FALSE(pair.has_value_type());
  EXPECT_EQ(pair.value_type(), param_pair::PT_STRING);
  EXPECT_EQ(pair.SerializeAsString(), bytes({0x10, 0x03}));
}

TEST(Schema, SetFieldsAreWrittenEvenAtTheirDefault) {
  paper_tree tree;
  tree.set_name("p");
  tree.set_size(0);
  tree.set_buffer("");
  EXPECT_EQ(tree.SerializeAsString(), bytes({0x0A, 0x01, 'p', 0x50, 0x00, 0x5A, 0x00}));
  tree.set_language(paper_tree::CHINESE);
  EXPECT_EQ(tree.SerializeAsString(), bytes({0x0A, 0x01, 'p', 0x10, 0x00, 0x50, 0x00, 0x5A, 0x00}));
  tree.set_description("d");  // field 4, between language and size
  EXPECT_EQ(field_numbers(tree.SerializeAsString()), (std::vector<int>{1, 2, 4, 10, 11}));
}

TEST(Schema, PackedAmplitudesParseLikeSingleOnes) {
  const std::string single = bytes({0x0A, 0x01, 'w', 0x50, 0x01, 0x50, 0x02, 0x50, 0x03});
  const std::string packed = bytes({0x0A, 0x01, 'w', 0x52, 0x03, 0x01, 0x02, 0x03});
  const std::string mixed = bytes({0x0A, 0x01, 'w', 0x50, 0x01, 0x52, 0x02, 0x02, 0x03});
  for (const std::string& wire : {single, packed, mixed}) {
    waveform_ftr w;
    ASSERT_TRUE(w.ParseFromString(wire));
    ASSERT_EQ(w.amplitude_pool_size(), 3);
    EXPECT_EQ(w.amplitude_pool(2), 3);
    EXPECT_EQ(w.SerializeAsString(), single);
  }
}

TEST(Schema, BundleWritesKindsInFieldOrder) {
  inner_data bundle;
  EXPECT_EQ(bundle.SerializeAsString(), "");
  inner_data empty;
  EXPECT_TRUE(empty.ParseFromString(""));

  auto add_audio = [&](const char* name) {
    audio* a = bundle.add_elem_audio();
    a->set_name(name);
    a->set_size(2);
    a->set_buffer(bytes({0x01, 0x00}));
  };
  add_audio("a1");
  bundle.add_elem_result_node()->set_name("r");
  add_audio("a2");
  std::string wire = bundle.SerializeAsString();
  EXPECT_EQ(field_numbers(wire), (std::vector<int>{12, 12, 17}));
  inner_data back;
  ASSERT_TRUE(back.ParseFromString(wire));
  EXPECT_EQ(back.elem_audio(1).name(), "a2");
  EXPECT_EQ(back.elem_audio(1).sample_rate(), 16000);
}

TEST(Schema, ClearRestoresDefaults) {
  paper_tree tree;
  tree.set_language(paper_tree::CHINESE);
  tree.Clear();
  EXPECT_FALSE(tree.has_language());
  EXPECT_EQ(tree.language(), paper_tree::ENGLISH);

  audio a;
  a.set_sample_rate(8000);
  a.set_bit_rate(8);
  a.Clear();
  EXPECT_EQ(a.sample_rate(), 16000);
  EXPECT_EQ(a.bit_rate(), 16);

  order_ac_ftr f;
  f.set_dim(40);
  f.set_order(1);
  f.Clear();
  EXPECT_EQ(f.dim(), 13);
  EXPECT_EQ(f.order(), 3);
  EXPECT_FALSE(f.has_dim());
}

TEST(Schema, NarrowTextIsCarriedAsRawBytes) {
  // GBK for "中文" followed by bytes that are not UTF-8 at all.
  const std::string gbk = "\xD6\xD0\xCE\xC4\xFF\x80";
  eva_ftr_list list;
  list.set_name(gbk);
  list.set_terminator(gbk);
  eva_ftr_pair* p = list.add_eftr_pairs();
  p->set_name(gbk);
  p->set_is_ftr_valid(true);
  eva_ftr_list back;
  ASSERT_TRUE(back.ParseFromString(list.SerializeAsString()));
  EXPECT_EQ(back.name(), gbk);
  EXPECT_EQ(back.eftr_pairs(0).name(), gbk);
  EXPECT_TRUE(back.eftr_pairs(0).is_ftr_valid());
}

TEST(Schema, MalformedInputIsRefused) {
  inner_data bundle;
  EXPECT_FALSE(bundle.ParseFromString(bytes({0x62, 0x10, 0x0A})));  // length past the end
  EXPECT_FALSE(bundle.ParseFromString(bytes({0x08})));              // truncated varint
  EXPECT_FALSE(bundle.ParseFromString(bytes({0x07})));              // wire type 7
}

}  // namespace
