#pragma once
// The pieces of the dubbing composition: ffmpeg's argument vectors, one bounded ffmpeg run and
// the voice-free video's local copy.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"

struct TransferInputs;

namespace DubVideoCommand {

// The background sound of video.mp4 into video_bg.aac.
std::vector<std::string> BackgroundArguments();
// The sentence recordings (file name, start in ms) mixed over video_bg.aac into remix.aac: every
// recording delayed to its start on both channels (" [i]adelay=ms|ms[i_], "), then
// " [0][1_]…[n_]amix=n+1".
std::vector<std::string> MixArguments(const std::vector<std::pair<CString, int>>& sentences);
// video.mp4's picture with remix.aac's sound into video_final.mp4.
std::vector<std::string> MuxArguments();
// Runs the program with the arguments in the folder, waiting in 500 ms steps until the platform
// tick count reaches deadlineMs, when the program is ended. The exit code; -1 when it did not
// start, -2 when it was ended at the deadline (failure says why).
int Run(const CString& program, const std::vector<std::string>& args, const CString& folder, std::uint64_t deadlineMs,
        CString& failure);
// 32 hexadecimal digits: a file title that names a content digest.
bool IsDigest(const CString& text);
// The cache file name of a voice-free video's address: "<md5>.mp4" (lower case) when the address
// names a file of 32 hexadecimal digits and ".mp4", else the lower-case MD5 of the address and
// ".mp4"; empty for an address that is not http or https.
CString CacheName(const CString& url);
// The voice-free video in "<program>\ffmpeg\temp", downloaded once; a file named by a digest is
// kept only when its content has that digest. The download goes with the transfer inputs given.
bool EnsureVoiceFreeVideo(const CString& url, CString& cachePath, const TransferInputs& transfer);

}  // namespace DubVideoCommand
