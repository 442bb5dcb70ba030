#!/usr/bin/env python3
"""layer_check.py on a small tree of its own: two layers ("low" under "high"), a library each, and
the faults it must refuse planted one at a time."""
import contextlib
import io
import os
import tempfile
import unittest

import layer_check

LOW_H = '''#pragma once
#include <vector>
class Store {
 public:
  int Count() const;
  int Total() const;
};
'''
LOW_CPP = '''#include "low/store.h"
int Store::Count() const { return 1; }
'''
HIGH_H = '''#pragma once
#include "low/store.h"
struct Page final : Base {
  void Show();
};
'''
HIGH_CPP = '''#include "high/page.h"
#include <low/store.h>
namespace {
int Helper(int x) { return x; }
}  // namespace
void Page::Show() { Helper(Store().Count()); }
'''


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self.dir.name)
        self.files = {"low/store.h": LOW_H, "low/store.cpp": LOW_CPP, "high/page.h": HIGH_H,
                      "high/page.cpp": HIGH_CPP}
        self.debt = {}
        self.thread_owners = {}
        self.layers = [("low_lib", "low"), ("high_lib", "high")]

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self):
        for rel, text in self.files.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(self.root, "layers.txt"), "w", encoding="utf-8") as f:
            f.write("# bottom up\n" + "".join(folder + "\n" for _, folder in self.layers))
        graph = os.path.join(self.root, "graph.txt")
        with open(graph, "w", encoding="utf-8") as f:
            for lib, folder in self.layers:
                f.write(f"target\t{lib}\tSTATIC_LIBRARY\t{folder}\t-\t-\n")
                for rel in self.files:
                    if rel.startswith(folder + "/") and rel.endswith(".cpp"):
                        f.write(f"source\t{lib}\t{os.path.join(self.root, rel)}\n")
            f.write("link\thigh_lib\tlow_lib\n")
        saved = (layer_check.MEMBER_DEBT, layer_check.THREAD_OWNERS)
        layer_check.MEMBER_DEBT, layer_check.THREAD_OWNERS = self.debt, self.thread_owners
        err = io.StringIO()
        try:
            with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                rc = layer_check.main(["layer_check.py", self.root, graph, os.path.join(self.root, "layers.txt")])
        finally:
            layer_check.MEMBER_DEBT, layer_check.THREAD_OWNERS = saved
        return rc, err.getvalue()

    def assert_each_planted_fails(self, planted):
        """Each planted line (name -> (line, the errors it gives)), added alone to a product file of
        a layer and to one of the engine's, fails the check with exactly those errors."""
        for where in ("high/page.cpp", "engine/unit.cpp"):
            for name, (line, whats) in planted.items():
                with self.subTest(where=where, planted=name):
                    saved = self.files[where]
                    self.files[where] = saved + line
                    rc, err = self.run_check()
                    self.files[where] = saved
                    self.assertEqual(rc, 1)
                    self.assertEqual(err.strip().splitlines(), [f"{where}: {what}" for what in whats])

    def test_clean_tree_passes(self):
        # Includes of both forms pointing down, a system header, and members in their own library.
        self.assertEqual(self.run_check(), (0, ""))

    def test_includes_pointing_up_fail_in_either_form(self):
        for form in ('"high/page.h"', "<high/page.h>", '"../high/page.h"'):
            with self.subTest(form=form):
                self.files["low/store.cpp"] = f"#include {form}\n" + LOW_CPP
                rc, err = self.run_check()
                self.assertEqual(rc, 1)
                self.assertIn("low/store.cpp: includes high/page.h, a higher layer (high over low)", err)

    def test_test_code_fails_in_a_product_folder_and_passes_in_the_test_trees(self):
        # A test, a bench, a test helper and a test folder's file beside the product code, each
        # refused with the place it belongs in; the same files in the test tree, tools/ and fuzz/
        # pass, and may include the fakes of tools/, which a product file may not.
        fixture = '#include "high/page.h"\n#include "tools/fakestore/fake_store.h"\n'
        self.files["tools/fakestore/fake_store.h"] = "#pragma once\n"
        what = layer_check.TEST_CODE_WHAT
        for rel in ("high/page_test.cpp", "low/store_bench.cpp", "high/testutil/page_fixture.h",
                    "low/testprog/store_main.cpp"):
            with self.subTest(planted=rel):
                self.files[rel] = fixture
                rc, err = self.run_check()
                del self.files[rel]
                os.remove(os.path.join(self.root, rel))
                self.assertEqual(rc, 1)
                self.assertEqual(err.strip().splitlines(), [f"{rel}: {what} (tests/{rel})"])
        for rel in ("tests/high/page_test.cpp", "tests/low/store_bench.cpp", "tests/high/testutil/page_fixture.h",
                    "tools/fakestore/fake_store.cpp", "fuzz/store_fuzz.cpp"):
            self.files[rel] = fixture
        self.assertEqual(self.run_check(), (0, ""))
        self.files["high/page.cpp"] = HIGH_CPP + '#include "tools/fakestore/fake_store.h"\n'
        rc, err = self.run_check()
        self.assertEqual(rc, 1)
        self.assertEqual(err.strip().splitlines(),
                         ["high/page.cpp: includes tools/fakestore/fake_store.h, test code (tools/, a fake or a "
                          "test helper)"])

    def test_a_layer_inside_another_or_by_pattern_fails(self):
        # A fourth line (line 4 of the file) whose entry lies inside the folder of the entry of
        # line 3, or names files by pattern.
        self.files["high/view/view.cpp"] = '#include "high/page.h"\n'
        what = layer_check.NESTED_WHAT
        for entry, how in (("high/view", "inside high"), ("high/view/*.cpp", "a file pattern"),
                           ("high/view/view.cpp", "a file pattern")):
            with self.subTest(entry=entry):
                self.layers = [("low_lib", "low"), ("high_lib", "high"), ("top_lib", entry)]
                rc, err = self.run_check()
                self.assertEqual(rc, 1)
                self.assertEqual(err.strip().splitlines(), [f"layers.txt:4: {entry} is {how}; {what}"])

    def test_member_defined_in_another_library_fails(self):
        # A member with a return type, and those without one: constructors (with and without an
        # initialiser list, of a qualified class) and the destructor, defined or defaulted.
        for planted, member in [("int Store::Total() const { return 2; }\n", "Total"),
                                ("Store::Store() {}\n", "Store"),
                                ("Store::Store(int n)\n    : n_(n) {}\n", "Store"),
                                ("low::Store::Store(const Store&) {}\n", "Store"),
                                ("Store::~Store() {}\n", "~Store"),
                                ("Store::~Store() = default;\n", "~Store")]:
            with self.subTest(planted=planted):
                self.files["high/page.cpp"] = HIGH_CPP + planted
                rc, err = self.run_check()
                self.assertEqual(rc, 1)
                self.assertEqual(err.strip().splitlines(),
                                 [f"high/page.cpp:7: defines Store::{member} in high_lib, but Store is declared in "
                                  "low_lib (low/store.h)"])

    def test_namespace_function_defined_in_another_library_fails(self):
        # A namespace each library opens for its own functions: a function the low header declares
        # is the low library's to define; the high library defines only what its header declares.
        self.files["low/store.h"] = LOW_H + "namespace util {\nint Low();\nstruct Row {\n  int Inner();\n};\n}  // namespace util\n"
        self.files["low/store.cpp"] = LOW_CPP + "int util::Low() { return 1; }\n"
        self.files["high/page.h"] = HIGH_H + "namespace util {\nint High();\n}  // namespace util\n"
        self.files["high/page.cpp"] = HIGH_CPP + "int util::High() { return util::Low(); }\n"
        self.assertEqual(self.run_check(), (0, ""))
        self.files["high/page.cpp"] += "int util::Inner() { return 3; }\n"  # nested: not the namespace's
        self.assertEqual(self.run_check(), (0, ""))
        self.files["high/page.cpp"] += "int util::Low(int) { return 2; }\n"
        rc, err = self.run_check()
        self.assertEqual(rc, 1)
        self.assertIn("high/page.cpp:9: defines util::Low in high_lib, but util::Low is declared in low_lib "
                      "(low/store.h)", err)

    def test_what_is_not_a_member_definition_passes(self):
        # A call at the start of a line, a declaration, a comment, a class of the system.
        self.files["high/page.cpp"] = HIGH_CPP + (
            "int Store_Count() { return Store().Count(); }\n"
            "// int Store::Total() const { return 2; }\n"
            "/* int Store::Total() const {\n   return 2; } */\n"
            "std::vector<int>::size_type Size(const std::vector<int>& v) { return v.size(); }\n")
        self.assertEqual(self.run_check(), (0, ""))

    def test_listed_debt_passes_and_a_paid_debt_must_leave_the_list(self):
        self.files["high/page.cpp"] = HIGH_CPP + "int Store::Total() const { return 2; }\n"
        self.debt = {"Store": {"high_lib"}}
        self.assertEqual(self.run_check(), (0, ""))
        self.debt = {"Store": {"high_lib"}, "Page": {"low_lib"}}
        rc, err = self.run_check()
        self.assertEqual(rc, 1)
        self.assertIn("MEMBER_DEBT lists Page in low_lib, which defines none of its members any more", err)

    def test_libcurl_outside_the_http_client_fails_in_the_engine_too(self):
        what = "libcurl, used only by the HTTP client (platform/http/http_client.h)"
        self.layers = [("platform_lib", "platform"), ("low_lib", "low"), ("engine_lib", "engine"),
                       ("high_lib", "high")]
        self.files["platform/http/http_client.cpp"] = ("#include <curl/curl.h>\n"
                                                      "void Send(CURL* c) { curl_easy_setopt(c, CURLOPT_URL, \"u\"); "
                                                      "curl_easy_perform(c); }\n")
        self.files["engine/unit.cpp"] = "int Unit() { return 1; }\n"
        self.assertEqual(self.run_check(), (0, ""))
        planted = {
            "its header": "#include <curl/curl.h>\n",
            "a call": "void F(void* c) { curl_easy_perform(c); }\n",
            "an option": "int kOption = CURLOPT_URL;\n",
        }
        self.assert_each_planted_fails({name: (line, [what]) for name, line in planted.items()})
        # Its name in a comment or a text passes.
        self.files["engine/unit.cpp"] = "// curl_easy_perform() is the HTTP client's\nconst char* k = \"curl_easy_perform()\";\n"
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_lock_the_analysis_cannot_see_fails_anywhere_but_the_lock_header(self):
        what = ("a lock the thread-safety analysis cannot see; shared state locks with vek::Mutex, "
                "vek::MutexLock and vek::CondVar (platform/base/mutex.h)")
        self.layers = [("platform_lib", "platform"), ("low_lib", "low"), ("engine_lib", "engine"),
                       ("high_lib", "high")]
        self.files["platform/base/mutex.h"] = "#pragma once\n#include <mutex>\nclass Mutex { std::mutex m_; };\n"
        self.files["engine/unit.cpp"] = "int Unit() { return 1; }\n"
        planted = {
            "a member": "struct Q { std::mutex lock_; };\n",
            "a recursive one": "static std::recursive_mutex g_lock;\n",
            "a readers-writer one": "std::shared_mutex g_rw;\n",
            "a holder": "void F(Mutex& m) { std::lock_guard<Mutex> g(m); }\n",
            "a holder by deduction": "void F(Mutex& m) { std::unique_lock g(m); }\n",
            "a wait": "std::condition_variable g_cv;\n",
            "POSIX's": "void F(pthread_mutex_t* m) { pthread_mutex_lock(m); }\n",
        }
        self.assert_each_planted_fails({name: (line, [what]) for name, line in planted.items()})
        # The annotated locks, a wait on them, and the names in a comment or a text pass.
        self.files["high/page.cpp"] = HIGH_CPP + (
            "vek::Mutex g_lock;\nint g_count GUARDED_BY(g_lock) = 0;\nvek::CondVar g_ready;  // not a std::condition_variable\n"
            "const char* kNote = \"std::mutex\";\n")
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_thread_or_a_pool_of_its_own_fails_outside_the_worker_pool_and_the_listed_owners(self):
        thread = ("a thread of its own; the suite's threads are workers of win::WorkerPool "
                  "(platform/win/worker_pool.h), or THREAD_OWNERS (scripts/layer_check.py) lists the file "
                  "with its reason")
        pool = ("a worker pool of its own (a set of threads); the suite's one is win::WorkerPool "
                "(platform/win/worker_pool.h)")
        self.layers = [("platform_lib", "platform"), ("low_lib", "low"), ("engine_lib", "engine"),
                       ("high_lib", "high")]
        # The pool's own files hold its threads.
        self.files["platform/win/worker_pool.h"] = "#pragma once\n#include <thread>\n#include <vector>\n" \
                                                   "class WorkerPool { std::vector<std::thread> threads_; };\n"
        self.files["platform/win/worker_pool.cpp"] = '#include "platform/win/worker_pool.h"\n' \
                                                     "void Grow(std::vector<std::thread>& t) { t.emplace_back(); }\n"
        self.files["engine/unit.cpp"] = "int Unit() { return 1; }\n"
        planted = {
            "a member thread": ("struct W { std::thread worker_; };\n", [thread]),
            "a joining thread": ("struct W { std::jthread worker_; };\n", [thread]),
            "a task": ("int F() { return std::async([] { return 1; }).get(); }\n", [thread]),
            "POSIX's": ("void F(pthread_t* t) { pthread_create(t, nullptr, nullptr, nullptr); }\n", [thread]),
            "the platform's": ("void F() { CreateThread(nullptr, 0, Run, nullptr, 0, nullptr); }\n", [thread]),
            "a hand-rolled pool": ("struct P { std::vector<std::thread> workers_; };\n", [pool, thread]),
            "a pool by array": ("struct P { std::thread workers_[4]; };\n", [pool, thread]),
        }
        self.assert_each_planted_fails(planted)
        # A thread's id, the calling thread, and the names in a comment or a text pass.
        self.files["high/page.cpp"] = HIGH_CPP + (
            "std::thread::id g_ui = std::this_thread::get_id();\n"
            "// std::thread([] {}).detach();\nconst char* kNote = \"std::thread t; pthread_create(\";\n")
        self.assertEqual(self.run_check(), (0, ""))
        # A listed owner keeps its thread (even a set of them); a listed file without one fails.
        self.files["high/page.cpp"] = HIGH_CPP + "struct W { std::vector<std::thread> checks_; };\n"
        self.thread_owners = {"high/page.cpp": "a check a record"}
        self.assertEqual(self.run_check(), (0, ""))
        self.thread_owners["low/store.cpp"] = "gone"
        rc, err = self.run_check()
        self.assertEqual(rc, 1)
        self.assertEqual(err.strip(), "THREAD_OWNERS lists low/store.cpp, which makes no thread of its own any more")

    def test_a_detached_thread_fails_even_in_a_listed_owner(self):
        detach = ("detaches a thread; a thread belongs to an owner that stops and joins it (a window's or "
                  "the program's long jobs: win::JobExecutor, platform/win/job_executor.h)")
        thread = ("a thread of its own; the suite's threads are workers of win::WorkerPool "
                  "(platform/win/worker_pool.h), or THREAD_OWNERS (scripts/layer_check.py) lists the file "
                  "with its reason")
        line = HIGH_CPP.count("\n") + 1
        cases = {
            "a job let go": ("void F() { std::thread([] {}).detach(); }\n", {},
                             [f"high/page.cpp:{line}: {detach}", f"high/page.cpp: {thread}"]),
            "an owner's thread let go": ("struct W { std::thread t_; void End() { t_.detach(); } };\n",
                                         {"high/page.cpp": "a device's loop"}, [f"high/page.cpp:{line}: {detach}"]),
            "through a pointer": ("struct W { std::unique_ptr<std::thread> t_; void End() { t_ -> detach(); } };\n",
                                  {"high/page.cpp": "a device's loop"}, [f"high/page.cpp:{line}: {detach}"]),
            "POSIX's": ("void F(pthread_t t) { pthread_detach(t); }\n", {}, [f"high/page.cpp:{line}: {detach}"]),
        }
        for name, (code, owners, errors) in cases.items():
            with self.subTest(planted=name):
                self.files["high/page.cpp"] = HIGH_CPP + code
                self.thread_owners = owners
                rc, err = self.run_check()
                self.assertEqual(rc, 1)
                self.assertEqual(err.strip().splitlines(), errors)
        # Another class's detach (an engine module's), and the word in a comment or a text, pass.
        self.thread_owners = {}
        self.files["high/page.cpp"] = HIGH_CPP + (
            "struct M { bool detach(); };\nvoid F(M* m) { m->detach(); }\n"
            "// std::thread([] {}).detach();\nconst char* kNote = \"t.detach(); pthread_detach(t)\";\n")
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_lock_no_annotation_names_fails(self):
        what = ("is named by no thread-safety annotation: the data it guards is GUARDED_BY it, the functions "
                "that need it held REQUIRES it (platform/base/thread_annotations.h), or a function the analysis "
                "cannot follow takes it with NO_THREAD_SAFETY_ANALYSIS and its reason")
        header = LOW_H.replace(" public:\n", " public:\n  vek::Mutex lock_;\n  int count_ = 0;\n")
        line = header.splitlines().index("  vek::Mutex lock_;") + 1
        self.files["low/store.h"] = header
        rc, err = self.run_check()
        self.assertEqual(rc, 1)
        self.assertEqual(err.strip().splitlines(), [f"low/store.h:{line}: the lock lock_ {what}"])
        # Named in the header, in its source, in a file that includes it, or taken where the analysis
        # is told to leave a function out: each passes.
        named = {
            "its data": ("low/store.h", header.replace("int count_ = 0;", "int count_ GUARDED_BY(lock_) = 0;")),
            "its source": ("low/store.cpp", LOW_CPP + "int Store::Total() const REQUIRES(lock_) { return 2; }\n"),
            "an includer": ("high/page.cpp", HIGH_CPP + "void Use(Store& s) EXCLUDES(s.lock_);\n"),
            "left out": ("low/store.cpp", LOW_CPP + "void Take(Store& s) NO_THREAD_SAFETY_ANALYSIS { s.lock_.lock(); }\n"),
        }
        for name, (rel, text) in named.items():
            with self.subTest(named=name):
                saved = dict(self.files)
                self.files[rel] = text
                self.assertEqual(self.run_check(), (0, ""))
                self.files = saved
        # A file that does not include it names another lock of the same name.
        self.files["high/other.cpp"] = "struct Other { int n GUARDED_BY(lock_); };\n"
        self.assertEqual(self.run_check()[0], 1)
        del self.files["high/other.cpp"]
        # Locks of every kind and form, each named by nothing; an accessor's is named through it, and
        # a function that returns a lock is no lock.
        self.files["low/store.h"] = LOW_H
        self.files["low/store.cpp"] = LOW_CPP + (
            "namespace {\nvek::RecursiveMutex g_tree;\nvek::SharedMutex& g_table = *new vek::SharedMutex;\n"
            "int F() { static vek::Mutex once; return 0; }\n"
            "vek::Mutex& Lock() { static vek::Mutex m; return m; }\nint& Rows() REQUIRES(Lock());\n"
            "vek::Mutex& Other();\n}  // namespace\n")
        base = LOW_CPP.count("\n") + 1
        rc, err = self.run_check()
        self.assertEqual(rc, 1)
        self.assertEqual(err.strip().splitlines(), [f"low/store.cpp:{base + 1}: the lock g_tree {what}",
                                                    f"low/store.cpp:{base + 2}: the lock g_table {what}",
                                                    f"low/store.cpp:{base + 3}: the lock once {what}"])


if __name__ == "__main__":
    unittest.main()
