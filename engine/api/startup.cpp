#include "engine/api/startup.h"

#include "engine/api/about.h"
#include "engine/api/check_res.h"
#include "engine/api/frame.h"
#include "engine/api/lts.h"
#include "engine/api/published.h"
#include "engine/api/res_helper.h"
#include "engine/speech/bindings/seqnet_lib.h"
#include "engine/api/tts_front.h"
#include "engine/control/ifaces/module_if.h"
#include "engine/control/ifaces/user_hmm_if.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/framework/trace.h"
#include "engine/text/txtfe/front_api.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace pxe {
namespace {

constexpr unsigned k_max_instances = 200;

cfg_holder_ini& holder_object() {
  static cfg_holder_ini holder;
  return holder;
}

cfg::srconf_i* path_config() {
  if (void* found = lookup(published_name::srconf)) return static_cast<cfg::srconf_i*>(found);
  return static_cast<cfg::srconf_i*>(
      publish(published_name::srconf, static_cast<cfg::srconf_i*>(&cfg::srconf::instance())));
}

// Opens the engine log (pexa.log of the log folder, settings from the section "logger" of the
// global configuration file).
void open_engine_log(cfg::srconf_i* paths, const std::string& cfg_file) {
  Log_Cfg_T base(paths->log_file("pexa.log").c_str(), "Pexa Engine logging");
  log_cfg_read_section(&base, cfg_file.c_str(), "logger");
}

int start_seqnet(cfg::srconf_i* paths) {
  rnn_online_ns::seqnet_lib& lib = rnn_online_ns::seqnet_mngr::instance(paths->bin_folder()).lib();
  auto init = lib.initialize_entry();
  // A missing library or entry point starts nothing; start-up goes on.
  if (!init) return 0;
  const int rc = init(nullptr);
  if (rc != 0) log_error("seqnet::initialize failed. Err[0x%x]", static_cast<unsigned>(rc));
  return rc;
}

// The library's own folder, ending in a separator, empty when unknown.
std::string own_folder() { return scom::module_dir(scom::k_this_module); }

}  // namespace

std::string home_of_library(const std::string& folder) {
  if (folder.empty() || folder == "./" || folder == ".\\") return "../";
  return scom::path_parent(folder.c_str());
}

std::int32_t controller_shutdown() {
  vek::RecursiveMutexLock guard(global_lock());
  engine_state& s = state();
  if (!s.controller_up.load()) return 0;
  if (pexa::pexactlr_i* controller = s.controller.load()) {
    controller->fini();
    if (foundry_release(pexactl_foundry(), pexa::pexactlr_i::if_name()) == 0) s.controller.store(nullptr);
  }
  if (auto* holder = static_cast<cfg_holder*>(main_module()->query_if(cfg_holder::if_name(), false)))
    holder->close();
  if (auto* helper = static_cast<pexa::user_hmm_helper_i*>(user_hmm_helper())) helper->release_hmm();
  if (pexa::module_mngr_i* paper = s.paper_mngr.load()) {
    paper->fini();
    foundry_release(textproc_foundry(), pexa::module_mngr_i::if_name());
    s.paper_mngr.store(nullptr);
  }
  const int rc = sres::res_helper::instance().close();
  if (rc != 0) {
    log_error("pxeUninitialize --> \"sres::res_helper->close failed.\"");
    return rc;
  }
  s.controller_up.store(false);
  return 0;
}

std::int32_t initialize(void* reserved) EXCLUDES(global_lock()) {
  export_frame frame("pxeInitialize");
  vek::RecursiveMutexLock guard(global_lock());
  engine_state& s = state();
  if (s.initialised.load()) {
    const std::int32_t code = scom::ret_code(scom::ec::already_initialised);
    result_line("\"::pxeInitialize\"", code);
    return code;
  }
  if (reserved) return scom::ret_code(scom::ec::invalid_arg);

  if (!main_has(cfg_holder::if_name())) publish(published_name::cfg_holder, static_cast<cfg_holder*>(&holder_object()));
  const std::string home = home_of_library(own_folder());
  cfg::srconf_i* paths = path_config();
  paths->set_cfg_name("cfg");
  paths->set_bin_name("bin");
  paths->set_home(home.c_str());

  const std::string cfg_file = paths->cfg_file("pexa.cfu");
  open_engine_log(paths, cfg_file);
  // One timing line a start-up phase ("pxeInitialize::<phase> <ms> msec." at the timing level),
  // which the start-up benchmark reads; the whole start last.
  perf_timer whole("pxeInitialize::total");
  perf_timer phase("pxeInitialize::configuration");

  const std::string bin_folder = paths->bin_folder(), cfg_folder = paths->cfg_folder();
  if (!win::IsDirectory(bin_folder) || !win::IsDirectory(cfg_folder)) {
    log_error("ORVOEngine | ::pxeInitialize-->path: [%s] or [%s] is't exist!", bin_folder.c_str(), cfg_folder.c_str());
    return scom::ret_code(scom::ec::invalid_path);
  }
  if (!win::PathExists(cfg_file) || win::IsDirectory(cfg_file)) {
    log_error("ORVOEngine | ::pxeInitialize-->configure file [%s] is't exist!", cfg_file.c_str());
    return scom::ret_code(scom::ec::global_param_file_missing);
  }

  auto* holder = static_cast<cfg_holder*>(lookup(published_name::cfg_holder));
  const int held = holder ? holder->open(home.c_str(), false, "cfg", true) : scom::ret_code(scom::ec::fail);
  if (held != 0) {
    log_error("pxeInitialize --> \"cfg_holder->open failed.\"");
    return held;
  }

  phase.report();
  log_trace("::pxeInitialize | initializing resource...");
  int opened;
  {
    perf_timer timer("pxeInitialize::resources");
    func_trace trace("sres::res_helper | open");
    opened = sres::res_helper::instance().open(home.c_str());
  }
  if (opened != 0) {
    log_error("pxeInitialize --> \"res_helper->open failed.\"");
    return opened;
  }
  s.controller_up.store(true);

  log_trace("::pxeInitialize | initializing pexactl...");
  perf_timer control("pxeInitialize::controller");
  s.controller.store(nullptr);
  void* controller = nullptr;
  scom::if_foundry* foundry = pexactl_foundry();
  if (!foundry || foundry->create(pexa::pexactlr_i::if_name(), &controller) != 0 || !controller) {
    const std::int32_t code = scom::ret_code(scom::ec::load_controller_failed);
    result_line("\"::pxeInitialize\"", code);
    return code;
  }
  s.controller.store(static_cast<pexa::pexactlr_i*>(controller));

  if (!main_has(pexa::ctts_helper::if_name()))
    publish(published_name::tts_helper, static_cast<pexa::ctts_helper*>(&tts_helper()));

  if (const int rc = s.controller.load()->init(k_max_instances)) {
    sres::res_helper::instance().close();
    s.controller.store(nullptr);
    log_error("pxeInitialize --> \"ld_pexactl->init is failed!\"");
    return rc;
  }

  control.report();
  perf_timer paper_phase("pxeInitialize::paper_manager");
  void* paper = nullptr;
  scom::if_foundry* text = textproc_foundry();
  if (!text || text->create(pexa::module_mngr_i::if_name(), &paper) != 0 || !paper) {
    log_error("PXE::parse_paper Cannot acquire paper_info module_mngr_i interface!");
    controller_shutdown();
    return scom::ret_code(scom::ec::load_module_failed);
  }
  s.paper_mngr.store(static_cast<pexa::module_mngr_i*>(paper));

  paper_phase.report();
  {
    perf_timer timer("pxeInitialize::neural_library");
    start_seqnet(paths);
  }

  const std::string data_folder = home + "data/en/";
  const std::string program_folder = home + "bin/";

  perf_timer check("pxeInitialize::resource_check");
  if (const int rc = pxe_utility::check_res(data_folder)) {
    log_error("PXE::initialize check_res failed. Err[0x%x]", static_cast<unsigned>(rc));
    controller_shutdown();
    return rc;
  }

  check.report();
  perf_timer lts_phase("pxeInitialize::letter_to_sound");
  pexa::lts_helper_rec& lts = lts_record();
  if (!lts.started) {
    const int loaded = lts_load((program_folder + "spellsound.dll").c_str());
    if (loaded != 0) {
      log_error("PXE::initialize the letter-to-sound library (%s) does not load: %d",
                (program_folder + "spellsound.dll").c_str(), loaded);
      return scom::ret_code(scom::ec::fail);
    }
    if (lts_start(data_folder + "lts.us", data_folder + "lts.uk") != 0) {
      log_error("PXE::initialize the letter-to-sound library did not start with %slts.us and %slts.uk",
                data_folder.c_str(), data_folder.c_str());
      return scom::ret_code(scom::ec::fail);
    }
    log_info("PXE::initialize letter-to-sound library %s started with %slts.us and %slts.uk",
             (program_folder + "spellsound.dll").c_str(), data_folder.c_str(), data_folder.c_str());
  }

  lts_phase.report();
  perf_timer front("pxeInitialize::text_front_end");
  if (!main_has(pexa::ctts_front_helper::if_name())) {
    publish(published_name::tts_front_helper, static_cast<pexa::ctts_front_helper*>(&tts_front_helper::instance()));
    bind_front_end(txtfe::fe_front_end_api());
    tts_front_helper::instance().load(home.c_str());
  }

  front.report();
  build_about_table(paths->bin_file("Pexapi.dll"));
  note_speech_model(data_folder + "w2v_model.txt", home);
  note_meaning_model(data_folder + "sbert_model.txt", home);

  s.initialised.store(true);
  whole.report();
  log_info("ORVOEngine | %s-->%s", "PXEInitialize", "PXEInitialize is ok!");
  return 0;
}

std::int32_t uninitialize() EXCLUDES(global_lock()) {
  export_frame frame("PXEUninitialize");
  vek::RecursiveMutexLock guard(global_lock());
  controller_shutdown();
  engine_state& s = state();
  if (!s.initialised.load()) {
    const std::int32_t code = scom::ret_code(scom::ec::not_initialised);
    result_line("\"::pxeUninitialize\"", code);
    return code;
  }
  s.initialised.store(false);
  log_info("ORVOEngine | %s-->%s", "PXEUninitialize", "PXEUninitialize is ok!");
  log_perf("%s", "");

  if (lookup(published_name::tts_helper)) withdraw(published_name::tts_helper);

  auto* srconf = static_cast<cfg::srconf_i*>(lookup(published_name::srconf));
  if (srconf) {
    if (auto uninit = rnn_online_ns::seqnet_mngr::instance(srconf->bin_folder()).lib().uninitialize_entry()) {
      if (const int rc = uninit()) log_error("seqnet::uninitialize failed. Err[0x%x]", static_cast<unsigned>(rc));
    }
  }

  pexa::lts_helper_rec& lts = lts_record();
  if (lts.module && !lts.finished) lts_finish();

  log_release();
  scom::clear_recorded_codes();
  return 0;
}

}  // namespace pxe
