#pragma once
// The host's settings and its engine binding: one object for the process, made on first use and
// deleted at the end of the start-up order (which unloads the engine library).
#include <atomic>
#include <string>

#include "evalhost/engine_func.h"

class SingletonStatic {
 public:
  static SingletonStatic* getInstance();
  // Deletes the object (a later getInstance makes a new one).
  static void deleteInstance();

  // Path of the engine interface library below the program folder.
  std::string m_gPEXA_DLL;
  EngineFunc m_gEngineFunc;
  std::string CallerName = "TestEngine";
  std::string ShowConsole = "false";
  std::string ShowDlgWindow = "false";
  std::atomic<int> CancelPending{0};
  std::atomic<int> TerminateAllPending{0};

  // The folder of the host program; the engine path, the log folder and the crash folder are
  // taken below it.
  std::string ProgramFolder;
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

  // Sets the program folder and the engine path to the plain build below it.
  void SetProgramFolder(const std::string& folder);
  // "<program folder>\engine\PEXA65_EN_Study_LMT[_1011_7]\bin\Pexapi.dll".
  std::string EnginePath(bool build1011_7) const;

 private:
  SingletonStatic();
};
