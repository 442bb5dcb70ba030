#pragma once
// A text that names one moment of one thread uniquely enough for resource names:
// "YYYY_MM_DD_hh_mm_ss_<monotonic seconds>_<thread id>_<random>_<random>" (local time; the two
// random numbers are 0 to 32767, written with at least four digits).
#include <string>

namespace scom {
// Calls are serialised by a process-local lock made on first use, when the random generator is
// also seeded with the current time.
std::string make_unique_stamp();

// The stamp of this moment and thread with the two given numbers in its last two fields:
// "%04d_%02d_%02d_%02d_%02d_%02d_%0d_%u_%04d_%04d" of the local date and time, the whole seconds
// of the monotonic counter, the thread id, first, second.
std::string format_time_stamp(int first, int second);
}  // namespace scom
