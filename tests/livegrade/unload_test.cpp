// Loading and unloading the library at run time leaves the process's protobuf usable.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <google/protobuf/descriptor.h>

#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

// Loads the library with dlopen, takes it through settings, login, start, suspend and logout
// against a fake stream server, unloads it, and then checks that protobuf in the process still
// finds descriptors and round-trips a message. The entry points are looked up by mangled name and
// cast to signatures written out by hand, so each cast has to agree with the name next to it.
// Logout comes before dlclose, because no code of the library may still be running when it is
// unmapped.
template <typename F>
F Symbol(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  // An EXPECT, since the fatal ASSERT forms work only in functions returning void. A missing
  // symbol is reported by name and comes back as null, and the caller stops the test once the
  // lookups are done.
  EXPECT_NE(nullptr, p) << name;
  return reinterpret_cast<F>(p);
}

TEST(Unload, LoginLogoutUnloadThenProtobufStillWorks) {
  streamserver::FakeStreamServer server;
  ASSERT_TRUE(server.Start());
  testutil::ScratchDir scratch("/tmp/lgr_unload_XXXXXX");
  const std::string& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  // The temporary stream is closed at the end of this statement, so the paper is on disk before
  // start is given its path.
  std::ofstream(dir + "/p.ppr") << "<paper/>";

  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of the session. RTLD_LOCAL
  // keeps the library's symbols out of the global scope, so they are reached through this handle.
  void* lib = dlopen(VEK_STAGE_DIR "/libLivegrade.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  auto setSettings =
      Symbol<void (*)(const livegrade::StreamSettings&)>(lib, "_ZN9livegrade17SetStreamSettingsERKNS_14StreamSettingsE");
  auto login = Symbol<int (*)(bool, const std::string&, const std::string&, const std::string&, bool)>(
      lib, "_ZN3lgr16LoginStreamScoreEbRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_S7_b");
  auto start = Symbol<int (*)(const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&, std::shared_ptr<IEngineStreamListener>)>(
      lib,
      "_ZN3lgr16StartStreamScoreERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_S7_S7_S7_S7_St10shared_"
      "ptrI21IEngineStreamListenerE");
  auto suspend = Symbol<int (*)()>(lib, "_ZN3lgr18SuspendStreamScoreEv");
  auto logout = Symbol<void (*)()>(lib, "_ZN3lgr17LogoutStreamScoreEv");
  ASSERT_TRUE(setSettings && login && start && suspend && logout);

  livegrade::StreamSettings s;
  s.test_host_1 = "127.0.0.1";
  s.port_override = server.port();
  setSettings(s);
  ASSERT_EQ(1, login(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, start("t", dir + "/p.ppr", "", "", "", "", nullptr));
  // Start returning does not prove that the server has its frame yet, so suspend is held back
  // until that frame has arrived.
  ASSERT_TRUE(server.WaitUntil([&] { return server.FramesOf(5).size() == 1; }, 10000));
  EXPECT_EQ(1, suspend());
  logout();
  ASSERT_EQ(0, dlclose(lib));

  // Protobuf in the process: the generated pool (which knows the library's schema) and a
  // message of the test's own.
  const auto* file = google::protobuf::DescriptorPool::generated_pool()->FindFileByName("client_protocol.proto");
  ASSERT_NE(nullptr, file);
  EXPECT_NE(nullptr, file->FindMessageTypeByName("Content"));
  vekfake::Content c;
  c.mutable_head()->set_command(3);
  c.mutable_head()->set_user_id("u");
  c.set_body("b");
  vekfake::Content back;
  ASSERT_TRUE(back.ParseFromString(c.SerializeAsString()));
  EXPECT_EQ("u", back.head().user_id());

  server.Stop();
}

}  // namespace
