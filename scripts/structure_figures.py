#!/usr/bin/env python3
"""The suite's structure in figures, counted from a tree's files (docs/structure.md).

    structure_figures.py ROOT
    structure_figures.py ROOT ROOT...

Prints one line a figure, "<figure>: <value>", or "<figure>: absent" where the tree lacks what the
figure counts (a class, a file, a list); given several trees, one Markdown table of them, a column
a tree headed by its commit (docs/structure.md's table). ROOT is any checkout of the suite, an
older one too: the figures of two commits compare because this script reads both the same way.

The reading is scripts/layer_check.py's (imported from beside this script): the tree's source
files (tree_files), test code told from product code by its path (is_test_path: tools/, fuzz/,
tests/, *_test/_bench/_fuzz sources, testutil*, folders named test*), an include resolved beside
the file, then from ROOT, both forms, a system header left out. The layer check also puts a file
that only test targets build on the test side; that needs a build's target graph, which this
script does without, so such a file (a fake outside the test paths) counts as product code here.
Code is searched with comments and string literals blanked (layer_check.CODE_NOISE), except where
a figure needs the literal (an option's name). The lists a figure counts (THREAD_OWNERS,
NESTED_DEBT, TEST_CODE_DEBT) are those of ROOT's own scripts/layer_check.py.

The figures, in the order printed:

  umbrella headers        product headers that open "namespace CCommonUtil".
  umbrella libraries      the libraries those headers are in: a header's library is the nearest
                          folder above it that holds a CMakeLists.txt.
  umbrella functions      the functions those headers declare at the namespace's own level
                          (layer_check.namespace_functions): the distinct names of each header,
                          summed (a name two headers declare counts twice).
  umbrella core lines     lines of client/core/common_util.h.
  umbrella includers      product files that include a header named common_util*.h.
  umbrella core includers product files that include client/core/common_util.h itself.

  CMainFrameWnd members   the members its class body declares (client/mainframe/main_frame_wnd.h),
                          as "<all> (<functions> functions, <data> data)": a declaration with a
                          parameter list is one function (constructors, deleted and inline ones
                          too), a data declaration one member a name ("int a = 0, b;" two); a
                          using, friend, typedef, nested type or access label is none.
  CMainFrameWnd files     the product files that define a member of it outside its body
                          ("... CMainFrameWnd::name(...) {", its head starting a line).
  main window parts       the data members of CMainFrameWnd that own an object of a class
                          declared in a client/mainframe/ header: by value, in a smart pointer or
                          a list (a raw pointer or a reference owns nothing).
  CCommonFrameWnd members as above, of client/exam/common_frame_wnd.h.
  CCommonFrameWnd virtuals its member declarations that say "virtual".
  CCommonFrameWnd protected members
                          its members (counted as above) in the body's protected sections: what
                          the derived windows reach of it besides its public face.
  item window levels      the classes on the longest chain of product classes from CCommonFrameWnd
                          down to an item window, CCommonFrameWnd the first.
  windows that are their own strategy
                          the product classes derived, directly or through their bases, from both
                          CCommonFrameWnd and ItemWindowStrategy (the frame's strategy, which the
                          window should own as an object apart).
  strategy methods forwarding to the window
                          the methods of the product classes derived, directly or through their
                          bases, from ItemWindowStrategy whose whole body hands the call to another
                          object's member of the same name ("void S::Init() { m_window.Init(); }",
                          in the class's body or defined outside it), each counted once; "absent"
                          without ItemWindowStrategy.

  include circles of files       strongly connected components of more than one file of the
                                 product files' include graph.
  include circles of file pairs  the same of the graph of file pairs: a header and its sources of
                                 the same path less the extension are one node, as a class's files
                                 are (a class split over pairs that include each other).
  file pairs in include circles  the nodes of those components.
  deepest include chain   the includes on the longest path of the file graph with each component
                          drawn as one node (a component's files counted once each), and on the
                          next line the path, a component as its first file and "(+n)" (of
                          paths as long, the first by its files' names).

  benches in product folders        *_bench.* files outside tests/, tools/ and fuzz/.
  testutil files in product folders test code there with a part of its path starting "testutil".
  product folders holding testutil files   the folders of those (a test*/ or fuzz/ folder is
                                    its parent's).
  benches and testutil files including tools/   those of them that include a file of tools/.
  top folders with arrows to tools/ the top folders of those files.
  Engine/Client/Host -> Tools file pairs  the (file, included file of tools/) pairs of those files in
                                    engine/, client/ and the engine host (evalhost/).
  test files in product folders     every file of test code there (tests, benches, helpers, fuzz).
  product folders holding test files their folders, as above.
  product files including tools/    product files that include a file of tools/.
  TEST_CODE_DEBT                    the folders ROOT's layer check still lets hold test code.

  layers                  the lines of docs/layers.txt that place something (its ranks).
  layer entries           the entries of those lines (a folder or a file pattern each).
  nested layer entries    folder entries inside another entry's folder.
  layer patterns          entries naming files by pattern.
  NESTED_DEBT             the nested entries and patterns ROOT's layer check still allows.

  thread-creation sites   the places product code makes a thread: a standard thread built (a
                          temporary "std::thread(...)" or a named "std::thread t(...)"),
                          std::async, pthread_create, CreateThread or _beginthread(ex); and the
                          product files holding them.
  thread detaches         ".detach()" in product files that hold a standard thread, and
                          pthread_detach anywhere (as layer_check's thread check finds them).
  THREAD_OWNERS           the files ROOT's layer check lets hold a thread of their own, and those
                          of them whose reason says "a window's one-off job".

  registered engine keys  the registrations of an engine option in product code: a call
                          ".add(" or ".add_optional(" given a quoted key (cfg_keys,
                          engine/framework/cfg_keys.h), counted where it is written (a record
                          registered under two sections counts once; a key named by a variable,
                          as in a loop over a table of names, does not count).
  keys with a rule        those whose statement goes on to a rule (.at_least, .within, .whole,
                          .not_empty, .one_of, .each_one_of, .plain_name, .each_plain_name,
                          .free_text, .numbers).
  literal option reads    lines of engine/ product code that read an option by its literal name
                          (scripts/one_place_check.py's LITERAL_READ).

  vek locks               locks of platform/base/mutex.h declared in product code (layer_check's
                          LOCK_DECL, as its lock check reads them).
  unannotated vek locks   those named by no thread-safety annotation (layer_check.lock_errors).

  run_window lines        lines of engine/nn/w2v's definition of run_window, head to closing
                          brace.
  longest function of the network   the longest function defined in engine/nn/w2v's sources (a
                          head starting a line, as above), with its name.
  names both networks define   the names that both transformer networks' folders
                          (engine/nn/w2v and engine/nn/sbert) define in their product files: a
                          function defined in a source (a head starting a line, as above; its last
                          name) or a class or struct with a body; the names listed. What is left
                          is each network's own interface (its model, its load and open, the
                          command that fetches its files).
  viterbi_decode members  the members of class viterbi_decode
                          (engine/decode/search/viterbi_decode.h), counted as above.

  longest function of the CTC path   the longest function defined in engine/decode/ctc's sources
                          (as above), with its name.

  singleton classes       product classes that declare a static Instance(), getInstance() or
                          GetInstance() returning a pointer or a reference to one object.
  singleton uses          calls of those accessors in product code ("::Instance()" and the
                          other two names after a class name).
  VekGlobal uses          "VekGlobal::" in product code, and the files they are in.
  JobServices slots       std::function members of struct JobServices (client/core/job_services.h),
                          its groups' included, and the groups (the records of one concern in it).
  installed JobServices reads   calls of CJobServices::Current() in product code, and the files
                          they are in (the readers of the installed copy instead of the run's
                          context).
  window factory virtuals   virtual functions of the installed window factory's interface
                          (IWindowOpeners in client/core/window_openers.h, or IFrameUtil in
                          client/core/frame_util.h where it was declared before).
  FrameUtil functions     functions declared in the product headers' namespace FrameUtil blocks
                          (a declaration's head starting a line).
  frame_util.h includers  product and test files that include client/core/frame_util.h.
  installed opener reads  calls of the functions of client/core/frame_util.h's namespace FrameUtil
                          in product code outside client/core/frame_util*.cpp (each reaches the
                          installed window factory), and the files they are in.
  installed factory reaches  calls of FrameUtil::Install and FrameUtil::Current in product code
                          outside client/core/frame_util*.cpp (the start-up's install, and the
                          readers that open through WindowOpeners over the installed factory),
                          and the files they are in.
  MainFrameFeeds statics  static members of struct MainFrameFeeds
                          (client/mainframe/main_frame_feeds.h).
  frame maker registry statics   static members of class FrameMakers (client/ui/frame_makers.h),
                          the registry of frame makers (none: the registry is an object of the run).
  controller maker registry statics
                          static members of class ControllerMakers (client/mainframe/controller_factory.h),
                          the registry of page controller makers (none: the registry is an object of
                          the run).
  _vars records           structs of engine/ product headers whose names end in "_vars" (an
                          option record's text mirror of the values it reads).
  main window handle reads   reads of the main window's process-wide handle
                          ("VekGlobal::mainWindow") in product code, and the files they are in.
  handle-less main window posts
                          calls in product code of the posts to the main window that read the
                          handle themselves: msgpayload::PostToMain, PostTextToMain and
                          MainWindow, and the calls of PostPageRequest, PostOpenPptCourse and
                          MainRequests' functions whose first argument is no window handle (a
                          handle is written as an expression ending in "MainWindow()", "main" or
                          "nullptr"; a declaration or definition is no call), and
                          the files they are in.

  study context reads     calls of CStudyContext::GetInstance() (the process's one study context)
                          or InstalledStudyContext::Current() (the installed copy of the run's,
                          client/core/installed_study_context.h) in product code, and the files
                          they are in: the readers not handed the run's study context.
  account accessor uses   calls of VekGlobal's accessors of the signed-in account's row
                          (one_place_check's ACCOUNT_ACCESSORS: ActiveUser, Token, Account, the
                          active item and their setters) in product code outside their own source
                          (client/core/vek_global.cpp), and the files they are in; the run's
                          session record (client/core/signed_in_session.h) is read instead.
  VekGlobal identity uses   uses of the program's identity and deployment through VekGlobal in
                          product code ("VekGlobal::" before Version, SetVersion, ProductId,
                          SetProductId, testVersion, IsTestVersion, ServerName, SetServerName,
                          OSSName or SetOSSName), and the files they are in.
  stream switch reads     uses of the score-while-recording switch as a process-wide value in
                          product code: the bare name StreamScoreOn used as a value (one_place_check's
                          STREAM_SCORE_GLOBAL: the atomic of old, not a member's call) or a read of
                          the installed route record of old (InstalledScoreRoute::StreamScoreOn),
                          and the files they are in; the run's route record is read through the
                          score services instead.
  signed request free-form callers   calls of the signed request's free form
                          ("SignedRequest::SendRequest", built from the process-wide copies) in
                          product code outside its own source (client/server/signed_request.cpp),
                          and the files they are in; the run's requester
                          (client/server/signed_requester.h) is reached through the request
                          services instead.
  resource id switch calls   calls of CResourceUtil::GetResourceValue whose second argument is
                          the switch true or false (the form that reads the installed study
                          context, one_place_check's RESOURCE_VALUE_SWITCH) in product code, and
                          the files they are in; a caller hands the study context of its request
                          services (requests.study) or nullptr instead.
  homework tables switch writes   writes of the score tables' homework switch as a process-wide
                          value in product code ("VekGlobal::homeworkMode" assigned or stored), and
                          the files they are in; the run's switch (RunState::homeworkScoreTables)
                          is set through the job services' tables instead.
  homework tables switch reads   the other uses of "VekGlobal::homeworkMode" in product code outside
                          its own source (client/core/vek_global.cpp), and the reads of an installed
                          copy of the run's switch ("InstalledScoreTables::HomeworkTables(", the form
                          the score statements read before their callers handed them the tables in
                          use), and the files they are in.
  resource rows reads     calls of the free forms of the account's resource rows ("CUserUtil::"
                          before PutResourceRow, ReplaceResourceRows, ClearResourceRows,
                          FindUserInfo, CountResourceRows, GetResourceRows, GetCurrentUserInfo,
                          SetCurrentUserInfo, ClearCurrentUserInfo, HasClass, GetResourceIdOf,
                          GetParentIdOf, GetGradeResource or GetFirstChildResource) in product code
                          outside their own source (client/db/user_util.cpp), and the files they
                          are in; the run's ResourceRows (client/db/resource_rows.h) is read
                          through the services, the factory or the caller instead.
  installed step table reaches   installs and reads of the start-up's tables of steps and feeds
                          as process-wide objects ("CHomeworkSteps::", "CListenClassSteps::",
                          "CStartupSteps::", "CActivationSteps::", "HomeworkStructFeeds::" or
                          "PaperReadiness::" before Install, InstallRate or Current) in product
                          code, and the files they are in; the tables are the run's
                          (AppContext), handed to what calls them.
  free run-state accessor calls   calls of the free functions that handed out one run's state
                          as one process-wide object (GetHomeworkPracticeState,
                          HomeworkContext::Global, GetCcPaperItemList, PaperRootDir,
                          SetPaperRootDir, GetUISharedData, SetUISharedData, UpdateUISharedData,
                          TakeSubmittedHomework, GetListenClassState, CDataReport::Create or Get,
                          the static CColumnMarks::Set, Get, Count or Clear, the scoring wait
                          times' ScoreWaits::Active, SetActive, Server, SetServer, ResetForTest
                          and ActiveScoreWaitTimes, and the engine host watch's static Sent,
                          NotSent, Answered, RunningHost, Check, Outstanding, Start and test
                          seams, and the engine choice's loose-mode list, score pattern and
                          rate table: EngineChoice::SetLooseModeList, GetLooseModeList,
                          IsInStringList, GetScorePattern, SetEngineScoreAdjust and
                          ClearEngineScoreAdjust, the module list's ModuleList::ParseModuleList,
                          ModuleCount and FindModuleEntryByType, the study plan's
                          SetCurrentStudyPlanReader and ReadCurrentStudyPlan, the bridge's
                          SetSignInReturnOrigins and IsSignInReturnOrigin) and their definitions in product code (the sources of
                          CColumnMarks and of the watch's own members aside), and the files they
                          are in; each state is an object of the run now.

The review that first gave these figures (on 0bb7ee2e) counted them by hand; docs/structure.md
says where its numbers and these definitions part.
"""
import collections
import os
import re
import subprocess
import sys
import types

sys.dont_write_bytecode = True  # leave no cache in this folder or in a measured tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_check  # noqa: E402
import one_place_check  # noqa: E402

ABSENT = "absent"
CHAIN_PATH = "deepest include chain path"
UMBRELLA_NS = re.compile(r"\bnamespace\s+CCommonUtil\s*\{")
UMBRELLA_CORE = "client/core/common_util.h"
MAIN_FRAME = ("CMainFrameWnd", "client/mainframe/main_frame_wnd.h")
ITEM_FRAME = ("CCommonFrameWnd", "client/exam/common_frame_wnd.h")
MAIN_FRAME_FOLDER = "client/mainframe/"
NET_FOLDER = "engine/nn/w2v/"
ENCODER_FOLDER = "engine/nn/sbert/"
SEARCH = ("viterbi_decode", "engine/decode/search/viterbi_decode.h")
HOST_TOPS = {"Engine": "engine", "Client": "client", "Host": "evalhost"}
ONE_OFF_JOB = "a window's one-off job"
# A class's head with its bases: "class X final : public A, B<C> {".
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:[A-Z][A-Z0-9_]*_API\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?"
                        r"(:[^;{}]*)?\{")
ACCESS = re.compile(r"\b(?:public|private|protected)\s*:(?!:)")
NOT_MEMBER = re.compile(r"^(?:using|friend|typedef|static_assert|template\s*<[^>]*>\s*(?:class|struct)|"
                        r"(?:class|struct|union|enum)\b[^(]*$)")
REGISTRATION = re.compile(r'\.(?:add|add_optional)\s*\(\s*"')
# A thread made: a standard thread built (a temporary or a named one), a task, POSIX's or the
# platform's Windows thread started.
THREAD_MADE = re.compile(r"\bstd::j?thread\s*(?:\w+\s*)?[({]|\bstd::async\s*\(|\bpthread_create\s*\("
                         r"|\b(?:CreateThread|_beginthreadex|_beginthread)\s*\(")
RULE = re.compile(r"\.\s*(?:at_least|within|whole|not_empty|one_of|each_one_of|plain_name|each_plain_name|free_text"
                  r"|numbers)\s*\(")
# A function's head at a file's outer level: "type ns::name(" starting a line.
FUNCTION_HEAD = re.compile(r"^(?:template\s*<[^;{}]*>\s*)?[A-Za-z_][^;{}()=#\n]*?"
                           r"\b((?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*)\s*\(", re.M)


def tree_lists(root):
    """ROOT's own layer check as a module (its lists), or None when the tree has none."""
    path = os.path.join(root, "scripts", "layer_check.py")
    if not os.path.isfile(path):
        return None
    module = types.ModuleType("tree_layer_check")
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


def matching_close(text, i, opening="{", closing="}"):
    """The index just past the bracket that closes the one opened before text[i]."""
    depth = 1
    while i < len(text) and depth:
        depth += {opening: 1, closing: -1}.get(text[i], 0)
        i += 1
    return i


def strip_angles(text):
    """Template arguments taken out ("std::function<void(int)> f" -> "std::function f")."""
    out, depth = [], 0
    for c in text:
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif not depth:
            out.append(c)
    return "".join(out)


def class_body(code, name):
    """The body (between its braces) of the class name's definition in code, or None."""
    for m in CLASS_HEAD.finditer(code):
        if m.group(1) == name:
            return code[m.end():matching_close(code, m.end()) - 1]
    return None


def declaration(text):
    """(names, is_function) of one member declaration's text: a function is one name, a data
    declaration one a declarator ("int a = 0, b;" two)."""
    plain = strip_angles(re.sub(r"\boperator\s*(?:\(\s*\)|[^\s(]+)\s*\(", "operator(", text))
    if "(" in plain.split("=")[0].split("{")[0]:
        return 1, True
    depth, names = 0, 1
    for c in plain:
        depth += {"(": 1, "{": 1, "[": 1, ")": -1, "}": -1, "]": -1}.get(c, 0)
        names += c == "," and depth == 0
    return names, False


def class_members(body):
    """The member declarations of a class body: (text, names, is_function) each."""
    members, head, i = [], [], 0
    body = ACCESS.sub(" ", body)
    while i < len(body):
        c = body[i]
        if c == "{":
            end = matching_close(body, i + 1)
            text = " ".join("".join(head).split())
            if declaration(text)[1] and not NOT_MEMBER.match(text):
                members.append((text + " {}", 1, True))  # an inline body ends the declaration
                head = []
                if body[end:].lstrip().startswith(";"):
                    end = body.index(";", end) + 1
            else:
                head.append(" {} ")  # a brace initialiser or a nested type's body
            i = end
            continue
        if c == ";":
            text = " ".join("".join(head).split())
            head = []
            if text and not NOT_MEMBER.match(text):
                members.append((text, *declaration(text)))
        else:
            head.append(c)
        i += 1
    return members


def component_order(graph):
    """Strongly connected components of graph (node -> set of nodes), each a sorted list."""
    index, low, stack, on, out = {}, {}, [], set(), []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on.add(start)
        while work:
            node, edges = work[-1]
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    break
                if nxt in on:
                    low[node] = min(low[node], index[nxt])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    comp = []
                    while True:
                        top = stack.pop()
                        on.discard(top)
                        comp.append(top)
                        if top == node:
                            break
                    out.append(sorted(comp))
    return out


def deepest_chain(graph, components):
    """The longest path (in files) of graph with each component as one node: [component, ...]."""
    comp_of = {n: i for i, comp in enumerate(components) for n in comp}
    edges = collections.defaultdict(set)
    for node, targets in graph.items():
        for t in targets:
            if comp_of[node] != comp_of[t]:
                edges[comp_of[node]].add(comp_of[t])
    best = {}  # component -> (files on the longest path from it, next component)
    # Tarjan's order lists a component after every component it reaches.
    for i, comp in enumerate(components):
        options = [(-best[j][0], components[j][0], j) for j in edges[i]]
        length, _, nxt = min(options) if options else (0, "", None)
        length = -length
        best[i] = (length + len(comp), nxt)
    if not best:
        return []
    longest = max(length for length, _ in best.values())
    at = min((i for i in best if best[i][0] == longest), key=lambda i: components[i][0])
    chain = []
    while at is not None:
        chain.append(components[at])
        at = best[at][1]
    return chain


class Tree:
    """A tree's files read once: product code, the include graph, test code."""

    def __init__(self, root):
        self.root = root
        self.files = layer_check.tree_files(root)
        file_set = set(self.files)
        self.product = [f for f in self.files if not layer_check.is_test_path(f)]
        self.test = [f for f in self.files if layer_check.is_test_path(f)]
        self.text, self.code = {}, {}
        self.includes = collections.defaultdict(set)  # file -> files of the tree it includes
        for rel in self.files:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            self.text[rel] = text
            self.code[rel] = layer_check.CODE_NOISE.sub(lambda m: "\n" * m.group().count("\n"), text)
            for quoted, angled in layer_check.INCLUDE.findall(text):
                if quoted:
                    local = layer_check.norm(os.path.normpath(os.path.join(os.path.dirname(rel), quoted)))
                    target = local if local in file_set else layer_check.norm(os.path.normpath(quoted))
                else:
                    target = layer_check.norm(os.path.normpath(angled))
                if target in file_set and target != rel:
                    self.includes[rel].add(target)
        product_set = set(self.product)
        self.product_graph = {f: {t for t in self.includes[f] if t in product_set} for f in self.product}

    def library(self, rel):
        folder = os.path.dirname(rel)
        while folder and not os.path.isfile(os.path.join(self.root, folder, "CMakeLists.txt")):
            folder = os.path.dirname(folder)
        return folder


def umbrella_figures(tree):
    headers = [f for f in tree.product if f.endswith((".h", ".hpp")) and UMBRELLA_NS.search(tree.code[f])]
    functions = sum(len({name for ns, name in layer_check.namespace_functions(tree.code[h]) if ns == "CCommonUtil"})
                    for h in headers)
    includers = [f for f in tree.product
                 if any(re.match(r"common_util\w*\.h$", os.path.basename(t)) for t in tree.includes[f])]
    return [
        ("umbrella headers", len(headers)),
        ("umbrella libraries", len({tree.library(h) for h in headers})),
        ("umbrella functions", functions),
        ("umbrella core lines", tree.text[UMBRELLA_CORE].count("\n") if UMBRELLA_CORE in tree.text else ABSENT),
        ("umbrella includers", len(includers)),
        ("umbrella core includers", sum(1 for f in tree.product if UMBRELLA_CORE in tree.includes[f])),
    ]


def members_of(tree, cls, header):
    if header not in tree.code:
        return None
    body = class_body(tree.code[header], cls)
    return None if body is None else class_members(body)


def count_members(members):
    functions = sum(names for _, names, f in members if f)
    data = sum(names for _, names, f in members if not f)
    return f"{functions + data} ({functions} functions, {data} data)"


def access_sections(body, default="private"):
    """The body's text by access, {"public": text, "protected": text, "private": text}, the labels
    of nested types' bodies left in their sections."""
    sections = collections.defaultdict(str)
    access, depth, start = default, 0, 0
    i = 0
    while i < len(body):
        c = body[i]
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
        elif depth == 0:
            m = ACCESS.match(body, i)
            if m and (i == 0 or not (body[i - 1].isalnum() or body[i - 1] == "_")):
                sections[access] += body[start:i] + "\n"
                access, start = m.group(0).split(":")[0].strip(), m.end()
                i = m.end()
                continue
        i += 1
    sections[access] += body[start:]
    return sections


def class_bases(tree):
    """Each product class's direct bases, by their last names."""
    bases = collections.defaultdict(set)
    for rel in tree.product:
        if not rel.endswith((".h", ".hpp", ".cpp")):
            continue
        for m in CLASS_HEAD.finditer(tree.code[rel]):
            for b in re.findall(r"([A-Za-z_][\w:]*)\s*(?:<[^,{]*>)?\s*(?:,|$)", (m.group(2) or ":")[1:] + ","):
                bases[m.group(1)].add(b.split("::")[-1])
    return bases


def own_strategy_windows(tree, frame, strategy="ItemWindowStrategy"):
    bases = class_bases(tree)

    def ancestors(cls, seen):
        out = set()
        for b in bases.get(cls, ()):
            if b not in seen:
                out |= {b} | ancestors(b, seen | {b})
        return out

    return sum(1 for cls in list(bases) if {frame, strategy} <= ancestors(cls, {cls}))


# A function whose whole body hands the call to another object's member: its class (when defined
# outside the body), its name and the member called.
FORWARDING = re.compile(r"(?:\b(\w+)\s*::\s*)?\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?"
                        r"(?:override\s*)?(?:final\s*)?\{\s*(?:return\s+)?\w+\s*(?:\.|->)\s*(\w+)\s*\([^;{}]*\)\s*;\s*\}")


def forwarding_strategy_methods(tree, strategy="ItemWindowStrategy"):
    bases = class_bases(tree)
    if not any(strategy in b for b in bases.values()) and not any(
            re.search(r"\b(?:class|struct)\s+" + strategy + r"\b", tree.code[rel]) for rel in tree.product):
        return ABSENT

    def derived(cls, seen):
        return any(b == strategy or (b not in seen and derived(b, seen | {b})) for b in bases.get(cls, ()))

    strategies = {cls for cls in bases if derived(cls, {cls})}
    found = set()
    for rel in tree.product:
        if not rel.endswith((".h", ".hpp", ".cpp")):
            continue
        code = tree.code[rel]
        bodies = [(m.group(1), m.end(), matching_close(code, m.end())) for m in CLASS_HEAD.finditer(code)
                  if m.group(1) in strategies]
        for m in FORWARDING.finditer(code):
            if m.group(2) != m.group(3):
                continue
            owner = m.group(1) if m.group(1) in strategies else next(
                (name for name, start, end in bodies if start <= m.start() < end), None)
            if owner is not None:
                found.add((owner, m.group(2)))
    return len(found)


def derived_levels(tree, base):
    bases = collections.defaultdict(set)  # class -> the classes derived from it
    for rel in tree.product:
        if not rel.endswith((".h", ".hpp", ".cpp")):
            continue
        for m in CLASS_HEAD.finditer(tree.code[rel]):
            for b in re.findall(r"([A-Za-z_][\w:]*)\s*(?:<[^,{]*>)?\s*(?:,|$)", (m.group(2) or ":")[1:] + ","):
                bases[b.split("::")[-1]].add(m.group(1))

    def depth(cls, seen):
        return 1 + max((depth(d, seen | {d}) for d in bases[cls] if d not in seen), default=0)

    return depth(base, {base})


def frame_figures(tree):
    out = []
    cls, header = MAIN_FRAME
    members = members_of(tree, cls, header)
    if members is None:
        out += [(f"{cls} members", ABSENT), (f"{cls} files", ABSENT), ("main window parts", ABSENT)]
    else:
        files = {rel for rel in tree.product if not rel.endswith((".h", ".hpp"))
                 and any(name.split("::")[-2:-1] == [cls] for _, name in function_lengths(tree.code[rel]))}
        mainframe_classes = {m.group(1) for rel in tree.product if rel.startswith(MAIN_FRAME_FOLDER)
                             and rel.endswith((".h", ".hpp")) for m in CLASS_HEAD.finditer(tree.code[rel])}
        mainframe_classes.discard(cls)
        parts = 0
        for text, names, is_function in members:
            owned = {m.group(1) for m in re.finditer(r"\b([A-Za-z_]\w*)\s*[<>\w]", text.split("=")[0] + " ")}
            if not is_function and owned & mainframe_classes:
                parts += names
        out += [(f"{cls} members", count_members(members)), (f"{cls} files", len(files)),
                ("main window parts", parts)]
    cls, header = ITEM_FRAME
    members = members_of(tree, cls, header)
    if members is None:
        out += [(f"{cls} members", ABSENT), (f"{cls} virtuals", ABSENT), (f"{cls} protected members", ABSENT),
                ("item window levels", ABSENT), ("windows that are their own strategy", ABSENT),
                ("strategy methods forwarding to the window", ABSENT)]
    else:
        protected = class_members(access_sections(class_body(tree.code[header], cls))["protected"])
        out += [(f"{cls} members", count_members(members)),
                (f"{cls} virtuals", sum(1 for text, _, _ in members if re.search(r"\bvirtual\b", text))),
                (f"{cls} protected members", count_members(protected)),
                ("item window levels", derived_levels(tree, cls)),
                ("windows that are their own strategy", own_strategy_windows(tree, cls)),
                ("strategy methods forwarding to the window", forwarding_strategy_methods(tree))]
    return out


def include_figures(tree):
    components = component_order(tree.product_graph)
    circles = [c for c in components if len(c) > 1]
    pairs = collections.defaultdict(set)  # a file pair (path without its extension) -> pairs it includes
    for f, targets in tree.product_graph.items():
        pairs[pair_of(f)] |= {pair_of(t) for t in targets} - {pair_of(f)}
    pair_circles = [c for c in component_order(pairs) if len(c) > 1]
    chain = deepest_chain(tree.product_graph, components)
    shown = " -> ".join(c[0] + (f" (+{len(c) - 1})" if len(c) > 1 else "") for c in chain)
    return [("include circles of files", len(circles)), ("include circles of file pairs", len(pair_circles)),
            ("file pairs in include circles", sum(len(c) for c in pair_circles)),
            ("deepest include chain", max(sum(len(c) for c in chain) - 1, 0)),
            (CHAIN_PATH, shown or ABSENT)]


def pair_of(rel):
    return os.path.splitext(rel)[0]


def product_folder(rel):
    """The product folder a file of test code sits in (a testutil/ folder's is its parent's)."""
    parts = rel.split("/")[:-1]
    while parts and (parts[-1].startswith("test") or parts[-1] == "fuzz"):
        parts.pop()
    return "/".join(parts)


def test_code_figures(tree, lists):
    in_product = [f for f in tree.test if "/" in f and f.split("/")[0] not in layer_check.TEST_TREES]
    benches = [f for f in in_product if re.search(r"_bench\.\w+$", f)]
    helpers = [f for f in in_product if any(p.startswith("testutil") for p in f.split("/"))]
    held = benches + helpers
    tools_of = {f: {t for t in tree.includes[f] if t.startswith("tools/")} for f in held}
    including = [f for f in held if tools_of[f]]
    by_top = collections.Counter()
    for f in including:
        by_top[f.split("/")[0]] += len(tools_of[f])
    out = [
        ("benches in product folders", len(benches)),
        ("testutil files in product folders", len(helpers)),
        ("product folders holding testutil files", len({product_folder(f) for f in helpers})),
        ("benches and testutil files including tools/", len(including)),
        ("top folders with arrows to tools/", len(by_top)),
    ]
    for name, top in HOST_TOPS.items():
        out.append((f"{name} -> Tools file pairs", by_top.get(top, 0)))
    out += [
        ("test files in product folders", len(in_product)),
        ("product folders holding test files", len({product_folder(f) for f in in_product})),
        ("product files including tools/",
         sum(1 for f in tree.product if any(t.startswith("tools/") for t in tree.includes[f]))),
    ]
    debt = getattr(lists, "TEST_CODE_DEBT", None)
    out.append(("TEST_CODE_DEBT", ABSENT if debt is None else len(debt)))
    return out


def layer_figures(tree, lists):
    path = os.path.join(tree.root, "docs", "layers.txt")
    names = ("layers", "layer entries", "nested layer entries", "layer patterns")
    if not os.path.isfile(path):
        return [(n, ABSENT) for n in names] + [("NESTED_DEBT", ABSENT)]
    layers = layer_check.Layers(path)
    ranks = set(layers.folders.values()) | {r for _, r in layers.patterns}
    nested = [e for e in layers.folders if any(e != f and e.startswith(f + "/") for f in layers.folders)]
    debt = getattr(lists, "NESTED_DEBT", None)
    values = (len(ranks), len(layers.folders) + len(layers.patterns), len(nested), len(layers.patterns))
    return list(zip(names, values)) + [("NESTED_DEBT", ABSENT if debt is None else len(debt))]


def thread_figures(tree, lists):
    code = {f: tree.code[f] for f in tree.product}
    sites = {f: len(THREAD_MADE.findall(c)) for f, c in code.items()}
    detaches = sum(len(layer_check.POSIX_DETACH.findall(c))
                   + (len(layer_check.DETACH.findall(c)) if layer_check.STD_THREAD.search(c) else 0)
                   for c in code.values())
    owners = getattr(lists, "THREAD_OWNERS", None)
    return [
        ("thread-creation sites", sum(sites.values())),
        ("files with thread-creation sites", sum(1 for n in sites.values() if n)),
        ("thread detaches", detaches),
        ("THREAD_OWNERS", ABSENT if owners is None else len(owners)),
        ("THREAD_OWNERS one-off jobs", ABSENT if owners is None
         else sum(1 for why in owners.values() if ONE_OFF_JOB in why)),
    ]


def option_figures(tree):
    engine = [f for f in tree.product if f.startswith("engine/")]
    keys = rules = reads = 0
    for rel in engine:
        text = one_place_check.strip_comments(tree.text[rel])
        for m in REGISTRATION.finditer(text):
            keys += 1
            end = text.find(";", m.end())
            rules += bool(RULE.search(text, m.end(), end if end >= 0 else len(text)))
        reads += sum(1 for line in text.split("\n") if one_place_check.LITERAL_READ.search(line))
    return [("registered engine keys", keys), ("keys with a rule", rules), ("literal option reads", reads)]


def lock_figures(tree):
    code = {f: tree.code[f] for f in tree.product}
    includers = collections.defaultdict(set)
    for f, targets in tree.product_graph.items():
        for t in targets:
            includers[t].add(f)
    locks = 0
    for rel, c in code.items():
        if rel in layer_check.LOCK_FILES:
            continue
        accessors = {m.group(3): m.group(2) for m in layer_check.LOCK_ACCESSOR.finditer(c)}
        for m in layer_check.LOCK_DECL.finditer(c):
            if m.group(3) == "(" and (m.group(1) or m.group(2) in accessors.values()):
                continue
            locks += 1
    return [("vek locks", locks), ("unannotated vek locks", len(layer_check.lock_errors(code, includers)))]


def function_lengths(code):
    """(lines, name) of each function defined at a file's outer level (its head starting a line)."""
    out = []
    for m in FUNCTION_HEAD.finditer(code):
        close = matching_close(code, m.end(), "(", ")")
        brace = code.find("{", close)
        if brace < 0 or 0 <= code.find(";", close) < brace or "=" in code[close:brace]:
            continue
        end = matching_close(code, brace + 1)
        out.append((code.count("\n", m.start(), end) + 1, m.group(1)))
    return out


def names_defined(tree, folder):
    """The functions' last names defined in a folder's sources and its classes with a body."""
    names = set()
    for rel in tree.product:
        if rel.startswith(folder) and rel.endswith((".cpp", ".h", ".hpp")):
            if rel.endswith(".cpp"):
                names.update(name.split("::")[-1] for _, name in function_lengths(tree.code[rel]))
            names.update(m.group(1) for m in CLASS_HEAD.finditer(tree.code[rel]))
    return names


def network_figures(tree):
    lengths = [n for rel in tree.product if rel.startswith(NET_FOLDER) and rel.endswith(".cpp")
               for n in function_lengths(tree.code[rel])]
    window = [lines for lines, name in lengths if name.split("::")[-1] == "run_window"]
    longest = max(lengths, default=None)
    cls, header = SEARCH
    members = members_of(tree, cls, header)
    both = ABSENT
    if any(rel.startswith(ENCODER_FOLDER) for rel in tree.product):
        shared = sorted(names_defined(tree, NET_FOLDER) & names_defined(tree, ENCODER_FOLDER))
        both = f"{len(shared)} ({', '.join(shared)})" if shared else "0"
    return [("run_window lines", window[0] if window else ABSENT),
            ("longest function of the network", f"{longest[0]} ({longest[1]})" if longest else ABSENT),
            ("names both networks define", both),
            (f"{cls} members", ABSENT if members is None else count_members(members))]


CTC_FOLDER = "engine/decode/ctc/"
SINGLETON_DECL = re.compile(r"\bstatic\s+[\w:<>]+\s*[*&]\s*(Instance|getInstance|GetInstance)\s*\(\s*\)")
SINGLETON_USE = re.compile(r"\b\w+::(Instance|getInstance|GetInstance)\s*\(\s*\)")
JOB_SERVICES = "client/core/job_services.h"
JOB_SERVICES_READ = re.compile(r"\bCJobServices::Current\s*\(\s*\)")
FEEDS = "client/mainframe/main_frame_feeds.h"
FRAME_MAKERS = "client/ui/frame_makers.h"
CONTROLLER_MAKERS = "client/mainframe/controller_factory.h"
FRAME_UTIL = "client/core/frame_util.h"
# The window factory's interface: where it is now, and where it was declared before.
OPENERS = (("client/core/window_openers.h", "IWindowOpeners"), (FRAME_UTIL, "IFrameUtil"))
FRAME_UTIL_NS = re.compile(r"\bnamespace\s+FrameUtil\s*\{")
DECLARATION_HEAD = re.compile(r"^[A-Za-z_][^;{}()=#\n]*?\b([A-Za-z_]\w*)\s*\(", re.M)
VARS_RECORD = re.compile(r"\bstruct\s+(\w+_vars)\b\s*\{")


def struct_text(tree, header, name, kind="struct"):
    """The body of the struct (or class) name in the header's code, or None when the tree lacks
    either."""
    body = re.search(r"\b%s\s+%s\s*\{" % (kind, name), tree.code.get(header, ""))
    return None if body is None else tree.code[header][body.end():matching_close(tree.code[header], body.end())]


def frame_util_names(code):
    """The names of the functions declared in the code's namespace FrameUtil blocks."""
    names = []
    for m in FRAME_UTIL_NS.finditer(code):
        names += DECLARATION_HEAD.findall(code[m.end():matching_close(code, m.end())])
    return names


def opener_figures(tree):
    interface = ABSENT
    for header, name in OPENERS:
        body = re.search(r"\bclass\s+%s\s*\{" % name, tree.code.get(header, ""))
        if body is not None:
            code = tree.code[header]
            interface = len(re.findall(r"\bvirtual\b(?!\s*~)", code[body.end():matching_close(code, body.end())]))
            break
    declared = sum(len(frame_util_names(tree.code[f])) for f in tree.product if f.endswith((".h", ".hpp")))
    includers = sum(1 for f in tree.files if FRAME_UTIL in tree.includes[f])
    openers = set(frame_util_names(tree.code.get(FRAME_UTIL, ""))) - {"Install", "Current"}
    call = re.compile(r"\bFrameUtil::(\w+)\s*\(")
    reads = {f: sum(1 for n in call.findall(tree.code[f]) if n in openers) for f in tree.product
             if not f.startswith("client/core/frame_util")}
    reads = {f: n for f, n in reads.items() if n}
    reach = re.compile(r"\bFrameUtil::(?:Install|Current)\s*\(")
    outside = [f for f in tree.product if not f.startswith("client/core/frame_util")]
    return [("window factory virtuals", interface), ("FrameUtil functions", declared),
            ("frame_util.h includers", includers),
            ("installed opener reads", f"{sum(reads.values())} in {len(reads)} files"),
            ("installed factory reaches", uses_in_files(tree, reach, outside))]


def context_figures(tree):
    lengths = [n for rel in tree.product if rel.startswith(CTC_FOLDER) and rel.endswith(".cpp")
               for n in function_lengths(tree.code[rel])]
    longest = max(lengths, default=None)
    singletons = sum(len(SINGLETON_DECL.findall(tree.code[f])) for f in tree.product if f.endswith((".h", ".hpp")))
    uses = sum(len(SINGLETON_USE.findall(tree.code[f])) for f in tree.product)
    global_files = [f for f in tree.product if "VekGlobal::" in tree.code[f]]
    global_uses = sum(tree.code[f].count("VekGlobal::") for f in global_files)
    services = struct_text(tree, JOB_SERVICES, "JobServices")
    slots = ABSENT
    if services is not None:
        count = len(re.findall(r"std::function\s*<", services))
        groups = len(re.findall(r"\bstruct\s+\w+\s*\{", services))
        slots = f"{count} in {groups} groups" if groups else f"{count} (no groups)"
    records = sum(len(VARS_RECORD.findall(tree.code[f])) for f in tree.product
                  if f.startswith("engine/") and f.endswith((".h", ".hpp")))
    feeds = struct_text(tree, FEEDS, "MainFrameFeeds")
    feed_statics = ABSENT if feeds is None else len(re.findall(r"\bstatic\b", feeds))
    makers = struct_text(tree, FRAME_MAKERS, "FrameMakers", "class")
    maker_statics = ABSENT if makers is None else len(re.findall(r"\bstatic\b", makers))
    controller_makers = struct_text(tree, CONTROLLER_MAKERS, "ControllerMakers", "class")
    controller_statics = ABSENT if controller_makers is None else len(re.findall(r"\bstatic\b", controller_makers))
    text_options = sum(len(one_place_check.text_numbers(
        one_place_check.strip_comments(tree.text[f]),
        one_place_check.strip_comments(tree.text.get(f[:-4] + ".h", "")) if f.endswith(".cpp") else ""))
        for f in tree.product if f.startswith("engine/") and f.endswith((".h", ".hpp", ".cpp")))
    return [("longest function of the CTC path", f"{longest[0]} ({longest[1]})" if longest else ABSENT),
            ("singleton classes", singletons), ("singleton uses", uses),
            ("VekGlobal uses", f"{global_uses} in {len(global_files)} files"),
            ("JobServices slots", slots),
            ("installed JobServices reads", uses_in_files(tree, JOB_SERVICES_READ)),
            ("MainFrameFeeds statics", feed_statics), ("frame maker registry statics", maker_statics),
            ("controller maker registry statics", controller_statics),
            ("_vars records", records),
            ("option numbers kept as texts", text_options)]


MAIN_WINDOW_READ = re.compile(r"\bVekGlobal\s*::\s*mainWindow\b")


def uses_in_files(tree, pattern, files=None):
    """The matches of a pattern in product code (or in the files given) as "N in M files"."""
    counts = [len(pattern.findall(tree.code[f])) for f in (tree.product if files is None else files)]
    return f"{sum(counts)} in {sum(1 for n in counts if n)} files"


HANDLE_LESS_POST = re.compile(r"\bmsgpayload\s*::\s*(?:PostToMain|PostTextToMain|MainWindow)\b")
HANDLED_POST = re.compile(r"(?<![\w:])(?:MainRequests\s*::\s*\w+|PostPageRequest|PostOpenPptCourse)\s*\(")
HANDLE_ARGUMENT = re.compile(r"(?:MainWindow\s*\(\s*\)|\bmain|\bnullptr)\s*$")
TYPED_PARAMETER = re.compile(r"^\s*(?:const\b|UINT\b|HWND\b|std\s*::)")
DEFINED = re.compile(r"\b(?:void|bool)\s+$")


def handle_less_posts(code):
    """The handle-less posts of a file's code (comments and literals blanked)."""
    n = len(HANDLE_LESS_POST.findall(code))
    for m in HANDLED_POST.finditer(code):
        depth, i = 0, m.end()
        while i < len(code) and not (depth == 0 and code[i] in ",)"):
            depth += {"(": 1, ")": -1}.get(code[i], 0)
            i += 1
        first = code[m.end():i]
        definition = DEFINED.search(code, code.rfind("\n", 0, m.start()) + 1, m.start())
        if not definition and not TYPED_PARAMETER.search(first) and not HANDLE_ARGUMENT.search(first):
            n += 1
    return n


def main_window_figures(tree):
    posts = [handle_less_posts(tree.code[f]) for f in tree.product]
    return [("main window handle reads", uses_in_files(tree, MAIN_WINDOW_READ)),
            ("handle-less main window posts", f"{sum(posts)} in {sum(1 for n in posts if n)} files")]


# The accessors' own source of old (their definitions are not uses).
ACCOUNT_ACCESSORS_HOME = "client/core/vek_global.cpp"


def account_figures(tree):
    uses = {}
    for f in tree.product:
        if f == ACCOUNT_ACCESSORS_HOME:
            continue
        code = one_place_check.strip_comments(tree.text[f])
        n = sum(len(one_place_check.ACCOUNT_ACCESSOR_USE.findall(one_place_check.TEXT.sub('""', line)))
                for line in code.split("\n"))
        if n:
            uses[f] = n
    return [("account accessor uses", f"{sum(uses.values())} in {len(uses)} files")]


IDENTITY_USE = re.compile(r"\bVekGlobal::(?:Set)?(?:Version|ProductId|ServerName|OSSName)\b"
                          r"|\bVekGlobal::(?:testVersion|IsTestVersion)\b")


def identity_figures(tree):
    return [("VekGlobal identity uses", uses_in_files(tree, IDENTITY_USE))]


def figures(root):
    root = os.path.realpath(root)
    tree = Tree(root)
    lists = tree_lists(root)
    return (umbrella_figures(tree) + frame_figures(tree) + include_figures(tree) + test_code_figures(tree, lists)
            + layer_figures(tree, lists) + thread_figures(tree, lists) + option_figures(tree) + lock_figures(tree)
            + network_figures(tree) + context_figures(tree) + opener_figures(tree) + study_figures(tree)
            + account_figures(tree) + main_window_figures(tree)
            + identity_figures(tree) + stream_switch_figures(tree) + signed_request_figures(tree)
            + resource_value_figures(tree) + score_tables_figures(tree) + resource_rows_figures(tree)
            + run_state_figures(tree))


STEP_TABLE_REACH = re.compile(r"\b(?:CHomeworkSteps|CListenClassSteps|CStartupSteps|CActivationSteps|HomeworkStructFeeds"
                              r"|PaperReadiness)\s*::\s*(?:Install\w*|Current)\s*\(")
FREE_RUN_STATE = re.compile(r"(?<![\w.>])(?:GetHomeworkPracticeState|HomeworkContext\s*::\s*Global|GetCcPaperItemList"
                            r"|PaperRootDir|SetPaperRootDir|GetUISharedData|SetUISharedData|UpdateUISharedData"
                            r"|TakeSubmittedHomework|GetListenClassState|CDataReport\s*::\s*(?:Create|Get)"
                            r"|CColumnMarks\s*::\s*(?:Set|Get|Count|Clear)"
                            r"|ScoreWaits\s*::\s*(?:Active|SetActive|Server|SetServer|ResetForTest)|ActiveScoreWaitTimes"
                            r"|EngineHostWatch\s*::\s*(?:Sent|NotSent|Answered|RunningHost|Check|Outstanding|Start"
                            r"|SetHooksForTest|SetStoppedHooksForTest|SetProcessorTimeHookForTest|ResetForTest)"
                            r"|EngineChoice\s*::\s*(?:SetLooseModeList|GetLooseModeList|IsInStringList|GetScorePattern"
                            r"|SetEngineScoreAdjust|ClearEngineScoreAdjust)"
                            r"|ModuleList\s*::\s*(?:ParseModuleList|ModuleCount|FindModuleEntryByType)"
                            r"|SetCurrentStudyPlanReader|ReadCurrentStudyPlan|SetSignInReturnOrigins|IsSignInReturnOrigin)\s*\(")


COLUMN_MARKS_HOME = "client/core/column_marks.cpp"  # its members' definitions are not calls
HOST_WATCH_HOME = "client/scoring/engine_host_watch.cpp"  # nor are the watch's


# A value the client keeps for the whole process: a variable named g_... declared at the start of a
# line of a client source (namespace scope), not a constant, a lock or a condition (the locks guard
# the values counted).
PROCESS_VALUE = re.compile(r"^(?:static[ \t]+)?(?!const\b|constexpr\b|extern\b|return\b)(?![\w:]*(?:Mutex|CondVar)\b)"
                           r"[\w:][\w:<>,*&() \t]*?[ \t*&]g_\w+[ \t]*(?:GUARDED_BY\([^)]*\)[ \t]*)?(?:=|;|\{|,)", re.M)


def run_state_figures(tree):
    client = [f for f in tree.product if f.startswith("client/") and f.endswith(".cpp")]
    values = {f: len(PROCESS_VALUE.findall(one_place_check.strip_comments(tree.code[f]))) for f in client}
    values = {f: n for f, n in values.items() if n}
    return [("installed step table reaches", uses_in_files(tree, STEP_TABLE_REACH)),
            ("free run-state accessor calls",
             uses_in_files(tree, FREE_RUN_STATE,
                           [f for f in tree.product if f not in (COLUMN_MARKS_HOME, HOST_WATCH_HOME)])),
            ("client process-wide values", f"{sum(values.values())} in {len(values)} files")]


HOMEWORK_FLAG_WRITE = re.compile(r"\bVekGlobal\s*::\s*homeworkMode\s*(?:=(?!=)|\.\s*store\b)")
HOMEWORK_FLAG_READ = re.compile(r"\bVekGlobal\s*::\s*homeworkMode\b(?!\s*(?:=(?!=)|\.\s*store\b))"
                                r"|\bInstalledScoreTables\s*::\s*HomeworkTables\s*\(")
HOMEWORK_FLAG_HOME = "client/core/vek_global.cpp"


def score_tables_figures(tree):
    outside = [f for f in tree.product if f != HOMEWORK_FLAG_HOME]
    return [("homework tables switch writes", uses_in_files(tree, HOMEWORK_FLAG_WRITE)),
            ("homework tables switch reads", uses_in_files(tree, HOMEWORK_FLAG_READ, outside))]


FREE_SIGNED_REQUEST = re.compile(r"\bSignedRequest\s*::\s*SendRequest\s*\(")
FREE_SIGNED_REQUEST_HOME = "client/server/signed_request.cpp"


def signed_request_figures(tree):
    outside = [f for f in tree.product if f != FREE_SIGNED_REQUEST_HOME]
    return [("signed request free-form callers", uses_in_files(tree, FREE_SIGNED_REQUEST, outside))]


def resource_value_figures(tree):
    return [("resource id switch calls", uses_in_files(tree, one_place_check.RESOURCE_VALUE_SWITCH))]


FREE_RESOURCE_ROWS = re.compile(r"\bCUserUtil\s*::\s*(?:PutResourceRow|ReplaceResourceRows|ClearResourceRows|FindUserInfo"
                                r"|CountResourceRows|GetResourceRows|GetCurrentUserInfo|SetCurrentUserInfo"
                                r"|ClearCurrentUserInfo|HasClass|GetResourceIdOf|GetParentIdOf|GetGradeResource"
                                r"|GetFirstChildResource)\s*\(")
FREE_RESOURCE_ROWS_HOME = "client/db/user_util.cpp"


def resource_rows_figures(tree):
    outside = [f for f in tree.product if f != FREE_RESOURCE_ROWS_HOME]
    return [("resource rows reads", uses_in_files(tree, FREE_RESOURCE_ROWS, outside))]


STUDY_READ = re.compile(r"\b(?:CStudyContext\s*::\s*GetInstance|InstalledStudyContext\s*::\s*Current)\s*\(")


def study_figures(tree):
    return [("study context reads", uses_in_files(tree, STUDY_READ))]


STREAM_SWITCH_USE = re.compile(r"%s|\bInstalledScoreRoute\s*::\s*StreamScoreOn\b"
                               % one_place_check.STREAM_SCORE_GLOBAL.pattern)


def stream_switch_figures(tree):
    return [("stream switch reads", uses_in_files(tree, STREAM_SWITCH_USE))]


def commit_of(root):
    """The short commit of a checkout, or its path when it is none."""
    try:
        done = subprocess.run(["git", "-C", root, "rev-parse", "--short=8", "HEAD"], capture_output=True,
                              text=True, check=False)
    except OSError:
        return root
    return done.stdout.strip() if done.returncode == 0 and done.stdout.strip() else root


def table(roots):
    """The figures of several trees as a Markdown table, a column a tree headed by its commit; the
    include chains' paths below it."""
    columns = [(commit_of(r), dict(figures(r))) for r in roots]
    names = [name for name, _ in figures_order(columns)]
    lines = ["| figure | " + " | ".join(c for c, _ in columns) + " |", "|---" * (len(columns) + 1) + "|"]
    for name in names:
        if name != CHAIN_PATH:
            lines.append(f"| {name} | " + " | ".join(str(v.get(name, ABSENT)) for _, v in columns) + " |")
    lines.append("")
    lines += [f"{CHAIN_PATH} ({c}): {v.get(CHAIN_PATH, ABSENT)}" for c, v in columns]
    return lines


def figures_order(columns):
    seen = {}
    for _, values in columns:
        for name in values:
            seen.setdefault(name, None)
    return list(seen.items())


def main(argv):
    if len(argv) < 2 or not all(os.path.isdir(r) for r in argv[1:]):
        print(__doc__, file=sys.stderr)
        return 2
    if len(argv) > 2:
        print("\n".join(table(argv[1:])))
        return 0
    for name, value in figures(argv[1]):
        print(f"{name}: {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
