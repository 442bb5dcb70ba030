// Download throughput of HttpClient on loopback beside curl(1) in the same run: one file served
// from memory by the fake file host, fetched alternately by HttpClient::DownloadFile and by the
// curl program into files of a scratch folder; the median of the runs for each.
//
//   download_bench [megabytes=200] [runs=3]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool RunCurl(const std::string& url, const std::string& path) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execlp("curl", "curl", "-s", "-f", "-o", path.c_str(), url.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (megabytes <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: download_bench [megabytes] [runs]\n");
    return 2;
  }
  const std::size_t size = static_cast<std::size_t>(megabytes) * 1024 * 1024;
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);

  char folder[] = "/tmp/vek_download_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  fake::HttpServer server;
  if (!server.Start()) return 1;
  fake::FileHost host(server);
  const std::string url = host.AddFile("/package.exe", std::move(bytes));

  std::vector<double> ours, curls;
  bool ok = true;
  for (int r = 0; r < runs && ok; ++r) {
    const std::string a = std::string(folder) + "/ours.bin";
    const std::string b = std::string(folder) + "/curl.bin";
    HttpClient client;
    client.SetTimeout(3600);
    auto start = std::chrono::steady_clock::now();
    ok = client.DownloadFile(url, a, false);
    ours.push_back(Seconds(start));
    start = std::chrono::steady_clock::now();
    ok = ok && RunCurl(url, b);
    curls.push_back(Seconds(start));
    ok = ok && std::filesystem::file_size(a) == size && std::filesystem::file_size(b) == size;
    std::filesystem::remove(a);
    std::filesystem::remove(b);
  }
  server.Stop();
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "download_bench: a download failed\n");
    return 1;
  }
  const double mb = static_cast<double>(megabytes);
  std::printf("file %lld MiB, %d runs (median)\n", megabytes, runs);
  std::printf("HttpClient  %.3f s  %.1f MiB/s\n", Median(ours), mb / Median(ours));
  std::printf("curl(1)     %.3f s  %.1f MiB/s\n", Median(curls), mb / Median(curls));
  std::printf("HttpClient / curl time: %.3f\n", Median(ours) / Median(curls));
  return 0;
}
