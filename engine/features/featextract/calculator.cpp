/*
 * Supplies the shared behaviour of the feature calculators and the factory that makes them. A
 * calculator gets its section path and bounds in init, its own keys in check, and then answers
 * value, which runs compute once and keeps the result until reset. output and debug_line only
 * report that stored result, so value has to come first. Calculators reach each other through the
 * factory's name map, which computes a peer on demand.
 */
#include "engine/features/featextract/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace eftr {

// ---- calculator_base ------------------------------------------------------------------------------

void calculator_base::set_name(const char* name) {
  name_ = name ? std::string(name, strnlen(name, k_name_max)) : std::string();
}

// The path is built from the name held now, so set_name must come before init: section "s" and
// name "n" give s\n, and an empty section gives just n.
void calculator_base::init(cfghelper_featextract* cfg, const char* section) {
  cfg_ = cfg;
  section_ = section ? section : "";
  path_ = section_;
  if (!path_.empty()) path_ += '\\';
  path_ += name_;
  if (!cfg_) return;
  cfg_registry bounds;
  const cfg_keys b(&bounds);
  b.add_optional("min", &min_, min_, "the value's lower bound (the lowest finite float when left out)");
  b.add_optional("max", &max_, max_, "the value's upper bound (the highest finite float when left out)");
  read_keys(bounds);
  // A key neither the bounds nor the calculator names is a misspelling or another calculator's.
  cfg_registry own;
  // Registered here for the key names only; their values are read when check runs.
  register_keys(cfg_keys(&own));
  for (cfgunit* u : {cfg_->unit_c, cfg_->unit_b, cfg_->unit_a}) {
    cfgunit* s = u ? u->find_child(path_.c_str()) : nullptr;
    for (int i = 0; s && i < s->item_count(); ++i) {
      const cfg_item* it = s->item_at(i);
      if (it && !bounds.find("", it->key) && !own.find("", it->key))
        log_error("featextract::calculator unknown cfg \"%s\" - \"%s\"", s->path(), it->key.c_str());
    }
  }
}

int calculator_base::check() { return read_own_keys(); }

// The type of each key's field picks the reader. Field types without a reader of their own are
// read as text and converted, and stay untouched when no text is read.
void calculator_base::read_keys(const cfg_registry& keys) {
  if (!cfg_) return;
  for (const cfg_key& k : keys.keys)
    std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          if constexpr (std::is_same_v<T, std::string>) cfg_->read_text(path_.c_str(), k.name.c_str(), field);
          else if constexpr (std::is_same_v<T, int>) cfg_->read_int(path_.c_str(), k.name.c_str(), field);
          else if constexpr (std::is_same_v<T, bool>) cfg_->read_bool(path_.c_str(), k.name.c_str(), field);
          else if constexpr (std::is_same_v<T, float>) cfg_->read_float(path_.c_str(), k.name.c_str(), field);
          else {
            std::string text;
            if (cfg_->read_text(path_.c_str(), k.name.c_str(), &text)) cfg_set_from_text(cfg_field(field), text);
          }
        },
        k.field);
}

// All keys are read before the first rule is tested, so after a failure the fields already hold
// the refused value.
int calculator_base::read_own_keys() {
  cfg_registry own;
  register_keys(cfg_keys(&own));
  read_keys(own);
  for (const cfg_key& k : own.keys)
    if (const std::string bad = cfg_bad_value(k, k.field); !bad.empty()) {
      log_error("featextract::calculator::check bad cfg \"%s\" - %s", path_.c_str(), bad.c_str());
      return scom::ret_code(scom::ec::invalid_config);
    }
  return 0;
}

void calculator_base::reset() {
  computed_ = false;
  value_ = 0.0f;
  valid_ = true;
}

// computed_ is set only after compute returns, so calculators that read one another must not form
// a ring.
float calculator_base::value() {
  if (computed_) return value_;
  float v = compute();
  computed_ = true;
  // Tested before the bounds because NaN compares false with both and would slip through. The 0
  // stored instead is not clamped, even when min is above 0.
  if (!std::isfinite(v)) {
    // Not a number the scores can use: kept out of the lists' arithmetic.
    v = 0.0f;
    valid_ = false;
  } else {
    if (max_ < v) v = max_;
    if (min_ > v) v = min_;
  }
  value_ = v;
  return value_;
}

// Appends the stored value without computing it; straight after reset that is 0 and valid.
int calculator_base::output(score_list* list) {
  if (list) list->push_back({name_, score_struct{value_, valid_}});
  valid_ = true;
  return 0;
}

int calculator_base::debug_line(std::string* names, std::string* values, void*, DOMElement*) {
  if (names) *names += name_ + "\t";
  if (values) {
    // The largest finite float takes 39 digits, a point and 6 decimals, so with sign and tab 48
    // characters fit.
    char text[64];
    std::snprintf(text, sizeof text, "%f\t", static_cast<double>(value_));
    *values += text;
  }
  return 0;
}

// ---- the family bases -----------------------------------------------------------------------------

int fixtxt_calculator_base::set_input(void* input) {
  // The cast is unchecked: the caller must pass a pointer that began as a fixtxt_input*.
  input_ = static_cast<fixtxt_input*>(input);
  return input_ ? 0 : -1;
}

float fixtxt_calculator_base::stat(const char* level, const char* key) const {
  calculator_i* peer = nullptr;
  if (peers_ && level) {
    auto it = peers_->find(level);
    if (it != peers_->end()) peer = it->second;
  }
  return peer ? peer->calc(key) : std::numeric_limits<float>::max();
}

bool fixtxt_calculator_base::has_peer(const char* name) const {
  return peers_ && name && peers_->count(name) != 0;
}

// The has_peer test guards the find below, whose result is dereferenced without a check.
float fixtxt_calculator_base::peer_value(const char* name) const {
  if (!has_peer(name)) return 0.0f;
  return peers_->find(name)->second->value();
}

// ---- eftr_calc_factory ----------------------------------------------------------------------------

eftr_calc_factory::eftr_calc_factory() { set_factory_name("eftr_calc_factory"); }

// The buffer is zeroed and its last byte never written, so a longer name is cut but still
// terminated.
void eftr_calc_factory::set_factory_name(const char* name) {
  std::memset(name_, 0, sizeof name_);
  std::strncpy(name_, name ? name : "", sizeof name_ - 1);
}

// Replaces the earlier products. Both hooks may rewrite the piece: create sees the name left by
// before_create, and the product is recorded under the name left by after_create.
int eftr_calc_factory::produce(const char* names) {
  clear();
  std::vector<std::string> pieces;
  scom::split_str("|", names ? names : "", &pieces, true, true);
  for (std::string& piece : pieces) {
    scom::trim_gbk(piece, ' ', true);
    if (piece.empty()) continue;  // a piece of full-width blanks only
    before_create(&piece);
    calculator_i* product = create(piece.c_str());
    after_create(&piece, product);
    if (!product) {
      log_error("eftr_calc_factory[%s]::produce cannot produce \"%s\"!", name_, piece.c_str());
      continue;
    }
    record(piece, product);
    // Peers are handed over as the address of the live map, so a calculator also finds those
    // produced after it in the list.
    product->set_peers(&map_);
  }
  return 0;
}

// Without this call value keeps answering from the previous input.
void eftr_calc_factory::reset_all() {
  for (auto& [name, product] : list_) product->reset();
}

}  // namespace eftr
