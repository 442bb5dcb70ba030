#pragma once
// Test-only helpers of the dubbing tests that use the real ffmpeg: a shell command's output, a
// clip made by ffmpeg, and the lower-case MD5 under which the file host serves a video.
#include <cctype>
#include <cstdio>
#include <string>

#include "client/core/md5.h"
#include "platform/win/file.h"

namespace dubtest {

// The lower-case hexadecimal MD5 of the bytes (the file title of a video's address).
inline std::string DigestOf(const std::string& bytes) {
  std::string hex = Cmd5Util::MD5(bytes.data(), false, bytes.size());
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

// Runs the shell command and answers what it wrote (standard output and error together).
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Makes a clip of blue 160 x 120 frames with a silent stereo track (mpeg4 and aac) of that many
// seconds at path with the ffmpeg program; answers its bytes, empty when ffmpeg failed.
inline std::string MakeClip(const std::string& ffmpeg, const std::string& path, int seconds) {
  const std::string d = std::to_string(seconds);
  const std::string command = "'" + ffmpeg + "' -y -f lavfi -i color=c=blue:s=160x120:d=" + d +
                              " -f lavfi -i anullsrc=r=44100:cl=stereo -t " + d +
                              " -c:v mpeg4 -c:a aac -shortest '" + path + "'";
  RunCommand(command);
  std::string bytes;
  if (!win::ReadFileBytes(path, &bytes)) return {};
  return bytes;
}

}  // namespace dubtest
