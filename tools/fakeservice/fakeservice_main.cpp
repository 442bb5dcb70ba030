// FakeService: the service, object store and file host fakes as a program, for tests that start
// the suite's programs as child processes.
//
//   FakeService [--tls] [--pid P] [--key K] [--file /url/path=local-file]...
//
// Prints "base <url>", "oss <upload url>" (and with --tls "ca <certificate file>") on stdout,
// then serves until stdin reaches its end
// or the process gets SIGINT/SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/signed_service.h"

namespace {

int Usage() {
  std::cerr << "usage: FakeService [--tls] [--pid P] [--key K] [--file /url/path=local-file]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fake::SignedService::Options options;
  std::vector<std::pair<std::string, std::string>> files;
  bool tls = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tls") {
      tls = true;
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
    } else {
      return Usage();
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // threads started below inherit the mask

  fake::HttpServer server;
  if (tls) server.UseTls();
  std::string error;
  if (!server.Start(&error)) {
    std::cerr << "FakeService: " << error << "\n";
    return 1;
  }
  fake::SignedService service(server, options);
  fake::ObjectStore store(server);
  fake::FileHost host(server);
  for (const auto& [path, local] : files) {
    std::ifstream in(local, std::ios::binary);
    if (!in) {
      std::cerr << "FakeService: cannot read " << local << "\n";
      return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    host.AddFile(path, bytes.str());
  }
  std::cout << "base " << service.BaseUrl() << "\noss " << store.UploadUrl() << "\n";
  if (tls) std::cout << "ca " << server.CertificateFile() << "\n";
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
