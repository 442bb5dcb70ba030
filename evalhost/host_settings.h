#pragma once
// HostSettings: the engine host's settings, one record the program builds once at its start-up
// (from its folder and its command line) and hands to its window, which hands it to each task's
// worker. Nothing in it changes while the window runs.
#include <cstddef>
#include <string>
#include <vector>

struct HostSettings {
  // The folder of the host program; the engine path, the log folder and the crash folder are
  // taken below it.
  std::string ProgramFolder;
  // Path of the engine interface library below the program folder.
  std::string EngineLibrary;
  // The title of the window that receives the start-up and parse replies.
  std::string CallerName = "TestEngine";
  // Console lines go to standard output (the argument "true" in any case).
  bool ShowConsole = false;
  // The window is shown (any argument but "false" in any case).
  bool ShowDialog = false;
  // How long a task waits for the engine's end of an evaluation before it ends as terminated.
  unsigned EngineWaitSeconds = 600;
  // The longest recording the host scores (by its head's data size and byte rate): one and a half
  // times the longest answer time a paper sets by default (a passage read aloud, two minutes).
  // A longer one is answered at once, unread by the engine, with 28674 "ORVO_EXCEP_AUDIOSIZE", so
  // no answer holds the host (whose tasks run one at a time) for minutes: the speech network's
  // pass costs about a sixth of the audio's length on two processors, and more per second as an
  // answer grows.
  unsigned MaxAnswerSeconds = 180;
  // How many windows of a long answer's speech-network pass the engine may run side by side at
  // its end (the item parameter "network_windows"): the host scores one answer at a time, so the
  // processors one pass leaves idle are its own; the engine runs no more than the processors it
  // may use allow (each window on the network's own threads) and the posteriors are the same
  // whatever the count. From 1 to kMaxNetworkWindows (a larger value is taken as that); 0 leaves
  // the engine's own setting. Each window at once holds its buffers (about 65 MB and 20 MB a thread).
  static constexpr unsigned kMaxNetworkWindows = 16;
  unsigned NetworkWindows = 4;
  // How long closing waits for a running task to end before the engine is uninitialised.
  unsigned ShutdownWaitMs = 30000;
  // Blocks of at least HeapMapBytes the C library maps on their own and gives back to the system
  // when freed, and the free top of its heap over HeapTrimBytes it gives back too
  // (ApplyHeapSettings); HeapMapBytes 0 leaves its own rule, which raises both bounds to each large
  // block freed (up to 32 MiB), so that a long answer's network buffers and the chain's rows, once
  // freed, stay in the heap's arenas. 1 MiB with a 16 MiB top measured 12-40 MB less at the peak
  // of minute-long answers at no measured cost; 128 KiB kept 15 MB less again but maps and faults
  // in the chain's many blocks of a few hundred kilobytes afresh each time (6-10 % more scoring
  // time). The figures: docs/performance.md, "EvalHost's memory at a minute's answers".
  std::size_t HeapMapBytes = std::size_t{1} << 20;
  std::size_t HeapTrimBytes = std::size_t{16} << 20;

  // The settings of a host in that folder: the plain build's engine, the defaults above.
  explicit HostSettings(const std::string& programFolder = "");

  // Takes the command line (args[0] the program): the caller's title, the console and the dialog
  // flags from the third to the fifth argument, when given; the rest is not read here.
  void TakeArguments(const std::vector<std::string>& args);
  // Sets the program folder and the engine path to the plain build below it.
  void SetProgramFolder(const std::string& folder);
  // "<program folder>\engine\PEXA65_EN_Study_LMT[_1011_7]\bin\Pexapi.dll".
  std::string EnginePath(bool build1011_7) const;
};

// Sets the C library's heap as s.HeapMapBytes and s.HeapTrimBytes ask, for the whole process
// (once, at the start, before the engine loads). False where the library refuses it.
bool ApplyHeapSettings(const HostSettings& s);
