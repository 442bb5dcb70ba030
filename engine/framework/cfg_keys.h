#pragma once
// The register step of the engine's configuration. Every configuration section a module reads is
// one options record whose register_keys names each of its keys once: the key, the field it
// fills and a one-line meaning (an optional key also its default). The configuration reader
// (cfghelper_global::load_cfg_vars) builds the module's list from those registrations at every
// load and reads, checks and reports from it, so no key is declared anywhere else.
//
//   struct frame_affine_options {  // [mfcc_off_cmn\frame_affine]
//     float scale = 1.0f;
//     void register_keys(cfg_keys k) {
//       k.add_optional("scale", &scale, 1.0f, "every frame value is multiplied by it (1: off)");
//     }
//   };
//   ...  frame_affine.register_keys(k.in("frame_affine"));
//
// A view (cfg_keys) carries the section path the keys belong to, a suffix appended to each key
// (a record registered twice under one section, as the "_snr" twin of a VAD set) and the rule a
// field goes through before its read; in, key_suffix and with_reset give narrower views of one
// list. Registration order is reading order.
//
// A group is a record whose section holds the value every item starts from, with one record per
// item whose own section may override it (add_group). Its items are listed again before each of
// its keys is read, so a table of records that points into its owner is rebuilt there.
//
// A key also says what its value must be (the check add answers: at_least, within, not_empty,
// one_of, each_one_of, plain_name, each_plain_name, free_text, numbers; a float or double is always
// a finite number), and a view may
// name the sub-module (or strategy) that owns its keys (owned_by). Once a load has read every key,
// the reader checks the values of the module's own keys and of the keys whose owner a list key
// (lists_owners: the module's sub-module chain, say) names; a record of a sub-module that does not
// run is read but not checked, so its section may hold what it always has.
//
//   k.add("beam_thre", &beam_thre, "the search beam (natural log)").at_least(0);
//   mlp_ac_ftr.register_keys(keys.in("mlp_ac_ftr").owned_by("mlp_ac_ftr"));
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// What a field goes through before its key is read. Each module keeps the rule its reader has
// always had; the rule only shows when a value text is empty or a load stops at a missing key.
enum class cfg_reset : unsigned char {
  none,     // the field keeps its value until its key is found
  numbers,  // a number or bool becomes 0 / false first (a text keeps its value)
  texts,    // a text becomes empty first (a number or bool keeps its value)
};

// A double is read exactly as its text writes it, and a 64-bit or size count as a whole number; the
// value of each of these (and of an int whose rule is whole) must be written whole as a number of
// its kind: "0.3abc" or "1e9" for a count is refused, never read as a part of it (cfg_bad_text).
using cfg_field = std::variant<std::string*, int*, float*, bool*, double*, std::int64_t*, std::size_t*>;
using cfg_value = std::variant<std::string, int, float, bool, double, std::int64_t, std::size_t>;

// What a key's value must be. A number's bounds hold for a number field of every kind, and for a text
// field, which must then be a number; names are compared as they are written.
struct cfg_rule {
  enum class kind : unsigned char {
    any,        // every value (a float still a finite number)
    at_least,   // low or more
    within,     // from low to high
    not_empty,  // a text that is not empty (a resource or tree name the owner needs)
    one_of,     // one of names
    plain_name, // a name with no path in it: no '/', '\\' or ".." (empty when not required)
    free_text,  // every text (words a text is searched for): the rule says so
    numbers,    // a text listing numbers, '|' between them, each from low to high
  };
  kind what = kind::any;
  double low = 0, high = 0;
  std::vector<std::string> names;
  bool whole = false;  // a text's number is a whole number written in decimal digits (a count)
  bool list = false;      // one_of, plain_name: every '|'-separated name of the text (spaces trimmed) keeps it
  bool sets = false;      // numbers: each '|'-separated part lists numbers separated by ','
  bool required = false;  // plain_name, numbers: not empty
};

// The names of a '|'-separated list, each trimmed of spaces; empty names are left out.
std::vector<std::string> cfg_list_names(const std::string& list);

// The extra names, then the name of each row of a name table (a module's sub-module table: rows
// with a name member), for one_of or each_one_of.
template <class Rows>
std::vector<std::string> cfg_row_names(const Rows& rows, std::initializer_list<const char*> extra = {}) {
  std::vector<std::string> out(extra.begin(), extra.end());
  for (const auto& row : rows) out.emplace_back(row.name);
  return out;
}

// One registered key.
struct cfg_key {
  std::string section;  // section path below a unit, parts separated by '\\'
  std::string name;     // compared without regard to ASCII case
  cfg_field field;
  const char* meaning = "";
  cfg_reset reset = cfg_reset::none;
  bool optional = false;   // may be absent: the field then keeps fallback
  bool elsewhere = false;  // read by other code (note): known to the check, not read here; a
                           // name ending in '*' stands for every name it begins
  cfg_value fallback;
  int group = -1;  // the group the key belongs to, or -1
  int place = 0;   // the key's place among its group's keys
  cfg_rule rule;
  // The sub-modules (or strategies) that own the key, names separated by '|'; empty: the module.
  std::string owner;
  bool lists_owners = false;  // a text whose '|'-separated names are what runs (lists_owners)
};

// The whole number text writes in decimal digits (a leading minus at most, nothing else), or false
// (also past 64 bits). A count kept as a text is checked (cfg_check::whole) and read with it.
bool cfg_whole_number(const std::string& text, std::int64_t* value);

// The field's value as a line shows it: a text in double quotes, a bool as true or false, a double
// as the shortest text that reads back as it.
std::string cfg_value_text(const cfg_field& field);

// Sets the field from a value text as the readers do: a text as it is; an empty text leaves a
// number or bool alone; an int by strtol, a float or double by strtod, a bool by scom's rule, a
// 64-bit or size count only when the text is a whole number (else left alone).
void cfg_set_from_text(const cfg_field& field, const std::string& text);

// Whether the key's value must be written whole as a number (a double, a 64-bit or size count, an
// int whose rule is whole): its check is on the text a unit writes (cfg_bad_text).
bool cfg_checks_text(const cfg_key& key);

// For such a key, "" when the text a unit writes is a number of the field's kind that keeps the
// key's rule (a finite number all through, a whole number for a count), else
// "<key> = \"<text>\": <why>".
std::string cfg_bad_text(const cfg_key& key, const std::string& text);

// "" when the value of field (key's own, or an item's field of key's group) keeps key's rule,
// else "<key> = <value>: <why>" (a text value in double quotes).
std::string cfg_bad_value(const cfg_key& key, const cfg_field& field);

// One item of a group: the section its own values are in and its fields in the group's key order.
struct cfg_item_fields {
  std::string section;
  std::vector<cfg_field> fields;
};

// The list a load is read from.
struct cfg_registry {
  std::vector<cfg_key> keys;
  std::vector<std::function<std::vector<cfg_item_fields>()>> groups;  // lists a group's items

  // The registered key of that section and name (a note's pattern included), or null.
  const cfg_key* find(const std::string& section, const std::string& name) const;
  // Whether a key's name (or a note's pattern) stands for name.
  static bool names(const cfg_key& k, const std::string& name);
};

// The rule of the key just registered (cfg_keys::add answers it); each call replaces the rule.
class cfg_check {
 public:
  cfg_check(cfg_registry* registry, std::size_t index) : registry_(registry), index_(index) {}
  // A count, size or length: low or more.
  const cfg_check& at_least(double low) const;
  // A probability, share, threshold or enumeration by number: from low to high.
  const cfg_check& within(double low, double high) const;
  // A count kept as a text: besides its bounds, a whole number (cfg_whole_number); "1e9" or
  // "2.5" is refused. Call after at_least or within.
  const cfg_check& whole() const;
  // A name the owner cannot do without.
  const cfg_check& not_empty() const;
  // An enumeration by name.
  const cfg_check& one_of(std::initializer_list<const char*> names) const;
  const cfg_check& one_of(std::vector<std::string> names) const;
  // A list of names separated by '|' (a sub-module chain, say): each one of names; an empty
  // list passes.
  const cfg_check& each_one_of(std::vector<std::string> names) const;
  // A name looked up where a path could be made of it (a resource entry, a file): empty or a
  // name without '/', '\\' or "..", so a configuration cannot point outside its package. After
  // not_empty, the name must also be given.
  const cfg_check& plain_name() const;
  // A list of names separated by '|' (the features a score reads, say), none of which may make
  // a path: each name without '/', '\\' or ".."; an empty list passes.
  const cfg_check& each_plain_name() const;
  // A text whose every value is valid (words or phrases a paper is searched for): said so.
  const cfg_check& free_text() const;
  // Numbers kept as one text, '|' between them (a value per output section of a network, say):
  // at least one, each a number from low to high. After whole(), each a whole number; after
  // sets(), each '|'-separated part itself numbers separated by ',' (at least one); after
  // or_empty(), the empty text (no numbers at all) passes too.
  const cfg_check& numbers(double low, double high) const;
  const cfg_check& sets() const;
  const cfg_check& or_empty() const;
  // The value lists what runs: the sub-modules or strategies whose records are checked.
  const cfg_check& lists_owners() const;

 private:
  cfg_key& key() const { return registry_->keys[index_]; }
  cfg_registry* registry_;
  std::size_t index_;
};

class cfg_keys {
 public:
  explicit cfg_keys(cfg_registry* registry) : registry_(registry) {}

  // The view of a child section ("a" in "x" is "x\\a"; in the root view, "a").
  cfg_keys in(const std::string& section) const;
  // The view whose keys carry suffix after their names.
  cfg_keys key_suffix(const std::string& suffix) const;
  // The view whose fields go through rule before their reads.
  cfg_keys with_reset(cfg_reset rule) const;
  // The view whose keys belong to the sub-modules (or strategies) owner names ('|' between
  // names): their values are checked only when one of them runs.
  cfg_keys owned_by(const std::string& owner) const;

  // A required key: a load stops at it when no unit holds it.
  template <class T>
  cfg_check add(const char* key, T* field, const char* meaning) const {
    return push(key, cfg_field(field), meaning, false, cfg_value());
  }
  // An optional key: its field is set to fallback before the read and keeps it when no unit
  // holds the key.
  template <class T, class D>
  cfg_check add_optional(const char* key, T* field, D fallback, const char* meaning) const {
    static_assert(std::is_convertible_v<D, T>, "the default has the field's type");
    return push(key, cfg_field(field), meaning, true, cfg_value(std::in_place_type<T>, T(fallback)));
  }

  // A key of this view's section that other code reads (a settings family of a sub-module, say):
  // the check knows it, the reader leaves it alone. A trailing '*' covers every name it begins.
  void note(const char* key, const char* meaning) const;

  // A group in this view's section: defaults registers the group's keys (R::register_keys, a
  // record without child sections), items() lists (section, record) pairs of type R* whose fields
  // start as the group's value and take what their own sections hold. With no items a key is
  // required in the group's section; with items it may be missing there when every item's
  // section has it. Answers the group's view (its notes hold for the items' sections too).
  template <class R, class Items>
  cfg_keys add_group(R* defaults, Items items) const {
    const int g = static_cast<int>(registry_->groups.size());
    registry_->groups.push_back([items, suffix = suffix_]() {
      std::vector<cfg_item_fields> out;
      for (const auto& [section, record] : items()) {
        cfg_registry scratch;
        record->register_keys(cfg_keys(&scratch).key_suffix(suffix));
        cfg_item_fields item{section, {}};
        for (const cfg_key& k : scratch.keys) item.fields.push_back(k.field);
        out.push_back(std::move(item));
      }
      return out;
    });
    cfg_keys view = *this;
    view.group_ = g;
    defaults->register_keys(view);
    return view;
  }

  const std::string& section() const { return section_; }

 private:
  cfg_check push(const char* key, cfg_field field, const char* meaning, bool optional, cfg_value fallback,
                 bool elsewhere = false) const;

  cfg_registry* registry_;
  std::string section_;
  std::string suffix_;
  std::string owner_;
  cfg_reset reset_ = cfg_reset::none;
  int group_ = -1;
};
