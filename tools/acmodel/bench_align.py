#!/usr/bin/python3
"""bench_align: the converted English model side by side with pocketsphinx.

  bench_align.py --refalign PATH (--model-dir DIR | --models SOURCE=DIR ...) [--cards]
                 [--frontend engine|source] [--runs 5] [--work DIR]
                 [--out FILE] [--limit N | --short] [--engine PATH] [--host PATH] [--no-refalign] [--adapted]
                 [--check ROW[@SET]:LIMITS ...] [--clips DIR]
  bench_align.py --fit-gains FILE --acfeat PATH [--work DIR]
  bench_align.py --make-clips DIR

Clips: the LibriVox utterances of pocketsphinx-testdata and 60 espeak-ng sentences (voices en-us,
en-gb, en-gb-x-rp; two rates; ten texts; a -60 dB noise floor; word start times from libespeak-ng's
word events, seeded). For each clip pocketsphinx_continuous (the sentence as a JSGF grammar,
"-time yes") and refalign (CI and CD models, whichever are in --model-dir) give word boundaries:

- word boundaries against pocketsphinx (CI, CD): median, share within 20 ms and 50 ms;
- against the espeak-ng truth: our median beside pocketsphinx's;
- GOP: Pearson r of refalign's phone GOPs against an exact scorer of the source model (product of
  stream mixtures, the phone's context-independent states) on the source front end's features
  over the same segments; refalign's GOP on its path and on the phone's own CI model;
- 40 one-phone substitutions (minimal pairs spoken by espeak-ng, aligned to the intended word):
  the share whose substituted phone scores lower than when spoken right;
- cost: median of --runs of GNU time "%e %M" for both programs, refalign's load time and the
  resident memory the load adds.

--frontend engine (the default) has refalign compute the engine's MFCC features from the
recording (--wav); --frontend source feeds it the source front end's cepstra (sphinx_fe with the
model's feat.params) with the engine's mean normalisation and regressions, to tell the front
ends' share of a difference from the model's. Prints one Markdown table (and writes it to --out).

--engine adds the engine's own streaming forced alignment (fa_align_bench: the decoding module's
"on_1st_fa" over a paper of the text module, same command line and output as refalign) with each
model, as the rows "engine CI" / "engine CD": word boundaries and cost only (it gives no GOP).
--host adds the same alignment on the client's road (evalhost_align_bench: the staged EvalHost
gets "domark" of an enciphered paper whose vocabulary element carries the words' readings, the
engine home's shipped chain [textproc, speechproc, decinvoke with "on_1st_fa", ...] runs, and the
words come from its label file "on_1st_fa_fa_1st.mlf"), as the row "host CI" (or "host CD" when
the home's "hmm_main" is the context-dependent model); its cost columns are EvalHost's own
process (GNU time around the host, start to exit around the one "domark"), and the medians of
the host's start ("callback") and "domark"-to-"resultmark" spans follow the table. --host-batch
aligns all clips in one host process instead (one start, one "domark" after the other; no cost
figures), which keeps the short form's check quick.
--models SOURCE=DIR (repeatable) gives refalign's rows per model source instead ("converted CI",
"reestimated CI", ... for the models in each DIR), --cards adds the cards recordings of
pocketsphinx-testdata (real speech, like LibriVox), and a second table gives each row per clip set
(LibriVox, cards, espeak-ng) with its own GOP r; "--check ROW@SET:..." checks one set's boundaries.
--adapted adds each refalign row again with the model adapted to the utterance by the engine's
adaptation (refalign --mllr global: align, estimate the MLLR transform from the utterance's own aligned
speech, align again). --no-refalign leaves refalign's rows out. --short takes the first LibriVox utterance and the first
six espeak-ng sentences (one text, three voices, two rates). --check "ROW:M,S20,S50,T" (repeatable) exits 1
(after the table) unless row ROW has a median of at most M ms against pocketsphinx, at least S20
and S50 (fractions) within 20 and 50 ms, and an espeak-truth median at most T ms above
pocketsphinx's; it prints "check: passed" or "check: failed" with the figures.

--make-clips DIR writes the espeak-ng clips (WAV files and clips.json with their words and truth)
into DIR once, keyed by this file's clip code and the synthesiser's version (the build does it:
target espeak_fixtures); --clips DIR reads them from there instead of speaking them again.

--fit-gains fits the 39 per-dimension gains from the source front end's features to the engine's
(acfeat, the engine's features of a recording) by least squares over the same clips and writes
them for acmodel.py --gains (tools/acmodel/gains.txt).
"""
import argparse
import ctypes
import hashlib
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import phone_plan  # noqa: E402
import sphinx_model  # noqa: E402

PS_MODEL = '/usr/share/pocketsphinx/model/en-us'
LIBRIVOX = '/usr/share/pocketsphinx/test/data/librivox'
CARDS = '/usr/share/pocketsphinx/test/data/cards'
TEXTS = [
    'the quick brown fox jumps over the lazy dog',
    'she sells sea shells by the sea shore',
    'my teacher reads a story to the class every morning',
    'we went to the park after school yesterday',
    'please open your books and turn to page twelve',
    'the weather is cold so wear a warm coat',
    'he likes to play football with his friends',
    'there are three apples on the kitchen table',
    'can you tell me the way to the library',
    'reading english every day makes it easier',
]
VOICES = ['en-us', 'en-gb', 'en-gb-x-rp']
RATES = [150, 190]
PAIRS = [('bat', 'bet'), ('ship', 'sheep'), ('think', 'sink'), ('very', 'berry'), ('light', 'right'),
         ('thin', 'fin'), ('then', 'den'), ('van', 'ban'), ('full', 'fool'), ('cat', 'cut'),
         ('pin', 'pen'), ('wet', 'vet'), ('sit', 'seat'), ('lead', 'read'), ('they', 'day'),
         ('three', 'tree'), ('hat', 'hot'), ('sing', 'sin'), ('bad', 'bed'), ('live', 'leave')]


# ---- speech --------------------------------------------------------------------------------------

class Espeak:
    """libespeak-ng in synchronous mode: samples and word start times (ms)."""
    EVENT_WORD, EVENT_END, EVENT_TERM = 1, 5, 0

    class Event(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('unique_identifier', ctypes.c_uint), ('text_position', ctypes.c_int),
                    ('length', ctypes.c_int), ('audio_position', ctypes.c_int), ('sample', ctypes.c_int),
                    ('user_data', ctypes.c_void_p), ('id', ctypes.c_char * 8)]

    def __init__(self):
        self.lib = ctypes.CDLL('libespeak-ng.so.1')
        self.rate = self.lib.espeak_Initialize(2, 0, None, 0)  # synchronous
        if self.rate <= 0:
            raise RuntimeError('espeak-ng did not start')
        self.lib.espeak_Info.restype = ctypes.c_char_p
        self.version = self.lib.espeak_Info(None).decode()
        self.CB = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                                   ctypes.POINTER(self.Event))
        self.samples, self.words = [], []
        self.cb = self.CB(self._callback)
        self.lib.espeak_SetSynthCallback(self.cb)

    def _callback(self, wav, n, events):
        if n > 0:
            self.samples.append(np.ctypeslib.as_array(wav, shape=(n,)).copy())
        i = 0
        while events[i].type != self.EVENT_TERM:
            if events[i].type == self.EVENT_WORD:
                self.words.append(events[i].audio_position)
            i += 1
        return 0

    def say(self, text, voice, rate):
        self.samples, self.words = [], []
        self.lib.espeak_SetVoiceByName(voice.encode())
        self.lib.espeak_SetParameter(1, rate, 0)
        b = text.encode() + b'\0'
        self.lib.espeak_Synth(b, len(b), 0, 1, 0, 0x1000, None, None)
        self.lib.espeak_Synchronize()
        audio = np.concatenate(self.samples) if self.samples else np.zeros(0, np.int16)
        return audio.astype(np.float64), self.rate, [w / 1000.0 for w in self.words]


def resample(x, rate, to=16000):
    n = int(round(len(x) * to / rate))
    spectrum = np.fft.rfft(x)
    keep = n // 2 + 1
    out = np.zeros(keep, dtype=complex)
    out[:min(keep, len(spectrum))] = spectrum[:min(keep, len(spectrum))]
    return np.fft.irfft(out, n) * (n / len(x))


def write_wav(path, x, seed):
    rng = np.random.default_rng(seed)
    x = x + rng.standard_normal(len(x)) * 32767 * 10 ** (-60 / 20)  # -60 dB noise floor
    pad = np.zeros(int(0.3 * 16000)) + rng.standard_normal(int(0.3 * 16000)) * 32767 * 10 ** (-60 / 20)
    x = np.concatenate([pad, x, pad])
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(16000)
        w.writeframes(np.clip(np.round(x), -32768, 32767).astype('<i2').tobytes())
    return 0.3


def transcribed_clips(folder, listing, clip_set):
    """The real recordings of a pocketsphinx-testdata folder with their transcription."""
    out = []
    with open(os.path.join(folder, listing)) as f:
        for line in f:
            m = re.match(r'<s>(.*)</s>\s*\((\S+)\)', line.strip())
            if m:
                out.append(dict(name=m.group(2), wav=os.path.join(folder, m.group(2) + '.wav'),
                                words=m.group(1).split(), truth=None, set=clip_set))
    return out


def librivox_clips():
    return transcribed_clips(LIBRIVOX, 'transcription', 'librivox')


def cards_clips():
    return transcribed_clips(CARDS, 'cards.transcription', 'cards')


def espeak_clips(work, espeak):
    """The 60 espeak-ng sentences, spoken in a fixed order (espeak-ng's samples depend on what it
    spoke before in the process), written into work."""
    out = []
    seed = 0
    for text in TEXTS:
        for voice in VOICES:
            for rate in RATES:
                seed += 1
                x, r, starts = espeak.say(text, voice, rate)
                path = os.path.join(work, f'es{seed:02d}.wav')
                lead = write_wav(path, resample(x, r), seed)
                out.append(dict(name=f'es{seed:02d}-{voice}-{rate}', wav=path, words=text.split(),
                                truth=[lead + s for s in starts], set='espeak'))
    return out


def clips_key(espeak):
    """What the espeak-ng clips are made from: this file's clip code and sentences, and the
    synthesiser's version."""
    with open(os.path.abspath(__file__), 'rb') as f:
        source = f.read()
    made_from = source[source.index(b'PS_MODEL = '):source.index(b'# ---- the programs')]
    return hashlib.sha256(made_from + espeak.version.encode()).hexdigest()


def make_clips(folder):
    """Writes the espeak-ng clips into folder with clips.json (names, files, words, truth) once;
    a folder whose key is that of this file and synthesiser is left as it is."""
    espeak = Espeak()
    key = clips_key(espeak)
    key_path = os.path.join(folder, 'key')
    if os.path.exists(key_path) and open(key_path).read().strip() == key:
        os.utime(key_path)
        return 0
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(key_path):
        os.remove(key_path)
    made = espeak_clips(folder, espeak)
    for c in made:
        c['wav'] = os.path.basename(c['wav'])
    with open(os.path.join(folder, 'clips.json'), 'w') as f:
        json.dump(made, f, indent=1)
    with open(key_path, 'w') as f:
        f.write(key + '\n')
    return 0


def read_clips(folder):
    """The clips make_clips wrote."""
    with open(os.path.join(folder, 'clips.json')) as f:
        made = json.load(f)
    for c in made:
        c['wav'] = os.path.join(folder, c['wav'])
        c.setdefault('set', 'espeak')
    return made


# ---- the programs ------------------------------------------------------------------------------

def timed(cmd, runs):
    """Output of the last run, median seconds and median peak KiB over the runs (GNU time)."""
    secs, kib, out = [], [], ''
    for _ in range(runs):
        r = subprocess.run(['/usr/bin/time', '-f', '%e %M'] + cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError(f'{cmd[0]} failed: {r.stderr[-400:]}')
        e, m = r.stderr.strip().splitlines()[-1].split()
        secs.append(float(e))
        kib.append(int(m))
        out = r.stdout
    return out, statistics.median(secs), statistics.median(kib)


def pocketsphinx(clip, work, runs):
    gram = os.path.join(work, clip['name'] + '.gram')
    with open(gram, 'w') as f:
        f.write('#JSGF V1.0;\ngrammar s;\npublic <s> = ' + ' '.join(clip['words']) + ' ;\n')
    out, s, m = timed(['pocketsphinx_continuous', '-infile', clip['wav'], '-hmm', f'{PS_MODEL}/en-us',
                       '-dict', f'{PS_MODEL}/cmudict-en-us.dict', '-jsgf', gram, '-time', 'yes',
                       '-logfn', '/dev/null'], runs)
    words = []
    for line in out.splitlines():
        t = line.split()
        if len(t) == 4 and not t[0].startswith('<') and t[0] not in ('(NULL)', '[NOISE]'):
            try:
                # pocketsphinx prints the start of its last frame; +10 ms is where the word ends
                words.append((re.sub(r'\(\d+\)$', '', t[0]), float(t[1]), float(t[2]) + 0.01))
            except ValueError:
                pass
    return words, s, m


def sphinx_fe(clip, work):
    """The source front end's cepstra of a clip (sphinx_fe with the model's feat.params)."""
    path = os.path.join(work, clip['name'] + '.mfc')
    params = sphinx_model.read_feat_params(f'{PS_MODEL}/en-us/feat.params')
    cmd = ['sphinx_fe', '-i', clip['wav'], '-o', path, '-mswav', 'yes', '-samprate', '16000']
    for k in ('lowerf', 'upperf', 'nfilt', 'transform', 'lifter'):
        cmd += [f'-{k}', params[k]]
    subprocess.run(cmd, check=True, capture_output=True)
    return path


def features(clip, work, frontend):
    """refalign's feature arguments and the source cepstra (for the exact scorer)."""
    mfc = sphinx_fe(clip, work)
    if frontend == 'engine':
        return ['--wav', clip['wav']], mfc
    return ['--cepstra', mfc], mfc


def refalign(clip, model, dict_path, feats, exe, runs, extra=()):
    out, s, m = timed([exe, '--model', model, '--dict', dict_path, *feats, '--text', ' '.join(clip['words']),
                       *extra], runs)
    words, phones, load, rss = [], [], 0.0, 0.0
    for line in out.splitlines():
        t = line.split()
        if t[0] == 'load':
            load = float(t[1])
        elif t[0] == 'rss':
            rss = (int(t[2]) - int(t[1])) / 1024.0
        elif t[0] == 'word':
            words.append((t[1], float(t[2]), float(t[3])))
        elif t[0] == 'phone':
            phones.append((t[1], float(t[2]), float(t[3]), float(t[4]), float(t[5])))
    return words, phones, s, m, (load, rss)


def host_batch(all_clips, dict_path, exe, work):
    """evalhost_align_bench --batch over all clips in one host: {clip name: (words, phones)}."""
    listing = os.path.join(work, 'host.batch')
    with open(listing, 'w') as f:
        for clip in all_clips:
            f.write(clip['wav'] + '\t' + ' '.join(clip['words']) + '\n')
    r = subprocess.run([exe, '--dict', dict_path, '--batch', listing], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f'{exe} failed: {r.stderr[-2000:]}')
    out, current = {}, None
    for line in r.stdout.splitlines():
        t = line.split()
        if t[0] == 'clip':
            current = all_clips[int(t[1])]['name']
            out[current] = ([], [])
        elif t[0] == 'word':
            out[current][0].append((t[1], float(t[2]), float(t[3])))
        elif t[0] == 'phone':
            out[current][1].append((t[1], float(t[2]), float(t[3]), float(t[4]), float(t[5])))
    return out


def host_align(clip, dict_path, exe, runs, work):
    """evalhost_align_bench over a clip: words and phones of the last run, medians of EvalHost's
    own seconds and peak KiB (GNU time around the host), of its start and of its "domark" span."""
    secs, kib, spans, out = [], [], [], ''
    timing = os.path.join(work, 'host.time')
    for _ in range(runs):
        r = subprocess.run([exe, '--dict', dict_path, '--wav', clip['wav'], '--text', ' '.join(clip['words']),
                            '--time', timing], capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError(f'{exe} failed: {r.stderr[-2000:]}')
        with open(timing) as f:
            e, m = f.read().strip().splitlines()[-1].split()
        secs.append(float(e))
        kib.append(int(m))
        out = r.stdout
    words, phones = [], []
    for line in out.splitlines():
        t = line.split()
        if t[0] == 'word':
            words.append((t[1], float(t[2]), float(t[3])))
        elif t[0] == 'phone':
            phones.append((t[1], float(t[2]), float(t[3]), float(t[4]), float(t[5])))
        elif t[0] == 'host':
            spans.append((float(t[1]), float(t[2])))
    return words, phones, statistics.median(secs), statistics.median(kib), spans


# ---- the exact source scorer -----------------------------------------------------------------------

def source_features(mfc):
    data = open(mfc, 'rb').read()
    c = np.frombuffer(data, dtype='<f4', offset=4).reshape(-1, 13).astype(np.float64)
    c = c - c.mean(axis=0)
    T = len(c)
    at = lambda k: c[np.clip(np.arange(T) + k, 0, T - 1)]  # noqa: E731
    d = at(2) - at(-2)
    dd = (at(3) - at(-1)) - (at(1) - at(-3))
    return [c, d, dd]


def source_scores(src, feats, senones):
    """Per frame and senone: sum over streams of the log mixture density."""
    out = np.zeros((len(feats[0]), len(senones)))
    for j, s in enumerate(senones):
        cb = src.codebook(s)
        for f, x in enumerate(feats):
            mu, var, w = src.means[f][cb], src.vars[f][cb], src.weights[s, f]
            with np.errstate(divide='ignore'):
                lw = np.log(w)
            ll = -0.5 * (((x[:, None, :] - mu[None]) ** 2 / var[None]).sum(-1) + np.log(var).sum(-1)[None] +
                         x.shape[1] * math.log(2 * math.pi)) + lw[None]
            m = ll.max(1, keepdims=True)
            out[:, j] += (m + np.log(np.exp(ll - m).sum(1, keepdims=True)))[:, 0]
    return out


def source_gops(src, mfc, phones):
    """(ours on the path, ours on the phone's CI model, source) GOPs of the text's phones."""
    feats = source_features(mfc)
    ci = list(range(len(src.mdef.ci) * 3))
    scores = source_scores(src, feats, ci)
    best = scores.max(1)
    gops = []
    for name, start, end, gop, gop_ci in phones:
        if name in phone_plan.CONTEXT_FREE:
            continue
        sen = [src.mdef.ci_senones[src.mdef.index(s)][k] for s, k in phone_plan.states_of(name)]
        a, b = int(round(start * 100)), min(int(round(end * 100)), len(best))
        if b <= a:
            continue
        gops.append((gop, gop_ci, float(np.mean(scores[a:b][:, sen].max(1) - best[a:b]))))
    return gops


# ---- the gains ----------------------------------------------------------------------------------

def fit_gains(all_clips, work, acfeat):
    """Per engine dimension, the least-squares gain g minimising sum (engine - g source)^2 over the
    frames of every clip (source features in the engine's order; three frames off each end, where
    the two regressions replicate different edges). Also each dimension's correlation."""
    import mixture_fit
    num, den, ee = np.zeros(39), np.zeros(39), np.zeros(39)
    for clip in all_clips:
        mfc = sphinx_fe(clip, work)
        f39 = os.path.join(work, clip['name'] + '.f39')
        subprocess.run([acfeat, clip['wav'], f39], check=True)
        eng = np.fromfile(f39, dtype='<f4').reshape(-1, 39).astype(np.float64)
        srcf = np.concatenate(source_features(mfc), axis=1)[:, mixture_fit.PERM]
        T = min(len(eng), len(srcf))
        e, x = eng[3:T - 3], srcf[3:T - 3]
        num += (e * x).sum(0)
        den += (x * x).sum(0)
        ee += (e * e).sum(0)
    gains = num / den
    corr = num / np.sqrt(den * ee)
    return gains, corr


# ---- comparison ----------------------------------------------------------------------------------

def boundary_errors(ours, ref):
    """|start| and |end| differences of words matched in order (same word names)."""
    errs, j = [], 0
    for w, s, e in ours:
        while j < len(ref) and ref[j][0] != w:
            j += 1
        if j == len(ref):
            break
        errs += [abs(s - ref[j][1]), abs(e - ref[j][2])]
        j += 1
    return errs


def start_errors(ours, truth):
    return [abs(w[1] - t) for w, t in zip(ours, truth)]


def share(errs, limit):
    return sum(e <= limit + 1e-9 for e in errs) / len(errs) if errs else float('nan')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--refalign', default=None)
    ap.add_argument('--engine', default=None, help="the engine's aligner (fa_align_bench)")
    ap.add_argument('--host', default=None, help='the alignment through the staged EvalHost (evalhost_align_bench)')
    ap.add_argument('--host-batch', action='store_true', help='all clips in one host process (no cost figures)')
    ap.add_argument('--no-refalign', action='store_true')
    ap.add_argument('--adapted', action='store_true',
                    help='each refalign row again with the model adapted to the utterance (refalign --mllr global)')
    ap.add_argument('--model-dir', default=None, help='staged data/en (models and trellis_dict.txt)')
    ap.add_argument('--models', action='append', default=[], metavar='SOURCE=DIR',
                    help='refalign rows "SOURCE CI" / "SOURCE CD" for the models in DIR (repeatable)')
    ap.add_argument('--cards', action='store_true', help="also the cards recordings of pocketsphinx-testdata")
    ap.add_argument('--frontend', choices=['engine', 'source'], default='engine')
    ap.add_argument('--acfeat', default=None, help='the engine feature dumper (for --fit-gains)')
    ap.add_argument('--fit-gains', default=None, metavar='FILE',
                    help='fit the source-to-engine gains on the clips, write them to FILE and stop')
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--work', default=None)
    ap.add_argument('--out', default=None)
    ap.add_argument('--limit', type=int, default=0, help='only the first N clips and N substitution pairs (a quick look)')
    ap.add_argument('--short', action='store_true', help='1 LibriVox utterance and 6 espeak-ng sentences')
    ap.add_argument('--check', action='append', default=[], help='ROW:median_ms,share20,share50,truth_extra_ms')
    ap.add_argument('--clips', default=None, metavar='DIR', help='the espeak-ng clips --make-clips wrote')
    ap.add_argument('--make-clips', default=None, metavar='DIR', help='write the espeak-ng clips into DIR (alone)')
    if len(sys.argv) == 3 and sys.argv[1] == '--make-clips':
        return make_clips(sys.argv[2])
    args = ap.parse_args()
    args.models = [tuple(m.split('=', 1)) for m in args.models]
    if any(len(m) != 2 for m in args.models):
        ap.error('--models takes SOURCE=DIR')
    if not args.model_dir:
        if not args.models:
            ap.error('--model-dir or --models is needed')
        args.model_dir = args.models[0][1]
    if args.fit_gains and not args.acfeat:
        ap.error('--fit-gains needs --acfeat')
    if not args.refalign and not (args.no_refalign and (args.engine or args.host)):
        ap.error('--refalign is needed unless --engine or --host with --no-refalign')
    work = args.work or tempfile.mkdtemp(prefix='bench-align-')
    os.makedirs(work, exist_ok=True)
    try:
        return run(args, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def run(args, work):
    espeak = None if args.clips else Espeak()
    src = sphinx_model.SourceModel(f'{PS_MODEL}/en-us')
    dict_path = os.path.join(args.model_dir, 'trellis_dict.txt')
    def in_dir(folder, prefix=''):
        return [(prefix + n, os.path.join(folder, f)) for n, f in (('CI', 'am_en_us_ci.hmm'), ('CD', 'am_en_us.hmm'))
                if os.path.exists(os.path.join(folder, f))]
    found = in_dir(args.model_dir)
    if args.no_refalign:
        models = []
    elif args.models:
        models = [m for source, folder in args.models for m in in_dir(folder, source + ' ')]
    else:
        models = list(found)
    if args.adapted:  # each refalign row again with the model adapted to the utterance (--mllr global)
        models += [(n + ' adapted', path) for n, path in list(models)]
    if args.engine:
        models += [('engine ' + n, path) for n, path in found]
    if args.host:  # the home's "hmm_main": the CD model when the build made it
        models += [('host ' + found[-1][0], found[-1][1])] if found else []
    host_spans = []
    exe_of = lambda n: args.engine if n.startswith('engine') else args.refalign  # noqa: E731
    res = {n: dict(vs_ps=[], vs_truth=[], ours_gop=[], ours_gop_ci=[], src_gop=[], sec=[], kib=[], load=[], rss=[],
                   sets={}) for n, _ in models}
    ps_truth, ps_sec, ps_kib = [], [], []
    all_clips = librivox_clips() + (cards_clips() if args.cards else []) + \
        (read_clips(args.clips) if args.clips else espeak_clips(work, espeak))
    if args.limit:
        all_clips = all_clips[:args.limit] + [c for c in all_clips if c['truth']][:args.limit]
    elif args.short:
        all_clips = [c for c in all_clips if not c['truth']][:1] + [c for c in all_clips if c['truth']][:6]
    if args.fit_gains:
        gains, corr = fit_gains(all_clips, work, args.acfeat)
        with open(args.fit_gains, 'w') as f:  # acmodel.py --gains reads 39 numbers
            f.write('\n'.join(f'{g:.6f}' for g in gains) + '\n')
        print('gains ' + ' '.join(f'{g:.4f}' for g in gains))
        print('r     ' + ' '.join(f'{c:.3f}' for c in corr))
        return 0
    batch = host_batch(all_clips, dict_path, args.host, work) if args.host and args.host_batch else None
    for clip in all_clips:
        ps_words, s, m = pocketsphinx(clip, work, args.runs)
        ps_sec.append(s)
        ps_kib.append(m)
        if clip['truth']:
            ps_truth += start_errors(ps_words, clip['truth'])
        feats, mfc = features(clip, work, args.frontend)
        for n, path in models:
            if n.startswith('host') and batch is not None:
                (words, phones), s, m, spans = batch[clip['name']], float('nan'), float('nan'), []
                load, rss = float('nan'), float('nan')
            elif n.startswith('host'):
                words, phones, s, m, spans = host_align(clip, dict_path, args.host, args.runs, work)
                host_spans += spans
                load, rss = float('nan'), float('nan')
            else:
                extra = ('--mllr', 'global') if n.endswith(' adapted') else ()
                words, phones, s, m, (load, rss) = refalign(clip, path, dict_path, feats, exe_of(n), args.runs, extra)
            r = res[n]
            per_set = r['sets'].setdefault(clip['set'], dict(vs_ps=[], vs_truth=[], ours_gop=[], src_gop=[]))
            errs = boundary_errors(words, ps_words)
            r['vs_ps'] += errs
            per_set['vs_ps'] += errs
            if clip['truth']:
                r['vs_truth'] += start_errors(words, clip['truth'])
                per_set['vs_truth'] += start_errors(words, clip['truth'])
            r['sec'].append(s)
            r['kib'].append(m)
            r['load'].append(load)
            r['rss'].append(rss)
            if n.startswith('engine') or n.startswith('host'):
                continue  # no GOP
            for ours, ours_ci, theirs in source_gops(src, mfc, phones):
                r['ours_gop'].append(ours)
                r['ours_gop_ci'].append(ours_ci)
                r['src_gop'].append(theirs)
                per_set['ours_gop'].append(ours_ci)
                per_set['src_gop'].append(theirs)
    # Substitutions: the intended word, spoken right and spoken as its pair.
    subs = {n: [] for n, _ in models}
    gop_models = [(n, path) for n, path in models if not n.startswith(('engine', 'host'))]
    pairs = list(enumerate(PAIRS * 2))
    if not gop_models or args.short:
        pairs = []
    if pairs and espeak is None:
        espeak = Espeak()
    for k, (word, other) in (pairs[:args.limit] if args.limit else pairs):
        voice = VOICES[k // len(PAIRS)]
        spoken = {}
        for w in (word, other):
            x, r_, _ = espeak.say(w, voice, 160)
            clip = dict(name=f'sub{k:02d}-{w}', words=[word], truth=None, wav=os.path.join(work, f'sub{k:02d}-{w}.wav'))
            write_wav(clip['wav'], resample(x, r_), 1000 + k)
            spoken[w] = (clip, features(clip, work, args.frontend)[0])
        for n, path in gop_models:
            g = {}
            for w, (clip, feats) in spoken.items():
                extra = ('--mllr', 'global') if n.endswith(' adapted') else ()
                _, phones, *_ = refalign(clip, path, dict_path, feats, args.refalign, 1, extra)
                g[w] = min((p[3] for p in phones if p[0] not in phone_plan.CONTEXT_FREE), default=0.0)
            subs[n].append(g[other] < g[word])

    ms = lambda v: f'{1000 * statistics.median(v):.0f} ms' if v else 'n/a'  # noqa: E731
    pct = lambda v: f'{100 * v:.0f} %' if v == v else 'n/a'  # noqa: E731
    rows = ['| model | vs pocketsphinx: median, <= 20 ms, <= 50 ms | vs espeak truth: ours / pocketsphinx |'
            ' GOP r: path / CI model | substitutions lower | refalign s, MiB (median) | load ms, +MiB | pocketsphinx s, MiB |',
            '|---|---|---|---|---|---|---|---|']
    for n, _ in models:
        r = res[n]
        corr = lambda a: float(np.corrcoef(a, r['src_gop'])[0, 1]) if len(a) > 2 else float('nan')  # noqa: E731
        sub = f'{pct(sum(subs[n]) / len(subs[n]))}' if subs[n] else 'n/a'
        gop = f'{corr(r["ours_gop"]):.3f} / {corr(r["ours_gop_ci"]):.3f}' if r['src_gop'] else 'n/a'
        load = 'n/a' if n.startswith('host') else f'{statistics.median(r["load"]):.1f}, {statistics.median(r["rss"]):.1f}'
        rows.append(f'| {n} | {ms(r["vs_ps"])}, {pct(share(r["vs_ps"], 0.02))}, {pct(share(r["vs_ps"], 0.05))} | '
                    f'{ms(r["vs_truth"])} / {ms(ps_truth)} | {gop} | {sub} | '
                    f'{statistics.median(r["sec"]):.3f}, {statistics.median(r["kib"]) / 1024:.1f} | '
                    f'{load} | '
                    f'{statistics.median(ps_sec):.3f}, {statistics.median(ps_kib) / 1024:.1f} |')
    table = '\n'.join(rows) + f'\n\nFront end: {args.frontend}; {len(res[models[0][0]]["vs_ps"]) // 2 if models else 0} ' \
                              f'words compared with pocketsphinx; runs per clip: {args.runs}.\n'
    set_rows = []
    for n, _ in models:
        for name in ('librivox', 'cards', 'espeak'):
            v = res[n]['sets'].get(name)
            if not v:
                continue
            r_ = float(np.corrcoef(v['ours_gop'], v['src_gop'])[0, 1]) if len(v['ours_gop']) > 2 else float('nan')
            truth = f'{ms(v["vs_truth"])}' if v['vs_truth'] else 'n/a'
            set_rows.append(f'| {n} | {name} | {len(v["vs_ps"])} | {ms(v["vs_ps"])}, {pct(share(v["vs_ps"], 0.02))}, '
                            f'{pct(share(v["vs_ps"], 0.05))} | {truth} | {r_:.3f} |')
    if set_rows:
        table += ('\n| model | clips | boundaries | vs pocketsphinx: median, <= 20 ms, <= 50 ms | vs espeak truth |'
                  ' GOP r (CI model) |\n|---|---|---|---|---|---|\n' + '\n'.join(set_rows) + '\n')
    if host_spans:
        table += (f'Host spans (median over clips and runs): EvalHost start to "callback" '
                  f'{statistics.median(s for s, _ in host_spans):.0f} ms, "domark" to "resultmark" '
                  f'{statistics.median(m for _, m in host_spans):.0f} ms.\n')
    print(table)
    if args.out:
        with open(args.out, 'w') as f:
            f.write(table)
    with open(os.path.join(work, 'bench.json'), 'w') as f:
        json.dump(dict(res=res, ps_truth=ps_truth, subs=subs), f)
    failed = False
    for check in args.check:
        row, limits = check.split(':')
        m, s20, s50, extra = (float(v) for v in limits.split(','))
        r = res[row.split('@')[0]]
        if '@' in row:  # ROW@SET: that clip set's boundaries only
            r = dict(r['sets'][row.split('@')[1]])
            r['vs_truth'] = r['vs_truth'] or [statistics.median(ps_truth) if ps_truth else 0.0]
        got = (1000 * statistics.median(r['vs_ps']), share(r['vs_ps'], 0.02), share(r['vs_ps'], 0.05),
               1000 * (statistics.median(r['vs_truth']) - statistics.median(ps_truth)))
        ok = got[0] <= m + 1e-6 and got[1] >= s20 - 1e-9 and got[2] >= s50 - 1e-9 and got[3] <= extra + 1e-6
        failed = failed or not ok
        print(f'check: {"passed" if ok else "failed"} ({row}: median {got[0]:.0f} ms <= {m:.0f}, '
              f'{100 * got[1]:.0f} % >= {100 * s20:.0f} % within 20 ms, {100 * got[2]:.0f} % >= {100 * s50:.0f} % '
              f'within 50 ms, truth {got[3]:+.0f} ms <= {extra:+.0f})')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
