// Every options record of the engine against the registry's rules: each module's configuration,
// each network kind's settings, each feature calculator's own keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/control/outputctl/outputctl.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/features/featextract/calculator.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/fixtxt/fixtxt_factory.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "engine/framework/cfghelper.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"

namespace {

// One registry of each family: a module's configuration, a network kind's, a calculator's.
struct family {
  std::string name;
  cfg_registry keys;
};

template <class Factory>
void add_calculators(std::vector<family>* out) {
  for (const std::string& name : Factory::names()) {
    Factory f;
    std::unique_ptr<eftr::calculator_i> made(f.create(name.c_str()));
    auto* c = dynamic_cast<eftr::calculator_base*>(made.get());
    if (!c) continue;
    family one{std::string("calculator ") + name, {}};
    c->register_keys(cfg_keys(&one.keys));
    out->push_back(std::move(one));
  }
}

std::vector<family> calculators() {
  std::vector<family> out;
  add_calculators<eftr::eftr_fixtxt_factory>(&out);
  add_calculators<eftr::eftr_freetxt_factory>(&out);
  return out;
}

std::vector<family> modules_and_networks() {
  std::vector<family> out;
  std::vector<std::pair<std::string, std::unique_ptr<cfghelper_global>>> modules;
  modules.emplace_back("textproc", std::make_unique<textproc::cfghelper_textproc>());
  modules.emplace_back("speechproc", std::make_unique<cfghelper_speechproc>());
  modules.emplace_back("decinvoke", std::make_unique<cfghelper_decinvoke>());
  modules.emplace_back("featextract", std::make_unique<cfghelper_featextract>());
  modules.emplace_back("detectcalc", std::make_unique<cfghelper_detectcalc>());
  modules.emplace_back("exceptcheck", std::make_unique<cfghelper_exceptcheck>());
  modules.emplace_back("scorecalc", std::make_unique<cfghelper_scorecalc>());
  modules.emplace_back("outputctl", std::make_unique<outputctl::cfghelper_outputctl>());
  modules.emplace_back("isu", std::make_unique<cfghelper_isu>());
  for (auto& [name, m] : modules) out.push_back({name, m->registry()});
  std::vector<std::pair<std::string, std::unique_ptr<CBuildNetNode::TNetNodeParam>>> nets;
  nets.emplace_back("network complex", std::make_unique<CBuildComplexNet::TComplexParam>());
  nets.emplace_back("network phone loop", std::make_unique<CBuildPhoneLoopNet::TPhoneLoopParam>());
  nets.emplace_back("network lattice", std::make_unique<CBuildLatticeNet::TLatticeParam>());
  for (auto& [name, p] : nets) {
    family one{name, {}};
    p->register_keys(cfg_keys(&one.keys));
    out.push_back(std::move(one));
  }
  return out;
}

bool has_rule(const cfg_key& k) { return k.rule.what != cfg_rule::kind::any; }

// The registry's figures, one line a family and the sum: distinct keys (section and name) and
// those of them with a rule. Notes (keys other code reads) are not counted. With
// VEK_LIST_UNRULED set, each key without a rule is listed with its field's kind (0 text, 1 int,
// 2 float, 3 bool).
TEST(OptionRegistry, Figures) {
  std::vector<family> all = modules_and_networks();
  for (family& f : calculators()) all.push_back(std::move(f));
  std::set<std::string> keys, ruled;
  for (const family& f : all) {
    std::set<std::string> own, own_ruled;
    for (const cfg_key& k : f.keys.keys) {
      if (k.elsewhere) continue;
      const std::string id = k.section + ":" + k.name;
      own.insert(id);
      if (has_rule(k)) own_ruled.insert(id);
      else if (std::getenv("VEK_LIST_UNRULED")) std::printf("unruled %s %s %zu\n", f.name.c_str(), id.c_str(), k.field.index());
      // A calculator's keys are counted once per calculator kind's source, not per name.
      const std::string scope = f.name.rfind("calculator ", 0) == 0 ? "calculator" : f.name;
      keys.insert(scope + ":" + id);
      if (has_rule(k)) ruled.insert(scope + ":" + id);
    }
    std::printf("%-28s %4zu keys %4zu with a rule\n", f.name.c_str(), own.size(), own_ruled.size());
  }
  std::printf("%-28s %4zu keys %4zu with a rule\n", "all", keys.size(), ruled.size());
  EXPECT_FALSE(keys.empty());
}

// A calculator's key says what its value must be; check holds the value to it. A switch (a
// bool) has its type for a rule, and a name that check looks up (the filter of the filter
// factory, the paper's entry of a regression) is refused there when nothing has it.
TEST(OptionRegistry, EveryCalculatorKeyHasARule) {
  const std::set<std::string> looked_up = {"filter", "rbm_ww_name"};
  for (const family& f : calculators())
    for (const cfg_key& k : f.keys.keys) {
      if (has_rule(k) || std::holds_alternative<bool*>(k.field) || looked_up.count(k.name)) continue;
      ADD_FAILURE() << f.name << ": key \"" << k.name << "\" has no rule";
    }
}

// The keys of the modules and networks that go without a rule, "<family> <section>:<key>". A
// switch (a bool) has its type for a rule; a key other code reads (a note) is that code's.
std::set<std::string> unruled(const std::vector<family>& all) {
  std::set<std::string> out;
  for (const family& f : all)
    for (const cfg_key& k : f.keys.keys)
      if (!k.elsewhere && !has_rule(k) && !std::holds_alternative<bool*>(k.field))
        out.insert(f.name + " " + k.section + ":" + k.name);
  return out;
}

TEST(OptionRegistry, EveryModuleAndNetworkKeyHasARule) {
  // A planted key without a rule is found; one with a rule, a switch and a note are not.
  {
    family planted{"planted", {}};
    int count = 0, ruled_count = 0;
    bool on = false;
    cfg_keys k(&planted.keys);
    k.in("x").add("count", &count, "a count without its rule");
    k.in("x").add("ruled", &ruled_count, "a count with its rule").at_least(0);
    k.in("x").add("switch", &on, "a switch: its type is its rule");
    k.in("x").note("family*", "a family another reader holds");
    EXPECT_EQ(unruled({planted}), std::set<std::string>{"planted x:count"});
  }
  for (const std::string& k : unruled(modules_and_networks()))
    ADD_FAILURE() << "key without a rule: " << k << " (give it one: docs/conventions.md, \"Engine options\")";
}

}  // namespace
