// dub_compose_bench: the dubbed video's composition (CDubHandler::GenerateVideo) of a 60 s dub
// with 10 sentences: a generated 60 s clip (640x360, 25 fps, MPEG-4 picture, silent AAC sound)
// as the voice-free video, already in the cache, and 10 espeak-ng sentences starting every 6 s.
// Measured: the whole composition (three ffmpeg runs, the file work and the MD5 of the result).
//
//   dub_compose_bench [runs]     (default 3; prints each run and the median)
//
// Needs the ffmpeg program (Debian package ffmpeg) and espeak-ng on the search path.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/dub_data.h"
#include "client/core/log.h"
#include "client/practice/dub/dub_handler.h"
#include "client/practice/dub/dub_video.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty() || FindOnPath("espeak-ng").empty()) {
    std::fprintf(stderr, "dub_compose_bench: ffmpeg or espeak-ng is not installed; nothing measured\n");
    return 2;
  }
  testutil::ScratchDir dir("/tmp/vek-dubbench-XXXXXX");
  const std::string app = dir.path();
  AppPaths::SetAppDirectoryForTest(app.c_str());
  win::CreateDirectories(app + "/log");
  SetLogFolder(app + "/log");
  win::CreateDirectories(app + "/ffmpeg/temp");
  win::CreateDirectories(app + "/userdata/record");

  const CString url = "http://bench.invalid/clip.mp4";
  const std::string cached = app + "/ffmpeg/temp/" + std::string(DubVideoCommand::CacheName(url).GetString());
  if (!Run("'" + ffmpeg + "' -y -f lavfi -i testsrc=s=640x360:r=25:d=60 -f lavfi -i anullsrc=r=44100:cl=stereo -t 60 "
           "-c:v mpeg4 -q:v 5 -c:a aac -shortest '" + cached + "'")) {
    std::fprintf(stderr, "dub_compose_bench: the clip was not made\n");
    return 1;
  }
  DubStruct dub;
  dub.id = "60";
  dub.erasure_video_url = url;
  for (int i = 0; i < 10; ++i) {
    DubSentence s;
    s.material_id.Format("m%d", i);
    s.begin_ms = i * 6000;
    s.score->record_file.Format("dub_60_m%d_1.wav", i);
    s.score->record_path = CString(app.c_str()) + "/userdata/record/" + s.score->record_file;
    if (!Run("espeak-ng -w '" + std::string(s.score->record_path.GetString()) +
             "' 'This is sentence number " + std::to_string(i + 1) + " of the dub.'")) {
      std::fprintf(stderr, "dub_compose_bench: sentence %d was not spoken\n", i);
      return 1;
    }
    dub.sentences.push_back(s);
  }
  DubData dubs;
  dubs.SetCurrentDub(dub);
  dubs.SetComposer({ffmpeg.c_str(), DubComposer().timeoutMs});

  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    CDubHandler handler{JobServices(), dubs};
    const auto start = std::chrono::steady_clock::now();
    const bool ok = handler.GenerateVideo();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      std::fprintf(stderr, "dub_compose_bench: run %d failed (see %s/log)\n", r + 1, app.c_str());
      return 1;
    }
    std::printf("run %d: %.0f ms\n", r + 1, ms);
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("median: %.0f ms (goal: 10000 ms)\n", times[times.size() / 2]);
  return 0;
}
