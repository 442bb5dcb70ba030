#include "platform/cef/cef_command_line.h"

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CefCommandLine(); }

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  static CefCommandLine* global = [] {
    auto* c = new CefCommandLine();
    c->AddRef();  // lives for the whole process
    return c;
  }();
  return global;
}

std::string CefCommandLine::Key(const CefString& name) {
  std::string k = name.ToString();
  size_t i = 0;
  while (i < k.size() && i < 2 && k[i] == '-') ++i;
  return k.substr(i);
}

void CefCommandLine::ParseWords(const std::vector<std::string>& words) {
  program_.clear();
  switches_.clear();
  args_.clear();
  bool switchesEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (i == 0) {
      program_ = w;
      continue;
    }
    if (!switchesEnded && w == "--") {
      switchesEnded = true;
      continue;
    }
    if (!switchesEnded && w.size() > 2 && w[0] == '-' && w[1] == '-') {
      size_t eq = w.find('=');
      if (eq == std::string::npos)
        switches_.emplace_back(w.substr(2), std::string());
      else
        switches_.emplace_back(w.substr(2, eq - 2), w.substr(eq + 1));
      continue;
    }
    args_.push_back(w);
  }
}

void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv; ++i) words.emplace_back(argv[i] ? argv[i] : "");
  vek::MutexLock lock(mu_);
  ParseWords(words);
}

void CefCommandLine::InitFromString(const CefString& commandLine) {
  std::string text = commandLine.ToString();
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (inWord) words.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  vek::MutexLock lock(mu_);
  ParseWords(words);
}

void CefCommandLine::Reset() {
  vek::MutexLock lock(mu_);
  program_.clear();
  switches_.clear();
  args_.clear();
}

CefString CefCommandLine::GetProgram() const {
  vek::MutexLock lock(mu_);
  return program_;
}

bool CefCommandLine::HasSwitches() const {
  vek::MutexLock lock(mu_);
  return !switches_.empty();
}

bool CefCommandLine::HasSwitch(const CefString& name) const {
  std::string k = Key(name);
  vek::MutexLock lock(mu_);
  for (const auto& s : switches_)
    if (s.first == k) return true;
  return false;
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const {
  std::string k = Key(name);
  vek::MutexLock lock(mu_);
  // The last occurrence wins, as a later switch overrides an earlier one.
  for (auto it = switches_.rbegin(); it != switches_.rend(); ++it)
    if (it->first == k) return it->second;
  return CefString();
}

void CefCommandLine::AppendSwitch(const CefString& name) { AppendSwitchWithValue(name, CefString()); }

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value) {
  std::string k = Key(name);
  if (k.empty()) return;
  vek::MutexLock lock(mu_);
  switches_.emplace_back(k, value.ToString());
}

std::vector<CefString> CefCommandLine::GetArguments() const {
  vek::MutexLock lock(mu_);
  return std::vector<CefString>(args_.begin(), args_.end());
}

void CefCommandLine::AppendArgument(const CefString& argument) {
  vek::MutexLock lock(mu_);
  args_.push_back(argument.ToString());
}

std::vector<CefString> CefCommandLine::GetArgv() const {
  vek::MutexLock lock(mu_);
  std::vector<CefString> out;
  out.emplace_back(program_);
  for (const auto& s : switches_) out.emplace_back("--" + s.first + (s.second.empty() ? "" : "=" + s.second));
  if (!args_.empty()) {
    out.emplace_back("--");
    for (const auto& a : args_) out.emplace_back(a);
  }
  return out;
}

CefString CefCommandLine::GetCommandLineString() const {
  std::string text;
  for (const CefString& w : GetArgv()) {
    std::string s = w.ToString();
    if (!text.empty()) text += ' ';
    if (s.find_first_of(" \t") != std::string::npos)
      text += '"' + s + '"';
    else
      text += s;
  }
  return text;
}

CefRefPtr<CefCommandLine> CefCommandLine::Copy() const {
  CefRefPtr<CefCommandLine> c = CreateCommandLine();
  vek::MutexLock lock(mu_);
  // The copy is no one else's yet; its lock is taken all the same (never the other way round).
  vek::MutexLock copyLock(c->mu_);
  c->program_ = program_;
  c->switches_ = switches_;
  c->args_ = args_;
  return c;
}
