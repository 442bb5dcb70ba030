#pragma once
// The feature calculator framework. A calculator computes one named evaluation feature: init
// takes the configuration reader and section and reads the bounds "min" and "max" below
// <section>\<name> (defaults: the lowest and highest finite float; a missing key keeps the
// current bound), set_input binds the input record its factory built, value computes at most
// once per reset and clamps (above max gives max, then below min gives min, so min > max ends at
// min), and output appends {name, stored value, valid} to a feature list and sets valid again.
// A compute result that is not a finite number is stored as 0 with valid cleared.
//
// A calculator's own settings are keys of that section too, named once in its register_keys
// (cfg_keys.h; each may be left out and then keeps its field's value) and read by check. init
// reports every key a unit holds in the section that neither the bounds nor register_keys name
// (an error line "featextract::calculator unknown cfg "<unit>\<section>\<name>" - "<key>"").
//
// Calculators are made by name by a calculator factory (eftr_calc_factory) that owns them and
// hands each its map of peers, so a calculator can read another one's value by name (calc).
// Nothing here is locked: a factory and its calculators serve one evaluation at a time.
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/data/score_list.h"
#include "engine/framework/cfg_keys.h"
#include "engine/framework/factory_base.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class cfghelper_featextract;

namespace eftr {

class calculator_i;
struct fixtxt_input;
struct freetxt_input;
struct generator_context;
class eftr_filter_factory;
class filter_i;

using calculator_map = std::map<std::string, calculator_i*>;

class calculator_i {
 public:
  virtual ~calculator_i() = default;                                        // 0
  virtual void set_name(const char* name) = 0;                              // 1
  virtual const char* name() = 0;                                           // 2
  virtual void init(cfghelper_featextract* cfg, const char* section) = 0;   // 3
  virtual int load_res(void* resources) = 0;                                // 4
  virtual int set_input(void* input) = 0;                                   // 5
  virtual void set_peers(calculator_map* peers) = 0;                        // 6
  virtual int check() = 0;                                                  // 7
  virtual void reset() = 0;                                                 // 8
  virtual float value() = 0;                                                // 9
  virtual int output(score_list* list) = 0;                                 // 10
  virtual float calc(const char* key) = 0;                                  // 11
  virtual int debug_line(std::string* names, std::string* values, void* pool_owner, DOMElement* node) = 0;  // 12
  virtual float compute() = 0;                                              // 13
};

class calculator_base : public calculator_i {
 public:
  static constexpr std::size_t k_name_max = 63;

  explicit calculator_base(const char* name = "calculator_base") { calculator_base::set_name(name); }
  calculator_base(const calculator_base&) = delete;
  calculator_base& operator=(const calculator_base&) = delete;

  // At most 63 characters; null gives the empty name.
  void set_name(const char* name) override;
  const char* name() override { return name_.c_str(); }
  void init(cfghelper_featextract* cfg, const char* section) override;
  int load_res(void*) override { return 0; }
  int set_input(void*) override { return 0; }
  void set_peers(calculator_map* peers) override { peers_ = peers; }
  // Reads every key register_keys names: 0, or invalid_config (one error line naming the
  // section, the key, the value and the rule) at the first value its rule refuses.
  int check() override;
  void reset() override;
  float value() override;
  int output(score_list* list) override;
  float calc(const char*) override { return value(); }
  // Appends the name and a tab to names and the value as "%f\t" to values: 0.
  int debug_line(std::string* names, std::string* values, void* pool_owner, DOMElement* node) override;
  float compute() override { return 0.0f; }
  // The calculator's own keys below <section>\<name>, in reading order (the base has none).
  virtual void register_keys(cfg_keys) {}

  const std::string& section() const { return section_; }
  const std::string& path() const { return path_; }
  cfghelper_featextract* cfg() const { return cfg_; }
  calculator_map* peers() const { return peers_; }
  bool computed() const { return computed_; }
  bool valid() const { return valid_; }
  float min() const { return min_; }
  float max() const { return max_; }

 protected:
  // Reads each key of the registry below path() (a missing one keeps its field).
  void read_keys(const cfg_registry& keys);
  // Reads every key register_keys names and holds each to its rule: 0, or invalid_config with
  // one error line.
  int read_own_keys();

  std::string name_;
  calculator_map* peers_ = nullptr;
  std::string section_;
  std::string path_;
  cfghelper_featextract* cfg_ = nullptr;
  bool computed_ = false;
  float value_ = 0.0f;
  bool valid_ = true;
  float min_ = -std::numeric_limits<float>::max();  // bits 0xFF7FFFFF
  float max_ = std::numeric_limits<float>::max();   // bits 0x7F7FFFFF
};

// The base of every fixed-text calculator: it reads the fixed-text input record.
class fixtxt_calculator_base : public calculator_base {
 public:
  using calculator_base::calculator_base;
  // Keeps the record: 0, or -1 for none.
  int set_input(void* input) override;
  fixtxt_input* input() const { return input_; }

  // A recognition statistic: calc of the peer level calculator (fixtxt_phone_base ...) for key;
  // the largest finite float when the peer or the key is missing.
  float stat(const char* level, const char* key) const;
  // Whether the factory made a calculator of that name.
  bool has_peer(const char* name) const;
  // That calculator's value (computed once, clamped); 0 when there is none.
  float peer_value(const char* name) const;

 protected:
  fixtxt_input* input_ = nullptr;
};

// The base of every free-text calculator, freetxt_calculator_base, is in
// engine/features/freetxt/freetxt_base.h.

// The common calculator factory. produce differs from factory_base's: an unknown name is logged
// ("eftr_calc_factory[<factory>]::produce cannot produce "<name>"!") and skipped, and produce
// answers 0; every product gets the factory's map as its peers. A name listed twice gives two
// calculators (find gives the later one; reset_all resets both).
class eftr_calc_factory : public factory_base<calculator_i> {
 public:
  eftr_calc_factory();

  int produce(const char* names) override;
  // Keeps the generator's context (not owned): 0.
  virtual int set_context(generator_context* context) {
    context_ = context;
    return 0;
  }
  // Rebuilds the input record of the current node: 0 here.
  virtual int warm_data() { return 0; }
  // The input record handed to the calculators: none here.
  virtual void* input() { return nullptr; }
  // Resets every calculator in production order.
  virtual void reset_all();
  virtual void before_create(std::string* /*name*/) {}
  // May rename the product before it is registered under *name.
  virtual void after_create(std::string* /*name*/, calculator_i* /*product*/) {}

  int kind() const { return kind_; }
  void set_kind(int kind) { kind_ = kind; }
  generator_context* context() const { return context_; }

 protected:
  void set_factory_name(const char* name);

  generator_context* context_ = nullptr;
  int kind_ = -1;
};

}  // namespace eftr
