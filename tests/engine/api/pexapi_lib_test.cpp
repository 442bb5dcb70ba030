// The engine interface library as a host loads it from an engine home: the export frame before,
// during and after a run of the engine, start-up and shut-down with their failures, the library
// bindings and the instance exports. Each case runs in a fresh copy of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/control/ifaces/speech_helpers_if.h"
#include "engine/framework/srconf.h"
#include "engine/framework/text.h"
#include "platform/win/cpuid.h"

namespace {

using namespace pexapi_test;

// The codes' texts as the log shows them (GBK).
std::string gbk(const char16_t* text) { return scom::w2a(text); }

// ---- the frame -------------------------------------------------------------------------------------

void frame_around_a_run() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  HPXEINST h = 0;
  int n = 8;
  char buf[8];
  // Before the engine runs: instance exports and the exports whose work comes later give 17.
  auto all_say_not_initialised = [&] {
    EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 17);
    EXPECT_EQ(pxe.pxeDestroyInstance(&h), 17);
    EXPECT_EQ(pxe.pxeResetInstance(1, nullptr), 17);
    EXPECT_EQ(pxe.pxeSetParam(1, "category", "x", 1), 17);
    EXPECT_EQ(pxe.pxeGetParam(1, "category", buf, &n), 17);
    EXPECT_EQ(pxe.pxeInputBegin(1, "p", 1, nullptr, nullptr), 17);
    EXPECT_EQ(pxe.pxeInputAppend(1, "a", 1), 17);
    EXPECT_EQ(pxe.pxeInputFinish(1, nullptr), 17);
    EXPECT_EQ(pxe.pxeFinalProcess(1, nullptr), 17);
    EXPECT_EQ(pxe.pxeOfflineProcess(1, "p", 1, "a", 1, nullptr, nullptr, 0), 17);
    EXPECT_EQ(pxe.pxeCancel(1, nullptr), 17);
    EXPECT_EQ(pxe.pxeGetStatus(1, &n), 17);
    EXPECT_EQ(pxe.pxeGetResultXMLSize(1, &n), 17);
    EXPECT_EQ(pxe.pxeParsePaper(1, "p", 1, buf, &n, buf, &n), 17);
    EXPECT_EQ(pxe.pxeAbout("version", buf, &n), 17);
    EXPECT_EQ(pxe.pxeUnloadUserModel(1), 17);
    // The unsupported ones answer 3 whatever the state.
    EXPECT_EQ(pxe.pxeGetSerializeSize(1, &n), 3);
    EXPECT_EQ(pxe.pxeSerializeInstance(1, buf, 8), 3);
    EXPECT_EQ(pxe.pxeUnSerializeInstance(1, buf, 8), 3);
    EXPECT_EQ(pxe.pxeStdAudioPreProcess(nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(pxe.pxeDecryptResource(buf, 8, buf, &n), 3);
  };
  all_say_not_initialised();
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(pxe.pxeUninitialize(), 17);

  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 24);
  int reserved = 0;
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  all_say_not_initialised();
  EXPECT_EQ(pxe.pxeUninitialize(), 17);
  EXPECT_EQ(pxe.pxeInitialize(&reserved), 6);

  const std::string log = home.log();
  EXPECT_EQ(count_of(log, "ORVOEngine | PXEInitialize-->PXEInitialize is ok!"), 1);
  EXPECT_EQ(count_of(log, "ORVOEngine | \"::pxeInitialize\"-->0x18 " + gbk(u"已经初始化")), 1);
  EXPECT_EQ(count_of(log, "ORVOEngine | PXEUninitialize-->PXEUninitialize is ok!"), 1);
  EXPECT_NE(log.find("Pexa | pxeInitialize | enter."), std::string::npos);
  EXPECT_NE(log.find("Pexa | pxeInitialize | leave."), std::string::npos);
  EXPECT_NE(log.find("Pexa | pxeInitialize  "), std::string::npos);  // the timing line
}

TEST(Frame, ExportsBeforeDuringAndAfterARun) { PEXAPI_ISOLATED(frame_around_a_run()); }

void unsupported_exports_while_the_log_is_open() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  int n = 0;
  // Error lines are flushed at once: the first serialisation line brings the log up to date.
  EXPECT_EQ(pxe.pxeGetSerializeSize(5, &n), 3);
  const std::size_t before = home.log().size();
  EXPECT_EQ(pxe.pxeStdAudioPreProcess(nullptr, 0, nullptr, &n), 3);
  EXPECT_EQ(pxe.pxeDecryptResource(nullptr, 0, nullptr, &n), 3);
  EXPECT_EQ(pxe.pxeSerializeInstance(5, nullptr, 0), 3);
  const std::string added = home.log().substr(before);
  EXPECT_EQ(count_of(added, "\n"), 1) << added;  // the unsupported exports wrote nothing
  EXPECT_NE(added.find("ORVOEngine | \"::pxeSerializeInstance\"-->0x3 " + gbk(u"不支持")), std::string::npos) << added;
  // Paper parsing checks its sizes before the buffers and the instance.
  char buf[8];
  EXPECT_EQ(pxe.pxeParsePaper(1, "p", 1, buf, &n, buf, &n), 521);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(Frame, UnsupportedExportsWriteOneLineOrNone) { PEXAPI_ISOLATED(unsupported_exports_while_the_log_is_open()); }

// ---- start-up and shut-down ---------------------------------------------------------------------------

struct folder_case {
  const char* what;
  const char* interface_folder;  // where the library sits below the home
  const char* remove;            // what is taken away (relative to the home), or null
  bool cfu_folder;               // cfg/pexa.cfu is a folder
  int code;
  const char* log_line;
};

void start_with_folders(const folder_case& c) {
  engine_home home(lib_all, c.interface_folder);
  if (c.remove) fs::remove_all(home.root / c.remove);
  if (c.cfu_folder) {
    fs::remove(home.root / "cfg" / "pexa.cfu");
    fs::create_directories(home.root / "cfg" / "pexa.cfu");
  }
  pexapi_lib pxe(home.root / c.interface_folder / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), c.code) << c.what;
  EXPECT_NE(home.log().find(c.log_line), std::string::npos) << c.what << "\n" << home.log();
  // Nothing was opened: no resource manager in the process.
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libresmanage.so")) << c.what;
  EXPECT_EQ(pxe.pxeUninitialize(), 17) << c.what;
}

TEST(StartUp, FoldersAndTheGlobalUnitAreCheckedFirst) {
  const folder_case cases[] = {
      // Missing folders win over the missing unit.
      {"no cfg folder", "bin", "cfg", false, 53, "ORVOEngine | ::pxeInitialize-->path: ["},
      {"no bin folder", "lib", "bin", false, 53, "] is't exist!"},
      {"no global unit", "bin", "cfg/pexa.cfu", false, 51, "ORVOEngine | ::pxeInitialize-->configure file ["},
      {"global unit is a folder", "bin", nullptr, true, 51, "pexa.cfu] is't exist!"},
  };
  each_case_isolated(cases, start_with_folders);
}

void home_from_the_library_folder() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  // The engine's path configuration names the library's parent folder as the home.
  auto* srconf = static_cast<cfg::srconf_i*>(ring_interface("srconf"));
  ASSERT_NE(srconf, nullptr);
  std::string expected = fs::canonical(home.root).string() + "/";
  for (char& ch : expected)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(std::string(srconf->home()), expected);
  EXPECT_TRUE(fs::exists(home.root / "log" / "pexa.log"));
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(StartUp, TheHomeIsTheParentOfTheLibraryFolder) { PEXAPI_ISOLATED(home_from_the_library_folder()); }

void controller_missing() {
  engine_home home(lib_all & ~lib_pexactl);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 1537);
  EXPECT_NE(home.log().find("ORVOEngine | \"::pxeInitialize\"-->0x601 " + gbk(u"加载评测控制器失败")), std::string::npos);
  // The resource manager stays open until the engine is uninitialised.
  EXPECT_TRUE(is_loaded(home.root / "bin" / "libresmanage.so"));
  void* manager = ring_interface("SRes_Pack_Mngr");
  EXPECT_NE(manager, nullptr);
  // A new start-up goes on with the manager it left open (and still owns it).
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 1537);
  EXPECT_EQ(ring_interface("SRes_Pack_Mngr"), manager);
  EXPECT_EQ(home.log().find("res_helper::open res_mngr already inited."), std::string::npos);
  EXPECT_EQ(pxe.pxeUninitialize(), 17);
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libresmanage.so"));
  EXPECT_EQ(ring_interface("SRes_Pack_Mngr"), nullptr);
}

TEST(StartUp, AStartStoppedAtTheControllerIsClosedByUninitialize) { PEXAPI_ISOLATED(controller_missing()); }

void text_processing_missing() {
  engine_home home(lib_all & ~lib_textproc);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 48);
  EXPECT_NE(home.log().find("PXE::parse_paper Cannot acquire paper_info module_mngr_i interface!"), std::string::npos);
  // The controller shut-down step ran: controller and resource manager are gone.
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libresmanage.so"));
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libpexactl.so"));
  EXPECT_EQ(ring_interface("pexactlr"), nullptr);
  EXPECT_EQ(pxe.pxeUninitialize(), 17);
}

TEST(StartUp, NoTextProcessingModuleRunsTheShutDownStep) { PEXAPI_ISOLATED(text_processing_missing()); }

void restart() {
  engine_home home(lib_all | lib_fake_textproc);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  void* srconf = ring_interface("srconf");
  void* front = ring_interface("tts_front_helper");
  void* tts = ring_interface("tts_helper");
  void* lts = ring_interface("LTS_helper");
  ASSERT_TRUE(srconf && front && tts && lts);
  ASSERT_EQ(pxe.pxeUninitialize(), 0);
  // Shut down: the lock object and the letter-to-sound record are withdrawn, the rest stays.
  EXPECT_EQ(ring_interface("tts_helper"), nullptr);
  EXPECT_EQ(ring_interface("LTS_helper"), nullptr);
  EXPECT_EQ(ring_interface("SRes_Pack_Mngr"), nullptr);
  EXPECT_EQ(ring_interface("srconf"), srconf);
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libspellsound.so"));

  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  EXPECT_EQ(ring_interface("srconf"), srconf);
  EXPECT_EQ(ring_interface("tts_front_helper"), front);
  EXPECT_EQ(ring_interface("tts_helper"), tts);
  EXPECT_EQ(ring_interface("LTS_helper"), lts);
  EXPECT_TRUE(is_loaded(home.root / "bin" / "libspellsound.so"));
  ASSERT_EQ(pxe.pxeUninitialize(), 0);

  // The neural library of the processor's build ran both times and said nothing of a failure.
  const std::string build = win::GetCpuidInfo().Avx2Usable() ? "libseqnet_avx2.so" : "libseqnet.so";
  EXPECT_TRUE(is_loaded(home.root / "bin" / build));
  // Its lines join the engine's log (the settings of "logger" in pexa.cfu name the file).
  EXPECT_NE(home.all_logs().find("SeqnetUninitialize | srlog_close succeed!"), std::string::npos) << home.all_logs();
  EXPECT_EQ(home.log().find("seqnet::initialize failed"), std::string::npos);
  EXPECT_EQ(home.log().find("seqnet::uninitialize failed"), std::string::npos);
  const std::vector<std::string> lts_calls = home.calls("spellsound");
  ASSERT_EQ(lts_calls.size(), 4u);
  EXPECT_EQ(lts_calls[0].rfind("init ", 0), 0u);
  EXPECT_EQ(lts_calls[1], "fini");
  EXPECT_EQ(lts_calls[2], lts_calls[0]);
  EXPECT_EQ(lts_calls[3], "fini");
  EXPECT_EQ(home.calls("textproc"), (std::vector<std::string>{"fini", "fini"}));
  // Each start wrote one timing line a phase (the start-up benchmark reads them), the whole last.
  const std::string log = home.log();
  for (const char* phase : {"pxeInitialize::configuration ", "pxeInitialize::resources ", "pxeInitialize::controller ",
                            "pxeInitialize::letter_to_sound ", "pxeInitialize::total "}) {
    std::size_t n = 0;
    for (std::size_t at = log.find(phase); at != std::string::npos; at = log.find(phase, at + 1)) ++n;
    EXPECT_EQ(n, 2u) << phase;
  }
  EXPECT_LT(log.rfind("pxeInitialize::text_front_end "), log.rfind("pxeInitialize::total "));
}

TEST(StartUp, ASecondRunReusesTheSingletonsAndStartsLetterToSoundAgain) { PEXAPI_ISOLATED(restart()); }

// ---- bindings --------------------------------------------------------------------------------------

void seqnet_build(bool avx2) {
  win::CpuidInfo cpu;
  cpu.max_leaf = 7;
  cpu.leaf7_ebx = 1u << 5;
  cpu.wide_registers_saved = avx2;
  win::SetCpuidInfoForTest(&cpu);
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  // The build of the processor is the one loaded, and it is initialised: a handle can be made.
  const fs::path chosen = home.root / "bin" / (avx2 ? "libseqnet_avx2.so" : "libseqnet.so");
  const fs::path other = home.root / "bin" / (avx2 ? "libseqnet.so" : "libseqnet_avx2.so");
  EXPECT_TRUE(is_loaded(chosen));
  void* lib = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  using create_fn = int (*)(void**);
  using destroy_fn = void (*)(void*);
  auto create = reinterpret_cast<create_fn>(::dlsym(lib, "SeqnetCreate"));
  auto destroy = reinterpret_cast<destroy_fn>(::dlsym(lib, "SeqnetDestroy"));
  void* handle = nullptr;
  EXPECT_EQ(create(&handle), 0);
  destroy(handle);
  // The other build (the resource manager's look through bin may have loaded it) is not started.
  if (void* second = ::dlopen(other.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    void* h2 = nullptr;
    EXPECT_EQ(reinterpret_cast<create_fn>(::dlsym(second, "SeqnetCreate"))(&h2), 17002);
    ::dlclose(second);
  }
  ASSERT_EQ(pxe.pxeUninitialize(), 0);
  EXPECT_EQ(create(&handle), 17002);  // uninitialised with the engine
  ::dlclose(lib);
  EXPECT_EQ(home.log().find("seqnet::initialize failed"), std::string::npos);
}

TEST(Bindings, TheNeuralLibraryBuildFollowsTheProcessor) {
  PEXAPI_ISOLATED(seqnet_build(true));
  PEXAPI_ISOLATED(seqnet_build(false));  // AVX2 without the wide registers saved
}

void no_neural_library() {
  engine_home home(lib_all & ~lib_seqnet);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libseqnet.so"));
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libseqnet_avx2.so"));
}

TEST(Bindings, AMissingNeuralLibraryDoesNotStopStartUp) { PEXAPI_ISOLATED(no_neural_library()); }

struct resource_case {
  const char* what;
  std::vector<const char*> changed;  // files of data/en with one byte changed
  const char* removed;
  const char* log_line;
};

void language_resources(const resource_case& c) {
  engine_home home;
  for (const char* name : c.changed) {
    const fs::path file = home.root / "data" / "en" / name;
    std::string bytes = testutil::ReadText(file.string());
    ASSERT_FALSE(bytes.empty());
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    testutil::WriteText(file.string(), bytes);
  }
  if (c.removed) fs::remove(home.root / "data" / "en" / c.removed);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 2055);
  const std::string log = home.log();
  EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "pxe_utility::check_res"), 1);  // the check stops at the first failure
  EXPECT_NE(log.find("PXE::initialize check_res failed. Err[0x807]"), std::string::npos);
  EXPECT_TRUE(home.calls("spellsound").empty());  // not started
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libresmanage.so"));
  EXPECT_EQ(pxe.pxeUninitialize(), 17);
}

TEST(Bindings, ModifiedOrMissingLanguageResourcesStopStartUp) {
  const resource_case cases[] = {
      {"British model", {"lts.uk"}, nullptr, "pxe_utility::check_res 0 has been modified."},
      {"American model", {"lts.us"}, nullptr, "pxe_utility::check_res 1 has been modified."},
      {"dictionary", {"product_dict.or"}, nullptr, "pxe_utility::check_res 2 has been modified."},
      {"all three", {"product_dict.or", "lts.us", "lts.uk"}, nullptr, "pxe_utility::check_res 0 has been modified."},
      {"missing dictionary", {}, "product_dict.or", "pxe_utility::check_res Resource 2 is not found."},
  };
  each_case_isolated(cases, language_resources);
}

void letter_to_sound_models() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  const std::vector<std::string> calls = home.calls("spellsound");
  ASSERT_FALSE(calls.empty());
  const std::string& init = calls[0];
  const std::size_t us = init.find("data/en/lts.us"), uk = init.find("data/en/lts.uk");
  ASSERT_NE(us, std::string::npos) << init;
  ASSERT_NE(uk, std::string::npos) << init;
  EXPECT_LT(us, uk);
  // The published record reaches the library's conversion.
  auto* record = static_cast<pexa::lts_helper_rec*>(ring_interface("LTS_helper"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->started, 1);
  char out[1024];
  ASSERT_NE(record->get, nullptr);
  EXPECT_STREQ(record->get("cat", out, "EN-UK"), "cat/EN-UK");
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(Bindings, LetterToSoundGetsTheAmericanModelFirst) { PEXAPI_ISOLATED(letter_to_sound_models()); }

void letter_to_sound_fails() {
  engine_home home(lib_all);
  ::setenv("FAKE_SPELLSOUND_INIT", "5", 1);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), static_cast<int>(0x80000000u));
  EXPECT_NE(ring_interface("LTS_helper"), nullptr);
  // What is up stays up until the engine is uninitialised.
  EXPECT_TRUE(is_loaded(home.root / "bin" / "libresmanage.so"));
  EXPECT_EQ(pxe.pxeUninitialize(), 17);
  EXPECT_FALSE(is_loaded(home.root / "bin" / "libresmanage.so"));
}

TEST(Bindings, LetterToSoundThatDoesNotStartFailsStartUp) {
  PEXAPI_ISOLATED(letter_to_sound_fails());  // lts_init refuses
}

// A home without the letter-to-sound library does not start; the log names the library.
void letter_to_sound_missing() {
  engine_home home(lib_all & ~lib_spellsound);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_NE(pxe.pxeInitialize(nullptr), 0);
  EXPECT_EQ(ring_interface("LTS_helper"), nullptr);
  EXPECT_NE(home.log().find("spellsound.dll) does not load"), std::string::npos) << home.log();
  pxe.pxeUninitialize();
}

TEST(Bindings, WithoutTheLetterToSoundLibraryTheEngineDoesNotStart) { PEXAPI_ISOLATED(letter_to_sound_missing()); }

}  // namespace
