// FakeService: the service, object store and file host fakes as a program, for tests that start
// the suite's programs as child processes, and the demo school's service.
//
//   FakeService [--tls] [--pid P] [--key K] [--file /url/path=local-file]...
//   FakeService --demo DIR [--engine HOME] [--state DIR [--fresh]] [--fault route=kind]... [--log FILE]
//
// Prints "base <url>", "oss <upload url>" (with --demo also "policy <object store policy url>",
// "stats <base of the telemetry statistics endpoint>" and "settings <the installation's service
// settings for the school, the JSON of config/apprt.cfg>",
// with --tls "ca <certificate file>") on stdout, then serves until stdin reaches its end or the
// process gets SIGINT/SIGTERM. --demo serves the demo school in DIR (tools/demoschool writes it;
// see tools/fakeservice/demo_school.h) and prints its accounts ("student <phone> <password>");
// its answers are scored by the engine of the engine home HOME (default: the staged engine beside
// this program's build, ../stage/engine/Pexa65_EN_Study_LMT; "none" scores nothing), and it prints
// "scoring <stream-scoring port>" (or a line on stderr saying why it does not score);
// --state keeps what each student does in a file per student in that folder, read again at the
// next start (demo_school.h); --fresh removes those files first, so the students start over;
// --fault makes a route answer wrongly (tools/fakeservice/faults.h); --log writes one line per
// request ("<method> <path> <status>").
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_state_file.h"
#include "tools/fakeservice/demo_stream_scoring.h"
#include "tools/fakeservice/stats_endpoint.h"
#include "tools/fakeservice/faults.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/signed_service.h"

namespace {

// The staged engine home of the build this program belongs to (<build>/tests/FakeService).
std::string StagedEngineHome() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<size_t>(n));
  for (int up = 0; up < 2; ++up) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    path.resize(slash);
  }
  return path + "/stage/engine/Pexa65_EN_Study_LMT";
}

int Usage() {
  std::cerr << "usage: FakeService [--tls] [--pid P] [--key K] [--file /url/path=local-file]...\n"
               "       FakeService --demo DIR [--engine HOME|none] [--state DIR [--fresh]] [--fault route=kind]... [--log FILE]\n"
               "  kind: 500, malformed, hang, drop\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fake::SignedService::Options options;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<fake::Fault> faults;
  std::string demo, logPath, engineHome;
  bool engineGiven = false;
  std::string stateFolder;
  bool tls = false;
  bool fresh = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tls") {
      tls = true;
      continue;
    }
    if (arg == "--fresh") {
      fresh = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--pid") {
      options.pid = value;
    } else if (arg == "--key") {
      options.key = value;
    } else if (arg == "--file") {
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return Usage();
      files.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (arg == "--demo") {
      demo = value;
    } else if (arg == "--engine") {
      engineHome = value == "none" ? "" : value;
      engineGiven = true;
    } else if (arg == "--fault") {
      fake::Fault fault;
      std::string error;
      if (!fake::ParseFault(value, &fault, &error)) {
        std::cerr << "FakeService: " << error << "\n";
        return 2;
      }
      faults.push_back(fault);
    } else if (arg == "--log") {
      logPath = value;
    } else if (arg == "--state") {
      stateFolder = value;
    } else {
      return Usage();
    }
  }
  if (!demo.empty() && (tls || !files.empty() || options.pid != fake::kDefaultPid || options.key != fake::kDefaultSignKey)) {
    std::cerr << "FakeService: --demo serves the school as the client is shipped to expect it; it takes no "
                 "--tls, --pid, --key or --file\n";
    return 2;
  }
  if ((!stateFolder.empty() || fresh) && (demo.empty() || stateFolder.empty())) {
    std::cerr << "FakeService: --state goes with --demo, and --fresh with --state\n";
    return 2;
  }

  fake::DemoData data;
  if (!demo.empty()) {
    std::string error;
    if (!fake::LoadDemoData(demo, &data, &error)) {
      std::cerr << "FakeService: " << error << "\n";
      return 1;
    }
    data.engineHome = engineGiven ? engineHome : StagedEngineHome();
    data.stateFolder = stateFolder;
    if (fresh && !fake::DemoStateFile(stateFolder).RemoveAll(&error)) {
      std::cerr << "FakeService: " << error << "\n";
      return 1;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // threads started below inherit the mask

  fake::HttpServer server;
  std::ofstream log;
  std::mutex logLock;
  if (!logPath.empty()) {
    log.open(logPath, std::ios::app);
    if (!log) {
      std::cerr << "FakeService: cannot write " << logPath << "\n";
      return 1;
    }
    server.SetObserver([&log, &logLock](const fake::Request& request, const fake::Reply& reply) {
      std::lock_guard<std::mutex> lock(logLock);
      log << request.method << " " << request.path << " " << reply.status << std::endl;
    });
  }
  if (tls) server.UseTls();
  std::string error;
  if (!server.Start(&error)) {
    std::cerr << "FakeService: " << error << "\n";
    return 1;
  }
  for (const fake::Fault& fault : faults) fake::ApplyFault(server, fault);

  std::unique_ptr<fake::DemoSchool> school;
  std::unique_ptr<fake::StatsEndpoint> stats;
  std::unique_ptr<fake::SignedService> service;
  std::unique_ptr<fake::ObjectStore> store;
  std::unique_ptr<fake::FileHost> host;
  if (!demo.empty()) {
    school = std::make_unique<fake::DemoSchool>(server, std::move(data));
    stats = std::make_unique<fake::StatsEndpoint>(server);
    std::cout << "base " << school->BaseUrl() << "\noss " << school->Store().UploadUrl() << "\npolicy "
              << school->PolicyUrl() << "\nstats " << server.BaseUrl() << "\nsettings " << school->InstallationSettings()
              << "\n";
    for (const fake::DemoStudent& s : school->Data().students) std::cout << "student " << s.phone << " " << s.password << "\n";
    if (school->StreamScoring() != nullptr) {
      std::cout << "scoring " << school->StreamScoring()->Port() << "\n";
    } else if (!school->Data().engineHome.empty()) {
      std::cerr << "FakeService: the demo school does not score: " << school->ScoringError() << "\n";
    }
  } else {
    service = std::make_unique<fake::SignedService>(server, options);
    store = std::make_unique<fake::ObjectStore>(server);
    host = std::make_unique<fake::FileHost>(server);
    for (const auto& [path, local] : files) {
      std::ifstream in(local, std::ios::binary);
      if (!in) {
        std::cerr << "FakeService: cannot read " << local << "\n";
        return 1;
      }
      std::ostringstream bytes;
      bytes << in.rdbuf();
      host->AddFile(path, bytes.str());
    }
    std::cout << "base " << service->BaseUrl() << "\noss " << store->UploadUrl() << "\n";
    if (tls) std::cout << "ca " << server.CertificateFile() << "\n";
  }
  std::cout << std::flush;

  // Ends on a signal, or when the parent closes our stdin.
  std::thread stdinWatch([] {
    char buf[256];
    while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  });
  stdinWatch.detach();
  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
