/*
 * Turns "|"-separated factory and calculator names into features appended to a caller's score
 * list. Factory names are looked up in a static kind table guarded by its own lock, while each
 * generator owns the factories it made, in a map sorted by name. Warming points the generator's
 * context at each entry's tree and node before that entry's factory reads them. Both generate
 * functions finish every check before the first calculator writes, so a failed check leaves the
 * list as it was.
 */
#include "engine/features/featextract/generator.h"

#include <cstring>
#include <vector>

#include "engine/features/featextract/calculator.h"
#include "engine/features/fixtxt/fixtxt_factory.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "platform/base/mutex.h"

namespace eftr {

namespace {

struct kind_row {
  std::string name;
  int kind;
  calc_factory_maker make;  // null: the factory class is not built yet
};

vek::Mutex& kinds_lock() {
  static vek::Mutex m;
  return m;
}

// The kind table: the fixed-text factory (also over the re-split tree) and the free-text factory.
std::vector<kind_row>& kinds() REQUIRES(kinds_lock()) {
  static std::vector<kind_row> rows = {
      {"eftr_fixtxt_factory", 0, make_fixtxt_factory},
      {"eftr_fixtxt_respl_factory", 1, make_fixtxt_respl_factory},
      {"eftr_freetxt_factory", 2, make_freetxt_factory},
  };
  return rows;
}

// The maker and kind of a name, under the table's lock.
calc_factory_maker maker_of(const std::string& name, int* kind) {
  // The lock ends with this function, so the caller runs the maker without holding it. *kind is
  // written only for a matching row, hence the callers' start value of -1.
  vek::MutexLock g(kinds_lock());
  for (const kind_row& row : kinds())
    if (row.name == name) {
      *kind = row.kind;
      return row.make;
    }
  return nullptr;
}

int fail() { return scom::ret_code(scom::ec::fail); }

std::vector<std::string> split_names(const char* text) {
  std::vector<std::string> pieces, names;
  scom::split_str("|", text ? text : "", &pieces, true, true);
  for (std::string& p : pieces) {
    scom::trim_gbk(p, ' ', true);
    // Blank pieces are dropped: "a| |b" gives a and b, and null text gives no names.
    if (!p.empty()) names.push_back(p);
  }
  return names;
}

}  // namespace

bool generator::install_kind(const char* name, int kind, calc_factory_maker make) {
  if (!name || !make) return false;
  vek::MutexLock g(kinds_lock());
  for (kind_row& row : kinds())
    if (row.name == name) {
      // A maker is set once and not replaced, so the built-in rows refuse here. A row filled in
      // below keeps its own kind number; the kind argument counts only for a new row.
      if (row.make) return false;
      row.make = make;
      return true;
    }
  kinds().push_back({name, kind, make});
  return true;
}

int generator::kind_of(const char* name) {
  int kind = -1;
  return name && maker_of(name, &kind) ? kind : -1;
}

std::vector<std::string> generator::kind_names() {
  vek::MutexLock g(kinds_lock());
  std::vector<std::string> names;
  for (const kind_row& row : kinds())
    if (row.make) names.push_back(row.name);
  return names;
}

generator::~generator() { clear(); }

int generator::register_factories(const char* factories, const char* calculators) {
  if (!factories) return fail();
  for (const std::string& name : split_names(factories)) {
    int kind = -1;
    calc_factory_maker make = maker_of(name, &kind);
    eftr_calc_factory* factory = make ? make() : nullptr;
    if (!factory) return -1;
    factory->set_kind(kind);
    auto it = factories_.find(name);
    if (it != factories_.end()) {
      // Cleared before the delete, so current_ does not point at a freed factory.
      if (current_ == it->second) current_ = nullptr;
      delete it->second;
      it->second = factory;
    } else {
      factories_.emplace(name, factory);
    }
    current_ = factory;
    // The factory is already in the map here, so when produce fails the generator still owns it
    // and clear or the destructor deletes it. Names handled earlier stay registered.
    if (const int rc = factory->produce(calculators)) return rc;
  }
  return 0;
}

int generator::reset() {
  for (auto& [name, factory] : factories_) factory->reset_all();
  return 0;
}

int generator::clear() {
  for (auto& [name, factory] : factories_) delete factory;
  factories_.clear();
  current_ = nullptr;
  saved_tree_ = nullptr;
  return 0;
}

void generator::set_context(const generator_context& context) { context_ = context; }

int generator::warm_data() {
  // Kept because the loop overwrites rec_tree and does not put it back. Without a new set_context
  // before the next warm, an entry's tree would be saved here instead.
  saved_tree_ = context_.rec_tree;
  const std::vector<factory_entry> entries = context_.entries;
  for (const factory_entry& entry : entries) {
    if (!entry.tree) continue;
    context_.rec_tree = entry.tree;
    context_.current_node = entry.root;
    auto it = factories_.find(entry.name);
    if (it == factories_.end()) {
      log_error("eftr::generator::warm_data cannot find \"%s\" factory_inst_!", entry.name.c_str());
      return fail();
    }
    current_ = it->second;
    current_->set_context(&context_);
    if (const int rc = current_->warm_data()) {
      log_error("eftr::generator::warm_data factory_inst_->warm_data failed!");
      return rc;
    }
  }
  return 0;
}

int generator::generate_all(score_list* list) {
  for (auto& [name, factory] : factories_) {
    current_ = factory;
    int checks = 0;
    for (auto& [calc_name, calc] : *factory) {
      calc->init(context_.cfg, section_.c_str());
      checks |= calc->set_input(factory->input());
      checks |= calc->check();
      // The test follows every calculator, so the first failure ends the run: a set_input code of
      // 0 and a check code of 4 return 4 at once.
      if (checks) return checks;
    }
  }
  int outputs = 0;
  for (auto& [name, factory] : factories_) {
    current_ = factory;
    for (auto& [calc_name, calc] : *factory) {
      calc->value();
      // A failed output does not stop the others: codes 1 and 4 from two calculators return 5, and
      // the remaining calculators still run.
      outputs |= calc->output(list);
    }
  }
  return outputs;
}

int generator::generate(score_list* list, const char* names) {
  const std::vector<std::string> wanted = split_names(names);
  for (auto& [name, factory] : factories_) {
    current_ = factory;
    for (const std::string& n : wanted) {
      calculator_i* calc = factory->find(n.c_str());
      if (!calc) {
        log_error("eftr::generator::generate cannot find \"%s\" calculator in \"%s\" !", n.c_str(), factory->name());
        continue;
      }
      calc->init(context_.cfg, section_.c_str());
      int rc = calc->set_input(factory->input());
      rc |= calc->check();
      if (rc) return rc;
    }
  }
  for (auto& [name, factory] : factories_) {
    current_ = factory;
    for (const std::string& n : wanted) {
      calculator_i* calc = factory->find(n.c_str());
      if (!calc) {
        log_error("eftr::generator::generate cannot find \"%s\" calculator in \"%s\" !", n.c_str(), factory->name());
        continue;
      }
      calc->value();
      // Unlike in generate_all, the first failed output ends the run; features appended before it
      // remain in list.
      if (const int rc = calc->output(list)) return rc;
    }
  }
  return 0;
}

}  // namespace eftr
