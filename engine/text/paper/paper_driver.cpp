// The paper parsing driver.
#include "engine/text/paper/paper_driver.h"

#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/ifaces/module_if.h"
#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/paper/binary_paper.h"
#include "engine/text/paper/paper_guards.h"
#include "engine/text/paper/text_utils.h"
#include "engine/text/textproc/utf8togbk.h"

namespace {

using scom::ret_code;
namespace ec = scom::ec;

constexpr const char* k_node_paper = "NODE_PAPER";

std::vector<std::string> pieces_of(const std::string& text) {
  std::vector<std::string> out;
  scom::split_str("|", text.c_str(), &out, true, true);
  return out;
}

// A 64-byte zero-filled read of a text-processing parameter.
int read_verdict(pexa::module_i* module, const char* key, std::string* out) {
  char buffer[64] = {};
  int length = static_cast<int>(sizeof buffer);
  const int rc = module->get_param(key, buffer, &length);
  if (rc != 0) {
    log_error("pxe_utility::parse_paper textproc get_param paper_type(%s) failed!", key);
    return rc;
  }
  *out = buffer;
  return 0;
}

// What one call set up and the clean-up that takes it down again.
struct paper_session {
  paper_parse_context* u = nullptr;
  pexa::module_i* module = nullptr;
  eva_data_mgr_i* data = nullptr;
  DOMElement* item = nullptr;
  bool created_tree = false;

  ~paper_session() {
    if (data) {
      if (created_tree) data->clear_eval();
      else if (item) data->delete_by_path(k_node_paper, item);
    }
    if (u) u->paper_info = nullptr;
    if (module) module->fini();
    log_info("::pxeParsePaper End.");
  }
};

// Steps from configuring the text-processing instance to the outputs.
int run_session(paper_session* s, const std::string& text, const std::string& parser_type, char* bin,
                int* bin_size, char* words, int* words_size) {
  paper_parse_context* u = s->u;
  pexa::module_i* module = s->module;
  cfg_holder* holder = cfg_holder_instance();
  cfgunit* unit = holder ? holder->find("textproc_su") : nullptr;
  cfgunit* global = holder ? holder->find("global") : nullptr;
  cfgunit* common = global ? global->find_child("module\\common") : nullptr;
  module->set_cfg_units(unit, common);
  if (const int rc = module->init()) {
    log_error("pxe_utility::parse_paper textproc init failed! Err[0x%x].", static_cast<unsigned>(rc));
    return rc;
  }

  eva_data_mgr_i* data = s->data;
  if (!data->get_root()) {
    DOMElement* root = nullptr;
    if (const int rc = data->create_root("root", &root, u->heap)) return rc;
    s->created_tree = true;
    const char* items[] = {"root\\item"};
    if (const int rc = data->set_items(items, 1)) return rc;
    if (const int rc = data->select_item(0)) return rc;
  }
  module->set_data(data);
  s->item = data->current_item();
  if (!s->item) {
    log_error("pxe_utility::parse_paper current eval item is NULL!");
    return ret_code(ec::fail);
  }
  DOMElement* paper_node = data->create_by_path(k_node_paper, s->item, 1, 0, 0);
  if (!paper_node) return ret_code(ec::fail);
  char* buffer = nullptr;
  if (alloc_heap_bytes(text.size() + 1, 1024, 1024, u->heap, &buffer) != 0 || !buffer) {
    log_error("alloc_custom_type-->text_buf is NULL!");
    return ret_code(ec::alloc_failed);
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  void* existing = nullptr;
  int rc = get_content_ptr(data, paper_node, &existing) == 0 && existing ? ret_code(ec::already_exists)
                                                                         : set_test_paper(u->heap, paper_node, data, buffer);
  if (rc != 0) {
    log_error("pxe_utility::parse_paper set paper content failed!");
    return rc;
  }
  if ((rc = set_ref_attr(paper_node, "content_size", static_cast<std::int32_t>(text.size()), 0x101, u->heap)) != 0) {
    log_error("pxe_utility::parse_paper set paper content len failed!");
    return rc;
  }
  if ((rc = module->set_param("parser_type", parser_type.c_str())) != 0) {
    log_error("pxe_utility::parse_paper textproc set_param failed! Err[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  const int ready = module->ready();
  if (ready != 0) {
    log_error("pxe_utility::parse_paper textproc ready failed!");
    return ready;
  }
  if (!module->is_ready()) {
    // Nothing was written: the caller must not read the sizes as outputs.
    log_error("pxe_utility::parse_paper textproc prepare failed! Err[0x%x].", static_cast<unsigned>(ready));
    return ready != 0 ? ready : ret_code(ec::fail);
  }
  if ((rc = module->first_run(0)) != 0) {
    log_error("pxe_utility::parse_paper textproc run failed! Err[0x%x].", static_cast<unsigned>(rc));
    return rc;
  }
  paper_info_mgr_i* info = data->get_paper_info(paper_node);
  if (!info) {
    log_error("pxe_utility::parse_paper Cannot get the paper_info_ tree handle!");
    return ret_code(ec::fail);
  }
  u->paper_info = info;
  if (info->count_descendants(info->get_root(), nullptr, paper_info_mgr_i::kind_paper) <= 0) {
    log_error("pxe_utility::parse_paper paper info tree's root child node count is 0!");
    return ret_code(ec::ex_paper_content);
  }
  std::string verdict;
  if ((rc = read_verdict(module, "parser_type", &verdict)) != 0) return rc;
  const std::int32_t paper_type = pt_value_of(verdict.c_str());
  const std::int32_t forecast = pt_value_of(u->vars->number_forecast.c_str());
  if ((rc = read_verdict(module, "lm_train", &verdict)) != 0) return rc;
  const std::int32_t lm_switch = pt_value_of(verdict.c_str());
  module->clear();
  rc = pxe_utility::initialize(bin_size, words, u, info, paper_type, forecast, lm_switch, bin, words_size);
  if (rc != 0) log_error("pxe_utility::parse_paper Output Paper Failed.Err[0x%x].", static_cast<unsigned>(rc));
  return rc;
}

}  // namespace

namespace text_proc {

int init_pt_map(paper_parse_context* u, const char* category, std::string* parser_type) {
  const std::vector<std::string> users = pieces_of(u->vars->pt_user);
  const std::vector<std::string> engines = pieces_of(u->vars->pt_engine);
  if (users.size() != engines.size()) {
    log_error("text_proc::init_pt_map in configure pt_user size isn't equal to pt_engine size!");
    return ret_code(ec::invalid_config);
  }
  for (std::size_t i = 0; i < users.size(); ++i)
    if (category && users[i] == category) {
      *parser_type = engines[i];
      return ret_code(ec::ok);
    }
  log_error("parse_paper::not support parse type!");
  return ret_code(ec::invalid_arg);
}

}  // namespace text_proc

namespace pxe_utility {

int check_unsupport_word(paper_parse_context* u, const std::string& text) {
  for (const std::string& word : pieces_of(u->vars->unsupport_word)) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const std::size_t after = at + word.size();
      const bool letter_before = at > 0 && pxe_text::is_letter(text[at - 1]);
      const bool letter_after = after < text.size() && pxe_text::is_letter(text[after]);
      if (!letter_before && !letter_after) {
        log_error("pxe_utility::check_unsupport_word the paper holds the unsupported word \"%s\"!", word.c_str());
        return ret_code(ec::ex_unsupported_words);
      }
    }
  }
  return ret_code(ec::ok);
}

int parse_paper(paper_parse_context* u, const char* text, int length, const char* category, char* bin,
                int* bin_size, char* words, int* words_size) {
  if (!u || !u->vars || !text || length <= 0 || !bin || !bin_size || !words || !words_size)
    return ret_code(ec::invalid_arg);
  std::string parser_type;
  if (const int rc = text_proc::init_pt_map(u, category, &parser_type)) return rc;
  std::string paper;
  if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    if (utf8togbk(text + 3, static_cast<std::size_t>(length - 3), &paper) != 0) {
      log_error("parse_paper::get_paper_content convert utf-8 to ansi failed!");
      return ret_code(ec::ex_paper_content);
    }
  } else {
    paper.assign(text, ::strnlen(text, static_cast<std::size_t>(length)));
  }
  if (const int rc = check_unsupport_word(u, paper)) return rc;
  auto* module = static_cast<pexa::module_i*>(u->textproc);
  auto* data = static_cast<eva_data_mgr_i*>(u->data_mgr);
  if (!module || !data) return ret_code(ec::invalid_arg);
  paper_session session;
  session.u = u;
  session.module = module;
  session.data = data;
  return run_session(&session, paper, parser_type, bin, bin_size, words, words_size);
}

}  // namespace pxe_utility
