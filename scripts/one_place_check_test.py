#!/usr/bin/env python3
"""one_place_check.py on lines of product code: each fault it must refuse planted once, and what
it must let pass (CTest one_place_check_script_test)."""
import re
import unittest
from unittest import mock

import one_place_check


def faults(line, rel="engine/unit.cpp"):
    return one_place_check.problems(rel, one_place_check.strip_comments(line))


class AudioFormatTest(unittest.TestCase):
    def test_the_format_written_as_a_number_fails(self):
        rate = "the audio rate written as a number"
        byte_rate = "the audio format's byte rate written as a number"
        bits = "the audio format's sample size written as a number"
        cases = [
            ("the rate", "int rate = 16000;", rate),
            ("the rate with a suffix", "const auto r = 16000u;", rate),
            ("the rate as a float", "float r = 16000.0f;", rate),
            ("the rate with a digit separator", "int r = 16'000;", rate),
            ("the rate in exponent form", "double r = 16e3;", rate),
            ("the rate in another exponent form", "double r = 1.6e4;", rate),
            ("the rate in a text", 'const char* k = "rate=16000";', rate),
            ("the byte rate", "win_bytes_ = 32000;", byte_rate),
            ("the byte rate as a factor", "const auto skip = seconds * 32000u;", byte_rate),
            ("the byte rate in exponent form", "double b = 3.2e4;", byte_rate),
            ("the sample size assigned", "bits_ = 16;", bits),
            ("the sample size initialised", "std::int32_t bits_ = 16;", bits),
            ("the sample size compared", "if (head.wBitsPerSample != 16) return;", bits),
            ("the sample size in braces", "Format f{.bitsPerSample{16}};", bits),
        ]
        for what, line, fault in cases:
            with self.subTest(what):
                found = faults(line)
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])

    def test_what_is_not_the_format_passes(self):
        lines = [
            "int rate = audio::kSpeechRate;",
            "int b = audio::kSpeechByteRate;",
            "bits_ = audio::kSpeechBits;",
            "int x = 160000; int y = 216000; int z = 1600;",  # other numbers
            "int n = 32001; double e = 16e30;",
            "std::uint16_t bits = 8; int mask = bits_ & 16; int shift = bits >> 16;",
            "int sixteen = 16;",  # no sample size named
            "// 16000 samples a second, 32000 bytes, bits_ = 16",
            "/* 16e3 */",
        ]
        for line in lines:
            with self.subTest(line):
                self.assertEqual(faults(line), [])

    def test_the_format_is_written_in_its_home(self):
        line = "inline constexpr int kSpeechRate = 16000; int b = 32000; int bits_ = 16;"
        self.assertEqual(faults(line, "audio/format/audio_format.h"), [])

    def test_a_listed_other_quantity_passes_on_its_own_line_only(self):
        line = "  codec.setParam(id, \"bitRate\", 32000);"
        self.assertEqual(faults(line, "audio/wavesmith/upload_speex.h"), [])
        self.assertEqual(len(faults(line, "audio/wavesmith/other.h")), 1)


class HeadsAndLoopsTest(unittest.TestCase):
    def test_wav_tags_and_message_loops_fail_outside_their_homes(self):
        self.assertIn("the WAV tag \"RIFF\"", faults('if (memcmp(p, "RIFF", 4) == 0) {}')[0])
        self.assertIn("a message loop of its own", faults("while (GetMessage(&msg, 0, 0, 0)) {}")[0])
        self.assertEqual(faults("while (GetMessage(&msg, 0, 0, 0)) {}", "platform/win/host_window.cpp"), [])


class EngineDefaultsTest(unittest.TestCase):
    def test_a_pass_bound_or_a_verdict_threshold_written_again_fails(self):
        threads = "a count of threads bounded by hand"
        verdict = "a verdict threshold of the speech network written as a number"
        cases = [
            ("threads clamped", "const int t = std::clamp(how.threads, 1, 64);", threads),
            ("threads at least one", "pool_(std::max(1, threads))", threads),
            ("threads at least one, the other way", "int n = std::max(o.threads, 1);", threads),
            ("threads by a condition", "threads_(threads > 1 ? threads : 1)", threads),
            ("a threshold's fallback", "mark_max_gop_ = cfg ? cfg->ctc.mark_max_gop : -1.5f;", verdict),
            ("a threshold's initialiser", "float insert_min_confidence_ = 0.5f;", verdict),
            ("a rule's default", "  float mark_letter_max_gop = -.4f;", verdict),
        ]
        for what, line, fault in cases:
            with self.subTest(what):
                found = faults(line, "engine/decode/submods/x.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])

    def test_the_one_bound_and_the_record_pass(self):
        self.assertEqual(faults("constexpr int pass_threads(int asked) { return asked < 1 ? 1 : asked > "
                                "k_max_pass_threads ? k_max_pass_threads : asked; }", "engine/nn/w2v/w2v_model.h"), [])
        self.assertEqual(faults("static constexpr float k_mark_max_gop = -1.5f;",
                                "engine/decode/decinvoke/cfghelper_decinvoke.h"), [])
        for line in ["const int t = w2v::pass_threads(how.threads);", "rules_.mark_max_gop = ctc.mark_max_gop;",
                     "if (e.gop > rules_.mark_max_gop) return 128;", "// mark_max_gop (-1.5)", "int threads = 2;"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "engine/decode/submods/x.cpp"), [])


class SearchScoringTest(unittest.TestCase):
    def test_scoring_or_a_source_told_apart_inside_the_search_fails(self):
        cases = [
            ("a mixture scored", "v = mixture_score(state, x0, x1, x2) * scale;"),
            ("a source told apart", "if (score_vec_) row = (*score_vec_)[r];"),
            ("the network's output unit", "const float raw = output_unit_score(h, d, w, b, m, s);"),
            ("a kind's scorer called directly", "w[j].score += rows_.state_score(st);"),
            ("the kinds by hand", "const bool nn_src = neural();"),
        ]
        for what, line in cases:
            with self.subTest(what):
                found = faults(line, "engine/decode/search/viterbi_decode.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn("the search scores a frame itself", found[0])

    def test_the_scorer_and_its_choice_pass(self):
        for line in ["w[j].score += scorer_->state_score(h->states[j - 1]);", "if (rows_.rows()) scorer_ = &rows_;",
                     "else if (hidden_.ready()) scorer_ = &hidden_;", "rows_.set_reader(reader);",
                     "return rows_.list_row(frame, offset);", "const bool nn_src = scorer_->network_scores();"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "engine/decode/search/viterbi_decode.cpp"), [])
        self.assertEqual(faults("v = mixture_score(state, x0, x1, x2);", "engine/decode/search/gmm_frame_scorer.cpp"), [])


class RetiredUmbrellaTest(unittest.TestCase):
    def test_the_umbrella_of_mixed_helpers_does_not_come_back(self):
        umbrella = "the retired umbrella of mixed helpers"
        cases = [
            ("its header", '#include "client/core/common_util.h"'),
            ("a part of it in a higher library", '#include "client/server/common_util_request.h"'),
            ("its header in angle brackets", "#include <client/core/common_util.h>"),
            ("a call through it", "CString folder = CCommonUtil::GetDataFolder();"),
            ("the namespace opened again", "namespace CCommonUtil {"),
        ]
        for what, line in cases:
            with self.subTest(what):
                found = faults(line, "client/mainframe/x.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(umbrella, found[0])

    def test_the_named_headers_and_comments_pass(self):
        for line in ['#include "client/core/data_folder.h"', "CString f = DataFolder::GetDataFolderName(false);",
                     "// the former CCommonUtil::GetDataFolder", '#include "client/core/common_utility_box.h"']:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/mainframe/x.cpp"), [])


class ForwardingStrategyTest(unittest.TestCase):
    HEAD = "class PracticeItemStrategy final : public ItemWindowStrategy {\n public:\n  void Init() override;\n};\n"

    def test_a_strategy_that_forwards_to_the_window_or_holds_it_fails(self):
        forwards = "a strategy method that only forwards to the window's"
        holds = "holds a window"
        cases = [
            ("out of the body, its header's class", "client/exam/practice_item_strategy.cpp",
             "void PracticeItemStrategy::Init() { m_window.Init(); }", self.HEAD, [forwards + " Init"]),
            ("a reply handed on over lines", "client/exam/practice_item_strategy.cpp",
             "LRESULT PracticeItemStrategy::OnCopyData(UINT m, WPARAM w, LPARAM l, BOOL& h) {\n"
             "  return m_window->OnCopyData(m, w, l, h);\n}", self.HEAD, [forwards + " OnCopyData"]),
            ("in the body", "client/exam/x.h",
             "class S : public ItemWindowStrategy {\n  void ShowResult(int mode) override { w_.ShowResult(mode); }\n"
             "  bool Ready() const { return w_.Ready(); }\n};", "", [forwards + " ShowResult", forwards + " Ready"]),
            ("the window held by reference", "client/exam/x.h",
             "class S final : public ItemWindowStrategy {\n private:\n  CListenItemFrameWnd& m_window;\n};", "",
             [holds]),
            ("the window held by a pointer", "client/practice/x.h",
             "struct S : ItemWindowStrategy {\n  const CSymbolItemFrameWnd* window = nullptr;\n};", "", [holds]),
        ]
        for what, rel, code, header, wanted in cases:
            with self.subTest(what):
                found = one_place_check.problems(rel, one_place_check.strip_comments(code), header)
                self.assertEqual(len(found), len(wanted), found)
                for fault, text in zip(found, wanted):
                    self.assertIn(text, fault)
        found = faults("\n\nclass S : public ItemWindowStrategy {\n  CExamineItemFrameWnd& w;\n};", "client/exam/x.h")
        self.assertIn("x.h:4:", found[0])

    def test_a_strategy_of_rules_and_other_forwards_pass(self):
        cases = [
            ("a rule read from a part", "class ListenItemStrategy final : public ItemWindowStrategy {\n public:\n"
             "  explicit ListenItemStrategy(const ItemSelection& selection) : m_selection(selection) {}\n"
             "  bool Any() const { return m_selection.current != nullptr; }\n"
             "  ButtonRules Buttons() const override { return m_base.Rules(); }\n"
             " private:\n  const ItemSelection& m_selection;\n};"),
            ("a window handing on to its part", "void CPracticeItemFrameWnd::Init() { m_bars.Init(); }"),
            ("a class of the same name outside strategies", "class Other : public Base {\n  void Init() { m_x.Init(); }\n};\n"
             "void Other::Stop() { m_x.Stop(); }"),
            ("a window handed to a strategy's constructor", "class S : public ItemWindowStrategy {\n"
             "  explicit S(const CListenItemFrameWnd& window) : m_sel(window.Selection()) {}\n};"),
            ("in a comment", "// void PracticeItemStrategy::Init() { m_window.Init(); }"),
        ]
        for what, code in cases:
            with self.subTest(what):
                self.assertEqual(one_place_check.problems("client/exam/x.cpp", one_place_check.strip_comments(code),
                                                          self.HEAD), [])


class OwnStrategyTest(unittest.TestCase):
    def test_a_window_that_is_its_own_strategy_fails(self):
        own = "give the window a strategy object of its own"
        handed = "a window that is its own strategy"
        cases = [
            ("a window and the strategy", "class CStepItemFrameWnd : public CCommonFrameWnd, public ItemWindowStrategy {",
             [own]),
            ("the strategy first, the head over lines",
             "class CPracticeItemFrameWnd final\n    : public ItemWindowStrategy,\n      public CCommonFrameWnd {", [own]),
            ("a strategy that is also a window", "struct Hooks : ItemWindowStrategy, FrameSkeleton {", [own]),
            ("the window handed as the strategy", "CPracticeItemFrameWnd::CPracticeItemFrameWnd() { UseStrategy( * this ); }",
             [handed]),
            ("both", "class W : public CCommonFrameWnd, public ItemWindowStrategy {\n  W() { UseStrategy(*this); }\n};",
             [own, handed]),
        ]
        for what, code, wanted in cases:
            with self.subTest(what):
                found = faults(code, "client/exam/x.h")
                self.assertEqual(len(found), len(wanted), found)
                for fault, text in zip(found, wanted):
                    self.assertIn(text, fault)
        self.assertIn("x.h:3:", faults("\n\nclass W : public A, public ItemWindowStrategy {};", "client/exam/x.h")[0])

    def test_a_strategy_object_of_its_own_passes(self):
        code = ("class PracticeItemStrategy final : public ItemWindowStrategy {\n"
                " public:\n  explicit PracticeItemStrategy(CPracticeItemFrameWnd& window) : m_window(window) {}\n};\n"
                "class CPracticeItemFrameWnd : public CCommonFrameWnd {\n  PracticeItemStrategy m_hooks{*this};\n};\n"
                "CPracticeItemFrameWnd::CPracticeItemFrameWnd() { UseStrategy(m_hooks); }\n"
                "// once: class W : public CCommonFrameWnd, public ItemWindowStrategy { UseStrategy(*this); }\n"
                "class CStepItemFrameWnd : public CCommonFrameWnd, public ItemCursor {};")
        self.assertEqual(faults(code, "client/exam/x.h"), [])


class MainFrameThreadsTest(unittest.TestCase):
    def test_a_thread_or_lock_on_the_main_window_fails(self):
        for line in ["  CThreadWorker m_scoreWorker{1024};", "  vek::Mutex m_uploadLock;", "  vek::CondVar m_uploadWake;",
                     "  win::JobExecutor m_watchers{win::WorkerPool::kForever, 2};", "  std::thread m_poller;",
                     "  std::condition_variable_any m_wake;", "  win::WorkerPool m_pool;"]:
            with self.subTest(line):
                found = faults(line, "client/mainframe/main_frame_wnd.h")
                self.assertEqual(len(found), 1, found)
                self.assertIn("a part the window owns", found[0])

    def test_parts_comments_and_other_files_pass(self):
        for line in ["  UploadLoops m_uploads;", "  StartupWatchers m_watchers;", "// its CThreadWorker jobs",
                     "  static std::function<ThreadRequest*(UINT_PTR timer)> advertJob;"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/mainframe/main_frame_wnd.h"), [])
        self.assertEqual(faults("  CThreadWorker scoreWorker_{1024};", "client/mainframe/upload_loops.h"), [])


class GluedIncludeTest(unittest.TestCase):
    def test_two_includes_on_one_line_fail_one_a_line_passes(self):
        found = faults('#include "client/core/run_state.h"#include "client/core/window_openers_front.h"', "client/exam/a.h")
        self.assertEqual(len(found), 1, found)
        self.assertIn("two includes on one line", found[0])
        self.assertEqual(faults("#include <map>  #include <vector>", "engine/a.cpp")[0].count("two includes"), 1)
        for line in ['#include "client/core/run_state.h"', '#include <vector>  // not #include <map>',
                     'const char* k = "#include";']:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/exam/a.h"), [])


class MainWindowHandlersTest(unittest.TestCase):
    def test_an_untyped_object_of_the_main_window_fails(self):
        for line in ["  std::shared_ptr<void> m_homepageHandler;", "  const std::shared_ptr< void >& main;",
                     "  void SetHandler(std::shared_ptr<void> handler);"]:
            with self.subTest(line):
                found = faults(line, "client/mainframe/page_router.h")
                self.assertEqual(len(found), 1, found)
                self.assertIn("by its own type", found[0])

    def test_typed_handlers_comments_and_other_folders_pass(self):
        for line in ["  std::shared_ptr<CMainHandler> m_mainHandler;", "// once a std::shared_ptr<void>",
                     "  std::shared_ptr<void_like> x;"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/mainframe/main_frame_wnd.h"), [])
        self.assertEqual(faults("  args.Get<std::shared_ptr<void>>(0);", "client/practice/study/x.cpp"), [])


class RunStateTest(unittest.TestCase):
    FEEDS = "client/mainframe/main_frame_feeds.h"

    def test_the_run_state_reached_as_process_wide_values_fails(self):
        feed = "a feed of the main window reached as a process-wide value"
        installed = "the installed job services"
        cases = [
            ("a feed read through the type", "const auto make = MainFrameFeeds::advertJob;", feed),
            ("a feed written through the type", "MainFrameFeeds::symbolPaper = [](CWndController*) {};", feed),
            ("a feed's definition", "std::atomic<bool> MainFrameFeeds::exiting{false};", feed),
            ("the services read", "JobServices services = CJobServices::Current();", installed),
            ("the services installed", "CJobServices::Install(s);", installed),
            ("the window factory installed", "FrameUtil::Install(&factory);", "the installed window factory"),
            ("the window factory reached", "IWindowOpeners* f = FrameUtil::Current();", "the installed window factory"),
        ]
        for what, line, fault in cases:
            with self.subTest(what):
                found = faults(line, "client/mainframe/main_adverts.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])
        # No file keeps an installed copy of the job services, the start-up and their own files either.
        for home in ["client/app/install_services.cpp", "client/core/job_services.cpp"]:
            with self.subTest(home):
                found = faults("CJobServices::Install(s);", home)
                self.assertEqual(len(found), 1, found)
                self.assertIn(installed, found[0])

    def test_a_static_member_of_the_feeds_fails_where_its_neighbours_may_keep_theirs(self):
        header = ("struct HomeworkBadgeCounts {\n  static std::atomic<int> newCount;\n};\n"
                  "struct MainFrameFeeds {\n  std::function<void()> forceClose;\n"
                  "  static std::function<ThreadRequest*(UINT_PTR)> advertJob;\n  void ForceClose() const;\n};\n")
        found = faults(header, self.FEEDS)
        self.assertEqual(len(found), 1, found)
        self.assertIn(f"{self.FEEDS}:6: a static member of the main window's feeds", found[0])

    def test_the_runs_record_and_the_listed_readers_pass(self):
        for line in ["const auto make = feeds_.advertJob;", "void MainFrameFeeds::ForceClose() const {",
                     "MainFrameFeeds feeds;", "// MainFrameFeeds::advertJob of old, CJobServices::Current()",
                     "explicit CMainFrameWnd(MainFrameFeeds& feeds);"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/mainframe/main_adverts.cpp"), [])
        # (an opener's call outside the folders handed the openers: HandedOpenersTest)
        for line in ["// FrameUtil::Install(&f) of old"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/practice/listen/listen_list_frame.cpp"), [])
        # The start-up installs no factory any more: an install there fails as anywhere.
        self.assertEqual(len(faults("FrameUtil::Install(&factory);", "client/app/frame_factory.cpp")), 1)


class HandedOpenersTest(unittest.TestCase):
    FAULT = "a window opened through the installed factory"

    def test_an_opener_read_in_a_folder_handed_the_openers_fails(self):
        cases = [
            ("a small frame", "FrameUtil::ShowWarning(m_hWnd, 0, text, 3000, 0, 0);", "client/mainframe/main_frame_notify.cpp"),
            ("the loading window from a job", "Run([] { FrameUtil::CloseLoading(0); });", "client/mainframe/identity_page.cpp"),
            ("a page window, spaced", "CWindowWnd* w = FrameUtil::OpenStudyPlan ();", "client/mainframe/module_cards.h"),
            ("an item window's question", "if (FrameUtil::ShowConfirm(m_hWnd, text, \"\", \"\", 0, 0, 0) != 1) return;",
             "client/exam/common_frame_exit.cpp"),
            ("an item window's job", "FrameUtil::CloseLoading(closeCode);", "client/exam/loading_thread.cpp"),
            ("a dialog's job", "FrameUtil::CloseLoading(ok ? 0 : -1);", "client/dialogs/upload_log_frame.cpp"),
            ("a follow-reading page", "FrameUtil::ShowCountDown(m_hWnd, id, CString(), 0, 3, 0, nullptr);",
             "client/practice/follow/follow_frame.cpp"),
            ("the phonetic-symbol card", "FrameUtil::ShowScoreRank(m_hWnd, id.str(), \"\");",
             "client/practice/symbol/symbol_navi_frame.cpp"),
            ("a read-write window", "FrameUtil::ShowWarning(self, 0, text, 3000, 0, 0);",
             "client/practice/Write/write_report_frame.cpp"),
            ("the read-write exam loader's job", "openers; FrameUtil::CloseLoading(code);",
             "client/practice/Write/write_exam_loader.cpp"),
            ("the wrong-answer book tab", "FrameUtil::ShowDownload(main, id.str());",
             "client/practice/wrongbook/wrongbook_open.cpp"),
            ("a grade-and-unit page", "const std::string a = FrameUtil::AskResumePractice(id.str(), kind, \"\");",
             "client/practice/ccpaper/ccpaper_frame.cpp"),
            ("a homework page's notice", "FrameUtil::ShowDifficultyRate(m_hWnd);",
             "client/practice/homework/homework_home_rules.cpp"),
            ("the homework's loading job", "if (closesLoading_) FrameUtil::CloseLoading(code);",
             "client/practice/homework/homework_jobs.cpp"),
            ("a dubbing window's way back", "if (FrameUtil::OpenHomeworkById(homeworkId, false)) return;",
             "client/practice/dub/dub_window.cpp"),
            ("the listening paper's handler", "if (!FrameUtil::AskRetryDownload(nullptr, id.str())) return false;",
             "client/practice/listen/listen_handler.cpp"),
            ("a paper listener on a worker", "FrameUtil::CloseLoading(synced == 0 ? 1 : 0);",
             "client/paper/paper_listeners.cpp"),
            ("the login window", "FrameUtil::OpenStartup();", "client/account/login_frame.cpp"),
            ("the start-up's first window", "FrameUtil::OpenLogin(0, \"\");", "client/app/startup_order.cpp"),
            ("a helper of the service layer", "FrameUtil::ShowWarning(owner, 0, t, 2000, 370, 100);",
             "client/server/net_check.cpp"),
            ("the installed openers as a handle", "return Acquire(owner, id, 1, \"\", \"\", {}, s, FrameUtil::Openers());",
             "client/paper/paper_download_mgr.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.FAULT, found[0])

    def test_handed_openers_helpers_listed_readers_and_other_folders_pass(self):
        passing = [
            ("the handed openers", "m_openers.ShowWarning(m_hWnd, 0, text, 3000, 0, 0);", "client/mainframe/main_frame_notify.cpp"),
            ("a frame-controls helper", "COptionUI* o = FrameUtil::FindSelectedOption(&pm_, \"Sort\");",
             "client/mainframe/page_router.cpp"),
            ("a comment", "// FrameUtil::ShowWarning of old", "client/mainframe/main_frame_notify.cpp"),
            ("code outside the client", "FrameUtil::ShowWarning(owner, 0, text, 3000, 0, 0);",
             "evalhost/task_execute.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])
        # The list of readers is empty now; a file put on it may read the installed factory.
        listed = "client/server/srv_interface.cpp"
        with mock.patch.dict(one_place_check.OPENER_READERS, {listed: "a reader kept for now"}):
            self.assertEqual(faults("FrameUtil::ShowInfo(main, text, \"OK\", -1, -1, 0, true, true);", listed), [])


class RunObjectTest(unittest.TestCase):
    SHARED = "handed out again"

    def test_the_one_object_of_a_moved_class_handed_out_again_fails(self):
        cases = [
            ("a call", "CControllerMgr::GetInstance().Active(PageKey());", "client/practice/study/a.cpp"),
            ("a definition", "CControllerMgr& CControllerMgr::GetInstance() {", "client/paper/controller_mgr.cpp"),
            ("the host's settings", "const unsigned w = SingletonStatic::getInstance()->NetworkWindows;",
             "evalhost/task_execute.cpp"),
            ("another spelling", "CControllerMgr :: Instance().IsActive(name);", "client/mainframe/a.cpp"),
            ("a stateless one", "PracticeStatRecorder::GetInstance()->Record(2, id);", "client/practice/w.cpp"),
            ("the study context", "const CString resId = CStudyContext::GetInstance()->GetCurrentValue();",
             "client/server/catalogue.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.SHARED, found[0])
                self.assertIn(rel, found[0])

    def test_the_handed_object_texts_comments_and_other_classes_pass(self):
        for line in ['m_controllers.Active(PageKey());', 'PracticeStatRecorder().Record(2, id);',
                     'EH_LOG_TERSE("debug->before SingletonStatic::getInstance()->m_gEngineFunc ");',
                     '// was CControllerMgr::GetInstance()', 'CMessageWindow::Instance();',
                     'CControllerMgrX::GetInstance();', 'explicit CEvalHostApp(HostSettings settings);']:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/practice/study/a.cpp"), [])


class RunStateAccessorTest(unittest.TestCase):
    """The rule over a planted entry, whatever the list holds."""

    def setUp(self):
        self.saved = (dict(one_place_check.RUN_STATE_ACCESSORS), one_place_check.RUN_STATE_ACCESSOR_USE)
        one_place_check.RUN_STATE_ACCESSORS.clear()
        one_place_check.RUN_STATE_ACCESSORS["GetPlantedState"] = "AppContext::planted"
        one_place_check.RUN_STATE_ACCESSOR_USE = re.compile(r"(?<![\w.>])(GetPlantedState)\s*\(")

    def tearDown(self):
        one_place_check.RUN_STATE_ACCESSORS.clear()
        one_place_check.RUN_STATE_ACCESSORS.update(self.saved[0])
        one_place_check.RUN_STATE_ACCESSOR_USE = self.saved[1]

    def test_the_accessor_called_or_defined_again_fails(self):
        for line in ["GetPlantedState().Reset();", "Planted& GetPlantedState() {", "x = ::GetPlantedState ();"]:
            with self.subTest(line):
                found = faults(line, "client/db/a.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn("AppContext::planted", found[0])

    def test_the_handed_object_members_texts_and_comments_pass(self):
        for line in ["m_planted.Reset();", "context.planted.Reset();", "m_x.GetPlantedState();", "p->GetPlantedState();",
                     'VEK_LOG(LOG_INFO, "GetPlantedState()");', "// was GetPlantedState()", "GetPlantedStateOf(1);"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/db/a.cpp"), [])


class RunConfigurationValuesTest(unittest.TestCase):
    """The signed request's partner id and key and the teacher pages' hosts are the run's
    configuration's: the free setters and readers of old fail, qualified or bare; the configuration's
    members, other objects' members and texts pass."""

    def test_the_free_forms_of_old_fail(self):
        cases = [
            ("the client settings read", "const double t = CClientSettings::Get().pc_accept_reject_score;",
             "client/exam/listen_item_results.cpp", "ProgramConfigRecord::clientSettings"),
            ("the client settings seeded", "CClientSettings::Update([](ClientSettingValues& v) { v.x = 1; });",
             "tests/client/exam/practice_item_frame_test.cpp", "ProgramConfigRecord::clientSettings"),
            ("the credentials set", "RequestCredentials::SetRequestCredentials(pid, key);", "client/app/install_services.cpp",
             "ProgramConfig::requestPid"),
            ("the pid read", "head.pid = RequestCredentials::GetRequestPid();", "client/server/signed_requester.cpp",
             "ProgramConfig::requestPid"),
            ("the key read bare", "CString key = GetRequestKey();", "client/core/request_credentials.cpp",
             "ProgramConfig::requestPid"),
            ("the teacher hosts set", 'WebLinks::SetTeacherPageHosts("http://a", "http://b");', "tools/scenes/main_scenes.cpp",
             "ServiceHosts::teacherTestHost"),
            ("the test port set", 'RequestCredentials::SetTestPort("8080");', "tests/client/ui/cef_browser_ui_test.cpp",
             "ProgramConfig::testPort"),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_configurations_members_and_texts_pass(self):
        for line in ["head.pid = config.requestPid;", "head.key = config.requestKey;", "v = config->clientSettings.Get();",
                     "v = ProgramConfigRecord::ClientSettings(config);",
                     "c.hosts.teacherHost = pagesBase;", 'config.testPort = "8080";', "x = store.GetRequestKey();", "p->SetTeacherPageHosts(a, b);",
                     'VEK_LOG(LOG_INFO, "GetRequestPid()");', "// was RequestCredentials::GetRequestPid()"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/server/signed_requester.cpp"), [])


class OwnedTimingsTest(unittest.TestCase):
    """The timings and the ffmpeg program tests shorten are their owners': the old setters and the
    process-wide values are refused back; the owners' members pass."""

    def test_the_setters_and_the_values_of_old_fail(self):
        for line, said in [('CDubHandler::SetFfmpegProgramForTest("");', "DubData::Composer"),
                           ("CDubHandler::SetCompositionTimeoutForTest(1500);", "DubData::Composer"),
                           ("CWrongbookWndController::SetSummaryHoldForTest(0);", "SetSummaryHoldMs"),
                           ("essay_job::SetHistoryPauseMsForTest(0);", "EssayRun::historyPauseMs"),
                           ("void SetHistoryPauseMsForTest(int ms);", "EssayRun::historyPauseMs"),
                           ("CUpdateChooseThread::SetConfirmWaitLimitForTest(50);", "confirmLimitMs"),
                           ("std::atomic<int> g_summaryHoldMs{1000};", "kept process-wide again"),
                           ("CString g_ffmpegProgram;", "kept process-wide again"),
                           ("const unsigned ms = g_confirmLimitMs.load();", "kept process-wide again")]:
            with self.subTest(line):
                found = faults(line, "client/practice/dub/a.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(said, found[0])

    def test_the_owners_members_pass(self):
        for line in ["c->SetSummaryHoldMs(0);", "dubs_.SetComposer({program, 1500});", "run.historyPauseMs = 0;",
                     "job->confirmLimitMs = 50;", "m_x.SetHistoryPauseMsForTest(0);", "m_summaryHoldMs = ms;",
                     "const DubComposer composer = m_dubs.Composer();"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/practice/dub/a.cpp"), [])


class FrameMakersRegistryTest(unittest.TestCase):
    """The registry of frame makers and the factory's creation sequence are reached through the object
    a part is handed, never by their class's name; the members' own definitions stay."""

    def test_the_registry_reached_by_its_class_name_fails(self):
        for line in ['FrameMakers::Register("CLoginFrame", maker);', 'made = FrameMakers::Make("CDropDownMenu", {});',
                     'if (!FrameMakers::IsRegistered("CMessageFrame")) Register();', "FrameMakers::Clear();",
                     "MadeFrame made = CFrameFactory::CreateFrame(r);",
                     'const bool kRegistered = FrameMakers::Register("CMessageFrame", maker);']:
            with self.subTest(line):
                found = faults(line, "client/mainframe/a.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn("the run's state handed out by", found[0])

    def test_the_handed_registry_and_the_members_definitions_pass(self):
        for line in ['makers.Register("CLoginFrame", maker);', 'made = m_makers.Make("CDropDownMenu", {});',
                     'if (!makers_->IsRegistered("CMessageFrame")) Register();', "made = factory.CreateFrame(r);",
                     "void FrameMakers::Register(const std::string& frameClass, FrameMaker maker) {",
                     "MadeFrame FrameMakers::Make(const std::string& frameClass, const FrameArgs& args) const {",
                     "MadeFrame CFrameFactory::CreateFrame(const FrameRequest& r) const {"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/ui/frame_makers.cpp"), [])


class WordHomeworkStoresTest(unittest.TestCase):
    """The word homework's score details and progress are members of the run's word stores: reached by
    their class's name they fail; the store handed, its type names and the members' own definitions
    pass."""

    def test_the_stores_reached_by_their_class_name_fail(self):
        for line in ["HomeworkScoreDetails::Clear();", "if (got) HomeworkScoreDetails::Set(std::move(attempts));",
                     "ASSERT_EQ(HomeworkScoreDetails::Get().size(), 2u);",
                     "WordHomeworkProgress::Set(0, {useTime, completeRate, scoreRate, updateTime, homeworkId});",
                     "EXPECT_EQ(WordHomeworkProgress::Get(0).useTime, 50);", "WordHomeworkProgress::Clear();",
                     "WordHomeworkProgress::SetListener([&structure](int index, const Record& r) {"]:
            with self.subTest(line):
                found = faults(line, "client/score_sync/a.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn("AppContext::words.", found[0])

    def test_the_handed_stores_and_the_members_definitions_pass(self):
        for line in ["words.scoreDetails.Clear();", "HomeworkScoreDetails::Attempts attempts;",
                     "m_requests.wordProgress->Set(0, record);", "progress.SetListener(nullptr);",
                     "EXPECT_EQ(progress_.Get(0).useTime, 50);",
                     "HomeworkScoreDetails::Attempts HomeworkScoreDetails::Get() const {",
                     "void WordHomeworkProgress::Set(int index, const WordHomeworkProgressRecord& record) {",
                     "WordHomeworkProgressRecord WordHomeworkProgress::Get(int index) const {"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/core/word_homework_progress.cpp"), [])


class ControllerMakersRegistryTest(unittest.TestCase):
    """The registry of page controller makers is reached through the object a part is handed, never by
    its class's name (a class's registration included); the members' own definitions stay."""

    def test_the_registry_reached_by_its_class_name_fails(self):
        for line in ['ControllerMakers::Register<CTextWndController>("CTextWndController", maker);',
                     'ControllerMakers::Register("CTextWndController", maker, isInstance);',
                     'if (!ControllerMakers::IsRegistered(c.classKey)) c.registerClass();',
                     'if (ControllerMakers::IsInstanceOf("CMeWndController", m_pages.Current())) return;',
                     'return ControllerMakers::Make(classKey, inputs);', "ControllerMakers::Clear();",
                     'const bool kRegistered = ControllerMakers::Register < CTextWndController > ("k", maker);']:
            with self.subTest(line):
                found = faults(line, "client/mainframe/a.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn("the run's state handed out by ControllerMakers::", found[0])

    def test_the_handed_registry_and_the_members_definitions_pass(self):
        for line in ['makers.Register<CTextWndController>("CTextWndController", maker);',
                     'if (!controllerMakers.IsRegistered(c.classKey)) c.registerClass(controllerMakers);',
                     'if (m_controllers->IsInstanceOf("CNewNotebookWndController", opener)) Refresh();',
                     'return controllerMakers_.Make(classKey, inputs);',
                     "void ControllerMakers::Register(const std::string& classKey, Maker maker, IsInstance test) {",
                     "bool ControllerMakers::IsInstanceOf(const std::string& key, const CWndController* c) const {",
                     "CWndController* ControllerMakers::Make(const std::string& key, const ControllerInputs& in) const {"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/mainframe/controller_factory.cpp"), [])


class ScoringSettingsRecordTest(unittest.TestCase):
    """The loose-mode list and the online engine default are the run's scoring settings, and the
    engine-score rate table is gone: their process-wide forms fail; the record handed, the services'
    members and the setting's name in a text pass."""

    def test_the_process_wide_settings_of_old_fail(self):
        cases = [
            ("the list written", "EngineChoice::SetLooseModeList(categories);", "client/core/client_config.cpp",
             "the run's state handed out by EngineChoice::SetLooseModeList"),
            ("the list read", "auto list = EngineChoice::GetLooseModeList();", "client/core/client_config.cpp",
             "the run's state handed out by EngineChoice::GetLooseModeList"),
            ("a membership", "if (EngineChoice::IsInStringList(r.resource_id)) {",
             "client/scoring/file_score_engine.cpp", "the run's state handed out by EngineChoice::IsInStringList"),
            ("a pattern", "const CString params = EngineChoice::GetScorePattern(CString());",
             "client/exam/listen_item_steps.cpp", "the run's state handed out by EngineChoice::GetScorePattern"),
            ("the rate table filled", 'EngineChoice::SetEngineScoreAdjust("R7", "read", entry);',
             "client/core/client_config.cpp", "the run's state handed out by EngineChoice::SetEngineScoreAdjust"),
            ("the rate table emptied", "EngineChoice::ClearEngineScoreAdjust();", "client/app/a.cpp",
             "the run's state handed out by EngineChoice::ClearEngineScoreAdjust"),
            ("the default read", "if (pc_use_online_engine_def.load() == 1 || rows == 0) {",
             "client/db/stored_scoring.cpp", "pc_use_online_engine_def is no process-wide value any more"),
            ("the default declared", "extern std::atomic<int> pc_use_online_engine_def;",
             "client/core/engine_choice.h", "pc_use_online_engine_def is no process-wide value any more"),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_handed_record_passes(self):
        passing = [
            ("the services' pattern", "const CString p = m_services.requests.ScorePattern(CString());",
             "client/exam/listen_item_steps.cpp"),
            ("the services' membership", "if (requests.LooseMode(r.resource_id)) {",
             "client/scoring/file_score_engine.cpp"),
            ("the record written", "scoring->SetOnlineEngineDefault(onlineDefault);", "client/core/client_config.cpp"),
            ("the setting's name", 'ReadInt(root, "pc_use_online_engine_def", onlineDefault);',
             "client/core/client_config.cpp"),
            ("the limit kept", "const double a = EngineChoice::AdjustEngineScore(category, score, resId);",
             "client/exam/special_item_results.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class InstalledStudyContextTest(unittest.TestCase):
    READ = "the installed study context read by a helper not listed"
    INSTALL = "the study context installed outside the start-up"

    def test_the_installed_context_read_or_installed_outside_its_lists_fails(self):
        cases = [
            ("a study page", "m_text1 = InstalledStudyContext::Current().GetCurrentValue();",
             "client/practice/study/study_center_controller.cpp", self.READ),
            ("a request, spaced", "study = &InstalledStudyContext :: Current();", "client/server/catalogue.cpp",
             self.READ),
            ("a window installing its own", "InstalledStudyContext::Install(&m_study);",
             "client/practice/study/zxxl_detail_frame.cpp", self.INSTALL),
            ("the start-up installing", "InstalledStudyContext::Install(&context.feeds.study);",
             "client/app/startup_order.cpp", self.INSTALL),
            ("the resource id's helper", "resId = InstalledStudyContext::Current().GetCurrentValue();",
             "client/db/resource_util.cpp", self.READ),
        ]
        for what, line, rel, fault in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])

    def test_the_handed_context_and_comments_pass(self):
        passing = [
            ("the handed context", "const CString resId = m_study.GetCurrentValue();",
             "client/practice/study/zxxl_handler.cpp"),
            ("a comment", "// InstalledStudyContext::Current() of old", "client/server/catalogue.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class StreamScoreSwitchTest(unittest.TestCase):
    GLOBAL = "StreamScoreOn is no process-wide value any more"
    INSTALLED = "the run's route record installed for free readers again"
    WATCH = "the engine host's watch started outside the start-up"

    def test_the_old_switch_the_installed_record_or_the_watch_started_elsewhere_fails(self):
        cases = [
            ("a read", "if (StreamScoreOn.load()) EngineUtil::AppendStreamAudio(bytes, count);",
             "client/exam/practice_scoring.cpp", self.GLOBAL),
            ("a write", "StreamScoreOn = true;", "client/practice/symbol/symbol_scoring.cpp", self.GLOBAL),
            ("a store, spaced", "StreamScoreOn .store(true);", "client/dialogs/loading_score_wnd.cpp", self.GLOBAL),
            ("a test of it", "if (StreamScoreOn && busy) Suspend();", "client/exam/listen_item_frame.cpp",
             self.GLOBAL),
            ("its declaration back", "extern std::atomic<bool> StreamScoreOn;", "client/scoring/score_switches.h",
             self.GLOBAL),
            ("an item window reading the installed record", "if (InstalledScoreRoute::StreamScoreOn()) Send();",
             "client/exam/exam_send_step.cpp", self.INSTALLED),
            ("the recorder's callback reading it again", "if (!InstalledScoreRoute::StreamScoreOn()) return;",
             "client/scoring/route_dispatch.cpp", self.INSTALLED),
            ("the start-up installing it again", "InstalledScoreRoute::Install(&context.scoreRoute);",
             "client/app/startup_order.cpp", self.INSTALLED),
            ("its declaration back", "namespace InstalledScoreRoute {", "client/scoring/score_switches.h",
             self.INSTALLED),
            ("a window starting the watch", "EngineHostWatch::Start(&m_route);", "client/dialogs/settings_frames.cpp",
             self.WATCH),
            ("a window starting the run's watch it is handed", "m_services.scores.hostWatch->Start(&m_route);",
             "client/dialogs/settings_frames.cpp", self.WATCH),
            ("the install starting the context's watch", "context.hostWatch.Start(&context.scoreRoute);",
             "client/app/install_services.cpp", self.WATCH),
        ]
        for what, line, rel, fault in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])

    def test_the_score_services_the_record_the_bound_callback_and_the_start_up_pass(self):
        passing = [
            ("the score services", "if (m_services.scores.StreamScoreOn()) Append();", "client/exam/a.cpp"),
            ("the services' write", "m_scores.SetStreamScoreOn(true);", "client/dialogs/loading_score_wnd.cpp"),
            ("the record", "bool StreamScoreOn() const { return streamScore_.load(); }",
             "client/core/score_route_record.h"),
            ("a pointer's call", "return route != nullptr && route->StreamScoreOn();", "client/core/job_services.h"),
            ("the recorder's callback bound", "StartRecord(path, EngineUtil::StreamAudioCallback(m_services.scores));",
             "client/exam/practice_scoring.cpp"),
            ("the start-up starting the watch", "context.hostWatch.Start(&context.scoreRoute);",
             "client/app/startup_order.cpp"),
            ("the watch's own definition", "void EngineHostWatch::Start(const ScoreRouteRecord* route) {",
             "client/scoring/engine_host_watch.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "StreamScoreOn = %d", on);', "client/exam/a.cpp"),
            ("a comment", "// StreamScoreOn.load() of old", "client/exam/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class HomeworkReviewFlagTest(unittest.TestCase):
    GLOBAL = "HomeworkReviewMode is no process-wide value any more"

    def test_the_old_flag_read_set_or_declared_fails(self):
        cases = [
            ("a read", "if (HomeworkReviewMode) return;", "client/exam/examine_item_frame.cpp"),
            ("a write", "HomeworkReviewMode = true;", "client/exam/common_frame_exit.cpp"),
            ("an argument", "ShowHomeworkReadCount(label, id, redo, HomeworkReviewMode);",
             "client/exam/practice_item_frame.cpp"),
            ("its declaration back", "extern bool HomeworkReviewMode;", "client/core/item_window_state.h"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.GLOBAL, found[0])

    def test_the_runs_flag_texts_and_comments_pass(self):
        passing = [
            ("the run's flag", "if (m_runState.homeworkReview.load()) return;", "client/exam/examine_item_frame.cpp"),
            ("the bars' flag", "const bool effective = review_.load() ? false : show;", "client/exam/homework_bars.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "HomeworkReviewMode %d", on);', "client/exam/a.cpp"),
            ("a comment", "// HomeworkReviewMode of old", "client/exam/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class SignInAndPartnerBindingTest(unittest.TestCase):
    """The sign-in note and the partner binding are the run's: the static calls and the process-wide
    values of old fail, the run's flag and session pass."""
    GLOBAL = "the sign-in note or the partner binding kept process-wide again"
    ACCESSOR = "the run's state handed out by"

    def test_the_old_forms_fail(self):
        cases = [
            ("the note", "CUserUtil::NoteSignIn();", "client/account/login_frame.cpp", self.ACCESSOR),
            ("the take", "if (CUserUtil::TakeSignIn() || byTicket) {", "client/app/vek_global_init.cpp",
             self.ACCESSOR),
            ("the bind flag", "if (CUserUtil::PartnerBindFlag() == 0) {", "client/mainframe/me_wnd_editing.cpp",
             self.ACCESSOR),
            ("the account id", "text += CUserUtil::PartnerAccountId();", "client/mainframe/me_wnd_controller.cpp",
             self.ACCESSOR),
            ("the clearing", "CUserUtil::ClearPartnerBinding();", "tests/client/mainframe/a.h", self.ACCESSOR),
            ("the flag's global", "std::atomic<bool> g_signedIn{false};", "client/server/activation.cpp",
             self.GLOBAL),
            ("the binding's global", "g_partnerBind = bind;", "client/server/user_account.cpp", self.GLOBAL),
            ("the account's global", "return g_partnerAccountId;", "client/server/user_account.cpp", self.GLOBAL),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_runs_flag_and_session_pass(self):
        passing = [
            ("the run's note", "run_.signedIn.store(true);", "client/account/login_frame.cpp"),
            ("the run's take", "if (run.signedIn.exchange(false) || byTicket) {", "client/app/vek_global_init.cpp"),
            ("the session's flag", "if (m_session.PartnerBindFlag() == 0) {", "client/mainframe/me_wnd_editing.cpp"),
            ("the session's clearing", "session->ClearPartnerBinding();", "client/mainframe/a.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "g_signedIn %d", on);', "client/app/a.cpp"),
            ("a comment", "// g_partnerBind of old", "client/server/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class PaperStateCacheTest(unittest.TestCase):
    """The paper state cache is the run's: its static setters and the process-wide map of old fail in
    the client; the handed cache passes."""
    GLOBAL = "the paper state cache kept process-wide again"

    def test_the_old_forms_fail(self):
        cases = [
            ("the setter", 'CPaperV2Acquire::SetPaperState(paperId_, 1);', "client/paper/paper_download_mgr.cpp",
             "the run's state handed out by"),
            ("the clearing", "CPaperV2Acquire::ClearPaperStateCache();", "tests/client/paper/a.cpp",
             "the run's state handed out by"),
            ("the map", "std::map<CString, PaperState> g_state GUARDED_BY(g_stateLock);",
             "client/paper/paper_v2_acquire.cpp", self.GLOBAL),
            ("its lock", "vek::MutexLock lock(g_stateLock);", "client/paper/paper_v2_acquire.cpp", self.GLOBAL),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertTrue(found and all(message in f for f in found), found)

    def test_the_handed_cache_and_other_programs_pass(self):
        passing = [
            ("the run's cache", "states_->Store(paperId_, 1, std::string());", "client/paper/paper_download_mgr.cpp"),
            ("a check", "CPaperV2Acquire::CheckPaper(*states_, paperId_, false);", "client/paper/a.cpp"),
            ("a fake's own state", "std::lock_guard<std::mutex> g(g_state.lock);", "tools/fake_pexapi/fake_pexapi.cpp"),
            ("a comment", "// g_state of old", "client/paper/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class HandedNotInstalledTest(unittest.TestCase):
    """The download attempts' observer is handed to the download, the first to-do page's counts go
    to the request services' slot, the courseware id reaches the main window in its message only,
    the update window's opener is handed by the dialogs' makers and the update prompt to what
    calls the updater's window: the installers, accessors and installed values of old fail; the
    handed forms pass."""

    def test_the_installed_forms_fail(self):
        cases = [
            ("the observer's installer", "CDownLoadFile::SetAttemptObserverForTest(nullptr);",
             "tests/client/server/a.cpp", "the run's state handed out by"),
            ("the observer", "std::function<void(int, bool)> g_observer GUARDED_BY(g_observerLock);",
             "client/server/download_file.cpp", "the download attempts' observer installed again"),
            ("the listener's installer", "SetFirstPageCountsListener(nullptr);", "tests/client/app/a.cpp",
             "the run's state handed out by"),
            ("the listener", "std::function<void(int, int)> g_firstPageListener GUARDED_BY(g_listenerLock);",
             "client/server/homework_list_load.cpp", "the first to-do page's listener installed again"),
            ("the id's accessor", 'EXPECT_EQ(LastPptCourseId(), "P9");', "tests/client/paper/a.cpp",
             "the run's state handed out by"),
            ("the id", "CString g_lastPptCourseId GUARDED_BY(g_lastLock);", "client/paper/controller_mgr.cpp",
             "the courseware id last asked for kept process-wide again"),
            ("the id's lock", "vek::MutexLock lock(g_lastLock);", "client/paper/controller_mgr.cpp",
             "the courseware id last asked for kept process-wide again"),
            ("the update window's installer", "SetUpdateWindowOpener([](HWND parent) { Show(parent); });",
             "client/app/install_services.cpp", "the run's state handed out by SetUpdateWindowOpener"),
            ("the update window opened through the installed one", "    ShowUpdateWindow(main);",
             "client/dialogs/drop_down_menu.cpp", "the run's state handed out by ShowUpdateWindow"),
            ("the update window's installed opener", "std::function<void(HWND)> g_updateWindowOpener;",
             "client/dialogs/app_config_frame.cpp", "the update prompt's or the update window's opener installed"),
            ("the prompt assigned", "updater::openPrompt = [&config](HWND owner) { Open(owner, config); };",
             "client/app/install_services.cpp", "the update prompt's or the update window's opener installed"),
            ("the prompt declared back", "extern std::function<void(HWND owner)> openPrompt;",
             "client/mainframe/update_launch.h", "the update prompt's or the update window's opener installed"),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertTrue(found and all(message in f for f in found), found)

    def test_the_handed_forms_pass(self):
        cases = [
            ("if (observeAttempt) observeAttempt(attempt, ok);", "client/server/download_file.cpp"),
            ('DownloadFile(url, path, "77", 0, true, nullptr, nullptr, observe);', "client/server/download_file.cpp"),
            ("// g_observer of old", "client/server/download_file.cpp"),
            ("if (requests_.firstPageCounts) requests_.firstPageCounts(1, 2);", "client/server/homework_list_load.cpp"),
            ("param->id = id;", "client/paper/controller_mgr.cpp"),
            ("// g_lastPptCourseId of old", "client/paper/controller_mgr.cpp"),
            ("    OpenUpdateWindow(m_updateWindow, main);", "client/dialogs/drop_down_menu.cpp"),
            ("if (suffix == \"NewUpdate\") updater::ShowUpdaterWindow(m_hWnd, m_feeds.updatePrompt);",
             "client/mainframe/main_frame_notify.cpp"),
            ("  feeds.updatePrompt = [&config](HWND owner) { OpenUpdatePrompt(owner, false); };",
             "client/app/install_services.cpp"),
            ("m_openers.ShowUpdateWindow(main);", "client/dialogs/drop_down_menu.cpp"),
            ("if (frame->openPrompt) frame->openPrompt(owner);", "client/mainframe/a.cpp"),
        ]
        for line, rel in cases:
            with self.subTest(line):
                self.assertEqual(faults(line, rel), [])


class ScoreWaitsAndHostWatchTest(unittest.TestCase):
    """The scoring wait times, the last task's time and the engine host's watch are the run's."""
    WAITS = "the run's state handed out by"
    TIME = "LastEngineTaskTime is no process-wide value any more"

    def test_the_static_forms_of_old_fail(self):
        cases = [
            ("the wait times read", "const int ms = ActiveScoreWaitTimes().exam;", "client/exam/step_player.cpp",
             "ActiveScoreWaitTimes"),
            ("the working copy read", "SetTimer(w, 1, ScoreWaits::Active().follow, nullptr);",
             "client/practice/follow/follow_practise_handler.cpp", "ScoreWaits::Active"),
            ("the working copy written", "ScoreWaits::SetActive(t);", "client/scoring/engine_util.cpp",
             "ScoreWaits::SetActive"),
            ("the server's values written", "ScoreWaits::SetServer(t);", "client/app/install_services.cpp",
             "ScoreWaits::SetServer"),
            ("a task told sent", "EngineHostWatch::Sent(target, id, sender, category);",
             "client/scoring/engine_util.cpp", "EngineHostWatch::Sent"),
            ("a task told not sent", "EngineHostWatch::NotSent(task->id, title, task->category);",
             "client/exam/exam_send_step.cpp", "EngineHostWatch::NotSent"),
            ("a reply told read", "if (ok) EngineHostWatch::Answered(out.id);", "client/exam/score_reply.cpp",
             "EngineHostWatch::Answered"),
            ("the host asked", "if (EngineHostWatch::RunningHost() == 0) return 1;",
             "client/scoring/route_dispatch.cpp", "EngineHostWatch::RunningHost"),
            ("a process-wide stand-in", "EngineHostWatch::SetHooksForTest(alive, restart);",
             "client/scoring/engine_util.cpp", "EngineHostWatch::SetHooksForTest"),
        ]
        for what, line, rel, name in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.WAITS + " " + name, found[0])
        for what, line in [("a write", "LastEngineTaskTime.store(now);"),
                           ("a read", "row.UseTime = (now - LastEngineTaskTime.load()) * 1000;"),
                           ("its declaration back", "extern std::atomic<std::int64_t> LastEngineTaskTime;")]:
            with self.subTest(what):
                found = faults(line, "client/exam/score_reply.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.TIME, found[0])

    def test_the_handed_record_and_watch_pass(self):
        passing = [
            ("the services' wait times", "const int ms = m_services.scores.WaitTimes().exam;", "client/exam/a.cpp"),
            ("the record's copy", "route->SetActiveWaits(t);", "client/scoring/engine_util.cpp"),
            ("the services' task time", "scores.NoteTaskSent(now);", "client/scoring/route_dispatch.cpp"),
            ("the record's time", "(now - scores.LastTaskTime()) * 1000", "client/exam/score_reply.cpp"),
            ("the handed watch told", "if (scores.hostWatch != nullptr) scores.hostWatch->NotSent(id, t, c);",
             "client/scoring/route_dispatch.cpp"),
            ("a member's call", "watch->Answered(out.id);", "client/exam/score_reply.cpp"),
            ("the watch's own definition", "void EngineHostWatch::Sent(HWND engine, const CString& taskId,",
             "client/scoring/engine_host_watch.cpp"),
            ("the reply code", "return code == EngineHostWatch::kHostLostCode;", "client/scoring/score_error_text.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class ServiceHostsTest(unittest.TestCase):
    """The scoring and study services' hosts are the run's configuration's, not process-wide."""
    HANDED = "the run's state handed out by"

    def test_the_process_wide_setters_fail(self):
        cases = [
            ("the predicted score's set", 'SetPredictScoreHosts(url, "http://127.0.0.1:9/");',
             "tests/client/exam/level_tips_test.cpp", "SetPredictScoreHosts"),
            ("the predicted score's reset", "ResetPredictScoreHostsForTest();",
             "tests/client/practice/study/study_center_bench.cpp", "ResetPredictScoreHostsForTest"),
            ("the essay marking's set", "EssayReq::SetScoreHosts(poll, poll);", "tools/scenes/main_scenes.cpp",
             "EssayReq::SetScoreHosts"),
            ("the essay marking's reset", "EssayReq::ResetScoreHostsForTest();",
             "tests/client/server/testutil/write_fixture.h", "EssayReq::ResetScoreHostsForTest"),
            ("the poll's set", "FileScoreEngine::SetPollHosts(host, host);", "client/scoring/file_score_engine.cpp",
             "FileScoreEngine::SetPollHosts"),
            ("the poll's reset", "FileScoreEngine::ResetPollHostsForTest();",
             "tests/client/scoring/testutil/online_fixture.h", "FileScoreEngine::ResetPollHostsForTest"),
            ("the announcement file's set", "TipsRecords::SetAnnouncementFileHosts(url, url);",
             "tests/client/server/tips_records_test.cpp", "SetAnnouncementFileHosts"),
            ("the object store's domain set", 'CUploadPolicy::SetObjectStoreDomain("localhost");',
             "tests/client/server/testutil/tls_store.h", "CUploadPolicy::SetObjectStoreDomain"),
            ("the object store's domain read", "const CString domain = CUploadPolicy::ObjectStoreDomain();",
             "client/server/upload_policy.cpp", "CUploadPolicy::ObjectStoreDomain"),
            ("the content network's set", 'CNetCheck::SetCdnBaseUrl(server_.Url("/").c_str());',
             "tests/client/server/download_upload_test.cpp", "CNetCheck::SetCdnBaseUrl"),
            ("the content network's read", "const CString cdn = CNetCheck::CdnBaseUrl();",
             "tests/client/server/curl_ex_test.cpp", "CNetCheck::CdnBaseUrl"),
            ("the image store's domain set", 'CImgCacheManager::SetImageStoreDomain("127.0.0.1");',
             "tests/client/img_cache/img_cache_manager_test.cpp", "CImgCacheManager::SetImageStoreDomain"),
            ("the image store's domain read", "CString domain = CImgCacheManager::GetImageStoreDomain();",
             "client/img_cache/img_cache_manager.cpp", "CImgCacheManager::GetImageStoreDomain"),
            ("the image store's setter defined again", "void CImgCacheManager::SetImageStoreDomain(const CString& d) {",
             "client/img_cache/img_cache_manager.cpp", "CImgCacheManager::SetImageStoreDomain"),
            ("the built-in addresses set", 'CSrvInterface::SetBuiltInAddresses(kAddress, "http://x/oss/config");',
             "tests/client/server/testutil/closed_service.h", "CSrvInterface::SetBuiltInAddresses"),
            ("the built-in base read", "} else if (service != CSrvInterface::BuiltInServerName()) {",
             "client/mainframe/update_launch.cpp", "CSrvInterface::BuiltInServerName"),
            ("the built-in object-store address read", "if (failed) value = CSrvInterface::BuiltInOssName();",
             "client/server/srv_interface.cpp", "CSrvInterface::BuiltInOssName"),
        ]
        for what, line, rel, name in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.HANDED + " " + name, found[0])

    def test_the_configuration_hosts_and_members_pass(self):
        passing = [
            ("the configuration's hosts set", "config_.Update([&poll](ProgramConfig& c) "
             "{ c.hosts.essayScoreHost = poll; });", "tests/client/server/essay_req_test.cpp"),
            ("the hosts read", "CString host = testVersion ? hosts.predictScoreTestHost : hosts.predictScoreHost;",
             "client/exam/level_tips.cpp"),
            ("a member's call", "route.SetPollHosts(a, b);", "client/scoring/a.cpp"),
            ("a member's call through a pointer", "hosts->SetPredictScoreHosts(a, b);", "client/exam/a.cpp"),
            ("the announcement file's hosts set", "config.Update([&url](ProgramConfig& c) "
             "{ c.hosts.announcementCdnHost = url; });", "tests/client/server/vek_global_config_test.cpp"),
            ("the object store's domain read", "CString domain = config->Get().hosts.objectStoreDomain;",
             "client/server/upload_policy.cpp"),
            ("the content network's probe handed its hosts", "if (CNetCheck::ProbeCdn(hosts)) return;",
             "client/dialogs/popup_frames.cpp"),
            ("the probe's own reading of the hosts", "const CString url = CdnBaseUrl(hosts);",
             "client/server/net_check.cpp"),
            ("the image store's domain set on the run's", "config_.Update([](ProgramConfig& c) "
             '{ c.hosts.imageStoreDomain = "127.0.0.1"; });', "tests/client/img_cache/img_cache_manager_test.cpp"),
            ("a member's call of the same name", "cache->GetImageStoreDomain();", "client/img_cache/a.cpp"),
            ("a member's call through an object", "store.SetImageStoreDomain(domain);", "client/img_cache/a.cpp"),
            ("the built-in addresses set on the run's", "config.Update([](ProgramConfig& values) "
             "{ values.hosts.serverName = kAddress; });", "tests/client/server/testutil/closed_service.h"),
            ("the address read with the configuration handed", "name = CSrvInterface::GetServerName(config);",
             "client/server/signed_requester.cpp"),
            ("a member's call of the same name", "m_addresses.SetBuiltInAddresses(a, b);", "client/server/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class PageSettingsTest(unittest.TestCase):
    """The pages', the cloud's and the network listener's settings are the run's configuration's."""
    HANDED = "the run's state handed out by"

    def test_the_process_wide_forms_fail(self):
        cases = [
            ("the login pages' read", "LoginPageSettings settings = LoginPageSettings::Get();",
             "client/account/login_frame_edu.cpp", "LoginPageSettings::Get"),
            ("the login pages' set", "LoginPageSettings::Set(pages);",
             "tests/client/account/edu_web_login_end_to_end_test.cpp", "LoginPageSettings::Set"),
            ("the pop-ups' pages read", "const PopupPageSettings s = PopupPageSettings::Current();",
             "client/dialogs/popup_frames.cpp", "PopupPageSettings::Current"),
            ("the pop-ups' pages set", "PopupPageSettings::Set(PopupPageSettings());",
             "tests/client/dialogs/info_popup_dialogs_test.cpp", "PopupPageSettings::Set"),
            ("the cloud's read", "const CloudSettings s = CloudSettings::Get();", "client/scoring/pxe_handler.cpp",
             "CloudSettings::Get"),
            ("the cloud's set", "CloudSettings::Set(s);", "tools/scenes/main_scenes.cpp", "CloudSettings::Set"),
            ("the cloud's reset", "CloudSettings::ResetForTest();", "tests/client/scoring/cloud_route_test.cpp",
             "CloudSettings::ResetForTest"),
            ("the listener's read", "const NetworkListenerSettings s = NetworkListenerSettings::Current();",
             "client/popups/network_listener.cpp", "NetworkListenerSettings::Current"),
            ("the listener's set", "NetworkListenerSettings::Set(s);",
             "tests/client/popups/listener_font_db_test.cpp", "NetworkListenerSettings::Set"),
            ("the listener's reset", "NetworkListenerSettings::Reset();",
             "tests/client/popups/listener_font_db_test.cpp", "NetworkListenerSettings::Reset"),
        ]
        for what, line, rel, name in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.HANDED + " " + name, found[0])

    def test_the_configuration_records_and_members_pass(self):
        passing = [
            ("the login pages read from the configuration", "const LoginPageSettings& s = config.loginPages;",
             "client/account/login_frame_edu.cpp"),
            ("the configuration's read", "const ProgramConfig config = config_.Get();",
             "client/account/login_frame_pages.cpp"),
            ("the cloud's read through the handler", "const CloudSettings s = Cloud();",
             "client/scoring/pxe_handler.cpp"),
            ("the listener's hosts set on the run's", "config_.Update([&probe](ProgramConfig& c) "
             "{ c.networkListener.hosts = {probe}; });", "tests/client/popups/listener_font_db_test.cpp"),
            ("the current listener window", "CWndNetworkListener* listener = CWndNetworkListener::Current();",
             "client/popups/network_listener.cpp"),
            ("a member's set of the same name", "pages.Set(settings);", "client/dialogs/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class UiTablesTest(unittest.TestCase):
    """The module list, the current study plan's reader and the sign-in return origins are the run's."""
    HANDED = "the run's state handed out by"

    def test_the_process_wide_tables_fail(self):
        cases = [
            ("the module list's rebuild", "ModuleList::ParseModuleList(value);", "client/ui/module_list.cpp",
             "ModuleList::ParseModuleList"),
            ("the module count", "if (ModuleList::ModuleCount() == 0) {", "client/mainframe/main_frame_startup.cpp",
             "ModuleList::ModuleCount"),
            ("the module's entry", 'const CString module = ModuleList::FindModuleEntryByType("10").name;',
             "client/practice/Write/write_home_page_frame.cpp", "ModuleList::FindModuleEntryByType"),
            ("the plan reader installed", "SetCurrentStudyPlanReader([&studyPlans] { return nullptr; });",
             "client/practice/study/study_plan_frame.cpp", "SetCurrentStudyPlanReader"),
            ("the plan read", "const auto plan = ReadCurrentStudyPlan();", "client/mainframe/module_cards.cpp",
             "ReadCurrentStudyPlan"),
            ("the origins set", "bridge_guard::SetSignInReturnOrigins({s.eduNextPage[0]});",
             "client/account/login_frame_edu.cpp", "SetSignInReturnOrigins"),
            ("the origin asked", "const bool ok = IsSignInReturnOrigin(OriginOf(page));",
             "client/ui/bridge_origin_guard.cpp", "IsSignInReturnOrigin"),
        ]
        for what, line, rel, name in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.HANDED + " " + name, found[0])

    def test_the_run_records_pass(self):
        passing = [
            ("the table's rebuild", "if (result == 0) modules.Parse(value);", "client/ui/module_list.cpp"),
            ("the table's count", "if (m_feeds.modules.Count() == 0) {", "client/mainframe/main_frame_startup.cpp"),
            ("the table's entry", 'const CString module = m_modules.FindByType("10").name;',
             "client/practice/Write/write_home_page_frame.cpp"),
            ("the record's reader", "currentStudyPlan.SetReader([&studyPlans] { return nullptr; });",
             "client/practice/study/study_plan_frame.cpp"),
            ("the origins set", "signInOrigins_.Set({s.eduNextPage[0], s.eduNextPage[1]});",
             "client/account/login_frame_edu.cpp"),
            ("the guard handed the origins", "if (!bridge_guard::Allow(signInOrigins_, function, page, cls)) {",
             "client/ui/cef_browser_ui.cpp"),
            ("a member's call", "origins->IsSignInReturnOrigin(origin);", "client/ui/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class ServiceTextsAndZoomTest(unittest.TestCase):
    """The tips table and the announcement texts are the run's record, handed through the request
    services, and the embedded pages' zoom a memo of the run's configuration: the free forms and the
    process-wide values of old fail, the record's members and the handed forms pass."""
    HANDED = "the run's state handed out by"
    KEPT = "the tips table or an announcement kept process-wide again"

    def test_the_free_forms_and_values_of_old_fail(self):
        cases = [
            ("a tip read", "message = TipsRecords::GetTipText(route, code);", "client/account/login_frame_pages.cpp",
             self.HANDED + " TipsRecords::GetTipText"),
            ("the announcement read", "TipsRecords::GetAnnouncementTexts(true, title, text);",
             "client/mainframe/main_frame_timers.cpp", self.HANDED + " TipsRecords::GetAnnouncementTexts"),
            ("the announcement emptied", 'TipsRecords::SetAnnouncementTexts(false, "", "");',
             "tests/client/account/testutil/login_fixture.h", self.HANDED + " TipsRecords::SetAnnouncementTexts"),
            ("the table", "std::map<CString, std::map<int, CString>> g_tips GUARDED_BY(g_lock);",
             "client/server/tips_records.cpp", self.KEPT),
            ("an announcement", "TakeMember(entry, \"title\", g_urgent.title);", "client/server/tips_records.cpp",
             self.KEPT),
            ("the zoom read", 'zoom.Format("setZoom(%.02f)", HomeworkItemDb::GetWebViewFontSize(false));',
             "client/exam/listen_item_results.cpp", self.HANDED + " HomeworkItemDb::GetWebViewFontSize"),
            ("the zoom set", 'HomeworkItemDb::SetWebViewFontSize(name == "enlarge" ? 1 : 0);',
             "client/popups/webview_font_frame.cpp", self.HANDED + " HomeworkItemDb::SetWebViewFontSize"),
            ("the zoom's value", "std::atomic<double> g_webViewZoom{1.0};", "client/db/homework_item_db.cpp",
             "the embedded pages' zoom kept process-wide again"),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_record_handed_passes(self):
        passing = [
            ("a member's read", "if (services_.requests.texts != nullptr) message = "
             "services_.requests.texts->TipText(route, code);", "client/account/login_frame_pages.cpp"),
            ("a member's call", "texts.GetAnnouncementTexts(true, title, detail);",
             "client/mainframe/main_frame_timers.cpp"),
            ("a test's own", 'texts_.SetAnnouncementTexts(false, "", "");', "tests/client/account/a.cpp"),
            ("the record's definition", "void ServiceTextsRecord::SetAnnouncementTexts(bool urgent, "
             "const CString& title, const CString& detail) {", "client/core/service_texts_record.cpp"),
            ("the request kept", "TipsRecords::GetTipsFromServer(services_.requests, \"zh_cn\");",
             "client/account/login_frame.cpp"),
            ("the zoom of the configuration handed", "HomeworkItemDb::WebViewZoom(m_requests.config)",
             "client/practice/Write/write_item_frame.cpp"),
            ("the memo filled", "if (config != nullptr) config->webViewZoom.store(factor);",
             "client/db/homework_item_db.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class SystemSettingsTest(unittest.TestCase):
    """The service's client settings are a memo of the run's configuration, read through the
    configuration each part is handed: the kept text of old, the lookup without a configuration and
    the test hook that forgot the text fail; the handed forms and the memo's members pass."""
    KEPT = "the service's client settings kept process-wide again"
    OLD = "a settings lookup without the run's configuration"

    def test_the_values_and_forms_of_old_fail(self):
        cases = [
            ("the kept text", "CString g_cachedSettings;", "client/core/client_config.cpp", self.KEPT),
            ("its lock", "vek::MutexLock lock(g_cacheLock);", "client/core/client_config.cpp", self.KEPT),
            ("the lookup of a named key", 'ClientConfig::GetJsonConfigValue("check_network", value);',
             "client/mainframe/main_frame_timers.cpp", self.OLD),
            ("the lookup of a key handed", "ClientConfig::GetJsonConfigValue(key, value);",
             "client/account/login_frame_edu.cpp", self.OLD),
            ("the old declaration", "int GetJsonConfigValue(const CString& key, CString& value);",
             "client/core/client_config.h", self.OLD),
            ("the test hook", "ClientConfig::ResetSystemConfigForTest();", "tests/client/account/a.cpp", self.OLD),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_configuration_handed_passes(self):
        passing = [
            ("the lookup through the configuration handed",
             'ClientConfig::GetJsonConfigValue(m_config, "check_network", check);',
             "client/mainframe/prediction_controller.cpp"),
            ("the lookup of a request services' configuration",
             'ClientConfig::GetJsonConfigValue(requests_.config, "edu_real_name_remind_text", context_->reminder)',
             "client/mainframe/main_frame_notices.cpp"),
            ("a member's lookup", "reader.GetJsonConfigValue(key, value);", "client/ui/a.cpp"),
            ("the memo kept", "if (config != nullptr) config->systemSettings.Set(body);",
             "client/core/client_config.cpp"),
            ("a test's own memo forgotten", 'config_.systemSettings.Set("");', "tests/client/account/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class PageFlagsAndLaunchersTest(unittest.TestCase):
    """The homework tab's hint flag, the dubbing's open calls, the classroom's store order and the
    account windows' job launchers are the run's, handed to their owners: the process-wide values of
    old, their setters and their calls fail in the client; the members of the run's records pass."""

    def test_the_values_and_setters_of_old_fail(self):
        cases = [
            ("the hint's flag", "std::atomic<bool> g_repayHintDue{true};", "client/mainframe/homework_wnd_controller.cpp",
             "the late-submission hint's flag kept process-wide again"),
            ("the hint's reset", "CHomeworkWndController::ResetHintForTest();",
             "client/mainframe/homework_wnd_controller.cpp", "the late-submission hint's flag kept process-wide again"),
            ("the network-check flag", "g_networkCheck.store(check);", "client/mainframe/main_frame_timers.cpp",
             "the network-check setting kept process-wide again"),
            ("the open calls", "std::vector<DubUtil::OpenDubCall> g_openCalls GUARDED_BY(g_openLock);",
             "client/practice/dub/dub_util.cpp", "the dubbing's open calls kept process-wide again"),
            ("the open hook set", "DubUtil::SetOpenDubHandler(nullptr);", "client/practice/dub/dub_list.cpp",
             "the dubbing's open calls kept process-wide again"),
            ("the open calls read", "const auto opened = DubUtil::OpenDubCalls();", "client/exam/dub_list_frame.cpp",
             "the dubbing's open calls kept process-wide again"),
            ("the store order", "std::map<CString, std::uint64_t> g_lastSent GUARDED_BY(g_storeLock);",
             "client/practice/homework/listen_class_util.cpp", "the classroom's store order kept process-wide again"),
            ("the stores' number", "number = ++g_storesPosted;", "client/practice/homework/listen_class_util.cpp",
             "the classroom's store order kept process-wide again"),
            ("the account launcher", "Launcher g_launcher GUARDED_BY(g_lock);", "client/account/account_job.cpp",
             "an account window's job launcher installed process-wide again"),
            ("the account launcher's setter", "void SetLauncherForTest(Launcher launcher) {",
             "client/account/account_job.cpp", "an account window's job launcher installed process-wide again"),
            ("the login launcher", "launcher = startup ? g_startupLauncher : g_workerLauncher;",
             "client/account/login_frame.cpp", "an account window's job launcher installed process-wide again"),
            ("the login launcher's setter", "static void SetStartupJobLauncherForTest(JobLauncher launcher);",
             "client/account/login_frame.h", "an account window's job launcher installed process-wide again"),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertGreaterEqual(len(found), 1, found)
                self.assertTrue(all(message in f for f in found), found)
        # Two values of old on one line are two faults.
        self.assertEqual(len(faults("launcher = startup ? g_startupLauncher : g_workerLauncher;",
                                    "client/account/login_frame.cpp")), 2)

    def test_the_run_records_members_pass(self):
        passing = [
            ("the hint's flag taken", "if (repay > 0 && m_repayHintDue.exchange(false)) {",
             "client/mainframe/homework_wnd_controller.cpp"),
            ("the maker hands the run's flag", "in.run->repayHintDue);", "client/mainframe/homework_wnd_controller.cpp"),
            ("the open call noted", "dubs.NoteOpenCall(DubOpenCall{window, caller, dubId, module});",
             "client/practice/dub/dub_util.cpp"),
            ("the open calls read", "return m_openCalls;", "client/core/dub_data.cpp"),
            ("a member named as of old", "const auto opened = host.OpenDubCalls();", "client/exam/a.cpp"),
            ("the store order of the record", "const std::uint64_t number = stores->Post();",
             "client/practice/homework/listen_class_util.cpp"),
            ("the store sent in order", "std::uint64_t& sent = m_lastSent[record];",
             "client/practice/homework/listen_class_stores.cpp"),
            ("the frame's launcher", "account_job::Start(m_launcher, [resId] {",
             "client/account/upgrade_stu_info_frame.cpp"),
            ("the login window's launcher", "if (startup && startupLauncher_) {", "client/account/login_frame.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class CoreRunRecordsTest(unittest.TestCase):
    """The reference lists, the running paper downloads and the score tips page's flag are the run's,
    handed to their readers: the free forms and the process-wide values of old fail, the records'
    members and their own definitions pass."""
    HANDED = "the run's state handed out by"

    def test_the_free_forms_and_values_of_old_fail(self):
        cases = [
            ("the periods read", "ReferenceLists::GetPeriodInfo();", "client/app/vek_global_init.cpp",
             self.HANDED + " ReferenceLists::GetPeriodInfo"),
            ("the areas offered", "for (const AreaInfo& area : ReferenceLists::GetAreaList()) {",
             "client/account/district_select_frame.cpp", self.HANDED + " ReferenceLists::GetAreaList"),
            ("the grade's ids", "ReferenceLists::FindPeriodGradeIds(periodText, gradeText, periodId, gradeId);",
             "client/mainframe/identity_page.cpp", self.HANDED + " ReferenceLists::FindPeriodGradeIds"),
            ("a test's reset", "ReferenceLists::ClearReferenceListsForTest();",
             "tests/client/core/reference_lists_test.cpp", self.HANDED + " ReferenceLists::ClearReferenceListsForTest"),
            ("the lists of old", "g_periods.push_back(std::move(period));",
             "client/core/reference_lists.cpp", "the reference lists kept process-wide again"),
            ("a transfer's percent", "PaperDownloads::SetPaperDownloadPercent(rec->tag->second, 40);",
             "client/server/curl_ex.cpp", self.HANDED + " PaperDownloads::SetPaperDownloadPercent"),
            ("the manager's count", "std::size_t running = PaperDownloads::DownloadingPaperCount() + 1;",
             "client/paper/paper_download_mgr.cpp", self.HANDED + " PaperDownloads::DownloadingPaperCount"),
            ("a lesson asked", "if (PaperDownloads::IsPaperDownloading(row->PaperPubNo, &percent)) {",
             "client/practice/homework/listen_class_wnd_controller.cpp",
             self.HANDED + " PaperDownloads::IsPaperDownloading"),
            ("the map of old", "g_downloads[key] = percent;", "client/core/paper_downloads.cpp",
             "the running paper downloads kept process-wide again"),
            ("the page's flag read", "EXPECT_TRUE(ScoreTips::IsScoreTipsPageShown());",
             "tests/client/core/score_tips_test.cpp", self.HANDED + " ScoreTips::IsScoreTipsPageShown"),
            ("the page's flag of old", "std::atomic<bool> g_scoreTipsPage{false};", "client/core/score_tips.cpp",
             "the score tips page's flag kept process-wide again"),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_records_handed_pass(self):
        passing = [
            ("a member's read", "if (lists != nullptr) lists->GetPeriodInfo();", "client/app/vek_global_init.cpp"),
            ("a test's own", "ASSERT_TRUE(lists_.GetAreaInfo());", "tests/client/account/a.cpp"),
            ("the record's definition", "bool ReferenceLists::GetPeriodInfo() {", "client/core/reference_lists.cpp"),
            ("the exam kind, no state", "const CString exam = ReferenceLists::GetExamKindByGrade(gradeText);",
             "client/mainframe/identity_page.cpp"),
            ("the handed record", "if (m_downloads != nullptr && m_downloads->IsPaperDownloading(no, &percent)) {",
             "client/practice/homework/listen_class_wnd_controller.cpp"),
            ("the record's definition", "void PaperDownloads::SetPaperDownloadPercent(const CString& key, int percent) {",
             "client/core/paper_downloads.cpp"),
            ("the import's flag, left", "RunningMark() { PaperDownloads::localImportRunning.store(true); }",
             "client/core/add_local_paper_thread.cpp"),
            ("the refresh kept", "ScoreTips::RefreshScoreTips(services.accounts, main);", "client/server/activation.cpp"),
            ("the run's flag", "if (accounts.scoreTipsPage != nullptr) accounts.scoreTipsPage->store(shown);",
             "client/core/score_tips.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class HandedTableReadersTest(unittest.TestCase):
    """The local tables' readers (the dimension adjustment, the homework's record, the crash reader),
    the paper import's jobs and the page frames' openers are handed to their readers: the installing
    forms of old fail, the handed forms pass."""
    HANDED = "the run's state handed out by"

    def test_the_installed_forms_of_old_fail(self):
        cases = [
            ("the adjuster installed", "CTblOpr::SetDimensionAdjuster([](double e, double a, int p, double& f, "
             "double& c) {", "client/app/install_services.cpp", "CTblOpr::SetDimensionAdjuster"),
            ("the adjuster's setter defined", "void CTblOpr::SetDimensionAdjuster(DimensionAdjuster adjuster) {",
             "client/db/tbl_opr_history.cpp", "CTblOpr::SetDimensionAdjuster"),
            ("the homework info installed", "HomeworkList::SetHomeworkInfoSource(nullptr);",
             "tests/client/score_sync/a.cpp", "HomeworkList::SetHomeworkInfoSource"),
            ("the homework info read", "if (HomeworkList::GetHomeworkInfo(homeworkId, entries, flag) != 0) return -1;",
             "client/score_sync/score_utils_sync.cpp", "HomeworkList::GetHomeworkInfo"),
            ("the crash reader installed", "FailureRecords::SetCrashEventReader(reader);",
             "tests/client/db/records_test.cpp", "FailureRecords::SetCrashEventReader"),
            ("the import jobs installed", "SetPaperImportJobs(std::move(jobs));", "client/app/install_paper.cpp",
             "SetPaperImportJobs"),
            ("the import jobs emptied", "  SetPaperImportJobs({});", "tests/client/server/package_check_test.cpp",
             "SetPaperImportJobs"),
            ("a page frame opener replaced", "PageFrameOpeners::Set(1261, [](const MainWndMsgParam&, "
             "const MainWndMsgExtra*, LPARAM) {", "tests/client/mainframe/a.cpp", "PageFrameOpeners::Set"),
            ("the openers restored", "    PageFrameOpeners::Reset();", "tests/client/app/a.cpp",
             "PageFrameOpeners::Reset"),
            ("the setter defined elsewhere", "void PageFrameOpeners::Set(UINT message, PageFrameOpener opener) {",
             "client/mainframe/wnd_controller_frames.cpp", "PageFrameOpeners::Set"),
        ]
        for what, line, rel, name in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.HANDED + " " + name, found[0])

    def test_the_handed_forms_pass(self):
        passing = [
            ("the requests' member", "if (!m_requests.homeworkInfo || m_requests.homeworkInfo(id, entries, flag) != 0)",
             "client/score_sync/score_utils_sync.cpp"),
            ("the member filled", "context.services.requests.homeworkInfo = [&requests](const CString& id,",
             "client/app/homework_prepare.cpp"),
            ("the request itself", "return HomeworkList::GetScoreDetails(requests, id, entries, entities, used, last);",
             "client/app/homework_prepare.cpp"),
            ("the crash reader handed", "FailureRecords::UploadTLM_Crash(crashed);", "tests/client/db/records_test.cpp"),
            ("the run's jobs filled", "InstallPaperImportJobs(context.paperImports, context.openers, context.events);",
             "client/app/install_services.cpp"),
            ("a member's call", "m_jobs.SetPaperImportJobs(jobs);", "client/app/a.cpp"),
            ("the jobs handed", "PaperPackages::ImportPaper(window, pubNo, true, openers, jobs);",
             "client/dialogs/download_frame.cpp"),
            ("a table's row replaced", "controllerMakers_.PageFrames().Set(1311, [&](const MainWndMsgParam& r,",
             "tests/client/mainframe/a.cpp"),
            ("a fixture's table", "  pageFrames_.Reset();", "tests/client/mainframe/a.cpp"),
            ("the table's own definitions", "void PageFrameOpeners::Set(UINT message, PageFrameOpener opener) {",
             "client/mainframe/page_frame_openers.cpp"),
            ("the shipped rows read", "PageFrameOpeners::Find(1196, WindowOpeners(&factory))(o->request, nullptr, 0);",
             "tests/client/mainframe/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class PostSwitchTest(unittest.TestCase):
    """The post switch is read from the run's configuration the part is handed."""
    READ = "the post switch read process-wide again"

    def test_the_process_wide_read_fails_off_the_list(self):
        cases = [
            ("an item window's download guard",
             'if (CSrvInterface::PostToServerFlag() == "1" && up) {', "client/exam/step_item_frame.cpp"),
            ("the mark reports' tick", 'if (CSrvInterface :: PostToServerFlag( ) == "0") return;',
             "client/score_sync/mark_process_thread.cpp"),
            ("a test's read", "const CString flag = CSrvInterface::PostToServerFlag();", "tests/client/server/a.cpp"),
            ("the downloads, no longer listed", 'if (CSrvInterface::PostToServerFlag() != "1") return false;',
             "client/server/download_file.cpp"),
            ("the transport, where the copy was kept", "CString CSrvInterface::PostToServerFlag() {",
             "client/server/srv_interface.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.READ, found[0])

    def test_the_configurations_switch_members_and_listed_files_pass(self):
        passing = [
            ("the requests' configuration",
             'if (ProgramConfigRecord::PostToServerFlag(m_services.requests.config) == "1") {', "client/exam/a.cpp"),
            ("the values read", 'if (m_config.Get().PostToServer_Flag == "0") return;', "client/mainframe/a.cpp"),
            ("a member's call of the same name", "flag = settings.PostToServerFlag();", "client/core/a.cpp"),
            ("the transfer inputs' switch", "if (!transfer.PostAllowed()) return false;",
             "client/server/download_file.cpp"),
            ("the text of a log line", 'VEK_LOG(LOG_INFO, "CSrvInterface::PostToServerFlag()");',
             "client/exam/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class TransferInputsTest(unittest.TestCase):
    """The downloads' post switch and the transfer's look-ups are handed, never set process-wide."""
    HANDED = "the run's state handed out by"
    KEPT = "the post switch or a look-up of the transfer kept process-wide again"

    def test_the_process_wide_setters_and_values_fail(self):
        cases = [
            ("the switch's copy set", "CSrvInterface::SetPostToServerFlag(config.PostToServer_Flag);",
             "client/server/vek_global_config.cpp", self.HANDED),
            ("the switch's copy reset by a test", 'CSrvInterface::SetPostToServerFlag("1");',
             "tests/client/server/testutil/net_fixture.h", self.HANDED),
            ("the setter defined again", "void CSrvInterface::SetPostToServerFlag(const CString& value) {",
             "client/server/srv_interface.cpp", self.HANDED),
            ("the resolver replaced", 'CCurlEx::SetHostResolver([](const std::string&) -> std::string { return ""; });',
             "tests/client/server/download_upload_test.cpp", self.HANDED),
            ("the resolver put back", "CCurlEx::SetHostResolver(nullptr);", "tests/client/server/curl_ex_test.cpp",
             self.HANDED),
            ("the service's look-up installed", "CCurlEx::SetServiceHostLookup([&requests](const CString& host) {",
             "client/app/install_services.cpp", self.HANDED),
            ("the look-up's setter defined again", "void CCurlEx::SetServiceHostLookup(ServiceHostLookup lookup) {",
             "client/server/curl_ex.cpp", self.HANDED),
            ("the switch's copy kept again", 'CString& g_postToServerFlag = *new CString("1");',
             "client/server/srv_interface.cpp", self.KEPT),
            ("the resolver kept again", "CCurlEx::HostResolver g_resolver;", "client/server/curl_ex.cpp", self.KEPT),
            ("the look-up kept again", "CCurlEx::ServiceHostLookup g_serviceLookup;", "client/server/curl_ex.cpp",
             self.KEPT),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_handed_inputs_and_members_pass(self):
        passing = [
            ("the transfer handed the look-ups", "CCurlEx curl(reports, downloads, &transfer.lookups);",
             "client/server/download_file.cpp"),
            ("the download handed the services' inputs",
             'CDownLoadFile::DownloadFile(url, path, "", 0, false, requests.Transfer());', "client/server/a.cpp"),
            ("the run's look-ups filled", "context.transferLookups = TransferLookups({}, lookup);",
             "client/app/install_services.cpp"),
            ("a member's call of the same name", "lookups.SetHostResolver(resolver);", "client/core/a.cpp"),
            ("a member's value of a like name", "resolver = m_resolver;", "client/server/a.cpp"),
            ("the text of a log line", 'VEK_LOG(LOG_INFO, "CCurlEx::SetServiceHostLookup()");', "client/app/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class NetworkTestTest(unittest.TestCase):
    """The network checks ask the run's network test they are handed, not a process-wide one."""
    HANDED = "the run's state handed out by CNetCheck::SetNetworkTestForTest"
    KEPT = "the network test kept process-wide again"
    WITHOUT = "a network check without the run's network test"

    def test_the_process_wide_test_and_the_checks_without_it_fail(self):
        cases = [
            ("the test replaced", "CNetCheck::SetNetworkTestForTest([] { return true; });",
             "tests/client/server/testutil/net_fixture.h", self.HANDED),
            ("the test restored", "CNetCheck::SetNetworkTestForTest(nullptr);", "tools/scenes/main_scenes.cpp", self.HANDED),
            ("the test's function kept again", "std::function<bool()> g_networkTest;", "client/server/net_check.cpp",
             self.KEPT),
            ("its lock kept again", "vek::Mutex g_testLock;", "client/server/net_check.cpp", self.KEPT),
            ("the availability without a test", "if (!CNetCheck::IsNetworkAvailable()) return false;",
             "client/server/download_file.cpp", self.WITHOUT),
            ("the first test without a test", "int up = CNetCheck::IsConnected( );", "client/exam/a.cpp", self.WITHOUT),
            ("the second test without a test", "return CNetCheck::IsNetworkAlive();", "tests/client/server/a.cpp",
             self.WITHOUT),
            ("the warning with the openers alone", "if (!CNetCheck::CheckNetworkWithTip(m_openers)) return;",
             "client/mainframe/page_router.cpp", self.WITHOUT),
        ]
        for what, line, rel, message in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_the_checks_handed_a_test_and_members_pass(self):
        passing = [
            ("the availability handed the services' test",
             "if (CNetCheck::IsNetworkAvailable(m_services.requests.network)) {", "client/exam/a.cpp"),
            ("the system's test named", "return CNetCheck::IsConnected(nullptr);", "client/server/a.cpp"),
            ("the warning handed the test", "if (!CNetCheck::CheckNetworkWithTip(own, Network())) return 0;",
             "client/app/shutdown.cpp"),
            ("the warning handed a member's test",
             "CNetCheck::CheckNetworkWithTip(openers_, services_.requests.network);", "client/mainframe/a.cpp"),
            ("a member's call of the same name", "requests.IsNetworkAvailable();", "client/core/a.cpp"),
            ("the run's record set in a test", "context_.networkTest = NetworkTest([] { return true; });",
             "tests/client/app/main_window_road_test.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class ScoreTablesSwitchTest(unittest.TestCase):
    GLOBAL = "VekGlobal::homeworkMode is no process-wide value any more"
    COPY = "a process-wide copy of the score tables' switch"
    HELD = "the score tables' switch held outside the run's job services"

    def test_the_old_flag_or_a_process_wide_copy_of_the_switch_fails(self):
        cases = [
            ("the old flag read", "if (VekGlobal::homeworkMode.load()) table = \"historyscore_HW\";",
             "client/db/homework_queries.cpp", self.GLOBAL),
            ("the old flag set", "VekGlobal::homeworkMode = true;", "client/practice/follow/follow_completion.cpp",
             self.GLOBAL),
            ("the installed copy read back", "EngineChoice::GetHistoryScoreTable(\"\", "
             "InstalledScoreTables::HomeworkTables());", "client/db/tbl_opr_history.cpp", self.COPY),
            ("the installed copy put back", "InstalledScoreTables::Install(&m_homework);",
             "client/app/startup_order.cpp", self.COPY),
            ("a holder of the switch's address", "std::atomic<const std::atomic<bool>*> g_homework{nullptr};",
             "client/db/score_tables.cpp", self.COPY),
            ("the start-up keeping the switch", "g_tables = &context.run.homeworkScoreTables;",
             "client/app/startup_order.cpp", self.HELD),
            ("a window keeping the run's", "m_switch = &m_run->homeworkScoreTables;", "client/exam/score_reply.cpp",
             self.HELD),
        ]
        for what, line, rel, fault in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])

    def test_the_job_services_and_the_switch_handed_pass(self):
        passing = [
            ("the services' tables", "m_services.tables.UseHomeworkTables(false);",
             "client/practice/wrongbook/wrongbook_wnd_controller.cpp"),
            ("the tables read", "CTblOpr::getSectionTotal(p, s, total, m_services.tables.HomeworkTables());",
             "client/exam/examine_item_frame.cpp"),
            ("the run's field", "run.homeworkScoreTables.store(false);", "client/server/vek_global_config.cpp"),
            ("a statement taking the switch", "CString ScoreTable(bool homeworkTables) { return "
             "EngineChoice::GetHistoryScoreTable(\"\", homeworkTables); }", "client/db/tbl_opr_history.cpp"),
            ("where the run's services are made", "s.tables.homeworkScoreTables = &context.run.homeworkScoreTables;",
             "client/app/install_services.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "InstalledScoreTables %d", 1);', "client/db/a.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class MovedGlobalTest(unittest.TestCase):
    MOVED = "no process-wide value any more"

    def test_a_moved_value_reached_through_the_globals_fails(self):
        cases = [
            ("a read", "if (VekGlobal::Config().TLM_Flag == \"0\") return;", "client/mainframe/main_frame_timers.cpp"),
            ("a write", "VekGlobal::SetConfig(config);", "client/server/vek_global_config.cpp"),
            ("a definition", "ProgramConfig VekGlobal::Config() {", "client/core/vek_global.cpp"),
            ("another spelling", "const CString v = VekGlobal :: Config().ExamSimModeVersion;", "client/app/page_windows.cpp"),
            ("a switch", "StartRecording(VekGlobal::showWaveForRecord.load());", "client/dialogs/voice_test_shenzhen_wnd.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.MOVED, found[0])
                self.assertIn("ProgramConfigRecord", found[0])

    def test_the_machine_facts_and_timers_reached_through_the_globals_fail(self):
        cases = [
            ("a telemetry read", "Encode(VekGlobal::OsDescription().c_str())", "client/server/log_collector.cpp",
             "MachineFactsRecord"),
            ("the start-up's write", "VekGlobal::SetOsDescription(SystemInfo::GetSystemName());",
             "client/app/vek_global_init.cpp", "MachineFactsRecord"),
            ("a number", "VekGlobal::osBits.store(SystemInfo::GetOSBits());", "client/app/startup_order.cpp",
             "MachineFactsRecord"),
            ("the memory", "const double m = VekGlobal::physicalMemory.load();", "client/dialogs/a.cpp",
             "MachineFactsRecord"),
            ("the timers", "::SetTimer(w, 1, VekGlobal::Timers().tlmLogInterval, nullptr);",
             "client/mainframe/main_frame_timers.cpp", "TimerConfigRecord"),
            ("their write", "VekGlobal::SetTimers(CSrvInterface::LoadTimerConfig());", "client/app/vek_global_init.cpp",
             "TimerConfigRecord"),
            ("the engine choice", "if (VekGlobal::useOnlineEngine.load()) return;", "client/dialogs/settings_frames.cpp",
             "EngineChoiceRecord"),
        ]
        for what, line, rel, record in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.MOVED, found[0])
                self.assertIn(record, found[0])

    def test_a_session_value_reached_through_the_globals_fails(self):
        cases = [
            ("a read", "if (VekGlobal::specialAccount.load()) return;", "client/mainframe/title_bar.cpp"),
            ("a write", "VekGlobal::loginByTicket.store(true);", "client/server/user_account.cpp"),
            ("a definition", "std::atomic<bool> VekGlobal::specialAccount{false};", "client/core/vek_global.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("SignedInSessionRecord", found[0])

    def test_the_handed_record_other_values_texts_and_comments_pass(self):
        for line in ['if (m_config.Get().TLM_Flag == "0") return;', 'record.Set(config);',
                     'm_timers.Get().tlmLogInterval;', 'facts.osBits;', 'VekGlobal::GetThreadPool();',
                     'VekGlobal::TimersOf();', 'm_choice.Online();', 'VekGlobal::ConfigName();',
                     'VEK_LOG(LOG_DEBUG, "VekGlobal::Config() read");', '// was VekGlobal::Config()',
                     'if (session_.Get().special) return;',
                     'ClientConfig::ReadConfigIni("UIConfig", "VersionDesc", "");']:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/exam/a.cpp"), [])


class AccountAccessorTest(unittest.TestCase):
    def test_the_account_read_through_the_globals_off_the_list_fails(self):
        cases = [
            ("a read in a handed folder", "const UserRow user = VekGlobal::ActiveUser();", "client/account/a.cpp"),
            ("a write", "VekGlobal::SetActiveUser(row);", "client/mainframe/main_frame_wnd.cpp"),
            ("the token", 'AddRequestParam(params, "token", VekGlobal::Token());', "client/app/startup_order.cpp"),
            ("the active item", "VekGlobal :: ActiveResourceItemId()", "client/exam/a.cpp"),
            ("the upload's token", 'AddRequestParam(params, "token", VekGlobal::Token());',
             "client/server/ali_oss_upload.cpp"),
            ("the rows' helpers of old", "const UserRow user = VekGlobal::ActiveUser();", "client/db/user_util.cpp"),
            ("an accessor put back in its old home", "std::string VekGlobal::Token() { return Session().Token(); }",
             "client/core/vek_global.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("SignedInSessionRecord", found[0])

    def test_the_handed_record_and_texts_pass(self):
        cases = [
            ("the handed record", "const UserRow user = m_session.Account();", "client/account/a.cpp"),
            ("a longer name", "VekGlobal::TokenOf(x);", "client/account/a.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "VekGlobal::Token() read");', "client/account/a.cpp"),
            ("a comment", "// was VekGlobal::ActiveUser()", "client/account/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class PracticeMainWindowHandleTest(unittest.TestCase):
    def test_the_main_window_read_through_the_globals_in_a_handed_folder_fails(self):
        cases = [
            ("a post", "if (HWND main = VekGlobal::mainWindow.load()) ::PostMessage(main, 1228, 0, 0);",
             "client/practice/Word/word_list_frame.cpp"),
            ("a fallback", "return main != nullptr ? main : VekGlobal::mainWindow.load();",
             "client/practice/symbol/symbol_wnd_controller.cpp"),
            ("a helper's header", "const HWND main = VekGlobal :: mainWindow.load();",
             "client/practice/textbook/page_placement.h"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("WindowOpeners::MainWindow", found[0])

    def test_the_handed_openers_listed_readers_other_folders_texts_and_comments_pass(self):
        cases = [
            ("the handed openers", "if (HWND main = m_openers.MainWindow()) ::PostMessage(main, 1228, 0, 0);",
             "client/practice/Word/word_list_frame.cpp"),
            ("outside the client", "HWND main = VekGlobal::mainWindow.load();", "tools/scenes/a.cpp"),
            ("a longer name", "VekGlobal::mainWindowKind = 1;", "client/practice/a.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "VekGlobal::mainWindow gone");', "client/practice/a.cpp"),
            ("a comment", "// was VekGlobal::mainWindow.load()", "client/practice/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])
        with mock.patch.dict(one_place_check.MAIN_WINDOW_READERS, {"client/practice/a.cpp": "why"}):
            self.assertEqual(faults("HWND main = VekGlobal::mainWindow.load();", "client/practice/a.cpp"), [])


class LiteralReadTest(unittest.TestCase):
    def test_an_engine_option_read_by_its_literal_name_fails(self):
        literal = "an engine option read by its literal name"
        cases = [
            ("a unit's text", 'if (node->get_value("file", &file, nullptr) != 0) file.clear();'),
            ("a unit's number", 'unit.get_int("res_type", &type);'),
            ("through a helper", 'master_ = unit_value(unit, "default_pack");'),
            ("a shared variable", 'find_cfg_var("threads", "off_ctc_rec", &text);'),
            ("a section's key", 'cfg_read_var("logger", "file", unit, &file);'),
            ("a collected item", 'cfg_item_int(items, "pri", &pri);'),
            ("spaced out", 'own -> get_value ( "pri", &pri);'),
        ]
        for what, line in cases:
            with self.subTest(what):
                found = faults(line, "engine/control/stepper/x.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(literal, found[0])

    def test_registered_reads_and_code_outside_the_engine_pass(self):
        for line in ["cfg_read_record(own, &keys);", "if (unit->get_value(k.c_str(), &v) != 0) return;",
                     "cfg_read_var(section, k.name.c_str(), unit, field);", "entry->get_value(&value);",
                     'cfg_item_text(items, name, &text);', '// unit->get_value("file", &file)']:
            with self.subTest(line):
                self.assertEqual(faults(line, "engine/control/stepper/x.cpp"), [])
        self.assertEqual(faults('cfg.get_value("Server", &host);', "client/core/x.cpp"), [])


class OptionTextMirrorTest(unittest.TestCase):
    RECORD = "struct r_options {\n  std::string name, beam = \"16\";\n  double weight = 0.8;\n  int size = 0;\n};\n"

    def test_a_number_kept_as_a_text_fails(self):
        mirror = "keeps a number as a text"
        cases = [
            ("a bounded text", 'k.add("beam", &beam, "kept a frame").within(1, 100);'),
            ("an optional text with a default made from the number",
             'k.add_optional("beam", &beam, exact_text(d.beam), "the prefixes kept a frame; at most 100")\n'
             '    .at_least(1)\n    .whole();'),
            ("through a record", 'k.add_optional("beam", &o.beam, "16", "kept").at_least(1);'),
        ]
        for what, line in cases:
            with self.subTest(what):
                found = faults(self.RECORD + line, "engine/decode/x.h")
                self.assertEqual(len(found), 1, found)
                self.assertIn(mirror, found[0])
                self.assertIn("option beam", found[0])

    def test_the_record_declared_in_the_sources_header_is_seen(self):
        found = one_place_check.problems(
            "engine/decode/x.cpp", 'void r_options::register_keys(cfg_keys k) { k.add("beam", &beam, "b").within(1, 9); }',
            one_place_check.strip_comments(self.RECORD))
        self.assertEqual(len(found), 1, found)

    def test_numbers_names_and_code_outside_the_engine_pass(self):
        lines = [
            'k.add_optional("weight", &weight, 0.8, "a weight").at_least(0);',
            'k.add("size", &size, "a size").within(0, 9);',
            'k.add("name", &name, "a name").plain_name();',
            'k.add("name", &name, "a name, one of 1 or 2").one_of({"1", "2"});',
            '// k.add("beam", &beam, "kept").within(1, 100);',
        ]
        for line in lines:
            with self.subTest(line):
                self.assertEqual(faults(self.RECORD + line, "engine/decode/x.h"), [])
        self.assertEqual(faults(self.RECORD + 'k.add("beam", &beam, "b").within(1, 9);', "client/core/x.h"), [])
        listed = 'std::string max_unknown_percent;\nk.add("max_unknown_percent", &max_unknown_percent, "%").within(0, 100);'
        self.assertEqual(faults(listed, "engine/text/textproc/module/cfghelper_textproc.h"), [])


class PartlyMovedGlobalTest(unittest.TestCase):
    COPY = "is a copy kept for the listed readers only"

    def test_the_device_id_read_anywhere_fails(self):
        # The copy is gone: its last readers (the adverts' request, the start-up's write) fail too.
        cases = [
            ("an account request", 'AddRequestParam(params, "device_code", VekGlobal::ProductId());',
             "client/server/user_account.cpp"),
            ("a telemetry row", "Encode(VekGlobal::ProductId().c_str());", "client/server/log_collector.cpp"),
            ("a write, spaced", "VekGlobal :: SetProductId(id);", "client/app/vek_global_init.cpp"),
            ("a window", "CustomerId(VekGlobal::ProductId().c_str(), v);", "client/dialogs/popup_frames.cpp"),
            ("the adverts' request", 'params.push_back(CString("m_code\\x01") + VekGlobal::ProductId().c_str());',
             "client/server/advert_info.cpp"),
            ("the start-up's write", "VekGlobal::SetProductId(deviceId);", "client/app/startup_order.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("no process-wide value any more", found[0])
                self.assertIn("MachineFactsRecord::deviceId", found[0])

    def test_the_service_addresses_read_off_their_listed_readers_fail(self):
        cases = [
            ("the dump upload", 'const CString url = VekGlobal::OSSName() + "?dir=dump";',
             "client/app/upload_dump_thread.cpp", 1),
            ("the requester", "CString base = VekGlobal::ServerName();", "client/server/signed_requester.cpp", 1),
            ("a write, spaced", "VekGlobal :: SetOSSName(name);", "client/app/startup_order.cpp", 1),
            ("the object-store upload, off the list", "CString configUrl = VekGlobal::OSSName();",
             "client/server/ali_oss_upload.cpp", 1),
            ("the handed record", "const CString url = ossName_ + \"?dir=dump\";",
             "client/app/upload_dump_thread.cpp", 0),
        ]
        for what, line, rel, count in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), count, found)
                if count:
                    self.assertIn("no process-wide value any more", found[0])
                    self.assertIn("serverName / ossName", found[0])

    def test_the_test_switch_read_by_a_window_handed_the_configuration_fails(self):
        cases = [
            ("an exam window", "const bool test = VekGlobal::IsTestVersion();", "client/exam/examine_item_frame.cpp"),
            ("the login window", "if (VekGlobal::testVersion.load()) host = test;", "client/account/login_frame_edu.cpp"),
            ("a voice test", "StartRecording(VekGlobal::testVersion);", "client/dialogs/voice_test_yunnan_wnd.cpp"),
            ("the web links' test port", "return ApplyTestPort(address, VekGlobal::testVersion.load());",
             "client/core/request_credentials.cpp"),
            ("the start-up's early read", "const bool testVersion = VekGlobal::IsTestVersion();",
             "client/app/startup_order.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("no process-wide value any more", found[0])
                self.assertIn("ProgramConfigRecord's testVersion", found[0])

    def test_the_version_copy_read_or_written_anywhere_fails(self):
        # The copy is gone: its last reader (the log table's memo) and its writer fail too.
        cases = [
            ("the memo", 'memo.Format("Version:%s", VekGlobal::Version());', "client/db/log_tables.cpp"),
            ("the copy's home", "std::string VekGlobal::Version() { return v; }", "client/core/vek_global.cpp"),
            ("the configuration's write", "VekGlobal::SetVersion(config.version);",
             "client/server/vek_global_config.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("no process-wide value any more", found[0])
                self.assertIn("CMarkLogTable::saveLog", found[0])

    def test_listed_readers_the_handed_record_texts_and_comments_pass(self):
        passing = [
            ("the memo's handed version", 'memo.Format("Version:%s", version);', "client/db/log_tables.cpp"),
            ("the Config table's read", "const bool testVersion = VekGlobal::ReadTestVersion();",
             "client/app/startup_order.cpp"),
            ("the handed configuration", "const bool test = m_config.Get().testVersion;",
             "client/exam/examine_item_frame.cpp"),
            ("the handed record", 'AddRequestParam(params, "device_code", facts_.Get().deviceId);',
             "client/account/login_frame.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "VekGlobal::ProductId() read");', "client/account/login_frame.cpp"),
            ("a comment", "// was VekGlobal::ProductId()", "client/account/login_frame.cpp"),
        ]
        for what, line, rel in passing:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class MainWindowHandleTest(unittest.TestCase):
    def test_the_process_wide_handle_read_in_a_handed_folder_fails(self):
        cases = [
            ("a read", "HWND main = VekGlobal::mainWindow.load();", "client/exam/a.cpp"),
            ("a post", "::PostMessage(VekGlobal::mainWindow.load(), WM_HIDE_MAIN, 0, 0);", "client/dialogs/a.cpp"),
            ("a write", "VekGlobal :: mainWindow.store(m_hWnd);", "client/app/a.cpp"),
            ("a header of a handed folder", "HWND Main() { return VekGlobal::mainWindow; }", "client/core/a.h"),
            # readers handed the handle since: off the list, a read there fails again
            ("the handle-less posts", "HWND MainWindow() { return VekGlobal::mainWindow.load(); }",
             "client/core/message_payload.cpp"),
            ("the pages' bridge", "if (front == VekGlobal::mainWindow.load()) return;",
             "client/ui/process_message_handler.cpp"),
            ("the transfer's progress", "target = VekGlobal::mainWindow.load();", "client/server/curl_ex.cpp"),
            ("the main window's write", "VekGlobal::mainWindow.store(m_hWnd);", "client/mainframe/main_frame_wnd.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("WindowOpeners::MainWindow", found[0])
                self.assertIn(f"{rel}:1:", found[0])
        # The line is the read's, texts before it long or short.
        found = faults('const char* k = "' + "x" * 200 + '";\nint a;\nHWND m = VekGlobal::mainWindow.load();',
                       "client/ui/a.cpp")
        self.assertEqual(len(found), 1, found)
        self.assertIn("client/ui/a.cpp:3:", found[0])

    def test_the_handed_record_other_folders_texts_and_comments_pass(self):
        cases = [
            ("the openers", "HWND main = m_openers.MainWindow();", "client/exam/a.cpp"),
            ("a folder not handed", "HWND main = VekGlobal::mainWindow.load();", "tools/scenes/a.cpp"),
            ("a longer name", "VekGlobal::mainWindowTitle = x;", "client/exam/a.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "VekGlobal::mainWindow gone");', "client/exam/a.cpp"),
            ("a comment", "// was VekGlobal::mainWindow", "client/exam/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class SignedRequestCallersTest(unittest.TestCase):
    def test_a_direct_call_of_the_free_form_off_the_list_fails(self):
        cases = [
            ("a window", 'SignedRequest::SendRequest("m/x", params, body, code, msg);', "client/account/a.cpp"),
            ("spaced", "ok = SignedRequest :: SendRequest(route, {}, b, c, m, true);", "client/mainframe/a.cpp"),
            ("a builder of the service", 'SignedRequest::SendRequest("m/y", p, b, c, m);', "client/server/new_req.cpp"),
            ("the wrongbook, off the list", 'SignedRequest::SendRequest("m/x", p, b, c, m);',
             "client/server/wrongbook_util.cpp"),
            ("the host look-up, off the list", 'SignedRequest::SendRequest("system/hostname", p, b, c, m);',
             "client/server/net_check.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("JobServices::Requests::Send", found[0])

    def test_the_request_services_listed_callers_the_home_texts_and_comments_pass(self):
        cases = [
            ("the request services", 'services_.requests.Send("m/x", params, body, code, msg);', "client/account/a.cpp"),
            ("the run's requester", 'requester.Send("m/x", {}, body, code, msg);', "client/server/srv_interface.cpp"),
            ("the free form's home", "bool SignedRequest::SendRequest(const CString& route) {",
             "client/server/signed_request.cpp"),
            ("the head", "SignedRequest::MakeRequestHead(head);", "client/account/a.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "SignedRequest::SendRequest failed");', "client/account/a.cpp"),
            ("a comment", "// was SignedRequest::SendRequest", "client/account/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])



class ResourceValueSwitchTest(unittest.TestCase):
    FAULT = "the resource id resolved with the installed study context"

    def test_the_form_with_a_switch_in_a_handed_folder_fails(self):
        cases = [
            ("the scoring", "rows_.FindUserInfo(CResourceUtil::GetResourceValue(context, true));",
             "client/scoring/pxe_handler.cpp"),
            ("a word request, spaced", 'AddRequestParam(p, "resource_id", GetResourceValue( "" ,  false ));',
             "client/practice/Word/word_requests.cpp"),
            ("a nested id", "id = CResourceUtil::GetResourceValue(Pick(a, b), true);", "client/score_sync/a.cpp"),
            ("the tables", "use.resourceId = CResourceUtil::GetResourceValue(homeworkId, false);",
             "client/db/homework_time_reader.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.FAULT, found[0])

    def test_the_handed_context_the_home_other_folders_texts_and_comments_pass(self):
        cases = [
            ("the handed context", 'GetResourceValue("", requests.study);', "client/practice/Word/word_requests.cpp"),
            ("not asked", "GetResourceValue(homeworkId, nullptr);", "client/score_sync/score_utils_dub.cpp"),
            ("the home", "return GetResourceValue(homeworkId, useStudyContext ? &c : nullptr);",
             "client/db/resource_util.cpp"),
            ("a builder of the service", "GetResourceValue(homeworkId, false);", "client/server/homework_info.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "GetResourceValue(id, true)");', "client/scoring/a.cpp"),
            ("a comment", "// was GetResourceValue(id, true)", "client/scoring/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class ResourceRowsTest(unittest.TestCase):
    def test_a_free_read_of_the_resource_rows_off_the_list_fails(self):
        cases = [
            ("the current row", "const CString resId = CUserUtil::GetCurrentUserInfo().ResID;",
             "client/mainframe/homepage_wnd_controller.cpp"),
            ("a lookup", "if (CUserUtil :: FindUserInfo(id)) return;", "client/practice/study/a.cpp"),
            ("a write", "CUserUtil::PutResourceRow(row.ID, row);", "client/app/a.cpp"),
            ("the rows' own helpers", "return CUserUtil::GetCurrentUserInfo().ResID;", "client/db/a.cpp"),
            ("the resource helpers' default of old", "return CUserUtil::GetCurrentUserInfo().ResID;",
             "client/db/resource_util.cpp"),
            ("a free form put back in its old home",
             "ResourceRow CUserUtil::GetCurrentUserInfo() { return Rows().GetCurrentUserInfo(); }",
             "client/db/user_util.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn("ResourceRows::Of", found[0])

    def test_the_handed_rows_and_other_functions_pass(self):
        cases = [
            ("the handed rows", "const CString resId = ResourceRows::Of(m_services).GetCurrentUserInfo().ResID;",
             "client/mainframe/a.cpp"),
            ("a member", "if (m_rows.HasClass()) return;", "client/mainframe/a.cpp"),
            ("another function of the account", "CUserUtil::ChangeInfo(change);", "client/mainframe/a.cpp"),
            ("outside the client", "CUserUtil::SetCurrentUserInfo(row);", "tools/scenes/a.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "CUserUtil::GetCurrentUserInfo() empty");', "client/mainframe/a.cpp"),
            ("a comment", "// was CUserUtil::GetCurrentUserInfo()", "client/mainframe/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])



class InstalledStepTableTest(unittest.TestCase):
    FAULT = "a table of steps or feeds installed for the whole process"

    def test_a_table_installed_or_read_for_the_whole_process_fails(self):
        cases = [
            ("an install declared", "static void Install(const HomeworkSteps& steps);", "client/app/homework_windows.h"),
            ("an install of a feed table", "static void InstallFeeds(HomeworkStructFeeds feeds);",
             "client/server/homework_struct.h"),
            ("the install's definition", "void CActivationSteps::Install(const ActivationSteps& steps) {",
             "client/server/activation.cpp"),
            ("a read through the type", "const StartupSteps steps = CStartupSteps::Current();",
             "client/app/vek_global_init.cpp"),
            ("a read, spaced", "HomeworkStructFeeds feeds = HomeworkStructFeeds :: Current ();",
             "client/practice/Word/word_data.cpp"),
            ("an install of checks", "PaperReadiness::InstallRate(nullptr);", "client/app/frame_factory.cpp"),
            ("the static holder", "  static auto* steps = new ListenClassSteps;", "client/app/page_windows.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                found = faults(line, rel)
                self.assertEqual(len(found), 1, found)
                self.assertIn(self.FAULT, found[0])

    def test_the_runs_table_handed_texts_comments_and_other_folders_pass(self):
        cases = [
            ("a member of the context", "HomeworkSteps homeworkSteps;", "client/app/app_context.h"),
            ("handed to the factory", "factory.UseHomeworkSteps(&context.homeworkSteps);",
             "client/app/startup_order.cpp"),
            ("a parameter", "int ReadWrite(const CString& homeworkId, bool flag, const HomeworkSteps& steps);",
             "client/app/homework_prepare.h"),
            ("a feed filled in the table handed", "WordUtil::InstallHomeworkFeed(words, structFeeds);",
             "client/app/homework_services.cpp"),
            ("the keeper's own install", "void Install(const JobServices::Requests& requests, CHomeworkTime& keeper);",
             "client/server/homework_use_time.h"),
            ("an empty default", "static const HomeworkSteps none;", "client/app/frame_factory_pages.cpp"),
            ("a text", 'VEK_LOG(LOG_INFO, "CStartupSteps::Current() gone");', "client/app/a.cpp"),
            ("a comment", "// was CHomeworkSteps::Install(steps)", "client/app/a.cpp"),
            ("outside the client", "CStartupSteps::Install(steps);", "tools/scenes/a.cpp"),
        ]
        for what, line, rel in cases:
            with self.subTest(what):
                self.assertEqual(faults(line, rel), [])


class RunValuesTest(unittest.TestCase):
    """The run values the census named last are handed, not kept for the process: the setters and the
    values of old are refused back; the members and the handed forms pass."""

    def test_the_setters_and_the_values_of_old_fail(self):
        for line, said in [("WebLinks::SetWebOpenerForTest(nullptr);", "WindowOpeners::OpenWebPage"),
                           ("void SetWebOpenerForTest(std::function<bool(const std::string& url)> opener);",
                            "WindowOpeners::OpenWebPage"),
                           ("std::function<bool(const std::string&)> g_webOpener;",
                            "the web links' opener kept process-wide again"),
                           ("vek::Mutex g_openerLock;", "the web links' opener kept process-wide again"),
                           ("CReleaseResThread::SetRelease([&context] { Release(context); });",
                            "JobServices::release"),
                           ("std::function<void()> g_release GUARDED_BY(g_lock);", "the release kept process-wide"),
                           ("if (::GetWindowRect(main, &rect)) FrameState::SetPageRect(rect);",
                            "MainWindowRecord::PageRect"),
                           ("const RECT base = FrameState::PageRect();", "MainWindowRecord::PageRect"),
                           ("RECT g_pageRect{};", "the page rectangle kept process-wide again"),
                           ('"appid=" + CompanionPrograms::GetTelemetryAppId()', "ProgramConfig::telemetryAppId"),
                           ('CompanionPrograms::SetTelemetryAppId("0a1b2c3d");', "ProgramConfig::telemetryAppId"),
                           ('CString g_telemetryAppId = "3f8a1c5e";', "the telemetry application id kept"),
                           ('download(requests, DataFolder::GetCommonPackageName(), "common");',
                            "ProgramConfig::commonPackageName"),
                           ('DataFolder::SetCommonPackageName("pc_set_video_common");',
                            "ProgramConfig::commonPackageName"),
                           ('CString g_commonPackageName = "pc_set_common_4_4_0";', "the common package's name kept"),
                           ('if (video) DataFolder::RemoveCommonZips();', "the common package's name kept"),
                           ('path.Format("%s\\\\config.ini", DataFolder::GetDataFolder());', "ProgramConfig::dataFolder"),
                           ("DataFolder::SetDataFolder(candidate);", "ProgramConfig::dataFolder"),
                           ("CString g_dataFolder GUARDED_BY(g_lock);", "the data folder kept process-wide again")]:
            with self.subTest(line):
                found = faults(line, "client/core/a.cpp")
                self.assertEqual(len(found), 1, found)
                self.assertIn(said, found[0])

    def test_the_handed_forms_pass(self):
        for line in ["WebLinks::OpenWebLink(url, config, openers_);", "frames_.webPages = opener;",
                     "return openers.OpenWebPage(target.GetString());", "m_frames.SetWebOpenerForTest(x);",
                     "CReleaseResThread::PostAndWait(m_hWnd, m_openers, m_services.release);",
                     "context.services.release = [&context] { Release(context); };", "job->SetRelease(r);",
                     "const bool released = g_releasedOnce;",
                     "if (::GetWindowRect(main, &rect)) m_openers.NotePageRect(rect);",
                     "const RECT base = factory.PageRect();", "mainWindow_.SetPageRect(RECT{10, 20, 410, 320});",
                     "void SetPageRect(const RECT& rect) EXCLUDES(pageLock_) {",
                     'StartStringValue("appid", config.telemetryAppId)', "const CString id = m_config.GetTelemetryAppId();",
                     "DataFolder::RemoveCommonZips(context.config);", "name = m_config.Get().commonPackageName;",
                     "const CString name = DataFolder::GetDataFolderName(testVersion);",
                     "DataFolder::InitDataFolder(context.config, testVersion);",
                     "const CString data = ProgramConfigRecord::DataFolder(m_services.requests.config);",
                     "folder.Format(\"%s\\\\download\", transfer.dataFolder.GetString());",
                     "CString m_dataFolder;", "record.SetDataFolder(folder);"]:
            with self.subTest(line):
                self.assertEqual(faults(line, "client/core/a.cpp"), [])


if __name__ == "__main__":
    unittest.main()
