// The parts of the engine interface in this program: the frame's result lines, the objects it
// publishes in the module ring, the resource-manager binding, the library bindings, the check of
// the language resources, the front end and the information table.
#include <elf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/about.h"
#include "engine/api/check_res.h"
#include "engine/api/frame.h"
#include "engine/api/lts.h"
#include "engine/api/published.h"
#include "engine/api/res_helper.h"
#include "engine/speech/bindings/seqnet_lib.h"
#include "engine/api/startup.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "engine/api/tts_front.h"
#include "engine/framework/cipher.h"
#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/ret_code.h"
#include "engine/resmanage/res_pack_if.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"

namespace {

namespace fs = std::filesystem;
using pexapi_test::test_log;
using pxe::published_name;

// ---- frame -----------------------------------------------------------------------------------------

TEST(Frame, ResultLinesShowTheFirstTextOrTheNumber) {
  test_log log;
  // ret_code hands the code back whatever the text is, and the table keeps the text recorded
  // first. The second call therefore changes nothing, which the result line for 0x4242 shows
  // further down.
  EXPECT_EQ(scom::ret_code(0x4242, "first"), 0x4242);
  EXPECT_EQ(scom::ret_code(0x4242, "second"), 0x4242);
  pxe::result_line("\"::pxeSetParam\"", 0x4242);
  pxe::failure_line("real_inst->input_begin", 0x5151);  // nobody recorded a text
  pxe::success_line("pxeSetParam", "pxeSetParam is OK!", 0x1001);
  // The true flag goes with a pointer that had to be null and was not, as the logged "pvReserved
  // is't NULL!" shows. The call returns the number 6, so an entry point can log and return in one
  // statement.
  EXPECT_EQ(pxe::argument_error("pxeCancel", "pvReserved", true, scom::ec::invalid_arg), 6);
  EXPECT_EQ(pxe::not_initialised("\"::pxeCancel\""), 17);
  {
    // The frame writes its enter line when constructed and its leave and time lines when
    // destroyed, so it needs a block of its own that ends before the log is read.
    pxe::export_frame frame("pxeGetStatus");
  }
  const std::string text = log.text();
  EXPECT_NE(text.find("ORVOEngine | \"::pxeSetParam\"-->0x4242 first\n"), std::string::npos) << text;
  // With no text recorded for 0x5151, the number takes the place of the text and appears twice.
  EXPECT_NE(text.find("real_inst->input_begin --> 0x5151 0x5151\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ORVOEngine | pxeSetParam-->pxeSetParam is OK!(Inst:0x1001)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pxeCancel-->pvReserved is't NULL!\n"), std::string::npos) << text;
  // The 17 returned by not_initialised is printed in hexadecimal, as 0x11, followed by the text
  // that belongs to the code.
  EXPECT_NE(text.find("ORVOEngine | \"::pxeCancel\"-->0x11 " + std::string(scom::ec::not_initialised.text)),
            std::string::npos);
  // The expected text stops after "pxeGetStatus  " because the elapsed time that follows differs
  // from run to run; its unit is looked for separately.
  EXPECT_NE(text.find("Pexa | pxeGetStatus | enter.\nPexa | pxeGetStatus | leave.\nPexa | pxeGetStatus  "),
            std::string::npos) << text;
  EXPECT_NE(text.find(" msec.\n"), std::string::npos);

  // Shut-down empties the table: a code is printed by its number again until it is recorded anew.
  scom::clear_recorded_codes();
  EXPECT_EQ(pxe::code_text(0x4242), "0x4242");
  scom::ret_code(0x4242, "again");
  EXPECT_EQ(pxe::code_text(0x4242), "again");
}

// Eight threads record the same 50 codes, 0x6000 to 0x6031, with one text, so whichever thread
// comes first the text read back has to be the same. The codes from 0x7E000 on are never recorded
// and have to keep printing as numbers while the table is being written to.
TEST(Frame, CodesAreRecordedAndPrintedFromManyThreads) {
  std::vector<std::thread> threads;
  // The threads count mismatches here and the one expectation comes after the joins, so a fault in
  // the table does not flood the output from eight threads.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 500; ++i) {
        const std::int32_t code = 0x6000 + (i % 50);
        scom::ret_code(code, "same text");
        const std::string text = pxe::code_text(code);
        if (text != "same text") ++wrong;
        // t stays below 8, so its decimal digit is also its hexadecimal one: for t = 3 the code
        // 0x7E003 prints as "0x7e003", in lower case.
        if (pxe::code_text(0x7E000 + t) != "0x7e00" + std::to_string(t)) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Frame, HomeIsTheParentOfTheLibraryFolder) {
  // The library folder arrives with its closing separator. The last folder name is dropped and the
  // separator before it kept; with no folder name to drop, as in the two cases below, the home is
  // "../".
  EXPECT_EQ(pxe::home_of_library("\\opt\\engine\\bin\\"), "\\opt\\engine\\");
  EXPECT_EQ(pxe::home_of_library(""), "../");
  EXPECT_EQ(pxe::home_of_library("./"), "../");
}

// ---- published objects ------------------------------------------------------------------------------

struct other_module : scom::shdll_mod_base {
  // Joins the ring of the main module under the given name, which is how the lookups below come
  // across a module that is not the engine interface itself.
  explicit other_module(const char* name) { init(nullptr, name, "sr", pxe::main_module()); }
  // Leaves the ring before the object dies, so no later test can find it there. Some tests detach
  // by hand first, so detach has to stand a second call.
  ~other_module() override { detach(); }
};

TEST(Published, PublishLookUpAndWithdraw) {
  // Their addresses are all that matters: two distinct pointers to publish and compare, whose
  // values are never read.
  int own = 0, foreign = 0;
  other_module other("other");
  other.add_if("tts_helper", &foreign, 1);
  // The main module's own object is the one published, even when another module has the name.
  EXPECT_EQ(pxe::publish(published_name::tts_helper, &own), &own);
  // main_has asks about the main module's own objects and not the whole ring: after the withdrawal
  // below it is false although the other module still offers the same name.
  EXPECT_TRUE(pxe::main_has("tts_helper"));
  EXPECT_EQ(pxe::lookup(published_name::tts_helper), &own);
  // A second publish keeps the first object.
  int later = 0;
  EXPECT_EQ(pxe::publish(published_name::tts_helper, &later), &own);
  pxe::withdraw(published_name::tts_helper);
  EXPECT_FALSE(pxe::main_has("tts_helper"));
  EXPECT_EQ(other.query_if("tts_helper", false), &foreign);  // not the engine interface's object
  // With the engine interface's object gone, the lookup falls through to the other module's object
  // and no longer returns the pointer it gave before.
  EXPECT_EQ(pxe::lookup(published_name::tts_helper), &foreign);
  other.detach();
  EXPECT_EQ(pxe::lookup(published_name::tts_helper), nullptr);  // the ring cleared the cache
}

TEST(Published, FoundriesByModuleName) {
  // Both foundries are null while no module of those names is in the ring. A module left attached
  // by an earlier test would break this.
  EXPECT_EQ(pxe::pexactl_foundry(), nullptr);
  EXPECT_EQ(pxe::textproc_foundry(), nullptr);
  int foundry = 0;
  other_module textproc("textproc");
  // Every module offers its foundry under this same interface name, so the module's name is what
  // tells one foundry from another.
  textproc.add_if("shmod_if_foundry", &foundry, 1);
  other_module pexactl("pexactl");
  EXPECT_EQ(pxe::textproc_foundry(), reinterpret_cast<scom::if_foundry*>(&foundry));
  EXPECT_EQ(pxe::pexactl_foundry(), nullptr);  // only the module of that name is asked
  // A null foundry is answered with -1 and not called through, so a release needs no check by its
  // caller.
  EXPECT_EQ(pxe::foundry_release(nullptr, "module_mngr"), -1);
}

// ---- resource-manager binding -------------------------------------------------------------------------

struct fake_manager : sres::SRes_Pack_Mngr {
  // Count the calls that open and close a manager; the other methods are stubs that return 0 or
  // null.
  int initialised = 0, released = 0;
  // The comma expression counts the call and then returns its right operand, 0, which stands for
  // success.
  int initialize(void*, int, void*) override { return ++initialised, 0; }
  void uninitialize() override { ++released; }
  int has_packages() override { return 0; }
  sres::SRes_Pack* next_package(int*) override { return nullptr; }
  sres::SRes_Pack* get_package(int) override { return nullptr; }
  int package_count() override { return 0; }
  sres::SRes_Pack* find_package(const char*, void*) override { return nullptr; }
  sres::SRes_Pack* master_package() override { return nullptr; }
  int select_package(const char*) override { return 0; }
  sres::SRes_Pack* current_package() override { return nullptr; }
  int mode() const override { return 0; }
  void* config() override { return nullptr; }
  const void* config() const override { return nullptr; }
  int add_package(sres::SRes_Pack*, int*) override { return 0; }
  int remove_package(int) override { return 0; }
  int check_packages() override { return 0; }
  int find_interface_name(const char*, int*, void*) override { return 0; }
};

TEST(ResHelper, AManagerOpenedElsewhereIsNeitherReopenedNorClosed) {
  test_log log;
  fake_manager mngr;
  other_module owner("owner");
  // The cast settles the pointer as the interface type before it is registered, since whoever
  // finds it by this name can treat it as nothing else.
  owner.add_if("SRes_Pack_Mngr", static_cast<sres::SRes_Pack_Mngr*>(&mngr), 1);
  sres::res_helper helper;
  // The folder does not exist, so the 0 can only come from finding the manager that is already in
  // the ring.
  EXPECT_EQ(helper.open("\\nowhere\\"), 0);
  EXPECT_TRUE(helper.owned_elsewhere());
  // The binding's own loader stays empty: it holds no library that close would have to unload.
  EXPECT_EQ(helper.library().state(), sp::lib_loader::empty);
  EXPECT_EQ(helper.close(), 0);
  // Both counters can only rise, so a sum of 0 proves that neither initialize nor uninitialize was
  // called.
  EXPECT_EQ(mngr.initialised + mngr.released, 0);
  EXPECT_EQ(owner.query_if("SRes_Pack_Mngr", false), &mngr);
  const std::string text = log.text();
  EXPECT_NE(text.find("res_helper::open res_mngr already inited."), std::string::npos);
  EXPECT_NE(text.find("res_helper::close res_mngr will closed by initer."), std::string::npos);
  owner.detach();
}

// The home has the main configuration unit but no pexares.cfu, so open has to give up before it
// reaches the loading of a library.
TEST(ResHelper, NoResourceUnitGives52BeforeAnyLibraryIsLoaded) {
  test_log log;
  testutil::ScratchDir home("/tmp/vek-pexapi-home-XXXXXX");
  testutil::WriteText(home / "cfg/pexa.cfu", "[logger]\nlevel = low\n");
  // This is text and not a library, so an attempt to load it would fail in the loader and give
  // another code than 52.
  testutil::WriteText(home / "bin/libresmanage.so", "not loaded");
  sres::res_helper helper;
  EXPECT_EQ(helper.open((home.path() + "/").c_str()), 52);
  EXPECT_EQ(helper.library().state(), sp::lib_loader::empty);
  // The binding made the configuration holder; close withdraws it.
  EXPECT_NE(pxe::lookup(published_name::cfg_holder), nullptr);
  // close has to be called after a failed open too: it succeeds and takes back what open had
  // already published, which would otherwise stay visible to later tests.
  EXPECT_EQ(helper.close(), 0);
  EXPECT_EQ(pxe::lookup(published_name::cfg_holder), nullptr);
  EXPECT_NE(log.text().find("res_helper::open config unit cannot open, install_path is " + home.path() + "/."),
            std::string::npos);
}

TEST(ResHelper, AResourceManagerThatDoesNotLoadGives48) {
  test_log log;
  testutil::ScratchDir home("/tmp/vek-pexapi-home-XXXXXX");
  // The unit can be read this time but names a library that the home does not hold, so open gets
  // one step further than in the test before and fails with a different code, 48.
  testutil::WriteText(home / "cfg/pexares.cfu", "[resource]\nres_dll_name = smallres\n");
  sres::res_helper helper;
  EXPECT_EQ(helper.open((home.path() + "/").c_str()), 48);
  // The expected text ends before the system's error number, which depends on the platform.
  EXPECT_NE(log.text().find("res_helper::open mgmt_lib_ open failed, code = scom: Load module failed, err = "),
            std::string::npos);
  EXPECT_EQ(helper.close(), 0);
}

// ---- neural library -------------------------------------------------------------------------------

TEST(Seqnet, TheBuildFollowsTheProcessor) {
  struct cpu_case {
    const char* what;
    // Leaf 7 counts only when the processor reports that it has it: the first row sets the AVX2
    // bit but stops at leaf 6, and still gets the plain build.
    std::uint32_t max_leaf;
    // saved says whether the wide registers are kept, without which AVX2 is not used even where
    // the processor has it. The vendor flags vary over the rows without changing the choice:
    // Intel, AMD and neither all get the AVX2 build.
    bool avx2, saved, intel, amd;
    const char* file;
  } cases[] = {
      {"leaf 7 missing", 6, true, true, true, false, "seqnet.dll"},
      {"no AVX2", 7, false, true, true, false, "seqnet.dll"},
      {"AVX2 on Intel", 7, true, true, true, false, "seqnet_avx2.dll"},
      {"AVX2 on AMD", 7, true, true, false, true, "seqnet_avx2.dll"},
      {"AVX2 of another vendor", 13, true, true, false, false, "seqnet_avx2.dll"},
      {"AVX2 without the wide registers saved", 7, true, false, true, false, "seqnet.dll"},
  };
  for (const cpu_case& c : cases) {
    win::CpuidInfo cpu;
    cpu.max_leaf = c.max_leaf;
    // Bit 5 of EBX in CPUID leaf 7 is the AVX2 flag, so the value is 0x20 or 0.
    cpu.leaf7_ebx = c.avx2 ? 1u << 5 : 0;
    cpu.wide_registers_saved = c.saved;
    cpu.intel = c.intel;
    cpu.amd = c.amd;
    EXPECT_STREQ(rnn_online_ns::seqnet_file_name(cpu), c.file) << c.what;
  }
}

TEST(Seqnet, EntryPointsAreBoundByName) {
  test_log log;
  rnn_online_ns::seqnet_lib lib;
  ASSERT_EQ(lib.load(SEQNET_PATH), 0);
  // The entries are numbered from 0 up to entry_count without a gap, so the loop reaches each of
  // them; the index is printed when one is missing.
  for (int i = 0; i < rnn_online_ns::seqnet_lib::entry_count; ++i)
    EXPECT_NE(lib.entry_point(static_cast<rnn_online_ns::seqnet_lib::entry>(i)), nullptr) << i;
  EXPECT_EQ(lib.load_count(), 1);
  // A library without them binds nothing and says so for each.
  ASSERT_EQ(lib.load(FAKE_SPELLSOUND_PATH), 0);
  EXPECT_EQ(lib.initialize_entry(), nullptr);
  const std::string text = log.text();
  EXPECT_NE(text.find("load proc SeqnetInitialize failed.\n"), std::string::npos);
  EXPECT_NE(text.find("load proc SeqnetCalcuSoftMax failed.\n"), std::string::npos);
  // One unload brings the count to 0 although two loads succeeded, so the second load replaced the
  // first library and did not add to it.
  EXPECT_EQ(lib.unload(), 0);
  EXPECT_EQ(lib.load_count(), 0);
  // A load that fails returns -1 and leaves the system's reason in last_error.
  EXPECT_EQ(lib.load("/nowhere/libseqnet.so"), -1);
  EXPECT_NE(lib.last_error(), 0u);
}

// ---- language resources ------------------------------------------------------------------------------

struct data_folder {
  testutil::ScratchDir dir{"/tmp/vek-pexapi-data-XXXXXX"};
  // Built from dir, so dir has to stay declared before it: members are initialised in the order of
  // their declaration.
  std::string path = dir.path() + "/";
  // Gives each test its own copy of the delivered files, so they can be damaged without touching
  // the engine home. A missing file makes copy_file throw, and the test fails at once.
  data_folder() {
    for (const auto& r : pxe_utility::k_lang_resources)
      fs::copy_file(fs::path(VEK_ENGINE_HOME) / "data" / "en" / r.name, path + r.name);
  }
  // Flips one bit of the last byte and leaves the length as it was, so a check of names or sizes
  // would not notice; the digest has to. The file must not be empty, as back() needs a byte.
  void change(const char* name) {
    std::string bytes = testutil::ReadText(path + name);
    bytes.back() = static_cast<char>(bytes.back() ^ 0x20);
    testutil::WriteText(path + name, bytes);
  }
};

TEST(CheckRes, TheDeliveredFilesPassAndEveryChangeIsFound) {
  test_log log;
  {
    data_folder data;
    EXPECT_EQ(pxe_utility::check_res(data.path), 0);
  }
  struct change_case {
    std::vector<const char*> changed;
    const char* removed;
    bool folder;  // the removed file is a folder instead
    // The whole of what the check may log for the case. The rows with two faults show the order:
    // with files 1 and 2 changed, 1 is reported; with file 0 missing and 1 changed, 0 is. The
    // check goes through the table from the start and stops at the first fault.
    const char* line;
  } cases[] = {
      {{"lts.uk"}, nullptr, false, "pxe_utility::check_res 0 has been modified."},
      {{"lts.us"}, nullptr, false, "pxe_utility::check_res 1 has been modified."},
      {{"product_dict.or"}, nullptr, false, "pxe_utility::check_res 2 has been modified."},
      {{"product_dict.or", "lts.us"}, nullptr, false, "pxe_utility::check_res 1 has been modified."},
      {{"lts.us"}, "lts.uk", false, "pxe_utility::check_res Resource 0 is not found."},
      {{}, "lts.us", true, "pxe_utility::check_res Resource 1 is not found."},
  };
  for (const change_case& c : cases) {
    data_folder data;
    for (const char* name : c.changed) data.change(name);
    if (c.removed) {
      fs::remove(data.path + c.removed);
      // A folder of the right name is not a resource: it is reported as not found, like a file
      // that is absent.
      if (c.folder) fs::create_directories(data.path + c.removed);
    }
    // The log grows over all cases, so its length is noted first and only the text added by this
    // call is compared. An exact match also rules out a second line.
    const std::size_t before = log.text().size();
    // A changed file and a missing one give the same code, 2055; the logged line is what tells
    // them apart.
    EXPECT_EQ(pxe_utility::check_res(data.path), 2055) << c.line;
    const std::string added = log.text().substr(before);
    EXPECT_EQ(added, std::string(c.line) + "\n");
  }
}

TEST(CheckRes, DigestsAreLowerCaseHexOfTheWholeFile) {
  data_folder data;
  // A file longer than one read block, with the digest written as the table holds it.
  const std::string big(3000, 'x');
  testutil::WriteText(data.path + "big", big);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, big.data(), big.size());
  md5_final(&ctx);
  // The zero fill ends both strings, and the unused bytes of the digest stay zero through the loop
  // that changes its case.
  pxe_utility::lang_resource table[1] = {};
  std::strcpy(table[0].name, "big");
  std::strcpy(table[0].digest, md5_hex(&ctx).c_str());
  EXPECT_EQ(pxe_utility::check_res(data.path, table, 1), 0);
  // The digest keeps its value as a number but not its spelling, and is then refused: the
  // comparison is of characters, case included. This works because the digest contains at least
  // one of the letters a to f.
  for (char& ch : table[0].digest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(pxe_utility::check_res(data.path, table, 1), 2055);
}

// ---- letter-to-sound ----------------------------------------------------------------------------------

TEST(LetterToSound, LoadStartFinish) {
  testutil::ScratchDir dir("/tmp/vek-pexapi-lts-XXXXXX");
  testutil::ScopedEnv calls("FAKE_SPELLSOUND_LOG", dir / "calls");
  // A reference to the one shared record: load, start and finish change it in place, and the
  // checks below read their effects through r.
  pexa::lts_helper_rec& r = pxe::lts_record();
  EXPECT_EQ(pxe::lts_load("/nowhere/libspellsound.so"), 126);  // the system's code: module not found
  EXPECT_EQ(pxe::lookup(published_name::lts_helper), nullptr);

  ASSERT_EQ(pxe::lts_load(FAKE_SPELLSOUND_PATH), 0);
  EXPECT_EQ(pxe::lookup(published_name::lts_helper), &r);
  EXPECT_TRUE(r.init && r.fini && r.get);
  // Loading binds the functions and publishes the record but does not start the library; that is
  // left to lts_start, which passes on the two models.
  EXPECT_EQ(r.started, 0);
  EXPECT_EQ(pxe::lts_start("us model", "uk model"), 0);
  EXPECT_EQ(r.started, 1);
  char out[1024];
  EXPECT_STREQ(r.get("dog", out, "EN-US"), "dog/EN-US");
  // Finishing calls the library's own closing function, clears the module and the function
  // pointers and withdraws the record. A pointer taken from the record earlier must not be called
  // after this.
  EXPECT_EQ(pxe::lts_finish(), 0);
  EXPECT_EQ(r.started, 0);
  EXPECT_EQ(r.finished, 1);
  EXPECT_TRUE(!r.module && !r.init && !r.fini && !r.get);
  EXPECT_EQ(pxe::lookup(published_name::lts_helper), nullptr);
  EXPECT_EQ(testutil::ReadText(dir / "calls"), "init us model uk model\nfini\n");

  // A refusing lts_init still marks the library started.
  testutil::ScopedEnv refuse("FAKE_SPELLSOUND_INIT", "3");
  ASSERT_EQ(pxe::lts_load(FAKE_SPELLSOUND_PATH), 0);
  // Loading again clears the finished mark that the previous round left in the shared record.
  EXPECT_EQ(r.finished, 0);
  EXPECT_EQ(pxe::lts_start("a", "b"), 3);
  EXPECT_EQ(r.started, 1);
  // As started is set even after the refusal, the finish still has something to close and
  // succeeds.
  EXPECT_EQ(pxe::lts_finish(), 0);
}

// ---- text front end -----------------------------------------------------------------------------------

struct front_end_calls {
  std::string read;
  // Set to 1 when a read that goes beyond the end of the resource is refused.
  int reads_past_end = 0;
  int applied = 0, finished = 0;
  // Its address serves as the front end's handle; the value is never used.
  int handle = 0;
};
// The functions below are plain callbacks without a pointer to the test's data, so what they
// record has to be global.
front_end_calls g_front;

// Plays the front end's set-up: it insists on a work area of 60000 bytes and on a working reader,
// and any other start gives 9, which would make the load fail.
int fe_init(pexa::tts_file_reader* reader, void* work, std::uint32_t size, void** handle) {
  char bytes[4] = {};
  // The reader takes an offset and then a count: 3 bytes from offset 2 of "abcdefgh" are "cde",
  // which the test looks for.
  if (size != 60000 || !work || reader->read(reader, bytes, 2, 3) != 0) return 9;
  g_front.read.assign(bytes, 3);
  char past[8];
  // From offset 4 only 4 of the 8 bytes asked for exist. The reader answers -1 and does not hand
  // over the part it has.
  g_front.reads_past_end = reader->read(reader, past, 4, 8) == -1;
  *handle = &g_front.handle;
  return 0;
}
int fe_apply(void*) { return ++g_front.applied, 0; }
// 77 is a value no other step returns, so finding it in the result of release shows that this code
// is passed on.
int fe_fini(void*) { return ++g_front.finished, 77; }

TEST(FrontEnd, LoadsOnlyWithItsFunctionsAndItsResource) {
  testutil::ScratchDir home("/tmp/vek-pexapi-tts-XXXXXX");
  const std::string prefix = home.path() + "/";
  // The helper is shared by the whole process, so the test has to release it and unbind the front
  // end before it ends.
  pxe::tts_front_helper& helper = pxe::tts_front_helper::instance();
  testutil::WriteText(home / "data/tts/kvOdrin_TxtFE_EE.irf", "abcdefgh");
  // The resource is in place here, so the 6 is due to the front end alone; further down the front
  // end is bound and the missing file gives the same 6.
  EXPECT_EQ(helper.load(prefix.c_str()), 6);  // no front end bound
  EXPECT_EQ(helper.handle(), nullptr);

  // The helper keeps the pointer and not a copy, as the check of api() shows, so the table must
  // outlive the binding; static storage sees to that.
  static const pexa::tts_front_end_api api{&fe_init, &fe_apply, &fe_fini, nullptr, nullptr};
  pxe::bind_front_end(&api);
  ASSERT_EQ(helper.load(prefix.c_str()), 0);
  EXPECT_EQ(helper.handle(), &g_front.handle);
  EXPECT_EQ(helper.api(), &api);
  EXPECT_EQ(g_front.read, "cde");
  EXPECT_EQ(g_front.reads_past_end, 1);
  // The load applies the front end itself once the set-up has succeeded; the caller makes no call
  // for it.
  EXPECT_EQ(g_front.applied, 1);
  EXPECT_EQ(helper.release(), 77);
  EXPECT_EQ(helper.handle(), nullptr);
  EXPECT_EQ(helper.release(), 0);  // nothing set up

  fs::remove(home / "data/tts/kvOdrin_TxtFE_EE.irf");
  EXPECT_EQ(helper.load(prefix.c_str()), 6);
  // Still 1: neither the release with nothing set up nor the load without its resource called the
  // closing function.
  EXPECT_EQ(g_front.finished, 1);
  pxe::bind_front_end(nullptr);
}

// ---- information table --------------------------------------------------------------------------------

// A note's cases: each writes the resource file (none for an empty source) named name, sets the
// table's key through note and finds part in the note (null: no note).
struct note_case {
  const char* what;
  std::string source;  // empty: no resource file
  const char* part;    // in the note; null: no note
};

void check_notes(const std::vector<note_case>& cases, const std::string& file, const std::string& home, const char* name,
                 void (*note)(const std::string&, const std::string&), const char* key) {
  for (const note_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the previous case has to go, or a case with an empty source would find it and
    // not be a home without the resource.
    fs::remove(file);
    if (!c.source.empty())
      testutil::WriteText(file, std::string("Norvane Resource File\n[head]\nname = ") + name +
                                    "\nres_type = 33\nsource = " + c.source + "\n[data]\n");
    note(file, home);
    // at() throws for a key that is not in the table, so the note has to set its key even when it
    // has nothing to report; an empty string then means no complaint.
    const std::string text = pxe::about().at(key);
    if (c.part) EXPECT_NE(text.find(c.part), std::string::npos) << text;
    else EXPECT_EQ(text, "");
  }
}

// "speech_model": why a network resource's model cannot be used, found without reading its
// weights' data: the fetch command of a model that is not installed, a folder that lacks its
// files, a hub weights file damaged in its structure, weights found damaged at an earlier load
// (recorded beside their staged copy); nothing when the model is sound or the home has no such
// resource.
TEST(About, TheSpeechModelNoteSaysWhyTheModelCannotBeUsed) {
  testutil::ScratchDir dir("/tmp/vek-about-XXXXXX");
  const std::string cache = dir / "cache", model = dir / "model", file = dir / "w2v_model.txt";
  fs::create_directories(cache);
  fs::create_directories(dir / "empty");
  const w2v::testutil::tiny_shape shape;
  w2v::testutil::write_tiny_model(model, shape, 3);
  // The same shape and seed as the folder model above, but as bytes, so that the hub snapshots can
  // be given the whole file or only its first 300 bytes.
  const std::string weights = w2v::testutil::safetensors_bytes(w2v::testutil::make_tiny_weights(shape, 3));
  w2v::testutil::write_tiny_hub_snapshot(cache, "org/cut", std::string(40, 'c'), shape, weights.substr(0, 300));
  const std::string damaged = w2v::testutil::write_tiny_hub_snapshot(cache, "org/flipped", std::string(40, 'f'), shape, weights);
  // Keeps apart a variable that was not set and one that was empty, since the first has to be
  // unset again at the end. The value is copied because a later setenv may invalidate what getenv
  // returned.
  auto keep_env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::make_pair(v != nullptr, std::string(v ? v : ""));
  };
  const auto old_cache = keep_env("HF_HUB_CACHE"), old_xdg = keep_env("XDG_CACHE_HOME");
  ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir / "xdg").c_str(), 1);
  // The flipped model's blob changed after it was published, and a load found it so.
  const std::string blob = fs::canonical(damaged + "/model.safetensors").string();
  std::string bytes = w2v::testutil::read_text(blob);
  // The tensor data closes a safetensors file, so a flipped bit in the fifth byte from the end
  // leaves header and length intact. The file still parses, and the digest alone gives the change
  // away.
  bytes[bytes.size() - 5] ^= 1;
  w2v::testutil::write_text(blob, bytes);
  w2v::load_options o;
  // The note is given no stage folder, so the loads here use the default one, where it can find
  // what they recorded.
  o.stage_folder = w2v::default_stage_folder();
  std::string error;
  // This load has to fail and to come before the notes: they do not read the weights' data, and
  // depend on the damage having been recorded here.
  ASSERT_EQ(w2v::model::load(damaged, o, &error), nullptr);
  // A config changed after it was published (a sound one all the same).
  const std::string heads = w2v::testutil::write_tiny_hub_snapshot(cache, "org/heads", std::string(40, 'd'), shape, weights);
  const std::string config = fs::canonical(heads + "/config.json").string();
  std::string text = w2v::testutil::read_text(config);
  // The text replaced is 24 characters long, as is its successor, so the file keeps its size and
  // stays valid JSON. Were the entry not found, replace would throw on the npos position.
  text.replace(text.find("\"num_attention_heads\": 3"), 24, "\"num_attention_heads\": 6");
  w2v::testutil::write_text(config, text);
  // Weights loaded sound, then damaged before this start: no load has found it yet.
  const std::string later = w2v::testutil::write_tiny_hub_snapshot(cache, "org/later", std::string(40, 'e'), shape, weights);
  ASSERT_NE(w2v::model::load(later, o, &error), nullptr) << error;
  const std::string later_blob = fs::canonical(later + "/model.safetensors").string();
  // bytes still holds the flipped weights, made from the same data, so the file now differs from
  // the one just loaded in a single bit and has the same length.
  w2v::testutil::write_text(later_blob, bytes);
  const std::vector<note_case> cases = {
      {"no resource", "", nullptr},
      {"a folder with a sound model", "folder " + model, nullptr},
      {"a hub model not in the cache", "hub facebook/wav2vec2-base-960h main", "snapshot_download as s; print(s('facebook/wav2vec2-base-960h'"},
      {"a folder that is not there", "folder " + (dir / "gone"), "does not exist"},
      {"a folder without the model's files", "folder " + (dir / "empty"), "cannot be used: config.json: cannot be read"},
      {"a hub weights file cut in its header", "hub org/cut", "cannot be used: model.safetensors: its header length"},
      {"a hub weights file found damaged", "hub org/flipped", "cannot be used: model.safetensors is damaged: its SHA-256"},
      {"a hub config that is not the hub's", "hub org/heads", "cannot be used: config.json is damaged: its git blob SHA-1"},
      {"a hub weights file damaged since its last load", "hub org/later",
       "cannot be used: model.safetensors is damaged: its SHA-256"},
  };
  check_notes(cases, file, dir / "", "w2v_model", pxe::note_speech_model, "speech_model");
  for (const auto& [name, kept] : {std::make_pair("HF_HUB_CACHE", old_cache), std::make_pair("XDG_CACHE_HOME", old_xdg)}) {
    // A variable that did not exist before is removed and not left empty, as the two can mean
    // different things to its reader.
    if (kept.first) ::setenv(name, kept.second.c_str(), 1);
    else ::unsetenv(name);
  }
}

// "meaning_model": why the sentence-meaning resource's model cannot be had or used: the fetch
// command (with the files the encoder reads) of a hub model not in the cache, a folder that is not
// there or lacks the model's files, a hub file that is not the hub's (vocab.txt with two lines
// swapped), weights that are not finite numbers; nothing when the model is sound or the home has
// no such resource.
TEST(About, TheMeaningModelNoteSaysHowToFetchIt) {
  testutil::ScratchDir dir("/tmp/vek-about-XXXXXX");
  const std::string cache = dir / "cache", file = dir / "sbert_model.txt";
  fs::create_directories(cache);
  fs::create_directories(dir / "empty");
  sbert::testutil::write_tiny_sbert(dir / "model", sbert::testutil::tiny_shape{}, 3);
  testutil::ScopedEnv hub("HF_HUB_CACHE", cache);
  testutil::ScopedEnv records("XDG_CACHE_HOME", dir / "xdg");
  w2v::testutil::write_hub_snapshot_of(cache, "org/swapped", std::string(40, '5'), dir / "model");
  const std::string vocab = fs::canonical(cache + "/models--org--swapped/snapshots/" + std::string(40, '5') + "/vocab.txt");
  std::string words = w2v::testutil::read_text(vocab);
  // Both lines are still there and the 8 characters remain 8, so neither the size nor the set of
  // words shows the change; only their numbering, and with it the digest, is different.
  words.replace(words.find("cat\nsat\n"), 8, "sat\ncat\n");
  w2v::testutil::write_text(vocab, words);
  sbert::testutil::write_tiny_sbert(dir / "nan", sbert::testutil::tiny_shape{}, 3, "F16");
  std::string weights = w2v::testutil::read_text(dir / "nan/model.safetensors");
  // Halves are stored low byte first, so this is the high byte of the last one. 0x7e sets all five
  // exponent bits and the top fraction bit, which is a NaN whatever the low byte holds.
  weights[weights.size() - 1] = 0x7e;  // the last value a half-precision NaN
  w2v::testutil::write_text(dir / "nan/model.safetensors", weights);
  const std::vector<note_case> cases = {
      {"no resource", "", nullptr},
      {"a folder with a sound model", "folder " + (dir / "model"), nullptr},
      {"a folder below the home", "folder model", nullptr},
      {"a folder without the model's files", "folder " + (dir / "empty"), "cannot be used: config.json: missing"},
      {"a hub vocabulary with two lines swapped", "hub org/swapped",
       "the sentence-meaning model \"hub org/swapped\" cannot be used: vocab.txt is damaged: its git blob SHA-1 is "},
      {"weights that are not finite numbers", "folder " + (dir / "nan"), "holds a value that is not a finite number"},
      {"a hub model not in the cache", "hub sentence-transformers/all-MiniLM-L12-v2 main",
       "the sentence-meaning model \"hub sentence-transformers/all-MiniLM-L12-v2 main\" is not installed: "
       "sentence-transformers/all-MiniLM-L12-v2 is not in the hub's cache; fetch it with: python3 -c \"from "
       "huggingface_hub import snapshot_download as s; print(s('sentence-transformers/all-MiniLM-L12-v2', "
       "allow_patterns=['*.json', '1_Pooling/*', 'vocab.txt'"},
      {"a folder that is not there", "folder " + (dir / "gone"), "is not installed"},
      {"a source that does not parse", "somewhere", "is not installed"},
  };
  // The home handed over is the scratch folder itself, which is why the source "folder model"
  // finds the sound model written there.
  check_notes(cases, file, dir / "", "sbert_model", pxe::note_meaning_model, "meaning_model");
}

TEST(About, TheTableComesFromTheVersionBlock) {
  const std::string file = (fs::path(PEXAPI_PATH).parent_path() / "Pexapi.dll").string();
  pxe::build_about_table(file);
  const pxe::about_table expected = {
      {"version", VEK_VERSION_EXPECTED},      {"production", VEK_PRODUCT_NAME_EXPECTED},
      {"copyright", VEK_COPYRIGHT_EXPECTED}, {"developer", "Norvane Lab."},
      {"publish", VEK_COMPANY_EXPECTED},
  };
  // The comparison covers the whole table, so building it must also drop the notes that the tests
  // above may have left under their own keys.
  EXPECT_EQ(pxe::about(), expected);
  // A file that cannot be read blanks the entries of the version block but keeps the table's keys;
  // the developer does not come from the block and stays.
  pxe::build_about_table("/nowhere/Pexapi.dll");
  const pxe::about_table empty = {
      {"version", ""}, {"production", ""}, {"copyright", ""}, {"developer", "Norvane Lab."}, {"publish", ""}};
  EXPECT_EQ(pxe::about(), empty);
}

// ---- the library's exports ------------------------------------------------------------------------------

// Names of the functions and objects a shared library exports (defined, global or weak, not hidden).
std::set<std::string> exported_names(const std::string& path) {
  const std::string elf = testutil::ReadText(path);
  std::set<std::string> names;
  Elf64_Ehdr eh;
  // A file that is missing or too short for an ELF header gives an empty set, which the test then
  // reports as all names missing.
  if (elf.size() < sizeof eh) return names;
  std::memcpy(&eh, elf.data(), sizeof eh);
  // Reads a section header by its index. One that would lie beyond the file comes back zeroed,
  // which is the type SHT_NULL, and the loop below passes over it.
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh{};
    const std::size_t at = eh.e_shoff + i * sizeof sh;
    if (at + sizeof sh <= elf.size()) std::memcpy(&sh, elf.data() + at, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    // The dynamic symbol table is the one the loader binds from; it is still there in a stripped
    // library, unlike the full symbol table.
    if (sym.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section that holds its names.
    const Elf64_Shdr str = section(sym.sh_link);
    for (std::size_t at = sym.sh_offset; at + sizeof(Elf64_Sym) <= sym.sh_offset + sym.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      // Copied out because the entry's place in the string's buffer need not be aligned for the
      // structure.
      std::memcpy(&s, elf.data() + at, sizeof s);
      const int bind = ELF64_ST_BIND(s.st_info), type = ELF64_ST_TYPE(s.st_info);
      // An undefined symbol is one the library imports, so it is left out along with local and
      // hidden ones and with kinds other than functions and objects.
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
          (type != STT_FUNC && type != STT_OBJECT) || ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT)
        continue;
      names.insert(elf.c_str() + str.sh_offset + s.st_name);
    }
  }
  return names;
}

TEST(Library, ExportsTheThirtyTwoFunctionsOnly) {
  const std::set<std::string> expected = {
      "pxeInitialize",       "pxeUninitialize",     "pxeCreateInstance",    "pxeDestroyInstance",
      "pxeResetInstance",    "pxeSetParam",         "pxeGetParam",          "pxeInputBegin",
      "pxeInputAppend",      "pxeInputFinish",      "pxeFinalProcess",      "pxeOfflineProcess",
      "pxeCancel",           "pxeGetStatus",        "pxeGetResult",         "pxeGetResultEx",
      "pxeGetResultXMLSize", "pxeGetResultXML",     "pxeGetResultBinSize",  "pxeGetResultBin",
      "pxeLoadUserModel",    "pxeUnloadUserModel",  "pxeBindUserModel",     "pxeSaveUserModel",
      "pxeUpdateScore",      "pxeParsePaper",       "pxeAbout",             "pxeGetSerializeSize",
      "pxeSerializeInstance", "pxeUnSerializeInstance", "pxeStdAudioPreProcess", "pxeDecryptResource"};
  // A set swallows duplicates, so a name written twice in the list would show here as a count
  // below 32.
  ASSERT_EQ(expected.size(), 32u);
  EXPECT_EQ(exported_names(PEXAPI_PATH), expected);
}

// ---- configuration units ------------------------------------------------------------------------------

// Deciphers a unit as the configuration holder does (unit key, digest trailer).
int decipher_unit(const std::string& enc, int capacity, std::string* out) {
  // The fill of 0xEE makes bytes that were never written stand out, should the length returned be
  // too large.
  std::vector<unsigned char> buf(static_cast<std::size_t>(capacity) + 1, 0xEE);
  // Goes in as the room available and comes back as the length of the text, which is then used to
  // cut the buffer.
  int len = capacity;
  const int rc = decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(enc.data()),
                                                 static_cast<int>(enc.size()), buf.data(), &len,
                                                 decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest);
  // On a refusal the caller's string is left as it was; the return code alone tells the outcome.
  if (rc == 0) out->assign(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
  return rc;
}

// The counterpart of decipher_unit: key and trailer have to be the same pair in both, or nothing
// enciphered here could be read back.
std::string enciphered_unit(const std::string& text) {
  return encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest);
}

TEST(UnitCipher, EdgesOfTheDigestTrailer) {
  test_log log;
  std::string out = "unchanged";
  // Payload bytes of zero at the end cannot be told from padding.
  const std::string zeros = std::string("[a]\nk=v\n") + std::string(3, '\0');
  const std::string enc = enciphered_unit(zeros);
  // Room equal to the enciphered length is enough. Of the 11 bytes put in, the 8 before the zeros
  // come back.
  EXPECT_EQ(decipher_unit(enc, static_cast<int>(enc.size()), &out), 0);
  EXPECT_EQ(out, "[a]\nk=v\n");
  // One byte short of the input: refused before anything is deciphered.
  EXPECT_EQ(decipher_unit(enc, static_cast<int>(enc.size()) - 1, &out), 521);
  // A plain file.
  const std::string plain = "[a]\nk=v\nplain unit text, never enciphered\n";
  // The text is 42 bytes long, which leaves 2 over from blocks of 8. Were it a multiple of 8, the
  // check of the size would not be what refuses it.
  ASSERT_NE(plain.size() % 8, 0u);
  // The room of 64 exceeds the 42 bytes, so the refusal for lack of room cannot come first. 28682
  // is the 0x700a that the logged message carries.
  EXPECT_EQ(decipher_unit(plain, 64, &out), 28682);
  EXPECT_NE(log.text().find("decrypt_integrality::decryption The paper size is invalid. Paper had not been "
                            "encrypted! ERR[0x700a]"),
            std::string::npos);
}

}  // namespace
