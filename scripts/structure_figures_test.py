#!/usr/bin/env python3
"""structure_figures.py on a small tree of its own: a circle of two headers, a chain of three
files, a detached thread, test code in a product folder that includes tools/."""
import contextlib
import io
import os
import tempfile
import unittest

import structure_figures

FILES = {
    # A circle of two headers, and a chain of three files below it: app.cpp -> a.h -> b.h -> c.h.
    "lib/a.h": '#pragma once\n#include "lib/b.h"\n',
    "lib/b.h": '#pragma once\n#include "a.h"\n#include <lib/c.h>\n#include <vector>\n',
    "lib/c.h": "#pragma once\n",
    "app/app.cpp": '#include "lib/a.h"\n',
    # A pair circle without a file circle: each source includes the other's header.
    "pair/x.h": "#pragma once\n", "pair/x.cpp": '#include "pair/y.h"\n',
    "pair/y.h": "#pragma once\n", "pair/y.cpp": '#include "pair/x.h"\n',
    # One thread made and let go; a named one joined; a detach that is no thread's.
    "app/jobs.cpp": ("#include <thread>\n"
                     "void Go() { std::thread([] {}).detach(); }\n"
                     "void Wait() { std::thread t([] {}); t.join(); }\n"
                     '// std::thread(comment).detach();\nconst char* k = "std::thread(x)";\n'),
    "app/module.cpp": "void Drop(Module* m) { m->detach(); }\n",
    # Test code in a product folder: a test, a bench and a helper that includes tools/.
    "app/app_test.cpp": '#include "app/testutil/fixture.h"\n',
    "app/app_bench.cpp": "int main() {}\n",
    "app/testutil/fixture.h": '#include "tools/fake/fake.h"\n#include "tools/fake/other.h"\n',
    "tools/fake/fake.h": "#pragma once\n", "tools/fake/other.h": "#pragma once\n",
    "tests/app/moved_test.cpp": '#include "tools/fake/fake.h"\n',
}
CLASS = """class Frame : public Base {
 public:
  Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  virtual ~Frame();
  using Base::Show;
  friend class Helper;
  struct Part { int x = 0; void f(); };
  enum class Kind { a, b };
  int Count() const { return n_; }
  bool operator()(int) const;
 private:
  int n_ = 0, m_{1};
  std::function<void(int)> done_;
  std::map<int, int> map_;
  Part part_;
};
"""


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class StructureFiguresTest(unittest.TestCase):
    def figures(self, files):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(structure_figures.main(["structure_figures.py", root]), 0)
        return dict(line.split(": ", 1) for line in out.getvalue().splitlines())

    def test_table_of_two_trees(self):
        with tempfile.TemporaryDirectory() as before, tempfile.TemporaryDirectory() as after:
            write_tree(before, FILES)
            write_tree(after, {"lib/c.h": "#pragma once\n"})
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(structure_figures.main(["structure_figures.py", before, after]), 0)
        lines = out.getvalue().splitlines()
        self.assertEqual(lines[0], f"| figure | {before} | {after} |")  # no checkout: the path heads it
        self.assertIn("| thread detaches | 1 | 0 |", lines)
        self.assertIn("| run_window lines | absent | absent |", lines)
        self.assertTrue(lines[-1].startswith(f"deepest include chain path ({after}): lib/c.h"), lines[-1])

    def test_tree(self):
        got = self.figures(FILES)
        for name, value in [
            ("include circles of files", "1"),
            ("include circles of file pairs", "2"),  # lib/a+lib/b, pair/x+pair/y
            ("deepest include chain", "3"),  # app.cpp -> a.h -> b.h -> c.h, the circle's files once each
            ("thread-creation sites", "2"),
            ("files with thread-creation sites", "1"),
            ("thread detaches", "1"),
            ("benches in product folders", "1"),
            ("testutil files in product folders", "1"),
            ("product folders holding testutil files", "1"),
            ("benches and testutil files including tools/", "1"),
            ("Client -> Tools file pairs", "0"),
            ("test files in product folders", "3"),
            ("product files including tools/", "0"),
        ]:
            with self.subTest(figure=name):
                self.assertEqual(got[name], value)
        self.assertTrue(got["deepest include chain path"].startswith("app/app.cpp -> lib/a.h (+1) -> lib/c.h"),
                        got["deepest include chain path"])

    def test_what_a_tree_lacks_is_absent(self):
        got = self.figures({"lib/c.h": "#pragma once\n"})
        for name in ("CMainFrameWnd members", "CCommonFrameWnd virtuals", "main window parts", "layers",
                     "THREAD_OWNERS", "NESTED_DEBT", "run_window lines", "viterbi_decode members",
                     "umbrella core lines", "longest function of the CTC path", "JobServices slots",
                     "MainFrameFeeds statics", "frame maker registry statics", "controller maker registry statics",
                     "names both networks define",
                     "window factory virtuals"):
            with self.subTest(figure=name):
                self.assertEqual(got[name], "absent")
        self.assertEqual(got["umbrella headers"], "0")

    def test_process_wide_state_and_the_ctc_path(self):
        got = self.figures({
            "client/core/store.h": ("#pragma once\nclass Store {\n public:\n  static Store* Instance();\n};\n"
                                    "class Clock {\n public:\n  static Clock& getInstance();\n"
                                    "  // static Clock* GetInstance();\n};\n"),
            "client/core/job_services.h": ("#pragma once\nstruct JobServices {\n  std::function<void()> a;\n"
                                           "  std::function<bool(int)> b;\n  int c = 0;\n};\n"
                                           "std::function<void()> outside;\n"),
            "client/app/use.cpp": ('void F() { Store::Instance(); Clock::getInstance(); VekGlobal::Version();\n'
                                   '  VekGlobal::mainWindow; const char* t = "VekGlobal::x"; }\n'
                                   'bool H() { return VekGlobal::testVersion.load() || VekGlobal::VersionDesc(); }\n'
                                   'void G() { auto s = CJobServices::Current(); CJobServices::Install(s); }\n'),
            "client/core/job.cpp": "void J() { CJobServices::Current().a(); CJobServices::Current().b(1); }\n",
            "client/mainframe/main_frame_feeds.h": ("#pragma once\nstruct Badge {\n  static int n;\n};\n"
                                                    "struct MainFrameFeeds {\n  std::function<void()> a;\n"
                                                    "  static std::function<void()> b;\n  void ForceClose() const;\n};\n"),
            "client/ui/frame_makers.h": ("#pragma once\nstruct FrameArgs {\n  static FrameArgs Of();\n};\n"
                                         "class FrameMakers {\n public:\n  static void Register();\n"
                                         "  bool IsRegistered() const;\n  static MadeFrame Make();\n};\n"),
            "client/mainframe/controller_factory.h": ("#pragma once\nstruct ControllerRow {\n  static int n;\n};\n"
                                                      "class ControllerMakers {\n public:\n"
                                                      "  template <class T>\n  static void Register();\n"
                                                      "  bool IsInstanceOf() const;\n};\n"
                                                      "const ControllerRow* FindControllerRow();\n"),
            "tests/client/use_test.cpp": "void T() { Store::Instance(); VekGlobal::Version(); CJobServices::Current(); }\n",
            "engine/decode/opts.h": "#pragma once\nstruct a_vars {\n  int x;\n};\nstruct b_vars;\n",
            "engine/decode/keys.h": "#pragma once\nstruct k_options {\n  std::string beam, name;\n  double w = 1;\n"
                                    "  void register_keys(cfg_keys k);\n};\n",
            "engine/decode/keys.cpp": ('void k_options::register_keys(cfg_keys k) {\n'
                                       '  k.add("beam", &beam, "b").within(1, 9);\n  k.add("name", &name, "n").plain_name();\n'
                                       '  k.add("w", &w, "w").at_least(0);\n  // k.add("x", &name, "x").at_least(0);\n}\n'),
            "engine/decode/ctc/beam.cpp": "int short_one() {\n  return 0;\n}\nint long_one(int x) {\n  x++;\n  x++;\n  return x;\n}\n",
            # The two networks: a function both sources define, a struct both define, a declaration
            # and a test's definition that count for neither.
            "engine/nn/w2v/net.cpp": "bool net::bind_norm(int n) {\n  return n > 0;\n}\nstruct fields {\n  int v;\n};\n",
            "engine/nn/w2v/net.h": "#pragma once\nbool read_only(int n);\n",
            "engine/nn/sbert/bert.cpp": ("bool bert::bind_norm(int n) {\n  return n;\n}\nbool read_only(int n) {\n  return n;\n}\n"
                                         "namespace {\nstruct fields {\n  bool f;\n};\n}  // namespace\n"),
            "tests/engine/nn/w2v/net_test.cpp": "bool read_only(int n) {\n  return true;\n}\n",
        })
        for name, value in [
            ("singleton classes", "2"),  # the commented third is no declaration
            ("singleton uses", "2"),  # product code only
            ("VekGlobal uses", "4 in 1 files"),  # a string literal is no use
            ("VekGlobal identity uses", "2 in 1 files"),  # another name that starts alike is none
            ("JobServices slots", "2 (no groups)"),  # the slots of a record without groups
            ("installed JobServices reads", "3 in 2 files"),  # an install is no read; test code none
            ("MainFrameFeeds statics", "1"),  # its neighbour's static is not the record's
            ("frame maker registry statics", "2"),  # the handed values' static is not the registry's
            ("controller maker registry statics", "1"),  # the table row's static is not the registry's
            ("_vars records", "1"),  # a declaration without a body is no record
            ("option numbers kept as texts", "1"),  # a text under a number's rule; a name or a double is none
            ("longest function of the CTC path", "5 (long_one)"),
            ("names both networks define", "2 (bind_norm, fields)"),
        ]:
            with self.subTest(figure=name):
                self.assertEqual(got[name], value)

    def test_the_run_state_reached_as_process_wide_objects(self):
        # Installs and reads of the step tables, and the free accessors of the run's state: a
        # member's call, a comment, a text, the marks' own definitions and test code are none.
        got = self.figures({
            "client/app/steps.cpp": ("void F() { CHomeworkSteps::Install(s); CStartupSteps::Current().run();\n"
                                     "  PaperReadiness::InstallRate(r); m_steps.Current(); }\n"),
            "client/db/state.cpp": ("void G() { GetHomeworkPracticeState().Reset(); HomeworkContext::Global();\n"
                                    "  m_x.GetUISharedData(true); CColumnMarks::Clear(); }\n"
                                    '// GetListenClassState()\nconst char* t = "GetCcPaperItemList()";\n'),
            "client/core/column_marks.cpp": "void CColumnMarks::Clear() {}\n",
            "tests/client/state_test.cpp": "void T() { GetListenClassState(); CActivationSteps::Install({}); }\n",
        })
        self.assertEqual(got["installed step table reaches"], "3 in 1 files")
        self.assertEqual(got["free run-state accessor calls"], "3 in 1 files")

    def test_the_client_values_kept_for_the_process(self):
        # A g_ variable at namespace scope counts, guarded or atomic; a constant, a lock, a
        # condition, an extern declaration, a local, a use, a comment, a header and another
        # program's source count for none.
        got = self.figures({
            "client/core/hosts.cpp": ("namespace {\nvek::Mutex g_lock;\nvek::CondVar g_wake;\n"
                                      "CString g_host GUARDED_BY(g_lock) = \"h\";\nstd::atomic<bool> g_on{false};\n"
                                      "const char g_name[] = \"n\";\nconstexpr int g_limit = 3;\n"
                                      "std::function<bool()> g_test GUARDED_BY(g_lock);\n"
                                      "// CString g_old;\n}  // namespace\nextern int g_shared;\n"
                                      "void F() {\n  int g_local = 0;\n  g_host = \"x\";\n  return;\n}\n"),
            "client/core/hosts.h": "#pragma once\nstatic int g_header = 0;\n",
            "client/ui/paint.cpp": "static std::vector<int> g_frames;\n",
            "evalhost/host.cpp": "int g_other = 0;\n",
        })
        self.assertEqual(got["client process-wide values"], "4 in 2 files")

    def test_the_job_services_slots_count_their_groups(self):
        # Slots inside the groups count with the groups; a slot of the record itself counts too,
        # and a function outside the record none.
        got = self.figures({
            "client/core/job_services.h": ("#pragma once\nstruct JobServices {\n  struct Requests {\n"
                                           "    std::function<bool()> send;\n    std::function<void()> track;\n  };\n"
                                           "  struct Scores {\n    std::function<double(double)> adjust;\n"
                                           "    double Adjusted(double s) const { return adjust ? adjust(s) : s; }\n  };\n"
                                           "  Requests requests;\n  Scores scores;\n  std::function<void()> loose;\n};\n"
                                           "std::function<void()> outside;\n"),
        })
        self.assertEqual(got["JobServices slots"], "4 in 2 groups")

    def test_the_window_openers_and_their_reads(self):
        front = ("#pragma once\n#include \"client/core/window_openers.h\"\nnamespace FrameUtil {\n"
                 "void Install(IWindowOpeners* impl);\nIWindowOpeners* Current();\n"
                 "int ShowLoading(HWND owner, int showDelayMs,\n                int timeoutMs);\n"
                 "void ShowWarning(HWND parent, const std::string& text);\n// int Old();\n}  // namespace FrameUtil\n")
        opener_files = {
            "client/core/window_openers.h": ("#pragma once\nclass IWindowOpeners {\n public:\n"
                                             "  virtual ~IWindowOpeners() = default;\n  virtual int ShowLoading(HWND, int, int) = 0;\n"
                                             "  virtual void ShowWarning(HWND, const std::string&) {}\n  int Plain();\n};\n"),
            "client/core/frame_util.h": front,
            "client/core/frame_util.cpp": ('#include "client/core/frame_util.h"\n'
                                           "int FrameUtil::ShowLoading(HWND o, int a, int b) { return FrameUtil::Current()->ShowLoading(o, a, b); }\n"),
            "client/ui/frame_controls.h": "#pragma once\nnamespace FrameUtil {\nint FindSelectedOption(int pm);\n}\n",
            "client/app/use.cpp": ('#include "client/core/frame_util.h"\n'
                                   'void F() { FrameUtil::ShowLoading(nullptr, 0, 0); FrameUtil::ShowWarning(nullptr, "x");\n'
                                   '  FrameUtil::FindSelectedOption(0); FrameUtil::Install(nullptr); const char* t = "FrameUtil::ShowWarning(";\n}\n'),
            "client/app/other.cpp": "void G() { FrameUtil::ShowWarning(nullptr, \"y\"); }\n",
            "tests/client/use_test.cpp": '#include "client/core/frame_util.h"\nvoid T() { FrameUtil::ShowWarning(nullptr, "z"); }\n',
        }
        got = self.figures(opener_files)
        for name, value in [
            ("window factory virtuals", "2"),  # the destructor is no opener
            ("FrameUtil functions", "5"),  # both headers' blocks; a commented declaration is none
            ("frame_util.h includers", "3"),  # its source, a product file and a test
            # the front's own file, another namespace's function, an install, a literal and test
            # code are no reads
            ("installed opener reads", "3 in 2 files"),
        ]:
            with self.subTest(figure=name):
                self.assertEqual(got[name], value)
        # The interface where it was declared before is counted the same.
        old = dict(opener_files)
        del old["client/core/window_openers.h"]
        old["client/core/frame_util.h"] = front + "class IFrameUtil {\n public:\n  virtual int ShowLoading(HWND, int, int) = 0;\n};\n"
        self.assertEqual(self.figures(old)["window factory virtuals"], "1")

    def test_the_main_window_handle_reads(self):
        got = self.figures({
            "client/app/use.cpp": ('void F() { HWND m = VekGlobal::mainWindow.load(); VekGlobal :: mainWindow.store(m);\n'
                                   '  VekGlobal::mainWindowTitle(); const char* t = "VekGlobal::mainWindow"; }\n'
                                   '// VekGlobal::mainWindow of old\n'),
            "client/practice/page.cpp": "void P() { ::PostMessage(VekGlobal::mainWindow.load(), 1, 0, 0); }\n",
            "tests/client/use_test.cpp": "void T() { VekGlobal::mainWindow.store(nullptr); }\n",
        })
        # Another name that starts the same, a literal, a comment and test code are no reads.
        self.assertEqual(got["main window handle reads"], "3 in 2 files")

    def test_the_handle_less_main_window_posts(self):
        got = self.figures({
            "client/practice/page.cpp": (
                'void P() { msgpayload::PostToMain<1228>(); msgpayload::PostTextToMain<1287>("t");\n'
                '  PostPageRequest(WM_OPEN_A, std::move(r)); PostPageRequest(sent ? WM_A : WM_B, f(x, y));\n'
                '  MainRequests::ActivateStudyPlan(); MainRequests::PostMainMessage1246("", true);\n'
                '  PostOpenPptCourse(id); }\n'),
            "client/practice/handed.cpp": (
                'void H() { msgpayload::Post<1228>(m_openers.MainWindow()); PostPageRequest(main, WM_A, r);\n'
                '  PostPageRequest(FrameOpeners().MainWindow(), WM_A, r); MainRequests::ActivateStudyPlan(main);\n'
                '  PostOpenPptCourse(openers_.MainWindow(), id); MainRequests::PostStudyPlanRequest(nullptr); }\n'
                '// PostToMain of old: msgpayload::PostToMain<1228>();\n'),
            "client/core/main_requests.h": ('void PostStudyPlanRequest(HWND main);\n'
                                            'bool PostPageRequest(UINT message, std::unique_ptr<P> r);\n'
                                            'void PostOpenPptCourse(const CString& id);\n'),
            "client/core/main_requests.cpp": 'void MainRequests::PostStudyPlanRequest() { Post(nullptr); }\n',
            "tests/client/page_test.cpp": "void T() { msgpayload::PostToMain<1228>(); PostPageRequest(WM_A, r); }\n",
        })
        # the forms handed a handle, declarations, definitions, a comment and test code are none
        self.assertEqual(got["handle-less main window posts"], "7 in 1 files")

    def test_the_resource_id_resolved_with_a_switch(self):
        got = self.figures({
            "client/server/req.cpp": ('void F() { Add(CResourceUtil::GetResourceValue(id, true));\n'
                                      '  GetResourceValue(Pick(a, b) , false); GetResourceValue(id, requests.study);\n'
                                      '  GetResourceValue(id, nullptr); const char* t = "GetResourceValue(id, true)";\n'
                                      '  // GetResourceValue(id, false)\n}\n'),
            "client/scoring/a.cpp": "void G() { GetResourceValue(\"\", true); }\n",
            "tests/client/req_test.cpp": "void T() { GetResourceValue(id, true); }\n",
        })
        # the handed context, null, a literal, a comment and test code are no such calls
        self.assertEqual(got["resource id switch calls"], "3 in 2 files")

    def test_the_account_accessors_read_outside_their_home(self):
        got = self.figures({
            "client/core/vek_global.cpp": "std::string VekGlobal::Token() { return Session().Token(); }\n",
            "client/server/req.cpp": ('void F() { Add("token", VekGlobal::Token()); VekGlobal::SetActiveUser(row);\n'
                                      '  VekGlobal::TokenOf(x); VekGlobal::Version(); const char* t = "VekGlobal::Token()";\n'
                                      '  // VekGlobal::ActiveUser()\n}\n'),
            "client/mainframe/page.cpp": "void G() { if (m_session.Token().empty()) VekGlobal :: ActiveUser(); }\n",
            "tests/client/req_test.cpp": "void T() { VekGlobal::SetToken(\"t\"); }\n",
        })
        # the accessors' own source, a longer name, another value, a literal, a comment and test
        # code are no uses
        self.assertEqual(got["account accessor uses"], "3 in 2 files")

    def test_class_members(self):
        body = structure_figures.class_body(CLASS, "Frame")
        members = structure_figures.class_members(body)
        functions = [text for text, _, f in members if f]
        self.assertEqual(len(functions), 6, functions)  # the two operators, the deleted and inline ones
        self.assertEqual(structure_figures.count_members(members), "11 (6 functions, 5 data)")
        self.assertEqual(sum(1 for text, _, _ in members if "virtual" in text), 1)

    def test_levels_and_parts(self):
        frame = ("#pragma once\n" + CLASS.replace("Frame", "CCommonFrameWnd")
                 + "class Step : public CCommonFrameWnd {};\nclass Listen final : public ns::Step {};\n")
        main = ("#pragma once\nclass Loops {};\nclass CMainFrameWnd : public Base {\n void Go();\n"
                " std::unique_ptr<Loops> loops_;\n Loops other_, more_;\n Loops* seen_;\n int n_;\n};\n")
        got = self.figures({"client/exam/common_frame_wnd.h": frame, "client/mainframe/main_frame_wnd.h": main,
                            "client/mainframe/main_frame_wnd.cpp": "void CMainFrameWnd::Go() {}\n",
                            "client/mainframe/more.cpp": "void CMainFrameWnd::Go();\n"})
        self.assertEqual(got["item window levels"], "3")
        self.assertEqual(got["CCommonFrameWnd virtuals"], "1")
        self.assertEqual(got["CCommonFrameWnd protected members"], "0 (0 functions, 0 data)")
        self.assertEqual(got["windows that are their own strategy"], "0")
        self.assertEqual(got["main window parts"], "3")  # the raw pointer owns nothing
        self.assertEqual(got["CMainFrameWnd members"], "6 (1 functions, 5 data)")
        self.assertEqual(got["CMainFrameWnd files"], "1")

    def test_protected_members_and_windows_that_are_their_own_strategy(self):
        frame = ("#pragma once\nclass CCommonFrameWnd : public Skeleton {\n public:\n  void Show();\n"
                 " protected:\n  CCommonFrameWnd();\n  struct Part {\n   public:\n    int a;\n   private:\n    int b;\n"
                 "  };\n  Part part_;\n  int n_ = 0, m_{1};\n private:\n  int hidden_;\n protected:\n"
                 "  void Helper() {}\n};\n")
        windows = ("#pragma once\nclass ItemWindowStrategy {};\n"
                   "class Step : public CCommonFrameWnd, public ItemWindowStrategy {};\n"
                   "class Exam final : public Step {};\nclass Special : public ns::Step {};\n"
                   "class Practice : public CCommonFrameWnd {};\nclass PracticeHooks : public ItemWindowStrategy {};\n")
        got = self.figures({"client/exam/common_frame_wnd.h": frame, "client/exam/windows.h": windows})
        # The constructor, Helper; part_, n_, m_ (the nested type's own labels stay in its section).
        self.assertEqual(got["CCommonFrameWnd protected members"], "5 (2 functions, 3 data)")
        self.assertEqual(got["windows that are their own strategy"], "3")  # Step, Exam, Special
        self.assertEqual(got["item window levels"], "3")

    def test_strategy_methods_forwarding_to_the_window(self):
        frame = "#pragma once\nclass CCommonFrameWnd {};\n"
        windows = ("#pragma once\nclass ItemWindowStrategy {\n  virtual void Init() {}\n};\n"
                   "class Hooks : public ItemWindowStrategy {\n  void Init() override;\n"
                   "  void Show(int mode) override { w_.Show(mode); }\n  int Kind() const { return w_.KindOf(); }\n};\n"
                   "class Listen final : public Hooks {\n  bool Ready() const override { return w_->Ready(); }\n};\n"
                   "class Window : public CCommonFrameWnd {\n  void Init() { m_bars.Init(); }\n};\n")
        source = ("void Hooks::Init() { m_window.Init(); }\nvoid Window::Show(int m) { m_bars.Show(m); }\n"
                  "LRESULT Hooks::Reply(UINT m,\n    WPARAM w) {\n  return m_window.Reply(m, w);\n}\n")
        got = self.figures({"client/exam/common_frame_wnd.h": frame, "client/exam/windows.h": windows,
                            "client/exam/windows.cpp": source})
        # Hooks::Init, Show and Reply, Listen::Ready; not Kind (another member), nor the window's own.
        self.assertEqual(got["strategy methods forwarding to the window"], "4")
        got = self.figures({"client/exam/common_frame_wnd.h": frame})
        self.assertEqual(got["strategy methods forwarding to the window"], "absent")


if __name__ == "__main__":
    unittest.main()
