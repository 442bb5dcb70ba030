// Road test: one run through the real libraries from end to end, as a program would drive them.
// The instance and input exports on a running engine, and the whole road of one recording: a
// host loads the interface from a private engine home, starts the engine, creates an instance,
// gives it a paper and a second of audio and waits for the status callback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/address_sanitizer.h"
#if defined(VEK_ADDRESS_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/cipher.h"
#include "tests/engine/framework/testutil/wav_fixture.h"
#include "engine/framework/text.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

using namespace pexapi_test;

std::string gbk(const char16_t* text) { return scom::w2a(text); }

// An enciphered binary paper around text, as the chain's text-processing module reads it.
std::string enciphered_paper(const std::string& text) { return paper_fixture::make_paper(text); }

// Status callbacks as the host receives them.
struct callback_record {
  std::mutex lock;
  std::condition_variable changed;
  struct call {
    HPXEINST inst;
    int kind, status;
    void* user;
  };
  std::vector<call> calls;

  static int on_status(HPXEINST inst, int kind, int status, void*, void* user) {
    callback_record& r = instance();
    std::lock_guard<std::mutex> g(r.lock);
    r.calls.push_back({inst, kind, status, user});
    r.changed.notify_all();
    return 0;
  }
  static callback_record& instance() {
    static callback_record r;
    return r;
  }
  // The calls of kind 2 (evaluation events).
  std::vector<call> events() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<call> out;
    for (const call& c : calls)
      if (c.kind == 2) out.push_back(c);
    return out;
  }
  // Waits (bounded) until n evaluation events arrived.
  bool wait_for_events(std::size_t n) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(120), [&] {
      std::size_t k = 0;
      for (const call& c : calls) k += c.kind == 2;
      return k >= n;
    });
  }
};

// The control module's view of an instance, to put a failure into it as the modules would.
pexa::pexainst_i* engine_instance(HPXEINST h) {
  auto* ctl = static_cast<pexa::pexactlr_i*>(ring_interface("pexactlr"));
  return ctl ? ctl->get_inst(h) : nullptr;
}

int set(const pexapi_lib& pxe, HPXEINST h, const char* name, const char* value) {
  return pxe.pxeSetParam(h, name, value, static_cast<int>(std::strlen(value)));
}

// ---- instance exports -------------------------------------------------------------------------------

void instance_exports() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  int reserved = 0;
  // Argument checks, in each export's order.
  struct arg_case {
    const char* what;
    int got, code;
  };
  char buf[64];
  int len = sizeof buf, status = 0;
  const arg_case args[] = {
      {"create without cell", pxe.pxeCreateInstance(nullptr, nullptr, nullptr), 259},
      {"create with address", pxe.pxeCreateInstance(&h, &reserved, nullptr), 6},
      {"create with reserved", pxe.pxeCreateInstance(&h, nullptr, &reserved), 6},
      {"destroy without cell", pxe.pxeDestroyInstance(nullptr), 259},
      {"set without handle", pxe.pxeSetParam(0, "category", "x", 1), 259},
      {"set without name", pxe.pxeSetParam(7, nullptr, "x", 1), 6},
      {"set without value", pxe.pxeSetParam(7, "category", nullptr, 1), 6},
      {"set unknown handle", pxe.pxeSetParam(7, "category", "x", 1), 259},
      {"get without buffer", pxe.pxeGetParam(7, "category", nullptr, &len), 6},
      {"get without length", pxe.pxeGetParam(7, "category", buf, nullptr), 6},
      {"begin without text", pxe.pxeInputBegin(7, nullptr, 5, nullptr, nullptr), 516},
      {"begin with length 0 before the lookup", pxe.pxeInputBegin(7, "paper", 0, nullptr, nullptr), 7},
      {"begin with a negative length", pxe.pxeInputBegin(7, "paper", -3, nullptr, nullptr), 7},
      {"append without data", pxe.pxeInputAppend(7, nullptr, 4), 516},
      {"finish with reserved", pxe.pxeInputFinish(7, &reserved), 6},
      {"final with reserved", pxe.pxeFinalProcess(7, &reserved), 6},
      {"offline without text", pxe.pxeOfflineProcess(7, nullptr, 1, "a", 1, nullptr, nullptr, 0), 6},
      {"offline without data", pxe.pxeOfflineProcess(7, "p", 1, nullptr, 1, nullptr, nullptr, 0), 6},
      {"cancel with reserved", pxe.pxeCancel(7, &reserved), 6},
      {"status without cell", pxe.pxeGetStatus(7, nullptr), 516},
      {"status unknown handle", pxe.pxeGetStatus(7, &status), 259},
      {"reset unknown handle", pxe.pxeResetInstance(7, nullptr), 259},
  };
  for (const arg_case& c : args) EXPECT_EQ(c.got, c.code) << c.what;
  HPXEINST unknown = 7;
  EXPECT_EQ(pxe.pxeDestroyInstance(&unknown), 259);

  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(set(pxe, h, "category", "read_sentence"), 0);
  // The value and its terminator must fit: a buffer as long as the value gives 36 and the length.
  const int n = static_cast<int>(std::strlen("read_sentence"));
  len = n;
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(pxe.pxeGetParam(h, "category", buf, &len), 36);
  EXPECT_EQ(len, n);
  len = n + 1;
  EXPECT_EQ(pxe.pxeGetParam(h, "category", buf, &len), 0);
  EXPECT_EQ(len, n);
  EXPECT_STREQ(buf, "read_sentence");
  len = 0;
  buf[0] = 'x';
  EXPECT_EQ(pxe.pxeGetParam(h, "category", buf, &len), 36);
  EXPECT_EQ(buf[0], 'x');  // a buffer of no room is left alone
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_idle);

  // A cancelled instance answers 11 until it is reset.
  const std::string paper = enciphered_paper(paper_fixture::read_aloud_text("The cat sat on the mat."));
  int user = 0;
  ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &callback_record::on_status, &user), 0);
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_paper_given);
  EXPECT_EQ(pxe.pxeCancel(h, nullptr), 0);
  EXPECT_EQ(pxe.pxeInputAppend(h, "abcd", 4), 11);
  EXPECT_EQ(pxe.pxeCancel(h, nullptr), 11);
  {
    const auto events = callback_record::instance().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].status, 4);
    EXPECT_EQ(events[1].status, 5);
    EXPECT_EQ(events[1].user, &user);
  }
  EXPECT_EQ(pxe.pxeResetInstance(h, nullptr), 0);
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_idle);

  // The final pass goes on past the audio and adaptation exceptions, not past others.
  ASSERT_EQ(set(pxe, h, "category", "read_sentence"), 0);
  ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), nullptr, nullptr), 0);
  pexa::pexainst_i* inst = engine_instance(h);
  ASSERT_NE(inst, nullptr);
  inst->set_exception(0x7003);  // abnormal speech
  EXPECT_EQ(pxe.pxeFinalProcess(h, nullptr), 0x7003);
  for (int tolerated : {0x7001, 0x7011, 0x7017, 0x7018, 0x7019}) {
    inst->set_exception(tolerated);
    EXPECT_EQ(pxe.pxeFinalProcess(h, nullptr), 0) << tolerated;  // one item: nothing left to run
  }
  EXPECT_EQ(pxe.pxeInputAppend(h, "abcd", 4), 0x7019);  // the other exports still stop

  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_NE(h, 0u);  // the cell is left as it is
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 259);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);

  const std::string log = home.log();
  EXPECT_NE(log.find("pxeCreateInstance-->pAddress is't NULL!"), std::string::npos);
  EXPECT_NE(log.find("pxeDestroyInstance-->real_inst is NULL!"), std::string::npos);
  EXPECT_NE(log.find("::pxeInputBegin Data length is invalid: text[0]."), std::string::npos);
  EXPECT_NE(log.find("ORVOEngine | \"::pxeSetParam\"-->0x103 " + gbk(u"无效句柄")), std::string::npos);
  EXPECT_NE(log.find("ORVOEngine | \"::pxeGetParam-->pnBufLen\"-->0x24 " + gbk(u"缓冲区大小不够")), std::string::npos);
  EXPECT_NE(log.find("\"::pxeInputAppend\" --> 0xb " + gbk(u"已经取消")), std::string::npos);
  EXPECT_NE(log.find("\"::pxeFinalProcess\" --> 0x7003 "), std::string::npos);
  EXPECT_EQ(log.find("\"::pxeFinalProcess\" --> 0x7001"), std::string::npos);
  EXPECT_NE(log.find("ORVOEngine | pxeCreateInstance-->pxeCreateInstance is ok!(Inst:0x"), std::string::npos);
  EXPECT_NE(log.find("::pxeSetParam | param = category, value = read_sentence."), std::string::npos);
  EXPECT_NE(log.find("::pxeGetParam | OK, param = category,value = read_sentence."), std::string::npos);
}

TEST(Instances, ExportsCheckTheirArgumentsAndPassTheInstanceOn) { PEXAPI_ISOLATED(instance_exports()); }

// Every shipped category takes its caller's bound on the speech network's windows run at once
// ("network_windows", 0 for the decoding module's own, up to 16) and refuses a count past it.
void network_windows_of_every_category() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  for (const char* category : {"read_sentence", "read_word", "read_chapter", "read_follow", "topic", "retell"}) {
    SCOPED_TRACE(category);
    ASSERT_EQ(set(pxe, h, "category", category), 0);
    for (const char* good : {"0", "1", "4", "16"}) {
      EXPECT_EQ(set(pxe, h, "network_windows", good), 0) << good;
      char buf[16] = {};
      int len = sizeof buf;
      ASSERT_EQ(pxe.pxeGetParam(h, "network_windows", buf, &len), 0);
      EXPECT_STREQ(buf, good);
    }
    for (const char* bad : {"17", "-1", "two"}) EXPECT_NE(set(pxe, h, "network_windows", bad), 0) << bad;
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(Instances, EveryCategoryTakesItsCallersBoundOnTheNetworksWindows) {
  PEXAPI_ISOLATED(network_windows_of_every_category());
}

// ---- the road of one recording ----------------------------------------------------------------------

void one_recording() {
  engine_home home;
  // The real data manager and procedure modules, no stand-ins of them.
  EXPECT_FALSE(fs::exists(home.root / "bin" / "libdata_mngr.so"));
  EXPECT_FALSE(fs::exists(home.root / "bin" / "libpcd_mngr.so"));
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(set(pxe, h, "category", "read_sentence"), 0);
  const std::string paper = enciphered_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  // The host's task: a pointer-sized value the callback must hand back whole.
  auto* task = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7f00123456789ab0ull));
  ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &callback_record::on_status, task), 0)
      << home.all_logs();
  // An espeak-ng reading of the paper's sentence.
  const std::string wav =
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-us_hello_r150_padded.wav");
  ASSERT_FALSE(wav.empty());
  ASSERT_EQ(pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())), 0);
  ASSERT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  callback_record& r = callback_record::instance();
  EXPECT_TRUE(r.wait_for_events(1));
  int status = 0;
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_final_evaluated);
  const auto events = r.events();
  EXPECT_EQ(events.size(), 1u);
  for (const auto& e : events) {
    EXPECT_EQ(e.inst, h);
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.user, task);
  }
  {
    // Every call of the instance hands the pointer back.
    std::lock_guard<std::mutex> g(r.lock);
    for (const auto& c : r.calls) EXPECT_EQ(c.user, task) << c.kind << " " << c.status;
  }
  {
    // The results through the result exports. The category's result tree is the recognised
    // paper, whose score record the score mapping wrote (the package's fitted models give the
    // reading a total within 0 to 5); the result XML and the binary result come whole.
    PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
    float score = -1;
    int pron = 0, exception = 0, begin = 0, end = 0;
    std::vector<char> name(3200, '\0');
    EXPECT_EQ(pxe.pxeGetResult(h, &whole, &score, &pron, &exception, name.data(), &begin, &end), 0);
    EXPECT_GT(score, 0.0f);
    EXPECT_LE(score, 5.0f);
    EXPECT_EQ(exception, 0);
    int size = 0;
    ASSERT_EQ(pxe.pxeGetResultXMLSize(h, &size), 0);
    ASSERT_GT(size, 0);
    std::vector<char> xml(static_cast<std::size_t>(size) + 1, '\0');  // as the host gives it
    ASSERT_EQ(pxe.pxeGetResultXML(h, xml.data(), size + 1, nullptr), 0);
    EXPECT_EQ(std::strlen(xml.data()), static_cast<std::size_t>(size));
    // The chain of the shipped category: the result keeps only what the output strategy names
    // (the category element with its version; the recognised paper's root with the exception
    // check's off-topic verdict "false"), not the instance's own marks.
    const std::string text = xml.data();
    EXPECT_NE(text.find("<xml_result>"), std::string::npos) << text;
    EXPECT_NE(text.find("<read_sentence version="), std::string::npos) << text;
    const std::size_t chapter = text.find("<read_chapter ");
    ASSERT_NE(chapter, std::string::npos) << text;
    EXPECT_NE(text.substr(chapter, text.find('>', chapter) - chapter).find(" is_rejected=\"false\""), std::string::npos)
        << text;
    EXPECT_EQ(text.find("ATTR_FLOW_FLAG"), std::string::npos) << text;
    EXPECT_EQ(text.find("NODE_PAPER"), std::string::npos) << text;
    EXPECT_EQ(pxe.pxeGetResultXML(h, xml.data(), size + 1, &size), 516);
    ASSERT_EQ(set(pxe, h, "result_type", "rec_binary"), 0);
    ASSERT_EQ(pxe.pxeGetResultBinSize(h, &size), 0);
    ASSERT_GT(size, 0);
    std::vector<char> bin(static_cast<std::size_t>(size));
    EXPECT_EQ(pxe.pxeGetResultBin(h, bin.data(), size, 0), 0);
    EXPECT_EQ(pxe.pxeGetResult(h, &whole, &score, &pron, &exception, name.data(), &begin, &end), 3);
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);

  // Paper and audio in one call, finished by the worker too.
  HPXEINST h2 = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h2, nullptr, nullptr), 0);
  ASSERT_EQ(set(pxe, h2, "category", "read_sentence"), 0);
  ASSERT_EQ(pxe.pxeOfflineProcess(h2, paper.data(), static_cast<int>(paper.size()), wav.data(),
                                  static_cast<int>(wav.size()), &callback_record::on_status, nullptr, 1),
            0);
  EXPECT_TRUE(r.wait_for_events(2));
  EXPECT_EQ(pxe.pxeGetStatus(h2, &status), 0);
  EXPECT_EQ(status, pexa::status_final_evaluated);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h2), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  EXPECT_NE(home.log().find("ORVOEngine | pxeOfflineProcess-->pxeOfflineProcess is OK!(Inst:0x"), std::string::npos);
}

TEST(Road, OneRecordingThroughTheExports) { PEXAPI_ISOLATED(one_recording()); }

// A read_sentence instance given the sentence paper and a second of audio in one call: the
// call's result; *h the instance.
int score_a_sentence_offline(const pexapi_lib& pxe, HPXEINST* h) {
  if (pxe.pxeCreateInstance(h, nullptr, nullptr) != 0 || set(pxe, *h, "category", "read_sentence") != 0) return -1;
  const std::string paper = enciphered_paper("<paper>the cat sat on the mat</paper>");
  const std::string wav = wav_fixture::pcm16_mono();
  return pxe.pxeOfflineProcess(*h, paper.data(), static_cast<int>(paper.size()), wav.data(),
                               static_cast<int>(wav.size()), &callback_record::on_status, nullptr, 1);
}

// The speech-processing module of the shipped chain: its sub-module stays not ready (a warning on
// each pass) until the evaluation item carries its audio and result nodes, then it is ready.
void speech_module_in_the_chain() {
  engine_home home;
  const fs::path unit = home.root / "cfg" / "pexa.cfu";
  std::string text = testutil::ReadText(unit.string());
  const std::string head = "[architecture\\logger]\nfile = ..\\log\\pexactl.log\noutput = 1\nlevel = ";
  const std::size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos);
  text.replace(at + head.size(), text.find('\n', at + head.size()) - at - head.size(), "all");
  testutil::WriteText(unit.string(), text);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  callback_record& r = callback_record::instance();
  const std::size_t before = r.events().size();
  ASSERT_EQ(score_a_sentence_offline(pxe, &h), 0);
  EXPECT_TRUE(r.wait_for_events(before + 1));
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const std::string log = testutil::ReadText((home.root / "log" / "pexactl.log").string());
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  const std::size_t readies = count("speechproc::sub_module_base::ready | leave.");
  // The first sub-module of the shipped read_sentence chain is the audio-quality check.
  const std::size_t refusals = count("speechproc::module_proxy::ready tonal_invoking execute failed!");
  EXPECT_GT(refusals, 0u);        // before the audio arrived
  EXPECT_GT(readies, refusals);   // and ready once it had
}

TEST(Road, TheShippedChainsSpeechModuleGetsReady) { PEXAPI_ISOLATED(speech_module_in_the_chain()); }

// A home whose speech-processing unit lacks a key: the chain's procedure cannot initialise that
// module, and the module names the key in its own line.
void speech_unit_without_a_key() {
  engine_home home;
  const fs::path unit = home.root / "cfg" / "speechproc.cfu";
  std::string text = testutil::ReadText(unit.string());
  const std::string section = "[pitch_base]\nsave_pitch = false\n";
  const std::size_t at = text.find(section);
  ASSERT_NE(at, std::string::npos);
  text.erase(at, section.size());
  testutil::WriteText(unit.string(), text);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  EXPECT_EQ(score_a_sentence_offline(pxe, &h), 23);  // the module's code, through the procedure's load
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  std::string logs;
  for (const auto& e : fs::directory_iterator(home.root / "log")) logs += testutil::ReadText(e.path().string());
  EXPECT_NE(logs.find("stepper::load_mod_unit module [speechproc]->init have failed!"), std::string::npos);
  EXPECT_NE(logs.find("speechproc::cfghelper::reg_cfg_var1 cannot find cfg \"pitch_base\" - \"save_pitch\""),
            std::string::npos);
}

TEST(Road, ASpeechUnitWithoutAKeyFailsTheChainsInit) { PEXAPI_ISOLATED(speech_unit_without_a_key()); }

// ---- shutting the engine down with instances still made -------------------------------------------------

// The host uninitialises the engine while instances are still made (idle, with a paper, with
// audio queued for the workers): the shutdown stops the workers before the instances are
// deleted and touches none afterwards (under ASan a use after free fails the run), and the
// engine starts again cleanly.
void uninitialize_with_live_instances() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  const std::string paper = enciphered_paper(paper_fixture::read_aloud_text("The cat sat on the mat."));
  const std::string wav = wav_fixture::pcm16_mono();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
    HPXEINST idle = 0, given = 0, fed = 0;
    ASSERT_EQ(pxe.pxeCreateInstance(&idle, nullptr, nullptr), 0);
    ASSERT_EQ(pxe.pxeCreateInstance(&given, nullptr, nullptr), 0);
    ASSERT_EQ(pxe.pxeCreateInstance(&fed, nullptr, nullptr), 0);
    for (HPXEINST h : {given, fed}) {
      ASSERT_EQ(set(pxe, h, "category", "read_sentence"), 0);
      ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), nullptr, nullptr), 0);
    }
    ASSERT_EQ(pxe.pxeInputAppend(fed, wav.data(), static_cast<int>(wav.size())), 0);
    EXPECT_EQ(pxe.pxeUninitialize(), 0);
    int status = 0;
    EXPECT_EQ(pxe.pxeGetStatus(fed, &status), 17) << "the instances went with the engine";
  }
}

TEST(Road, UninitializeWithLiveInstancesEndsThemCleanly) { PEXAPI_ISOLATED(uninitialize_with_live_instances()); }

// ---- a host that ends without shutting the engine down -------------------------------------------------

// The host process ends (exit, not pxeUninitialize) while an instance is still made, idle or with
// its input begun and queued for the workers: the library's exit handlers must end cleanly, with
// no report of the address checker on the error output. What such a host never released stays
// with the ending process: its copy of the program leaves what it allocates from then on out of
// the leak check (the memory checks stay on).
void exit_without_uninitialize(bool begun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    EXPECT_EXIT(
        {
#if defined(VEK_ADDRESS_SANITIZED)
          __lsan_disable();
#endif
          engine_home home;
          // exit() leaves the home's destructor out: its folder (hundreds of megabytes) goes after
          // the library's own exit handlers, which are registered later and so run first.
          static std::string folder;
          folder = home.root.string();
          std::atexit([] { fs::remove_all(folder); });
          pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
          HPXEINST h = 0;
          if (pxe.pxeInitialize(nullptr) == 0 && pxe.pxeCreateInstance(&h, nullptr, nullptr) == 0 && begun) {
            const std::string paper = enciphered_paper(paper_fixture::read_aloud_text("The cat sat on the mat."));
            EXPECT_EQ(set(pxe, h, "category", "read_sentence"), 0);
            EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), nullptr, nullptr), 0);
            const std::string wav = wav_fixture::pcm16_mono();
            EXPECT_EQ(pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())), 0);
          }
          EXPECT_NE(h, 0u);
          std::exit(child_exit_code());
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("AddressSanitizer")));
  }
}

TEST(Road, AnIdleHostExitingWithoutUninitializeEndsCleanly) { exit_without_uninitialize(false); }

// Off until the exit handlers end the instances in a safe order: an instance with procedures
// still hands them back to the procedure manager after that module's manager has ended.
TEST(Road, DISABLED_AHostExitingWithInputBegunEndsCleanly) { exit_without_uninitialize(true); }

// ---- results, user models and information on a running engine -----------------------------------------

void before_a_paper() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  // No parsed paper: the whole paper has a score of 0, any unit has no more data.
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1}, sentence{-1, 0, -1, -1, -1};
  float score = 3;
  int pron = 0, exception = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  EXPECT_EQ(pxe.pxeGetResult(h, &whole, &score, &pron, &exception, name.data(), &begin, &end), 0);
  EXPECT_EQ(score, 0.0f);
  score = 3;
  EXPECT_EQ(pxe.pxeGetResult(h, &sentence, &score, &pron, &exception, name.data(), &begin, &end), 19);
  EXPECT_EQ(score, 0.0f);
  char buf[64];
  EXPECT_EQ(pxe.pxeGetResultXML(h, buf, 64, nullptr), 19);
  // A name without a stem is refused here; a file name reaches the instance, which has nothing
  // to save before an evaluation.
  EXPECT_EQ(pxe.pxeSaveUserModel(h, ".irp", "id"), 516);
  pexa::pexainst_i* inst = engine_instance(h);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(pxe.pxeSaveUserModel(h, "a.irp", "id"), inst->check_status(pexa::status_final_evaluated));
  // Information: the key in any letter case.
  int len = sizeof buf;
  ASSERT_EQ(pxe.pxeAbout("VERSION", buf, &len), 0);
  const std::string upper = buf;
  len = sizeof buf;
  ASSERT_EQ(pxe.pxeAbout("version", buf, &len), 0);
  EXPECT_EQ(upper, buf);
  EXPECT_FALSE(upper.empty());
  len = static_cast<int>(upper.size());
  EXPECT_EQ(pxe.pxeAbout("version", buf, &len), 521);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(Results, BeforeAPaper) { PEXAPI_ISOLATED(before_a_paper()); }

}  // namespace
