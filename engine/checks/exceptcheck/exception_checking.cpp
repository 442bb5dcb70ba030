/*
 * Ties the generic sub-module machinery to this module's shared record through a table of member
 * pointers, and drops the record's exception pointer on init and on each new data manager,
 * callback or context.
 */
#include "engine/checks/exceptcheck/exception_checking.h"

namespace exceptcheck {

namespace {
constexpr exception_checking::links_type k_links{&submod_data::cfg, &submod_data::data_mgr, &submod_data::handle_a,
                                                 &submod_data::handle_b, &submod_data::attr_pools};
}  // namespace

exception_checking::exception_checking() : exception_checking(std::make_unique<module_proxy>()) {}

exception_checking::exception_checking(std::unique_ptr<module_proxy> proxy)
    : submod_module("exceptcheck", k_links, std::move(proxy)) {}

int exception_checking::init() {
  // Cleared before the base init, so that the steps started there see no exception object. The
  // pointer is just dropped; nothing is freed here.
  proxy().data()->exception = nullptr;
  return submod_module::init();
}

int exception_checking::set_data(void* data_mgr) {
  submod_module::set_data(data_mgr);
  proxy().data()->exception = nullptr;
  return 0;
}

void exception_checking::set_callback(void* callback) {
  submod_module::set_callback(callback);
  proxy().data()->exception = nullptr;
}

void exception_checking::set_callback_context(void* context) {
  submod_module::set_callback_context(context);
  proxy().data()->exception = nullptr;
}

}  // namespace exceptcheck
