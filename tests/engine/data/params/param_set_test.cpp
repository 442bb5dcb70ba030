/*
 * Checks how parameter values are validated, how a text such as "5|[0,10]" becomes a list of
 * points and ranges, and how entries and sets use that list to take or refuse a new value. The
 * later tests go through set_param_linked, which stores the value and then applies what the
 * configuration ties to it: rule items, setting items and a child unit named after the value. They
 * therefore look at three things: the code returned, the value stored and the items written to
 * other units.
 */
#include "engine/data/params/param_set.h"

#include <gtest/gtest.h>

#include "engine/framework/cfgunit.h"

namespace {

struct check_case {
  const char* text;
  bool ok;
};

// Eight digits pass and nine fail, blanks around the number are ignored, and each number has one
// spelling: no plus sign, no leading zero, no "-0".
TEST(ValueChecks, Int) {
  const check_case cases[] = {
      {"12345678", true}, {"123456789", false}, {"007", false}, {"-0", false}, {"0", true},
      {" 42 ", true},     {"-42", true},        {"-", false},   {"", false},   {"4a", false},
      {"+4", false},      {"1.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_int(c.text), c.ok) << c.text;
  EXPECT_FALSE(is_valid_int(nullptr));
}

TEST(ValueChecks, Float) {
  // Either side of the point may be empty, as in ".5" and "5.", but not both. Zero with a minus
  // sign is refused as "-0" and as "-0.0", and exponents are not read.
  const check_case cases[] = {
      {"99999.999", true}, {"100000", false}, {"1.2345", false}, {".5", true},    {"5.", true},
      {".", false},        {"-0.0", false},   {"-0.5", true},    {"-0.08", false}, {"-.5", true},
      {"05", false},       {"0.05", true},    {"1.2.3", false},  {"-", false},    {"1e3", false},
      {" 2.5 ", true},     {"-3", true},      {"-0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_float(c.text), c.ok) << c.text;
}

TEST(ValueChecks, StringAndUnknownType) {
  EXPECT_TRUE(is_valid_string(" a "));
  EXPECT_FALSE(is_valid_string("   "));
  // The longest text taken has 260 characters.
  EXPECT_TRUE(is_valid_string(std::string(260, 'x').c_str()));
  EXPECT_FALSE(is_valid_string(std::string(261, 'x').c_str()));
  EXPECT_FALSE(is_valid_value(7, "1"));
}

TEST(ValueRules, Syntax) {
  value_rules r;
  // The first piece must be a single value because it becomes the default; a range cannot supply
  // one.
  EXPECT_EQ(parse_rules("[0,10]|5", &r, k_param_int), 23);
  EXPECT_TRUE(r.empty());
  // The empty piece between the two bars is skipped, which leaves two points.
  ASSERT_EQ(parse_rules("5||7", &r, k_param_int), 0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[0]->is_point() && r[1]->is_point());
  EXPECT_EQ(rules_default(r), "5");

  const char* bad[] = {"", "5|[0]", "5|[0,1,2]", "5|[a,1]", "x", "5|[0,10", "5|(1,5.5]"};
  // r still holds the two points of "5||7" here, so the first bad text also shows that a failed
  // parse empties the list.
  for (const char* t : bad) {
    EXPECT_EQ(parse_rules(t, &r, k_param_int), 23) << t;
    EXPECT_TRUE(r.empty()) << t;
  }
  // Null means no rules and succeeds, whereas the empty text above is an error.
  EXPECT_EQ(parse_rules(nullptr, &r, k_param_int), 0);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(parse_rules("1", &r, 9), 23);  // no such type
}

TEST(ValueRules, AcceptAndCloneKeepsBehaviour) {
  struct accept_case {
    int type;
    const char* values;
    const char* value;
    bool ok;
  };
  // Numbers compare by value, so "0.1" accepts "0.10", but the syntax of the type must hold too:
  // "5.0" is no int although 5 lies in [0,10]. Strings compare as text, which puts "c" inside
  // [b,d].
  const accept_case cases[] = {
      {k_param_int, "5|[0,10]", "10", true},   {k_param_int, "5|[0,10]", "11", false},
      {k_param_int, "5|[0,10]", "5.0", false}, {k_param_int, "5|(0,10)", "0", false},
      {k_param_int, "5|(0,10)", "10", false},  {k_param_int, "5|(0,10)", "9", true},
      {k_param_int, "10", "10", true},         {k_param_float, "0.1", "0.10", true},
      {k_param_float, "0.5|(0,1]", "1", true}, {k_param_float, "0.5|(0,1]", "0", false},
      {k_param_string, "a|b", "c", false},     {k_param_string, "a|b", " b ", true},
      {k_param_string, "a|[b,d]", "c", true},  {k_param_string, "a|[b,d)", "d", false},
  };
  for (const auto& c : cases) {
    value_rules r, copy;
    ASSERT_EQ(parse_rules(c.values, &r, c.type), 0) << c.values;
    clone_rules(r, &copy);
    EXPECT_EQ(rules_accept(r, c.value), c.ok) << c.values << " / " << c.value;
    EXPECT_EQ(rules_accept(copy, c.value), c.ok) << c.values << " / " << c.value;
  }
  // An empty list accepts nothing, so an entry without rules refuses values instead of taking them
  // unchecked.
  value_rules none;
  EXPECT_FALSE(rules_accept(none, "1"));
}

TEST(ParamEntry, DefineSetAndCopy) {
  param_entry e;
  ASSERT_EQ(e.define("int", "5|[0,10]", " level "), 0);
  EXPECT_EQ(e.name(), "level");
  EXPECT_EQ(e.value(), "5");
  EXPECT_EQ(e.default_value(), "5");
  EXPECT_EQ(e.set_value("10"), 0);
  EXPECT_EQ(e.set_value("11"), 6);
  EXPECT_EQ(e.set_value("5.0"), 6);
  EXPECT_EQ(e.value(), "10");  // a refused value keeps the previous one

  param_entry copy;
  copy_param_def(e, &copy);
  ASSERT_EQ(copy.rules().size(), 2u);
  EXPECT_NE(copy.rules()[0].get(), e.rules()[0].get());  // own clones
  EXPECT_EQ(copy.set_value("0"), 0);
  EXPECT_EQ(e.value(), "10");

  EXPECT_EQ(e.define("double", "1", "x"), 23);
  EXPECT_EQ(e.define("int", "1", "   "), 23);
  // A bad text keeps the new type and text but no rules: every value is refused afterwards.
  ASSERT_EQ(e.define("float", "[0,1]", "level"), 23);
  EXPECT_EQ(e.value_type(), k_param_float);
  EXPECT_TRUE(e.rules().empty());
  EXPECT_EQ(e.set_value("0.5"), 6);
}

TEST(ParamEntry, GetValueWithoutType) {
  param_entry e;
  std::string out = "x";
  EXPECT_EQ(e.get_value(&out), 0);  // type int until defined
  ASSERT_EQ(e.define("string", "a|b", "s"), 0);
  EXPECT_EQ(e.get_value(&out), 0);
  EXPECT_EQ(out, "a");
}

TEST(ParamSet, SetParamDefaultAndUnknown) {
  param_set s;
  ASSERT_EQ(s.add_param("mode", "string", "a|b"), 0);
  // The text starts with a range, so the definition fails and no entry is left under that name.
  EXPECT_EQ(s.add_param("bad", "int", "[0,1]"), 23);
  EXPECT_EQ(s.params().count("bad"), 0u);
  EXPECT_EQ(s.set_param("mode", " b "), 0);
  EXPECT_EQ(s.params().at("mode").value(), "b");
  // "default" is recognised after trimming but keeps the current value: mode stays "b" although
  // its first point is "a".
  EXPECT_EQ(s.set_param("mode", " default "), 0);
  EXPECT_EQ(s.params().at("mode").value(), "b");
  // The name is still checked when the value is "default".
  EXPECT_EQ(s.set_param("nope", "default"), 35);
  EXPECT_EQ(s.set_param("mode", "c"), 6);

  // add_param replaces an entry of the same name
  ASSERT_EQ(s.add_param("mode", "int", "1|2"), 0);
  EXPECT_EQ(s.params().at("mode").value_type(), k_param_int);
  param_set copy = s;
  EXPECT_EQ(copy.set_param("mode", "2"), 0);
  EXPECT_EQ(s.params().at("mode").value(), "1");
}

// Configuration unit U of an instance with the parameter p's unit "param\p".
class Cascade : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so units and parameters do not carry over. p and x
  // point into the tree under u.
  void SetUp() override {
    p = u.add_child_unit("param", 0)->add_child_unit("p", 0);
    x = u.add_child_unit("x", 0);
  }
  int set(const char* value) { return params.set_param_linked("p", value, &u); }
  std::string item(const char* key, const char* sub) {
    std::string v;
    return u.get_value(key, &v, sub) == 0 ? v : "<none>";
  }

  cfgunit_ini u{"cat", nullptr};
  cfgunit_ini* p = nullptr;
  cfgunit_ini* x = nullptr;
  param_set params;
};

TEST_F(Cascade, NoLinksChangesNothing) {
  ASSERT_EQ(params.add_param("p", "string", "a|b"), 0);
  EXPECT_EQ(set("b"), 0);
  EXPECT_EQ(item("y", "x"), "<none>");
  EXPECT_EQ(params.set_param_linked("p", "a", nullptr), -1);  // missing unit, value stored
  EXPECT_EQ(params.params().at("p").value(), "a");
}

TEST_F(Cascade, RuleFiresOnExactValue) {
  ASSERT_EQ(params.add_param("p", "string", "a|b"), 0);
  // When the value is exactly "a", write 1 to item y of unit x.
  p->put_item("rule", "a:x\\y=1", 0);
  EXPECT_EQ(set("b"), 0);
  EXPECT_EQ(item("y", "x"), "<none>");
  EXPECT_EQ(set("a"), 0);
  EXPECT_EQ(item("y", "x"), "1");
}

TEST_F(Cascade, MalformedRuleAfterValueStored) {
  ASSERT_EQ(params.add_param("p", "string", "a|b"), 0);
  p->put_item("rule", "a x\\y=1", 0);
  // The -1 reports a failed cascade, not a refused value: "b" is already stored. Callers cannot
  // read a nonzero code as "nothing changed".
  EXPECT_EQ(set("b"), -1);
  EXPECT_EQ(params.params().at("p").value(), "b");
  // The condition names "b", the value being set, so that the action is what fails.
  p->put_item("rule", "b:x\\y", 0);  // action without '='
  EXPECT_EQ(set("b"), -1);
  p->put_item("rule", "b:nowhere\\y=1", 0);  // target unit missing
  EXPECT_EQ(set("b"), -1);
}

TEST_F(Cascade, RangeConditionByType) {
  struct range_case {
    const char* type;
    const char* values;
    const char* value;
    bool fires;
  };
  // For int and float, "(0,10]" is a range: 0 is outside, 0.5 and 10 are inside. For a string
  // parameter it is literal text, so "10" does not fire and the value "(0,10]" does. The range
  // [!,~] is there to let both strings through as values.
  const range_case cases[] = {
      {"int", "5|[0,20]", "10", true},           {"int", "5|[0,20]", "0", false},
      {"float", "5|[0,20]", "10", true},         {"float", "5|[0,20]", "0.5", true},
      {"string", "a|[!,~]", "10", false},        {"string", "a|[!,~]", "(0,10]", true},
  };
  for (const auto& c : cases) {
    // Removes the item written by an earlier case, which would otherwise look like a rule that
    // fired.
    u.remove_item("y", "x");
    param_set s;
    ASSERT_EQ(s.add_param("p", c.type, c.values), 0) << c.values;
    p->put_item("rule", "(0,10]:x\\y=1", 0);
    EXPECT_EQ(s.set_param_linked("p", c.value, &u), 0) << c.type << " " << c.value;
    EXPECT_EQ(item("y", "x"), c.fires ? "1" : "<none>") << c.type << " " << c.value;
  }
}

TEST_F(Cascade, NumberedRuleKeys) {
  ASSERT_EQ(params.add_param("p", "string", "a"), 0);
  p->put_item("rule9", "a:x\\k9=1", 0);
  p->put_item("rulea", "a:x\\ka=1", 0);
  // The keys that fire fit a hexadecimal suffix up to c7 (199): c8 is 200 and "200" is 512, and
  // both are ignored.
  p->put_item("rulec7", "a:x\\kc7=1", 0);
  p->put_item("rulec8", "a:x\\kc8=1", 0);
  p->put_item("rule200", "a:x\\k200=1", 0);
  p->put_item("rule09", "a:x\\k09=1", 0);  // leading zero: not a rule key
  EXPECT_EQ(set("a"), 0);
  EXPECT_EQ(item("k9", "x"), "1");
  EXPECT_EQ(item("ka", "x"), "1");
  EXPECT_EQ(item("kc7", "x"), "1");
  EXPECT_EQ(item("kc8", "x"), "<none>");
  EXPECT_EQ(item("k200", "x"), "<none>");
  EXPECT_EQ(item("k09", "x"), "<none>");
}

TEST_F(Cascade, SettingsCopyTheValue) {
  ASSERT_EQ(params.add_param("p", "int", "1|[0,100]"), 0);
  p->put_item("setting", "x\\y", 0);
  // Blanks around the target are trimmed and the empty piece after the bar is skipped.
  p->put_item("setting3", " x\\z | ", 0);
  EXPECT_EQ(set("42"), 0);
  EXPECT_EQ(item("y", "x"), "42");
  EXPECT_EQ(item("z", "x"), "42");
  p->put_item("setting9", "gone\\y", 0);
  // A setting with a missing unit gives 34, where a rule with a missing unit gives -1; the new
  // value is stored in both cases.
  EXPECT_EQ(set("43"), 34);
  EXPECT_EQ(params.params().at("p").value(), "43");
}

TEST_F(Cascade, ValueUnitRedefinesParameter) {
  ASSERT_EQ(params.add_param("p", "string", "a|b"), 0);
  ASSERT_EQ(params.add_param("q", "string", "x|y"), 0);
  static_cast<cfgunit_ini*>(u.find_child("param"))->add_child_unit("q", 0);
  cfgunit_ini* b = p->add_child_unit("b", 0);
  // Each key in the value's unit is the path of a target unit, and the braces hold the items to
  // write there. Writing "value" into the unit of q also rebuilds the entry q from "c|d".
  b->put_item("param\\q", "{value=c|d}", 0);
  b->put_item("x", "{k1 = 1; k2=2}", 0);
  EXPECT_EQ(set("b"), 0);
  EXPECT_EQ(item("value", "param\\q"), "c|d");
  EXPECT_EQ(item("k1", "x"), "1");
  EXPECT_EQ(item("k2", "x"), "2");
  const param_entry& q = params.params().at("q");
  EXPECT_EQ(q.value(), "c");
  EXPECT_EQ(q.values_text(), "c|d");
  // "x" was valid under the old list "x|y", so the refusal shows that the rules were replaced
  // along with the value.
  EXPECT_EQ(params.set_param("q", "x"), 6);
  EXPECT_EQ(params.set_param("q", "d"), 0);

  // Setting "default" runs no cascade.
  u.remove_item("k1", "x");
  EXPECT_EQ(set("default"), 0);
  EXPECT_EQ(item("k1", "x"), "<none>");
}

TEST_F(Cascade, MalformedValueUnitPieces) {
  ASSERT_EQ(params.add_param("p", "string", "a|b"), 0);
  struct piece_case {
    const char* key;
    const char* value;
  };
  // In order: an empty piece, a piece without '=', a piece with two, and a well-formed piece for a
  // unit that does not exist.
  const piece_case cases[] = {{"x", "{;}"}, {"x", "{k}"}, {"x", "{k=1=2}"}, {"missing", "{k=1}"}};
  for (const auto& c : cases) {
    // Starts each case with a new unit, so that one bad item alone causes the code.
    p->remove_child("b");
    p->add_child_unit("b", 0)->put_item(c.key, c.value, 0);
    EXPECT_EQ(set("b"), 23) << c.key << " " << c.value;
  }
}

}  // namespace
