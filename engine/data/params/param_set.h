#pragma once
// Parameter records of the control module: a parameter has a value type, an allowed-values text
// compiled into value rules, a default and a current value; a param_set maps names to them.
// The parameter store hangs one set on every category node, and every instance owns one.
//
// Allowed-values text: parts separated by '|'. A part "[lo,hi]" (either bracket may be '(' or
// ')' for an open bound) is a range; any other part is one allowed value. The first part may not
// be a range; the first value is the default. "a|b|c", "5|[0,10]", "0.5|(0,1]".
#include <map>
#include <memory>
#include <string>
#include <vector>

class cfgunit;

// Value types.
enum param_value_type : int {
  k_param_string = 0,
  k_param_int = 1,
  k_param_float = 2,
};

// Value checks on a text (null is refused; blanks around the value are ignored).
// string: 1 to 260 bytes. int: optional '-', 1 to 8 digits without a leading 0 ("0" alone, not
// "-0"). float: optional '-', at most 5 integer digits (no leading 0 unless alone; may be empty
// when a fraction follows), optional '.', at most 3 fraction digits; "." and negative zero are
// refused.
bool is_valid_string(const char* text);
bool is_valid_int(const char* text);
bool is_valid_float(const char* text);
// The check of that type; false for any other type.
bool is_valid_value(int type, const char* text);

class valuerule_unit_base {
 public:
  explicit valuerule_unit_base(int type) : type_(type) {}
  virtual ~valuerule_unit_base() = default;                        // 0
  virtual bool check(std::string value) const;                     // 1: the base accepts nothing
  virtual int value_type() const { return type_; }                 // 2
  virtual valuerule_unit_base* clone() const = 0;                  // 3
  // True for a valuerule_unit_point (decided without run-time type information, which does not
  // cross libraries).
  bool is_point() const { return point_; }

 protected:
  valuerule_unit_base(int type, bool point) : type_(type), point_(point) {}
  int type_;
  bool point_ = false;
};

// One allowed value: strings equal after trimming, ints equal as integers (automatic base),
// floats equal as 32-bit floats.
class valuerule_unit_point : public valuerule_unit_base {
 public:
  valuerule_unit_point(int type, std::string point) : valuerule_unit_base(type, true), point_(std::move(point)) {}
  bool check(std::string value) const override;
  valuerule_unit_base* clone() const override { return new valuerule_unit_point(*this); }
  virtual const std::string& point_text() const { return point_; }  // 4

 private:
  std::string point_;
};

// A range: ints as integers (automatic base), floats as 32-bit floats, strings compared byte-wise.
class valuerule_unit_interval : public valuerule_unit_base {
 public:
  valuerule_unit_interval(int type, std::string lower, std::string upper, bool lower_open, bool upper_open)
      : valuerule_unit_base(type), lower_(std::move(lower)), upper_(std::move(upper)),
        lower_open_(lower_open), upper_open_(upper_open) {}
  bool check(std::string value) const override;
  valuerule_unit_base* clone() const override { return new valuerule_unit_interval(*this); }

  const std::string& lower() const { return lower_; }
  const std::string& upper() const { return upper_; }
  bool lower_open() const { return lower_open_; }
  bool upper_open() const { return upper_open_; }

 private:
  std::string lower_;
  std::string upper_;
  bool lower_open_;
  bool upper_open_;
};

using value_rules = std::vector<std::unique_ptr<valuerule_unit_base>>;

// Compiles an allowed-values text for a value type into rules (the list is emptied first).
// A null text leaves the list empty: 0. A malformed text: the list stays empty, 23.
int parse_rules(const char* text, value_rules* rules, int type);
// True when some rule takes the value as valid for its type and its check accepts it.
bool rules_accept(const value_rules& rules, const char* value);
// The first rule's point text when the first rule is a point, else empty.
std::string rules_default(const value_rules& rules);
// Clones every rule of source into target (emptied first).
void clone_rules(const value_rules& source, value_rules* target);

class param_entry {
 public:
  param_entry() = default;
  param_entry(const param_entry& other);
  param_entry& operator=(const param_entry& other);
  param_entry(param_entry&&) noexcept = default;
  param_entry& operator=(param_entry&&) noexcept = default;
  ~param_entry() = default;

  // Defines the parameter: type name "string", "int" or "float"; the allowed-values text is kept
  // and compiled; default and current value become the first allowed value. 0, or 23 for a bad
  // name, type name or text (a bad text leaves the new type and text without rules).
  int define(const char* type_name, const char* values, const char* name);
  // The value (trimmed) becomes current when it is valid for the type and allowed: 0; else 6
  // and the previous value stays.
  int set_value(const char* value);
  // The current value: 0; for an entry without a type an empty text and 35.
  int get_value(std::string* out) const;

  const std::string& name() const { return name_; }
  int value_type() const { return type_; }
  const std::string& values_text() const { return values_; }
  const value_rules& rules() const { return rules_; }
  const std::string& default_value() const { return default_; }
  const std::string& value() const { return value_; }

 private:
  std::string name_;
  int type_ = k_param_int;
  std::string values_;
  value_rules rules_;
  std::string default_;
  std::string value_;
};

// Copies every field of source into target; the target gets its own clones of the rules.
void copy_param_def(const param_entry& source, param_entry* target);

// The type name of a value type ("string", "int", "float"), or null for any other code.
const char* param_type_name(int type);

class param_set {
 public:
  param_set() = default;
  param_set(const param_set&) = default;
  param_set& operator=(const param_set&) = default;
  virtual ~param_set();

  // 0 and the entry, or 35 when no parameter has that name (entry left alone).
  int find_param(const char* name, param_entry** entry);
  // Unknown name 35. The value is trimmed; "default" keeps the parameter (0); otherwise
  // param_entry::set_value.
  int set_param(const char* name, const char* value);
  // set_param, then (when a value was stored) the links of the parameter in unit run with the
  // trimmed value (apply_param_links) and give the result.
  int set_param_linked(const char* name, const char* value, cfgunit* unit);
  // Defines a new entry and stores it under its name, replacing one of that name; a failure (23)
  // leaves the set unchanged.
  int add_param(const char* name, const char* type_name, const char* values);

  std::map<std::string, param_entry>& params() { return params_; }
  const std::map<std::string, param_entry>& params() const { return params_; }

 private:
  std::map<std::string, param_entry> params_;
};

// Setting cascade of a parameter that just took value in the instance's configuration unit U
// (its unit "param\<name>"): rules ("rule", rule0 .. rulec7: "cond:path\item=value"), settings
// ("setting", setting0 .. setting9: "path\item" receives the value) and the child unit named
// like the value (items "unit path" = "{key=value;...}"; a "param\<p>" unit's "value" piece
// redefines p). 0; -1 for missing arguments or a malformed or failed rule; 34 for a failed
// setting target; 23 for a malformed or failed value-unit piece.
int apply_param_links(const char* value, cfgunit* unit, param_set* set, const char* name);
// A range condition "[lo,hi]" (brackets as in allowed values) that holds for the value of an int
// or float entry; false for strings and anything malformed.
bool rule_condition_holds(const char* condition, const char* value, const param_entry& entry);
// Defines the parameter named after the first '\' of path anew with its current type and the
// given allowed-values text; a failure is not reported.
void redefine_param(const char* path, param_set* set, const char* values);
