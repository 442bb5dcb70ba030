#!/usr/bin/python3
"""acmodel: builds the engine's English acoustic model and its lists from the source model.

  acmodel.py --ci|--cd --out DIR [--model DIR] [--dict FILE] [--acblob PATH] [--cache DIR]
             [--gains FILE] [--no-refit] [--no-lists] [--name NAME] [--htk-text] [--jobs N] [--quiet]
             [--float-out FILE] [--from-float FILE]

--zh-test writes the test-grade Chinese set instead (am_zh_test.hmm with hmm_list_zh_test.txt and
error_list_zh_test.txt; zh_plan.py): Chinese initials and finals over the English CI fit, for tests.

--ci writes the context-independent model (am_en_us_ci.hmm), --cd the context-dependent one
(am_en_us.hmm), both as form-3 HMM-set resources through acblob. Either also writes the HMM list,
the error list, the decoder's dictionary, the paper parser's dictionary, the licences and a report
(unless --no-lists). --htk-text writes the model as an HTK text resource of shared states and
matrices (form 2) instead of the decoder's model. The fitted states are cached in --cache, keyed
by the source files, this tool's own files and the fit settings, so a second build only quantises
and writes. Everything is written to a scratch folder first and moved into --out only when every
step succeeded: on a failure the tool exits non-zero and stages nothing.

--float-out also writes the states as fitted (engine scale, before quantisation) and the phones'
self-loop probabilities to FILE, in the "phone" and "state" lines of acblob's desc: the float
mixtures tools/acmodel/reestimate starts from. --from-float takes the states and self-loop
probabilities from such a file instead of fitting them (the re-estimated model), so the model
still goes through this tool's checks, quantiser and acblob; its state ids must be the model's.
"""
import argparse
import hashlib
import json
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lists  # noqa: E402
import mixture_fit  # noqa: E402
import phone_plan  # noqa: E402
import sphinx_model  # noqa: E402
import zh_plan  # noqa: E402

DEFAULT_MODEL = '/usr/share/pocketsphinx/model/en-us/en-us'
DEFAULT_DICT = '/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict'
DEFAULT_COPYRIGHT = '/usr/share/doc/pocketsphinx-en-us/copyright'
FIT_VERSION = 2
MAX_STATE_ID = 10000
MAX_PHYSICAL = 65536


class ConvertError(Exception):
    pass


def log(args, text):
    if not args.quiet:
        print(f'acmodel: {text}', file=sys.stderr, flush=True)


# ---- the model's structure --------------------------------------------------------------------

def borrowed_states(src, phone, plan):
    """The source model's senones and self-loop probabilities of a phone's (source phone, state)
    pairs."""
    mdef = src.mdef
    ids, probs = [], []
    for s, k in plan:
        if s not in mdef.ci:
            raise ConvertError(f'phone {phone}: the source model has no phone {s}')
        ci = mdef.index(s)
        ids.append(mdef.ci_senones[ci][k])
        probs.append(float(src.tmat[mdef.ci_tmat[ci]][k][k]))
    return ids, probs


class Structure:
    """Phone table, states of each phone's context-independent model, and (CD) the states of each
    triphone of the table."""

    def __init__(self, src, cd):
        mdef = src.mdef
        names = [p for p in phone_plan.PHONES if all(s in mdef.ci for s, _ in phone_plan.states_of(p))]
        phone_plan.check_table(names)
        self.names = names
        self.missing = [p for p in phone_plan.PHONES if p not in names]
        self.ci_states, self.self_prob = [], []
        for p in names:
            ids, probs = borrowed_states(src, p, phone_plan.states_of(p))
            self.ci_states.append(ids)
            self.self_prob.append(probs)
        # Triphones: map position -> states, only where they differ from the centre's own model.
        self.tris = {}
        if cd and mdef.triphones:
            lookup = {}
            for wpos in 'ibes':  # word-internal first, then begin, end, single
                for (w, base, lc, rc), sen in mdef.triphones.items():
                    if w == wpos:
                        lookup.setdefault((base, lc, rc), sen)
            for c, cname in enumerate(names):
                if cname in phone_plan.CONTEXT_FREE:
                    continue
                parts = phone_plan.parts_of(cname)
                plan = phone_plan.states_of(cname)
                for l, lname in enumerate(names):
                    for r, rname in enumerate(names):
                        states = list(self.ci_states[c])
                        for gi, (part, positions) in enumerate(parts):
                            left = parts[gi - 1][0] if gi > 0 else phone_plan.left_context(lname)
                            right = parts[gi + 1][0] if gi + 1 < len(parts) else phone_plan.right_context(rname)
                            sen = lookup.get((part, left, right))
                            if sen is None:
                                continue
                            for pos in positions:
                                states[pos] = sen[plan[pos][1]]
                        if states != self.ci_states[c]:
                            self.tris[(l, c, r)] = states
        self.state_ids = sorted({s for st in self.ci_states for s in st} |
                                {s for st in self.tris.values() for s in st})
        if self.state_ids and self.state_ids[-1] >= MAX_STATE_ID:
            raise ConvertError(f'state id {self.state_ids[-1]} is not below {MAX_STATE_ID}')

    def physical(self):
        """Physical models as the writer shares them: (centre, states) -> record index; and the
        record of every map position (the centre's own model where no triphone is listed)."""
        P = len(self.names)
        records = {(c, tuple(s)): c for c, s in enumerate(self.ci_states)}
        for (l, c, r), s in sorted(self.tris.items(), key=lambda kv: (kv[0][0], kv[0][1], kv[0][2])):
            records.setdefault((c, tuple(s)), len(records))
        if len(records) >= MAX_PHYSICAL:
            raise ConvertError(f'{len(records)} physical models, the map holds fewer than {MAX_PHYSICAL}')
        entry = {}
        for (l, c, r), s in self.tris.items():
            entry[(l, c, r)] = records[(c, tuple(s))]
        return records, entry


# ---- fitting, with the cache --------------------------------------------------------------------

_worker = {}


def _fit_chunk(chunk):
    return _worker['fitter'].refit(chunk)


# The files whose code decides the fitted states (FIT_VERSION covers this file's part).
FIT_FILES = ('sphinx_model.py', 'mixture_fit.py')


def _tool_digest():
    h = hashlib.sha256()
    here = os.path.dirname(os.path.abspath(__file__))
    for name in FIT_FILES:
        with open(os.path.join(here, name), 'rb') as f:
            h.update(name.encode() + b'\0' + f.read())
    return h.hexdigest()


def _file_digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


def source_digest(src, extra=()):
    h = hashlib.sha256()
    for path in list(src.files()) + list(extra):
        with open(path, 'rb') as f:
            h.update(os.path.basename(path).encode() + b'\0' + f.read())
    return h.hexdigest()


def fit_states(args, src, state_ids, src_digest):
    """The states fitted in the engine's order at the source's scale (unit gains). The fit does not
    depend on the gains (scaling a dimension scales the samples, the floor and the fitted
    Gaussians alike), so new gains need no new fit; apply_gains scales the result."""
    settings = dict(version=FIT_VERSION, refit=not args.no_refit, K=args.components, N=args.samples,
                    iters=args.iterations, states=hashlib.sha256(np.array(state_ids, dtype=np.int64).tobytes()).hexdigest())
    key = hashlib.sha256(json.dumps(dict(settings, source=src_digest, tool=_tool_digest()),
                                    sort_keys=True).encode()).hexdigest()[:32]
    cached = os.path.join(args.cache, f'fit-{key}.npz') if args.cache else None
    if cached and os.path.exists(cached):
        try:
            with np.load(cached) as z:
                ids, count, w, mu, var, gaps = (z[k] for k in ('ids', 'count', 'w', 'mu', 'var', 'gaps'))
            out = {int(s): (w[i, :count[i]].copy(), mu[i, :count[i]].copy(), var[i, :count[i]].copy())
                   for i, s in enumerate(ids)}
            if sorted(out) != list(state_ids):
                raise ValueError('states differ from the model')
            log(args, f'states from the cache ({cached})')
            return out, list(gaps), True
        except (OSError, KeyError, ValueError) as e:
            log(args, f'cache entry unreadable, fitting again: {e}')
    fitter = mixture_fit.Fitter(src, np.ones(39), args.components, args.samples, args.iterations)
    t0 = time.time()
    if args.no_refit:
        out, gaps = fitter.direct(state_ids)
    else:
        chunks = [state_ids[i:i + fitter.batch] for i in range(0, len(state_ids), fitter.batch)]
        out, gaps = {}, []
        jobs = max(1, min(args.jobs, len(chunks)))
        _worker['fitter'] = fitter
        if jobs == 1:
            results = map(_fit_chunk, chunks)
        else:
            pool = multiprocessing.get_context('fork').Pool(jobs)
            results = pool.imap(_fit_chunk, chunks)
        done = 0
        for o, g in results:
            out.update(o)
            gaps.extend(g)
            done += len(o)
            if len(chunks) > 4:
                log(args, f'fitted {done}/{len(state_ids)} states')
        if jobs > 1:
            pool.close()
            pool.join()
    log(args, f'{len(state_ids)} states in {time.time() - t0:.1f} s')
    if cached:
        os.makedirs(args.cache, exist_ok=True)
        kmax = max(len(v[0]) for v in out.values())
        ids = np.array(sorted(out), dtype=np.int64)
        w = np.zeros((len(ids), kmax))
        mu = np.zeros((len(ids), kmax, 39))
        var = np.ones((len(ids), kmax, 39))
        count = np.zeros(len(ids), dtype=np.int64)
        for i, s in enumerate(ids):
            ws, ms, vs = out[int(s)]
            k = len(ws)
            w[i, :k], mu[i, :k], var[i, :k], count[i] = ws, ms, vs, k
        fd, tmp = tempfile.mkstemp(dir=args.cache, suffix='.npz')
        with os.fdopen(fd, 'wb') as f:
            np.savez(f, ids=ids, w=w, mu=mu, var=var, count=count, gaps=np.array(gaps))
        os.replace(tmp, cached)
    return out, gaps, False


def apply_gains(states, gains):
    return {s: (w, mu * gains, var * gains ** 2) for s, (w, mu, var) in states.items()}


# ---- the acblob desc ----------------------------------------------------------------------------

def feature_scale(states):
    """c = 1 / (4 max |mean|) per dimension, over every Gaussian of the model."""
    peak = np.zeros(39)
    for w, mu, var in states.values():
        peak = np.maximum(peak, np.abs(mu).max(axis=0))
    peak = np.where(peak > 0, peak, 1.0)
    return 1.0 / (4.0 * peak)


def write_desc(path, st, states, scale):
    fmt = lambda a: ' '.join(f'{v:.9g}' for v in a)  # noqa: E731
    with open(path, 'w') as f:
        f.write('# written by tools/acmodel\ndims 39\nshift 8\n')
        f.write('scale ' + fmt(scale) + '\n')
        for name, ids, probs in zip(st.names, st.ci_states, st.self_prob):
            f.write(f'phone {name} ' + ' '.join(f'{i} {p:.9g}' for i, p in zip(ids, probs)) + '\n')
        for s in st.state_ids:
            w, mu, var = states[s]
            if np.any(w <= 0) or np.any(var <= 0):
                raise ConvertError(f'state {s} has a Gaussian without weight or variance')
            f.write(f'state {s} ' + ' '.join(f'{wk:.9g} ' + fmt(mk) + ' ' + fmt(vk)
                                             for wk, mk, vk in zip(w, mu, var)) + '\n')
        for (l, c, r) in sorted(st.tris):
            f.write(f'tri {st.names[l]} {st.names[c]} {st.names[r]} ' + ' '.join(map(str, st.tris[(l, c, r)])) + '\n')


def write_floats(path, st, states):
    """The "phone" and "state" lines of the desc: the float mixtures before quantisation."""
    fmt = lambda a: ' '.join(f'{v:.9g}' for v in a)  # noqa: E731
    tmp = path + '.part'
    with open(tmp, 'w') as f:
        f.write('# float mixtures of tools/acmodel (engine order and scale)\n')
        for name, ids, probs in zip(st.names, st.ci_states, st.self_prob):
            f.write(f'phone {name} ' + ' '.join(f'{i} {p:.9g}' for i, p in zip(ids, probs)) + '\n')
        for s in st.state_ids:
            w, mu, var = states[s]
            f.write(f'state {s} ' + ' '.join(f'{wk:.9g} ' + fmt(mk) + ' ' + fmt(vk)
                                             for wk, mk, vk in zip(w, mu, var)) + '\n')
    os.replace(tmp, path)


def read_floats(path, st):
    """States and self-loop probabilities of a float file (write_floats' form, or what
    reestimate writes); refuses a file whose states or phones are not the model's."""
    states, probs = {}, {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            t = line.split()
            if not t or t[0].startswith('#'):
                continue
            if t[0] == 'phone':
                probs[t[1]] = (t[2::2], [float(v) for v in t[3::2]])
            elif t[0] == 'state':
                values = np.array([float(v) for v in t[2:]])
                if len(values) == 0 or len(values) % 79 != 0:
                    raise ConvertError(f'{path}:{number}: a state needs whole Gaussians of 1 + 39 + 39 values')
                g = values.reshape(-1, 79)
                states[int(t[1])] = (g[:, 0].copy(), g[:, 1:40].copy(), g[:, 40:].copy())
            else:
                raise ConvertError(f'{path}:{number}: unknown line "{t[0]}"')
    if sorted(states) != list(st.state_ids):
        raise ConvertError(f'{path}: its states are not the model\'s ({len(states)} against {len(st.state_ids)})')
    for s, (w, mu, var) in states.items():
        if not (np.all(np.isfinite(mu)) and np.all(var > 0) and np.all(w > 0)):
            raise ConvertError(f'{path}: state {s} has a Gaussian without weight or variance')
    self_prob = []
    for name, ids, old in zip(st.names, st.ci_states, st.self_prob):
        if name not in probs or [int(i) for i in probs[name][0]] != list(ids):
            raise ConvertError(f'{path}: phone {name} is missing or has other states')
        p = probs[name][1]
        if any(not (0 < v < 1) for v in p):
            raise ConvertError(f'{path}: phone {name} has a self-loop probability outside (0, 1)')
        self_prob.append(p)
    st.self_prob = self_prob
    return states


def quantisation_check(states, scale):
    """Refuses a model with a precision factor of 0 (the engine would read an infinite constant)."""
    for s, (w, mu, var) in states.items():
        u = np.round(np.minimum(np.sqrt(np.minimum(1.0 / var, 200.0)) * 64.0 / scale, 16383.0))
        if np.any(u < 1):
            raise ConvertError(f'state {s}: a precision factor rounds to 0')


def write_htk_text(path, st, states, res_name):
    """The model as a form-2 HMM-set text resource: a shared matrix per phone ("~t"), a shared
    state per state id ("~s") and an HMM per phone and per listed triphone ("~h")."""
    hmms = [(name, ids, c) for c, (name, ids) in enumerate(zip(st.names, st.ci_states))]
    hmms += [(f'{st.names[l]}-{st.names[c]}+{st.names[r]}', st.tris[(l, c, r)], c) for (l, c, r) in sorted(st.tris)]
    fmt = lambda a: ''.join(f' {v:.8e}' for v in a)  # noqa: E731
    with open(path, 'w') as f:
        f.write(f'Norvane Resource File\n[head]\nname = {res_name}\nres_type = 1\nres_type_ex = 3\n'
                f'data_size = {len(hmms)}\npacked_vector_size = 40\nvector_size = 39\n[data]\n')
        f.write('~o\n<STREAMINFO> 1 39\n<VECSIZE> 39<NULLD><MFCC_E_D_A_Z><DIAGC>\n')
        for name, probs in zip(st.names, st.self_prob):
            n = len(probs) + 2
            rows = np.zeros((n, n))
            rows[0, 1] = 1.0
            for i, p in enumerate(probs):
                rows[i + 1, i + 1], rows[i + 1, i + 2] = p, 1.0 - p
            f.write(f'~t "t_{name}"\n<TRANSP> {n}\n' + ''.join(fmt(r) + '\n' for r in rows))
        for s in st.state_ids:
            w, mu, var = states[s]
            f.write(f'~s "s{s}"\n<NUMMIXES> {len(w)}\n')
            for k, (wk, mk, vk) in enumerate(zip(w, mu, var)):
                gconst = len(vk) * np.log(2 * np.pi) + float(np.sum(np.log(vk)))
                f.write(f'<MIXTURE> {k + 1} {wk:.8e}\n<MEAN> {len(mk)}\n{fmt(mk)}\n<VARIANCE> {len(vk)}\n{fmt(vk)}\n'
                        f'<GCONST> {gconst:.8e}\n')
        for name, ids, c in hmms:
            f.write(f'~h "{name}"\n<BEGINHMM>\n<NUMSTATES> {len(ids) + 2}\n')
            for i, s in enumerate(ids):
                f.write(f'<STATE> {i + 2}\n~s "s{s}"\n')
            f.write(f'~t "t_{st.names[c]}"\n<ENDHMM>\n')


def stage(scratch, out, report_name, report):
    """Writes the report into the scratch folder, then moves every file of it into out."""
    with open(os.path.join(scratch, report_name), 'w') as f:
        json.dump(report, f, indent=1, sort_keys=True)
        f.write('\n')
    for fname in sorted(os.listdir(scratch)):
        os.replace(os.path.join(scratch, fname), os.path.join(out, fname))


def run_acblob(args, desc, out, name):
    cmd = [args.acblob, '--res', '--name', name, desc, out]
    env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')
    r = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise ConvertError(f'acblob failed: {r.stderr.strip()}')


# ---- main ---------------------------------------------------------------------------------------

def parse_args(argv):
    ap = argparse.ArgumentParser(description='Builds the English acoustic model and its lists.')
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument('--ci', action='store_true', help='context-independent model')
    mode.add_argument('--cd', action='store_true', help='context-dependent model')
    mode.add_argument('--zh-test', action='store_true',
                      help='the test-grade Chinese set (English CI states under Chinese phone names), tests only')
    ap.add_argument('--out', required=True, help='folder to stage into (the package folder)')
    ap.add_argument('--model', default=DEFAULT_MODEL)
    ap.add_argument('--dict', default=DEFAULT_DICT)
    ap.add_argument('--copyright', default=DEFAULT_COPYRIGHT)
    ap.add_argument('--acblob', default=shutil.which('acblob') or 'acblob')
    ap.add_argument('--cache', default=None, help='folder of fitted states kept between builds')
    ap.add_argument('--gains', default=None, help='39 gains from source to engine features')
    ap.add_argument('--no-refit', action='store_true', help='take single-stream states over as they are')
    ap.add_argument('--no-lists', action='store_true', help='write only the model')
    ap.add_argument('--name', default=None, help='file name of the model (default am_en_us[_ci].hmm)')
    ap.add_argument('--htk-text', action='store_true',
                    help='write the model as an HTK text resource with shared states (form 2) instead')
    ap.add_argument('--components', type=int, default=16)
    ap.add_argument('--samples', type=int, default=2000)
    ap.add_argument('--iterations', type=int, default=20)
    ap.add_argument('--jobs', type=int, default=max(1, min(6, os.cpu_count() or 1)))
    ap.add_argument('--float-out', default=None, help='also write the float mixtures to FILE')
    ap.add_argument('--from-float', default=None, help='take the states from a float file instead of fitting')
    ap.add_argument('--quiet', action='store_true')
    return ap.parse_args(argv)


class ZhStructure:
    """The test-grade Chinese set's phone table and the states each phone borrows (zh_plan)."""

    def __init__(self, src):
        zh_plan.check()
        self.names = list(zh_plan.PHONES)
        self.ci_states, self.self_prob = [], []
        for p in self.names:
            ids, probs = borrowed_states(src, p, zh_plan.states_of(p))
            self.ci_states.append(ids)
            self.self_prob.append(probs)
        self.tris = {}
        self.state_ids = sorted({s for st in self.ci_states for s in st})


def zh_error_list(st, states):
    """One line per phone: the phone, then its three nearest of its kind (initials against
    initials, finals against finals) by the symmetric divergence of their pooled states, never one
    of the same states; pauses against the other pauses."""
    pooled = {}
    for n, ids in zip(st.names, st.ci_states):
        mu, var = lists._moments(states, ids)
        mean = mu.mean(0)
        pooled[n] = (mean, (var + mu * mu).mean(0) - mean * mean)

    def divergence(a, b):
        (ma, va), (mb, vb) = pooled[a], pooled[b]
        return float(0.5 * np.sum(va / vb + vb / va - 2.0 + (ma - mb) ** 2 * (1.0 / va + 1.0 / vb)))

    model = {n: tuple(ids) for n, ids in zip(st.names, st.ci_states)}
    lines = []
    for n in st.names:
        group = [m for m in st.names if m != n and zh_plan.kind_of(m) == zh_plan.kind_of(n) and model[m] != model[n]]
        entries = []
        for m in sorted(group, key=lambda m: (divergence(n, m), m)):
            if all(model[m] != model[e] for e in entries):
                entries.append(m)
            if len(entries) == lists.NEAREST:
                break
        lines.append('|'.join([n] + entries))
    return lists.head('error_list_zh_test', 5, len(lines)) + '\n'.join(lines) + '\n'


def main_zh(args, t0):
    """The test-grade Chinese set: the English CI fit (from the cache), the states the Chinese
    phones borrow, the form-3 resource am_zh_test.hmm, its HMM list and error list."""
    src = sphinx_model.SourceModel(args.model)
    gains = mixture_fit.read_gains(args.gains) if args.gains else mixture_fit.DEFAULT_GAINS
    english = Structure(src, cd=False)
    digest = source_digest(src)
    fitted, _, from_cache = fit_states(args, src, english.state_ids, digest)
    fitted = apply_gains(fitted, gains)
    st = ZhStructure(src)
    missing = [s for s in st.state_ids if s not in fitted]
    if missing:
        raise ConvertError(f'states {missing[:5]} are not among the English model\'s')
    states = {s: fitted[s] for s in st.state_ids}
    scale = feature_scale(states)
    quantisation_check(states, scale)
    name = args.name or 'am_zh_test.hmm'
    os.makedirs(args.out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix='.acmodel-', dir=args.out)
    try:
        desc = os.path.join(scratch, 'model.desc')
        write_desc(desc, st, states, scale)
        run_acblob(args, desc, os.path.join(scratch, name), 'hmm_zh_test')
        os.remove(desc)
        with open(os.path.join(scratch, 'hmm_list_zh_test.txt'), 'w') as f:
            f.write(lists.hmm_list(st, {}).replace('name = dict_main', 'name = dict_zh_test', 1))
        with open(os.path.join(scratch, 'error_list_zh_test.txt'), 'w') as f:
            f.write(zh_error_list(st, states))
        report = dict(model=name, phones=len(st.names), states=len(st.state_ids), from_cache=from_cache,
                      size=os.path.getsize(os.path.join(scratch, name)), seconds=round(time.time() - t0, 1))
        stage(scratch, args.out, 'am_zh_test_report.json', report)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    log(args, f'{name}: {len(st.names)} phones, {len(st.state_ids)} states in {time.time() - t0:.1f} s')
    return 0


def main(argv=None):
    args = parse_args(argv)
    t0 = time.time()
    if args.zh_test:
        try:
            return main_zh(args, t0)
        except (sphinx_model.ModelError, ConvertError, lists.ListError, ValueError, OSError) as e:
            print(f'acmodel: {e}', file=sys.stderr)
            return 1
    try:
        src = sphinx_model.SourceModel(args.model)
        gains = mixture_fit.read_gains(args.gains) if args.gains else mixture_fit.DEFAULT_GAINS
        st = Structure(src, cd=args.cd)
        records, entry = st.physical()
        digest = source_digest(src)
        if args.from_float:
            states, gaps, from_cache = read_floats(args.from_float, st), [], False
        else:
            states, gaps, from_cache = fit_states(args, src, st.state_ids, digest)
            states = apply_gains(states, gains)
        if args.float_out:
            write_floats(args.float_out, st, states)
        scale = feature_scale(states)
        quantisation_check(states, scale)
        name = args.name or ('am_en_us.hmm' if args.cd else 'am_en_us_ci.hmm')
        os.makedirs(args.out, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix='.acmodel-', dir=args.out)
        try:
            if args.htk_text:
                write_htk_text(os.path.join(scratch, name), st, states, 'hmm_main' if args.cd else 'hmm_ci')
            else:
                desc = os.path.join(scratch, 'model.desc')
                write_desc(desc, st, states, scale)
                run_acblob(args, desc, os.path.join(scratch, name), 'hmm_main' if args.cd else 'hmm_ci')
                os.remove(desc)
            report = dict(model=name, source=args.model, source_digest=digest, phones=len(st.names),
                          missing_phones=st.missing, states=len(st.state_ids),
                          gaussians=int(sum(len(states[s][0]) for s in st.state_ids)),
                          triphones_listed=len(st.tris), physical_models=len(records),
                          gains=[round(float(g), 6) for g in gains], refit=not args.no_refit,
                          components=args.components, samples=args.samples, iterations=args.iterations,
                          fit_gap_median=float(np.median(gaps)) if gaps else 0.0,
                          fit_gap_p99=float(np.percentile(gaps, 99)) if gaps else 0.0,
                          precision_capped_dims=int(sum(int(np.sum(1.0 / states[s][2] > 200.0)) for s in st.state_ids)),
                          from_cache=from_cache,
                          from_float=_file_digest(args.from_float) if args.from_float else None)
            if not args.no_lists:
                report.update(lists.write_all(scratch, st, records, entry, states, args))
            report['size'] = os.path.getsize(os.path.join(scratch, name))
            report['seconds'] = round(time.time() - t0, 1)
            stage(scratch, args.out, f'{os.path.splitext(name)[0]}_report.json', report)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        log(args, f'{name}: {len(st.state_ids)} states, {len(records)} physical models, '
                  f'{report["size"]} bytes in {time.time() - t0:.1f} s')
        return 0
    except (sphinx_model.ModelError, ConvertError, lists.ListError, ValueError, OSError) as e:
        print(f'acmodel: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
