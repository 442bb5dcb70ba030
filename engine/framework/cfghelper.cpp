/*
 * Reads a module's configuration from up to three units into registered fields, checks the values
 * and reports what is in effect. The free functions at the top turn one unit's items into typed
 * values; the cfghelper_global methods apply them to the stored units, and the first unit that
 * holds a key wins. load_cfg_vars drives the sequence: it builds the registry, logs unknown keys,
 * fills the fields, validates them and logs the result. The checks and reports search the same
 * units again, so these must stay valid throughout the load.
 */
#include "engine/framework/cfghelper.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"

namespace {

// Ignores case and stops at the first match, so of a key written twice in one section the first
// value counts. The pointer refers into items and lasts only as long as that list is unchanged.
const std::string* find_item(const cfg_item_list& items, const char* name) {
  if (!name) return nullptr;
  for (const auto& [k, v] : items)
    if (strcasecmp(k.c_str(), name) == 0) return &v;
  return nullptr;
}

// A null path means the unit itself, while an empty path still goes to find_child. cfg_read_unit
// passes null for an empty section.
cfgunit* unit_at(const char* path, cfgunit* unit) {
  if (!unit) return nullptr;
  return path ? unit->find_child(path) : unit;
}

// Collects the section's items afresh at each call and hands them to convert, whose 0 means that
// the key was found. A section that does not exist or has no items gives false, the same answer as
// an absent key.
template <class T, class F>
bool read_typed(const char* path, const char* name, cfgunit* unit, T* target, F convert) {
  cfgunit* u = unit_at(path, unit);
  cfg_item_list items;
  if (!u || cfg_collect_items(u, &items) != 0) return false;
  return convert(items, name, target) == 0;
}

}  // namespace

// Appends to items without clearing it. An item without a value becomes an empty text, so a key
// written with no value still counts as present for the readers below.
int cfg_collect_items(cfgunit* unit, cfg_item_list* items) {
  if (!unit || !items || unit->item_count() == 0) return -1;
  for (int i = 0; i < unit->item_count(); ++i) {
    const cfg_item* it = unit->item_at(i);
    if (it) items->emplace_back(it->key, it->has_value ? it->value : std::string());
  }
  return 0;
}

// A key with an empty value answers 0 but leaves text as it was; the std::string form of
// cfg_read_var copies the empty text instead.
int cfg_item_text(const cfg_item_list& items, const char* name, std::string* text) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && text) *text = *v;
  return 0;
}

int cfg_item_int(const cfg_item_list& items, const char* name, int* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  // Base 0 lets the text choose its base: "0x10" gives 16, "010" gives 8 and "12" gives 12.
  if (!v->empty() && value) *value = static_cast<int>(std::strtol(v->c_str(), nullptr, 0));
  return 0;
}

int cfg_item_float(const cfg_item_list& items, const char* name, float* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && value) *value = static_cast<float>(std::strtod(v->c_str(), nullptr));
  return 0;
}

int cfg_item_bool(const cfg_item_list& items, const char* name, bool* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && value) *value = scom::str_to_bool(v->c_str());
  return 0;
}

// This form also serves fields of other types: validate and cfg_read_unit use it to get the raw
// text of a number, and holder_of to learn whether a key is there at all.
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::string* target) {
  // A text target takes an empty value too.
  return read_typed(path, name, unit, target, [](const cfg_item_list& items, const char* n, std::string* t) {
    const std::string* v = find_item(items, n);
    if (!v) return -1;
    if (t) *t = *v;
    return 0;
  });
}

bool cfg_read_var(const char* path, const char* name, cfgunit* unit, int* target) {
  return read_typed(path, name, unit, target, cfg_item_int);
}
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, float* target) {
  return read_typed(path, name, unit, target, cfg_item_float);
}
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, bool* target) {
  return read_typed(path, name, unit, target, cfg_item_bool);
}

namespace {

// The item converted as cfg_set_from_text converts it.
template <class T>
int cfg_item_number(const cfg_item_list& items, const char* name, T* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  // A count that is not a whole number leaves the field alone, yet the key still counts as found.
  // Its text is refused later, when the values are checked.
  if (value) cfg_set_from_text(cfg_field(value), *v);
  return 0;
}

}  // namespace

bool cfg_read_var(const char* path, const char* name, cfgunit* unit, double* target) {
  return read_typed(path, name, unit, target, cfg_item_number<double>);
}
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::int64_t* target) {
  return read_typed(path, name, unit, target, cfg_item_number<std::int64_t>);
}
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::size_t* target) {
  return read_typed(path, name, unit, target, cfg_item_number<std::size_t>);
}

// ---- shared variables --------------------------------------------------------------------------------

void cfghelper_global::set_units(cfgunit* a, cfgunit* b, cfgunit* c) {
  // The pointers are borrowed: nothing here copies or frees the units, and the readers and reports
  // below go back to them. Each may be null and is then skipped.
  unit_a = a;
  unit_b = b;
  unit_c = c;
}

// Tries unit_c, then unit_b, then unit_a, so a key in c overrides the same key in the other two.
// An empty value ends the search as well: with "x" empty in c and 5 in a, an int x keeps the value
// it had before the read.
template <class T>
bool cfghelper_global::read_in_units(const char* section, const char* key, T* dest) {
  for (cfgunit* u : {unit_c, unit_b, unit_a})
    if (u && cfg_read_var(section, key, u, dest)) return true;
  return false;
}

// The module readers read every value type.
template bool cfghelper_global::read_in_units(const char*, const char*, std::string*);
template bool cfghelper_global::read_in_units(const char*, const char*, int*);
template bool cfghelper_global::read_in_units(const char*, const char*, float*);
template bool cfghelper_global::read_in_units(const char*, const char*, bool*);
template bool cfghelper_global::read_in_units(const char*, const char*, double*);
template bool cfghelper_global::read_in_units(const char*, const char*, std::int64_t*);
template bool cfghelper_global::read_in_units(const char*, const char*, std::size_t*);

// Takes the key before the section, the reverse of read_in_units.
bool cfghelper_global::find_cfg_var(const char* key, const char* section, std::string* dest) {
  return read_in_units(section, key, dest);
}

// Answers the invalid_config code with or without a logger, so a caller can return the result
// directly. The tag in the line follows the section's depth: "res" logs reg_cfg_var1, a path with
// a backslash in it logs reg_cfg_var2.
int cfghelper_global::missing(const char* section, const char* key) {
  if (scom::module_logger())
    log_error("%s::cfghelper::%s cannot find cfg \"%s\" - \"%s\"", module_name.c_str(),
              section && std::strchr(section, '\\') ? "reg_cfg_var2" : "reg_cfg_var1", section, key);
  return scom::ret_code(scom::ec::invalid_config);
}

namespace {

// Gives a field what it has before its key is read: an optional key's default, or the rule's
// empty value.
void prepare(const cfg_key& k) {
  std::visit(
      [&](auto* dest) {
        using T = std::remove_pointer_t<decltype(dest)>;
        // The default takes precedence over the reset rule: an optional key gets its fallback
        // whatever k.reset says.
        if (k.optional) {
          *dest = std::get<T>(k.fallback);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // A text under the numbers rule, like a number under the texts rule, passes through
          // untouched and keeps what it held before the load.
          if (k.reset == cfg_reset::texts) dest->clear();
        } else if (k.reset == cfg_reset::numbers) {
          *dest = T{};
        }
      },
      k.field);
}

// Copies the value of one field into another of the same type.
void copy_field(const cfg_field& from, const cfg_field& to) {
  // std::get throws when the two fields hold different pointer types, so an item's record must
  // register the same types in the same order as its group's defaults.
  std::visit(
      [&](auto* dest) {
        using P = decltype(dest);
        *dest = *std::get<P>(from);
      },
      to);
}

bool same_text(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Appends section to sections unless it is there already.
void add_section(std::vector<std::string>* sections, const std::string& section) {
  // Case is ignored, so "res" and "RES" become one entry, spelled as it was first added. Otherwise
  // unknown_keys could report the same key twice.
  for (const std::string& s : *sections)
    if (same_text(s, section)) return;
  sections->push_back(section);
}

}  // namespace

// Fills the fields in registration order. A group's key is read into the shared record first, then
// copied to each item, whose own section may replace it. With rec_paper_name = a in flow_msg and b
// in one item's section, that item ends with b and the others with a.
int cfghelper_global::read_registered(const cfg_registry& registry) {
  auto read = [this](const std::string& section, const std::string& key, const cfg_field& field) {
    return std::visit([&](auto* dest) { return read_in_units(section.c_str(), key.c_str(), dest); }, field);
  };
  for (const cfg_key& k : registry.keys) {
    if (k.elsewhere) continue;  // another reader's
    prepare(k);
    // A false here is not yet a failure for a group's key, because the items' sections may still
    // supply it.
    const bool found = read(k.section, k.name, k.field);
    // A group's items are listed again before each of its keys (see cfg_keys.h).
    const std::vector<cfg_item_fields> items =
        k.group >= 0 ? registry.groups[k.group]() : std::vector<cfg_item_fields>();
    // Either the key belongs to no group or its group lists no items now; in both cases a required
    // key must be in its own section.
    if (items.empty()) {
      if (!found && !k.optional) return missing(k.section.c_str(), k.name.c_str());
      continue;
    }
    for (const cfg_item_fields& item : items) {
      // place counts the key among its group's keys, which is also its index in the item's fields.
      // at throws if the item registered fewer keys than the group.
      const cfg_field& own = item.fields.at(k.place);
      // The copy comes before the item's own read, so a number or bool written empty in the item's
      // section leaves the group's value in place.
      copy_field(k.field, own);
      // The read stands first in the condition so that it runs for every item. If found were
      // tested first, a key present in the group's section would skip the items' own values.
      if (!read(item.section, k.name, own) && !found && !k.optional)
        return missing(item.section.c_str(), k.name.c_str());
    }
  }
  return 0;
}

// Builds a new list at each call. The shared keys point at members of this object and their group
// functions capture this, so the list must not outlive the object. The module's own keys come
// first: a load that stops at one of them leaves the shared fields unread.
cfg_registry cfghelper_global::registry() {
  cfg_registry registry;
  register_keys(cfg_keys(&registry));
  register_shared_keys(cfg_keys(&registry));
  return registry;
}

// Answers pairs of full section path and key for items that no registration covers. Only
// registered sections are walked, so a key in a section that nobody registered is not reported.
std::vector<std::pair<std::string, std::string>> cfghelper_global::unknown_keys(const cfg_registry& registry) const {
  // Each registered section with the keys it may hold: its own keys, and for an item's section
  // the keys of the item's group.
  std::vector<std::string> sections;
  for (const cfg_key& k : registry.keys) add_section(&sections, k.section);
  std::vector<std::pair<std::string, int>> item_sections;  // section, group
  for (std::size_t g = 0; g < registry.groups.size(); ++g)
    for (const cfg_item_fields& item : registry.groups[g]()) {
      add_section(&sections, item.section);
      // One section may belong to items of several groups, so every pairing is kept and known
      // tries each of them.
      item_sections.emplace_back(item.section, static_cast<int>(g));
    }
  auto known = [&](const std::string& section, const std::string& key) {
    // A note counts as well, through its pattern: a note "thre_*" makes "thre_low" known.
    if (registry.find(section, key)) return true;
    for (const auto& [s, g] : item_sections) {
      if (!same_text(s, section)) continue;
      for (const cfg_key& k : registry.keys)
        if (k.group == g && cfg_registry::names(k, key)) return true;
    }
    return false;
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (cfgunit* u : {unit_c, unit_b, unit_a}) {
    if (!u) continue;
    for (const std::string& section : sections) {
      cfgunit* s = u->find_child(section.c_str());
      if (!s) continue;
      for (int i = 0; i < s->item_count(); ++i) {
        const cfg_item* it = s->item_at(i);
        if (it && !known(section, it->key)) out.emplace_back(std::string(u->path()) + "\\" + section, it->key);
      }
    }
  }
  return out;
}


// Follows the unit order of read_in_units, so the path names the section whose value was taken.
// The key is looked for as a text, which succeeds for a field of any type and for an empty value.
// An empty answer means that no unit holds the key.
std::string cfghelper_global::holder_of(const std::string& section, const std::string& key) const {
  for (cfgunit* u : {unit_c, unit_b, unit_a}) {
    cfgunit* s = u ? u->find_child(section.c_str()) : nullptr;
    std::string value;
    if (s && cfg_read_var(nullptr, key.c_str(), s, &value)) return std::string(u->path()) + "\\" + section;
  }
  return std::string();
}

// Answers the first refused value with its place, or an empty text when every checked value keeps
// its rule. It must run after read_registered, since the lists of what runs and the defaults are
// taken from the fields themselves.
std::string cfghelper_global::validate(const cfg_registry& registry) {
  // What runs: every name the list keys hold; nothing listed means everything is checked.
  bool listed = false;
  std::vector<std::string> running;
  for (const cfg_key& k : registry.keys)
    if (const auto* list = std::get_if<std::string*>(&k.field); k.lists_owners && list && *list) {
      // Set even when the list is empty: then no owner runs, and only keys without an owner are
      // checked. Every key is checked only when the registry has no such list key.
      listed = true;
      for (std::string& name : cfg_list_names(**list)) running.push_back(std::move(name));
    }
  // One shared name is enough: a key owned by "a|b" is checked when the list holds just "b".
  auto runs = [&](const std::string& owner) {
    if (owner.empty() || !listed) return true;
    for (const std::string& name : cfg_list_names(owner))
      for (const std::string& r : running)
        if (same_text(name, r)) return true;
    return false;
  };
  auto refused = [&](const std::string& section, const std::string& name, const std::string& bad) {
    std::string where = holder_of(section, name);
    if (where.empty()) where = section + " (default)";
    return "\"" + where + "\" - " + bad;
  };
  // A key checked on its text is checked on what the unit that gives it writes; a default on its
  // value.
  auto bad_value = [this](const cfg_key& k, const std::string& section, const cfg_field& field) {
    std::string text;
    // For a size count written as "1e9" the field still holds its earlier value, so only the raw
    // text shows what is wrong.
    if (cfg_checks_text(k) && read_in_units(section.c_str(), k.name.c_str(), &text)) return cfg_bad_text(k, text);
    return cfg_bad_value(k, field);
  };
  for (const cfg_key& k : registry.keys) {
    if (k.elsewhere || !runs(k.owner)) continue;
    const std::vector<cfg_item_fields> items =
        k.group >= 0 ? registry.groups[k.group]() : std::vector<cfg_item_fields>();
    if (items.empty()) {
      if (std::string bad = bad_value(k, k.section, k.field); !bad.empty()) return refused(k.section, k.name, bad);
      continue;
    }
    for (const cfg_item_fields& item : items) {
      // An item without a value of its own took the group's, so the text to check is then found in
      // the group's section.
      const std::string& own = holder_of(item.section, k.name).empty() ? k.section : item.section;
      const std::string bad = bad_value(k, own, item.fields.at(k.place));
      if (bad.empty()) continue;
      // The item's value is its own section's, else the group's.
      return refused(holder_of(item.section, k.name).empty() ? k.section : item.section, k.name, bad);
    }
  }
  return std::string();
}

// Visits the values in registration order: a group's key first with the shared value, then once
// for each item. The second argument is the path of the section that gave the value, empty when no
// unit holds the key. The fields are shown as they stand, so call it after a load.
void cfghelper_global::each_effective(
    const cfg_registry& registry,
    const std::function<void(const std::string&, const std::string&, const cfg_key&, const cfg_field&)>& visit) const {
  for (const cfg_key& k : registry.keys) {
    if (k.elsewhere) continue;
    visit(k.section, holder_of(k.section, k.name), k, k.field);
    if (k.group < 0) continue;
    for (const cfg_item_fields& item : registry.groups[k.group]()) {
      // The item's value is its own section's, else the group's.
      std::string where = holder_of(item.section, k.name);
      // An item that inherits its value is reported with the group's place; for a default this
      // lookup comes back empty too.
      if (where.empty()) where = holder_of(k.section, k.name);
      visit(item.section, where, k, item.fields.at(k.place));
    }
  }
}

// Gives one line for each value, led by the path it came from. A value that no unit holds shows
// its section instead, as in "sec (default)" - flag = true.
std::vector<std::string> cfghelper_global::effective(const cfg_registry& registry) const {
  std::vector<std::string> lines;
  each_effective(registry, [&](const std::string& section, const std::string& holder, const cfg_key& k,
                               const cfg_field& field) {
    lines.push_back("\"" + (holder.empty() ? section + " (default)" : holder) + "\" - " + k.name + " = " +
                    cfg_value_text(field));
  });
  return lines;
}

// Gathers the same values into one line per section, such as [sec] name = "x", flag = true
// (default).
std::vector<std::string> cfghelper_global::effective_sections(const cfg_registry& registry) const {
  std::vector<std::string> sections, lines;
  each_effective(registry, [&](const std::string& section, const std::string& holder, const cfg_key& k,
                               const cfg_field& field) {
    // sections and lines grow together, so the index found in one addresses the other. Lines keep
    // the order in which their sections first appear.
    std::size_t at = 0;
    while (at < sections.size() && sections[at] != section) ++at;
    if (at == sections.size()) {
      sections.push_back(section);
      lines.push_back("[" + section + "]");
    }
    std::string& line = lines[at];
    // A line that still ends in ']' has no value yet and takes a space instead of a comma. Text
    // values end in a quote, so a ']' inside one is not mistaken for the heading.
    line += (line.back() == ']' ? " " : ", ") + k.name + " = " + cfg_value_text(field);
    if (holder.empty()) line += " (default)";
  });
  return lines;
}

namespace {

// The effective blocks the process has written, by digest, so that a block is logged once
// however many instances load the same category.
class written_blocks {
 public:
  // The second member of insert's answer tells whether the digest was new. The lock covers the
  // size test, the clearing and the insertion as one step.
  bool first(std::size_t digest) {
    vek::MutexLock g(lock_);
    // Starting over at 4096 digests bounds the memory; a block logged earlier may then be logged
    // once more.
    if (seen_.size() >= k_most) seen_.clear();  // a process that loads ever new values still logs them
    return seen_.insert(digest).second;
  }

 private:
  static constexpr std::size_t k_most = 4096;
  vek::Mutex lock_;
  std::unordered_set<std::size_t> seen_ GUARDED_BY(lock_);
};

// The local static is built at the first call, and C++ runs that construction once even when
// several threads arrive together.
written_blocks& blocks_written() {
  static written_blocks blocks;  // one per library: its log lines are its own
  return blocks;
}

}  // namespace

// Answers 0 or the invalid_config code. Unknown keys are only logged, while a missing key or a
// refused value fails the load. Values are checked after all keys are read, because a list of what
// runs may be registered after the keys it governs. A failed load does not roll back: fields
// already read keep their new values.
int cfghelper_global::load_cfg_vars(cfgunit* a, cfgunit* b, cfgunit* c) {
  set_units(a, b, c);
  const cfg_registry keys = registry();
  if (scom::module_logger())
    for (const auto& [section, key] : unknown_keys(keys))
      log_error("%s::cfghelper::check_cfg_var unknown cfg \"%s\" - \"%s\"", module_name.c_str(), section.c_str(),
                  key.c_str());
  if (const int rc = read_registered(keys)) return rc;
  const std::string bad = validate(keys);
  if (bad.empty()) {
    // What the module runs with, for an operator who raises the log to its info level: one line
    // a section, once a process for each set of values.
    if (scom::module_logger()) {
      const std::vector<std::string> lines = effective_sections(keys);
      std::string block = module_name;
      for (const std::string& l : lines) block += "\n" + l;
      // The digest covers the module's name and all its lines, so one changed value, or a value
      // that becomes a default, makes a new block.
      if (blocks_written().first(std::hash<std::string>{}(block)))
        for (const std::string& l : lines) log_info("%s::cfghelper effective cfg %s", module_name.c_str(), l.c_str());
    }
    return 0;
  }
  if (scom::module_logger()) log_error("%s::cfghelper::check_cfg_value bad cfg %s", module_name.c_str(), bad.c_str());
  return scom::ret_code(scom::ec::invalid_config);
}

// ---- the shared and the instance's variables -------------------------------------------------------

void cfghelper_global::res_options::register_keys(cfg_keys k) {
  // The package must be named, but the entries below may be empty, since plain_name alone accepts
  // an empty text. Their keys must still be written, as add makes them required.
  k.add("package", &package, "the resource package every resource name is looked up in").not_empty();
  k.add("hmm_res", &hmm_res, "the acoustic model of the package (an entry)").plain_name();
  k.add("hmm_res_study_part", &hmm_res_study_part, "the acoustic model's part for study (practice) items (an entry)")
      .plain_name();
  k.add("is_calc_edit_dist", &is_calc_edit_dist, "whether recognition results carry their edit distance");
  k.add("hmm_dict", &hmm_dict, "the pronunciation dictionary of the acoustic model (an entry)").plain_name();
}

void cfghelper_global::flow_options::register_keys(cfg_keys k) {
  // Writing one of these names with no value is not enough: the read accepts the empty text and
  // validate then refuses it.
  k.add("ac_ftr_name", &ac_ftr_name, "tree name of the acoustic features the speech module publishes").not_empty();
  k.add("rec_paper_name", &rec_paper_name, "tree name of the recognition paper").not_empty();
  k.add("user_model_name", &user_model_name, "tree name of the item's user model").not_empty();
  k.add("resplit_rec_paper_name", &resplit_rec_paper_name, "tree name of the re-split recognition paper").not_empty();
  k.add("is_output_str", &is_output_str, "whether modules also write their results as text");
}

namespace {

// The (section, record) pairs of a per-name map of records.
template <class R>
std::vector<std::pair<std::string, R*>> map_items(std::map<std::string, R>& records) {
  // The pairs point at the records inside the map, so a read through them fills the map itself.
  // std::map keeps those addresses valid while other names are added.
  std::vector<std::pair<std::string, R*>> out;
  for (auto& [name, record] : records) out.emplace_back(name, &record);
  return out;
}

}  // namespace

void cfghelper_global::register_shared_keys(cfg_keys k) {
  // A flag is reset before its read; a text keeps its value until found.
  const cfg_keys shared = k.with_reset(cfg_reset::numbers);
  // The map is listed each time the function is called, so the names it holds at that moment take
  // part. Each name is itself the item's section path below a unit, not a child of "res".
  shared.in("res").add_group(&res, [this] { return map_items(res_sections); });
  shared.in("flow_msg").add_group(&flow, [this] { return map_items(flow_sections); });
}

// The emptying shows when an object is loaded again and a key is now missing: that key's field
// ends empty instead of keeping the earlier text.
void cfghelper_isu::register_keys(cfg_keys k) {
  // Every text is emptied before its read.
  const cfg_keys param = k.with_reset(cfg_reset::texts).in("param");
  param.add("number_forecast", &number_forecast, "number_forecast_on or _off: the paper parser forecasts numbers")
      .one_of({"number_forecast_on", "number_forecast_off"});
  param.add("unsupport_word", &unsupport_word, "words, separated by \"|\", that refuse a paper holding them")
      .free_text();
  // The rule looks at the whole text, so the separators pass, while a slash, a backslash or ".."
  // in one category refuses the list.
  param.add("pt_user", &pt_user, "the categories with a paper parser, separated by \"|\"").plain_name();
  // The paper-type names are the text module's table; it refuses one it does not know.
  param.add("pt_engine", &pt_engine, "the parser type of each category of pt_user, in the same order").plain_name();
  // Entries of the package.
  const cfg_keys resource = k.with_reset(cfg_reset::texts).in("resource");
  // An entry that is not used can be written with an empty value, which plain_name accepts;
  // leaving the key out stops the load.
  resource.add("embed_dict", &embed_dict, "the built-in pronunciation dictionary of the paper parser").plain_name();
  resource.add("customer_dict", &customer_dict, "the customer's pronunciation dictionary, looked up first")
      .plain_name();
  resource.add("word_replace_res", &word_replace_res, "the table of words the parser replaces").plain_name();
  resource.add("word_replace_dict", &word_replace_dict, "the pronunciations of the replacement words").plain_name();
  resource.add("hmmset_complex_res", &hmmset_complex_res, "the acoustic model set of a sentence paper's dictionary")
      .plain_name();
  resource.add("trvd_dict_res", &trvd_dict_res, "the decoder's dictionary resource of a sentence paper").plain_name();
  resource.add("trvd_lexnet_res", &trvd_lexnet_res, "the decoder's lexicon network of a sentence paper").plain_name();
}
