/*
 * Pins the tables behind the loader library: which resource names and ids are registered, in what
 * order, and the phone and key lists that go with them. The real foundry list is checked first,
 * then the same names and ids are paired with a test class, so that lookup can be tested for rows
 * whose own class is not provided. Objects go through a group, which finds a foundry by name or id
 * to create them and by the object's own name or type to destroy them.
 */
#include "engine/res/smallres/registration.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using sres::SRes_Resource;
using sres::aux::res_foundry;
using sres::aux::res_foundry_t;
using sres::aux::res_group;

TEST(SmallresRegistration, TwentyFiveRowsInOrder) {
  const std::pair<const char*, int> expected[] = {
      {"binary_list", 16},    {"cdf_match_res", 11},  {"cost_weight_res", 2}, {"custom_dict_res", 14},
      {"dict_res", 4},        {"embed_dict_res", 13}, {"error_list_res", 5},  {"lemma_index_res", 7},
      {"lemma_res", 8},       {"matrix_res", 9},      {"occ_res", 3},         {"pinyin_res", 6},
      {"split_linear", 12},   {"svm_res", 10},        {"simp_pron_res", 17},  {"bin_data", 21},
      {"hash_dict", 25},      {"pw_res", 26},         {"dbn_res", 27},        {"cart_res", 28},
      {"ivect_data_res", 29}, {"index_res", 30},      {"online_seqnet_res", 31}, {"seqnet_res_gpu", 32},
      {"w2v_model_res", 33},
  };
  // Slots start as null, so a row that the fill step leaves out stops the test at the assertion
  // below.
  res_foundry* list[sres::k_foundry_count] = {};
  sres::fill_foundry_list(list);
  res_group group(list, sres::k_foundry_count);
  for (int i = 0; i < sres::k_foundry_count; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(list[i], nullptr);
    EXPECT_EQ(list[i]->name(), expected[i].first);
    EXPECT_EQ(list[i]->id(), expected[i].second);
    // A row whose class the loader provides makes objects by name and id; the others decline.
    SRes_Resource* by_name = nullptr;
    SRes_Resource* by_id = nullptr;
    // The result may be success or refusal depending on the row; what is required is that lookup
    // by name and by id agree and that an object appears exactly on success.
    const int rc = group.create_from_name(expected[i].first, &by_name);
    EXPECT_EQ(group.create_from_id(expected[i].second, &by_id), rc);
    EXPECT_EQ(by_name != nullptr, rc == 0);
    EXPECT_EQ(by_id != nullptr, rc == 0);
    // A foundry claims an object by its loaded name or type id.
    for (SRes_Resource* made : {by_name, by_id}) {
      if (!made) continue;
      // Nothing was loaded into the object, so its type is set by hand; without it the group would
      // have nothing to recognise the object by.
      made->set_type(expected[i].second);
      EXPECT_EQ(group.destroy_resource(made), 0);
    }
  }
}

// The chain over the registered names and ids, with every row making a test type.
class probe_i : public sres::res_if {};
// Can stand behind any row, which leaves the registered name and id as the only things that decide
// a lookup.
class probe_res : public sres::sr_res_if<probe_i, sres::SRes_type_head_t> {};

TEST(SmallresRegistration, RegisteredNamesAndIdsDecideTheLookup) {
  res_foundry* list[sres::k_foundry_count];
  for (int i = 0; i < sres::k_foundry_count; ++i)
    list[i] = new res_foundry_t<probe_res>(sres::k_foundry_rows[i].name, sres::k_foundry_rows[i].id);
  res_group group(list, sres::k_foundry_count);

  struct name_case {
    // Matching is on the whole name and its case: "occ_res" is registered, so "Occ_res" is not
    // found, and neither is "hash_dict_res" beside "hash_dict".
    const char* name;
    bool found;
  } names[] = {
      {"binary_list", true},      {"error_list_res", true},  {"split_linear", true}, {"bin_data", true},
      {"hash_dict", true},        {"binary_list_res", false}, {"err_list_res", false}, {"split_linear_res", false},
      {"binary_data_res", false}, {"hash_dict_res", false},  {"Occ_res", false},      {"seqnet_res_gpu", true}, {"w2v_model_res", true},
  };
  for (const auto& c : names) {
    SRes_Resource* out = nullptr;
    EXPECT_EQ(group.create_from_name(c.name, &out), c.found ? 0 : -1) << c.name;
    EXPECT_EQ(out != nullptr, c.found) << c.name;
    if (out) {
      // The objects made here are destroyed by name, and those in the last loop by type id, so
      // both ways of claiming are covered.
      out->set_name(c.name);
      EXPECT_EQ(group.destroy_resource(out), 0) << c.name;
    }
  }
  for (int id : {1, 15, 18, 19, 20, 22, 23, 24, 0, 34, -2}) {
    SRes_Resource* out = nullptr;
    EXPECT_EQ(group.create_from_id(id, &out), -1) << id;
  }
  for (int id : {2, 32, 33}) {
    SRes_Resource* out = nullptr;
    ASSERT_EQ(group.create_from_id(id, &out), 0) << id;
    out->set_type(id);
    EXPECT_EQ(group.destroy_resource(out), 0) << id;
  }
}

TEST(SmallresRegistration, PhoneInventory) {
  EXPECT_STREQ(sres::phone_names[0], "_a");
  EXPECT_EQ(sres::phone_codes[0], 1);
  EXPECT_STREQ(sres::phone_names[106], "a1");
  EXPECT_EQ(sres::phone_codes[106], 107);
  EXPECT_STREQ(sres::phone_names[252], "vn4");
  EXPECT_EQ(sres::phone_codes[252], 253);
  EXPECT_STREQ(sres::phone_names[45], "silv");
  EXPECT_STREQ(sres::phone_names[92], "fil");
  EXPECT_STREQ(sres::phone_names[99], "0");
  EXPECT_STREQ(sres::phone_names[142], "er2");
  std::set<std::string> names;
  for (int p = 0; p < sres::k_phone_count; ++p) {
    // A code is its position plus one: "a1" at position 106 has code 107. Inserting or moving a
    // phone would shift the codes after it.
    EXPECT_EQ(sres::phone_codes[p], p + 1) << p;
    names.insert(sres::phone_names[p]);
  }
  // The set drops repeats, so 253 entries mean that no name occurs twice.
  EXPECT_EQ(names.size(), 253u);  // names are unique

  const auto& maps = sres::phone_maps();
  EXPECT_EQ(maps.name_to_position.at("ao"), 49);  // the English row
  EXPECT_EQ(maps.name_to_position.at("a1"), 106);
  // There is no "er1" in the inventory although "er2" exists, so the tone numbers of a phone
  // cannot be assumed complete.
  EXPECT_EQ(maps.name_to_position.count("er1"), 0u);
  EXPECT_EQ(maps.name_to_position.count("er2"), 1u);
  EXPECT_EQ(maps.code_to_position.at(107), 106);
  // Codes begin at 1, which leaves 0 without a position.
  EXPECT_EQ(maps.code_to_position.count(0), 0u);
  EXPECT_EQ(maps.code_to_position.size(), 253u);
}

TEST(SmallresRegistration, SplitLinearKeys) {
  // Compared letter for letter, so capitals and spelling are part of the key.
  EXPECT_STREQ(sres::split_linear_keys[0], "Score_Range");
  EXPECT_STREQ(sres::split_linear_keys[1], "Case_Count");
  EXPECT_STREQ(sres::split_linear_keys[2], "Var");
  EXPECT_STREQ(sres::split_linear_keys[3], "Coeffients");
}

}  // namespace
