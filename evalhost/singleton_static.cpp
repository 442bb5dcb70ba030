/*
 * Creates the single instance on demand under a lock and derives the engine path from the program
 * folder, at construction and on each SetProgramFolder call.
 */
#include "evalhost/singleton_static.h"

#include "platform/base/mutex.h"
#include "platform/win/module.h"

namespace {
vek::Mutex g_lock;
SingletonStatic* g_instance GUARDED_BY(g_lock) = nullptr;
}  // namespace

SingletonStatic::SingletonStatic() { SetProgramFolder(win::ProgramFolder()); }

SingletonStatic* SingletonStatic::getInstance() {
  vek::MutexLock lock(g_lock);
  if (!g_instance) g_instance = new SingletonStatic();
  return g_instance;
}

void SingletonStatic::deleteInstance() {
  SingletonStatic* old = nullptr;
  {
    // The pointer is detached under the lock but deleted after it, so the destructor runs without
    // g_lock held. Pointers handed out earlier are invalid from then on.
    vek::MutexLock lock(g_lock);
    old = g_instance;
    g_instance = nullptr;
  }
  delete old;
}

void SingletonStatic::SetProgramFolder(const std::string& folder) {
  ProgramFolder = folder;
  m_gPEXA_DLL = EnginePath(false);
}

std::string SingletonStatic::EnginePath(bool build1011_7) const {
  return ProgramFolder + (build1011_7 ? "\\engine\\PEXA65_EN_Study_LMT_1011_7\\bin\\Pexapi.dll"
                                      : "\\engine\\PEXA65_EN_Study_LMT\\bin\\Pexapi.dll");
}
