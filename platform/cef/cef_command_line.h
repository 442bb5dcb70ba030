#pragma once
// A process command line as the browser reads it: a program, switches "--name" or
// "--name=value", and plain arguments; "--" ends the switches.
#include <map>
#include <vector>

#include "platform/cef/cef_types.h"
#include "platform/base/mutex.h"

class VEK_EXPORT CefCommandLine : public virtual CefBase {
 public:
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The browser process's own command line: the one the application's start-up adjusted.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  // From argc/argv (argv[0] is the program).
  void InitFromArgv(int argc, const char* const* argv);
  // From one command-line text: words split at blanks, double quotes group a word.
  void InitFromString(const CefString& commandLine);
  void Reset();

  CefString GetProgram() const;
  bool HasSwitches() const;
  // Switch names are given with or without their leading dashes; "--type" and "type" are one.
  bool HasSwitch(const CefString& name) const;
  CefString GetSwitchValue(const CefString& name) const;
  void AppendSwitch(const CefString& name);
  void AppendSwitchWithValue(const CefString& name, const CefString& value);
  std::vector<CefString> GetArguments() const;
  void AppendArgument(const CefString& argument);
  // Program, then switches in the order they were added, then arguments.
  std::vector<CefString> GetArgv() const;
  CefString GetCommandLineString() const;
  CefRefPtr<CefCommandLine> Copy() const;

 private:
  CefCommandLine() = default;
  void ParseWords(const std::vector<std::string>& words) REQUIRES(mu_);
  static std::string Key(const CefString& name);

  mutable vek::Mutex mu_;
  std::string program_ GUARDED_BY(mu_);
  std::vector<std::pair<std::string, std::string>> switches_ GUARDED_BY(mu_);  // in order of appearance
  std::vector<std::string> args_ GUARDED_BY(mu_);
  IMPLEMENT_REFCOUNTING(CefCommandLine);
};
