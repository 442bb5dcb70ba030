#pragma once
// The entry point of the main client: the start-up order, the message loop and the end.
#include <string>

// The program's life from its arguments (argv[0] is the program); the exit code.
int VekMain(int argc, char** argv);

// The arguments after the program joined by blanks, each quoted as a command line is split (a
// word with a blank, a tab or a quote, or an empty word, goes in quotes). The command-line words
// of the program ("relogin", "video", "pprcheck", "pprcheck2") match this whole text.
std::string JoinCommandLine(int argc, char** argv);

// SIGINT and SIGTERM end the UI thread's message loop (WM_QUIT), as closing the last window
// does. Block must run before any other thread exists; Start watches for the signals and posts
// the quit to the thread; Stop ends the watch.
namespace quit_signals {
void Block();
void Start(unsigned long uiThreadId);
void Stop();
}  // namespace quit_signals
