#pragma once
// Runs the ffmpeg program for the demo school's videos (Debian package ffmpeg, installed by
// scripts/bootstrap.sh).
#include <filesystem>
#include <string>
#include <vector>

namespace demoschool {

// Runs ffmpeg with these arguments (by argument vector, quiet, overwriting, its output into
// `log`); false with the log's tail in *error, which names `what` ffmpeg was making.
bool RunFfmpeg(const std::vector<std::string>& args, const std::filesystem::path& log, const std::string& what,
               std::string* error);

}  // namespace demoschool
