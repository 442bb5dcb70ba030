// The configs' JSON fields read with their checks: every kind's refusal naming the file, the
// field and the rule; a field that may be left out missing or null keeping its value; files that
// are no JSON, or of another kind than asked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/nn/xfmr/json_fields.h"

namespace {

TEST(JsonFields, ReadsEachKindAndRefusesNamingTheFileTheFieldAndTheRule) {
  const std::string text =
      "{\"n\": 12, \"big\": 5000, \"x\": 1e-5, \"s\": \"gelu\", \"on\": true, \"list\": [1, 2, 3], \"bad_list\": [1, "
      "\"a\"], \"empty\": [], \"nothing\": null, \"half\": 2.5}";
  rapidjson::Document d;
  std::string error;
  ASSERT_TRUE(xfmr::parse_json(text, "config.json", false, &d, &error)) << error;
  // The reader keeps the address of error, so a refusal from a read made through f lands in the
  // string the test inspects.
  const xfmr::json_fields f{d, "config.json", &error};
  int n = 0;
  double x = 0;
  std::string s;
  bool on = false;
  std::vector<int> list;
  EXPECT_TRUE(f.integer("n", 1, 64, &n));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(f.number("x", &x));
  // Exact equality holds because the parsed 1e-5 has to be the same double as the literal.
  EXPECT_EQ(x, 1e-5);
  EXPECT_TRUE(f.text("s", &s));
  EXPECT_EQ(s, "gelu");
  EXPECT_TRUE(f.boolean("on", &on));
  EXPECT_TRUE(on);
  // The two numbers bound the values, both ends included: the list holds 1 and 3 themselves.
  EXPECT_TRUE(f.int_list("list", 1, 3, &list));
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(f.one_of("s", {"relu", "gelu"}));

  // The lambdas capture by reference and run only when the loop below calls them, so they share n,
  // x, s, on, list and error with the reads above.
  struct row {
    const char* what;
    std::function<bool()> read;
    // A part of the message, looked for anywhere in it, so a row may stop early, as the null one
    // does before the range.
    const char* says;
  } rows[] = {
      {"missing", [&] { return f.integer("heads", 1, 8, &n); }, "config.json: heads is missing"},
      {"above its bound", [&] { return f.integer("big", 1, 4096, &n); }, "config.json: big must be an integer in 1 .. 4096"},
      {"not whole", [&] { return f.integer("half", 0, 9, &n); }, "config.json: half must be an integer in 0 .. 9"},
      {"required and null", [&] { return f.integer("nothing", 0, 9, &n); }, "config.json: nothing must be an integer"},
      {"a text for a number", [&] { return f.number("s", &x); }, "config.json: s must be a number"},
      {"a number for a flag", [&] { return f.boolean("n", &on); }, "config.json: n must be true or false"},
      {"a number for a text", [&] { return f.text("n", &s); }, "config.json: n must be a string"},
      {"another value", [&] { return f.one_of("s", {"relu"}); }, "config.json: s is \"gelu\"; only \"relu\" is supported"},
      {"not a list", [&] { return f.int_list("n", 0, 99, &list); }, "config.json: n must be a list of integers"},
      {"an empty list", [&] { return f.int_list("empty", 0, 99, &list); }, "config.json: empty must be a list of integers"},
      {"a list holding a text", [&] { return f.int_list("bad_list", 0, 99, &list); },
       "config.json: bad_list must hold integers in 0 .. 99"},
      {"a required list missing", [&] { return f.int_list("none", 0, 99, &list); }, "config.json: none is missing"},
  };
  for (const row& r : rows) {
    // Without this a message left by the row before could satisfy the search.
    error.clear();
    EXPECT_FALSE(r.read()) << r.what;
    EXPECT_NE(error.find(r.says), std::string::npos) << r.what << ": " << error;
  }
}

TEST(JsonFields, AFieldThatMayBeLeftOutKeepsItsValueWhenMissingOrNull) {
  rapidjson::Document d;
  std::string error;
  ASSERT_TRUE(xfmr::parse_json("{\"nothing\": null, \"n\": \"7\"}", "x.json", false, &d, &error)) << error;
  const xfmr::json_fields f{d, "x.json", &error};
  // One name is not in the text at all, the other is there with null; both count as left out.
  for (const char* name : {"absent", "nothing"}) {
    // Declared inside the loop and set to values other than zero or empty, so a reader that reset
    // its target would show for either name.
    int n = 3;
    double x = 0.5;
    bool on = true;
    std::string s = "kept";
    // The last argument, false, makes the field optional. The chain stops at the first read that
    // fails, so the message printed is that read's.
    EXPECT_TRUE(f.integer(name, 0, 9, &n, false) && f.number(name, &x, false) && f.boolean(name, &on, false) &&
                f.text(name, &s, false) && f.one_of(name, {"gelu"}, false))
        << name << ": " << error;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(x, 0.5);
    EXPECT_TRUE(on);
    EXPECT_EQ(s, "kept");
  }
  int n = 3;
  EXPECT_FALSE(f.integer("n", 0, 9, &n, false));  // given, but not a number
  // A refused read leaves its target alone too.
  EXPECT_EQ(n, 3);
  // A value that is not an object has no fields.
  rapidjson::Document list;
  ASSERT_TRUE(xfmr::parse_json("[1]", "modules.json", true, &list, &error)) << error;
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // find has to answer null by itself here, since a member lookup on a list breaks rapidjson's own
  // precondition.
  EXPECT_EQ((xfmr::json_fields{list, "modules.json", &error}.find("type")), nullptr);
}

TEST(JsonFields, RefusesTextThatIsNoJsonOrOfAnotherKind) {
  struct row {
    const char* text;
    // Whether a list may stand at the top: the same text, [1, 2], is refused with false and read
    // with true.
    bool lists_too;
    const char* says;  // empty: read
  } rows[] = {
      {"{\"hidden_size\": ", false, "config.json: not JSON ("},
      {"", false, "config.json: not JSON ("},
      {"{\"a\": 1} trailing", false, "config.json: not JSON ("},
      {"[1, 2]", false, "config.json: not a JSON object"},
      {"\"text\"", true, "config.json: neither a JSON object nor a list"},
      {"[1, 2]", true, ""},
      {"{}", false, ""},
  };
  for (const row& r : rows) {
    rapidjson::Document d;
    std::string error;
    // An empty says means the parse should succeed. The search below then passes by itself, as an
    // empty string is found in any text.
    EXPECT_EQ(xfmr::parse_json(r.text, "config.json", r.lists_too, &d, &error), *r.says == '\0') << r.text;
    EXPECT_NE(error.find(r.says), std::string::npos) << r.text << ": " << error;
  }
}

}  // namespace
