// The matrix library's kernel: named by the engine for the processor before the library loads,
// the user's OPENBLAS_CORETYPE kept. Each case is a fresh process (this program again, running
// only the child test), since the library loads once a process.
#include "engine/nn/w2v/matrix_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(W2vMatrixLibraryChild, WritesItsNote) {
  const char* out = std::getenv("VEK_W2V_NOTE_OUT");
  if (!out) GTEST_SKIP() << "a child of W2vMatrixLibrary.NamesTheProcessorsKernelAndKeepsTheUsers";
  std::string error;
  std::ofstream(out) << (w2v::matrix_library_ready(&error) ? w2v::matrix_library_note() : "error: " + error);
}

// What the child test `child` of this program wrote, run with the environment changes env (env's
// options and assignments) and the file's name in out_variable.
std::string run_child(const std::string& env, const std::string& child, const std::string& out_variable) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = std::filesystem::temp_directory_path().string() + "/w2v_matrix_child_" + std::to_string(getpid());
  const std::string command = "env " + env + " " + out_variable + "=" + out + " '" + self + "' --gtest_filter=" + child +
                              " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  std::filesystem::remove(out);
  return text.str();
}

std::string child_note(const std::string& coretype_env) {
  return run_child(coretype_env, "W2vMatrixLibraryChild.WritesItsNote", "VEK_W2V_NOTE_OUT");
}

TEST(W2vMatrixLibrary, NamesTheProcessorsKernelAndKeepsTheUsers) {
  const std::string wanted = w2v::kernel_for_processor();
  struct row {
    std::string env, kernel, why;
  };
  std::vector<row> rows = {
      {"-u OPENBLAS_CORETYPE", wanted, wanted.empty() ? "(the library's choice)" : "(named by the engine"},
  };
  if (wanted.empty()) {
    rows.push_back({"OPENBLAS_CORETYPE=Haswell", "Haswell", "(named by OPENBLAS_CORETYPE)"});
  } else {
    // An AVX-512 processor: an AVX-512 kernel of the environment stands; an older one is set aside.
    rows.push_back({"OPENBLAS_CORETYPE=SkylakeX", "SkylakeX", "(named by OPENBLAS_CORETYPE)"});
    rows.push_back({"OPENBLAS_CORETYPE=Haswell", wanted, "the environment's OPENBLAS_CORETYPE=Haswell set aside"});
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.env);
    const std::string note = child_note(r.env);
    EXPECT_EQ(note.rfind("OpenBLAS (", 0), 0u) << note;
    if (!r.kernel.empty()) EXPECT_NE(note.find("kernel " + r.kernel + " ("), std::string::npos) << note;
    EXPECT_NE(note.find(r.why), std::string::npos) << note;
  }
}

TEST(W2vMatrixLibraryChild, PutsTheEnvironmentBack) {
  const char* out = std::getenv("VEK_W2V_ENV_OUT");
  if (!out) GTEST_SKIP() << "a child of W2vMatrixLibrary.LeavesTheEnvironmentAsItWas";
  ASSERT_TRUE(w2v::matrix_library_ready(nullptr));
  const char* core = std::getenv("OPENBLAS_CORETYPE");
  const char* threads = std::getenv("OPENBLAS_NUM_THREADS");
  std::ofstream(out) << (core ? core : "(unset)") << ' ' << (threads ? threads : "(unset)");
}

TEST(W2vMatrixLibrary, LeavesTheEnvironmentAsItWas) {
  for (const std::string env : {"-u OPENBLAS_CORETYPE -u OPENBLAS_NUM_THREADS", "-u OPENBLAS_NUM_THREADS OPENBLAS_CORETYPE=Haswell"}) {
    SCOPED_TRACE(env);
    EXPECT_EQ(run_child(env, "W2vMatrixLibraryChild.PutsTheEnvironmentBack", "VEK_W2V_ENV_OUT"),
              env.find("Haswell") != std::string::npos ? "Haswell (unset)" : "(unset) (unset)");
  }
}

}  // namespace
