#!/usr/bin/python3
"""synthcorpus: the transcribed training speech of the English acoustic model's re-estimation,
made from espeak-ng's own English formant voices.

  synthcorpus.py --cache DIR --acfeat PATH --lmsample PATH (--hours H | --utterances N)
                 [--jobs 4] [--seed N] [--quiet]
  synthcorpus.py --check MANIFEST

Texts: sentences of 6-20 words drawn from pocketsphinx-en-us's general language model (lmsample),
words limited to the pronunciation dictionary, then picked greedily for the source model's
context-dependent states (each state reachable through the dictionary's words seen at least five
times where the texts allow), the rest in drawing order. No sentence shares four words in a row
with the texts the measurements and the tests speak or read (exclusion_texts): the tool fails when
one would.

Speech: each utterance by a synthesiser initialised afresh in a process of its own (espeak-ng's
output depends on what it spoke before), voice one of espeak-ng's English formant voices (gmw/)
with a variant, rate 110-200 words a minute, pitch 25-75, pitch range 20-80; then, by a recipe
recorded per utterance, sox's speed (0.9, 1.0, 1.1), room reverb and telephone band and, added
here, white, pink or brown noise at 10-40 dB SNR and a gain of +-6 dB (a share stays clean);
16 kHz mono with 0.3 s of lead and tail. Labels: the phones espeak-ng spoke (its phoneme events,
mapped by espeak_phones.txt; an utterance with a mnemonic the file lacks is dropped and counted)
grouped by its word events. The engine's features of each recording (acfeat) are kept, the audio
is not.

Everything goes into DIR/corpus-<key>/, the key a digest of the packages' versions, this tool's
files, the exclusion texts, the front end's output on a fixed signal and the size: manifest.json
labels.tsv (a line per utterance: id, split, feature file, and its word groups "words phone ..."
separated by ";") and feats/<id>.f39. A folder that is complete is used as it is. --check runs the separation
checks on a manifest and exits 1 when one fails.
"""
import argparse
import ctypes
import glob
import hashlib
import heapq
import json
import math
import multiprocessing
import os
import pickle
import re
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sphinx_model  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
PS_MODEL = '/usr/share/pocketsphinx/model/en-us'
TESTDATA = '/usr/share/pocketsphinx/test'
ESPEAK_DATA = '/usr/lib/x86_64-linux-gnu/espeak-ng-data'
FORMAT = 1  # raise when the files written change for the same inputs
PACKAGES = ('espeak-ng-data', 'libespeak-ng1', 'sox', 'pocketsphinx-en-us', 'libsphinxbase3')
# espeak-ng's English formant voices (file names under lang/gmw/, as SetVoiceByName takes them)
# and the variants they are spoken with ("" the voice's own).
VOICES = ('en-us', 'en', 'en-gb-x-rp', 'en-gb-scotland', 'en-gb-x-gbclan', 'en-gb-x-gbcwmd', 'en-029')
VARIANTS = ('', 'm1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7', 'f1', 'f2', 'f3', 'f4', 'f5', 'klatt', 'klatt2',
            'klatt3', 'croak')
MIN_WORDS, MAX_WORDS = 6, 20
COVER = 5            # occurrences per context-dependent state the greedy pick aims at
HELD_OUT = 10        # one text in ten (by its digest) is held out
LEAD = 0.3           # seconds of lead and tail
EVENT_WORD, EVENT_PHONEME = 1, 7


class CorpusError(Exception):
    pass


def log(args, text):
    if not getattr(args, 'quiet', False):
        print(f'synthcorpus: {text}', file=sys.stderr, flush=True)


def words_of(text):
    return re.findall(r"[a-z']+", text.lower())


def fourgrams(words):
    return {tuple(words[i:i + 4]) for i in range(len(words) - 3)}


# ---- the texts the corpus must not share ---------------------------------------------------------

def exclusion_texts():
    """(source, text) of every sentence the measurements and tests speak or read: bench_align's
    espeak-ng sentences and substitution words, the LibriVox and cards transcriptions of
    pocketsphinx-testdata, the score fitter's sentences, and the fixtures' texts (the espeak-ng
    lists of tools/espeakset, the paper fixtures of tools/paperfixture)."""
    out = []
    import bench_align
    out += [('bench_align', t) for t in bench_align.TEXTS]
    out += [('bench_align', ' '.join(p)) for p in bench_align.PAIRS]
    for path in (f'{TESTDATA}/data/librivox/transcription', f'{TESTDATA}/data/cards/cards.transcription'):
        with open(path) as f:
            for line in f:
                m = re.match(r'\s*<s>(.*)</s>', line)
                if m:
                    out.append((os.path.basename(os.path.dirname(path)), m.group(1)))
    literal = re.compile(r'"((?:[^"\\]|\\.)*)"')
    for path in sorted(glob.glob(os.path.join(ROOT, 'tools/scorefit/*.cpp')) +
                       glob.glob(os.path.join(ROOT, 'tools/paperfixture/*.cpp'))):
        with open(path, encoding='utf-8', errors='replace') as f:
            for text in literal.findall(f.read()):
                if len(words_of(text)) >= 4:
                    out.append((os.path.relpath(path, ROOT), text))
    for path in sorted(glob.glob(os.path.join(ROOT, 'tools/espeakset/lists/*.tsv'))):
        with open(path, encoding='utf-8') as f:
            for line in f:
                t = line.rstrip('\n').split('\t')
                if len(t) >= 5 and not line.startswith('#'):
                    out.append((os.path.relpath(path, ROOT), re.sub(r'<[^>]*>', ' ', t[4])))
    return out


def excluded_fourgrams():
    grams = {}
    for source, text in exclusion_texts():
        for g in fourgrams(words_of(text)):
            grams.setdefault(g, source)
    return grams


# ---- the separation checks -------------------------------------------------------------------

def check_manifest(manifest):
    """The reasons a manifest breaks the separation rules (empty when it keeps them): a text
    sharing a 4-gram with the exclusion list, a field naming a pocketsphinx-testdata file, a voice
    that is not one of espeak-ng's English formant voices."""
    problems = []
    grams = excluded_fourgrams()
    for u in manifest['utterances']:
        for g in sorted(fourgrams(u['words'])):
            if g in grams:
                problems.append(f'{u["id"]}: "{" ".join(g)}" is in {grams[g]}')
        if TESTDATA in json.dumps(u):
            problems.append(f'{u["id"]}: names a pocketsphinx-testdata file')
        if u['voice'] not in VOICES or u['variant'] not in VARIANTS:
            problems.append(f'{u["id"]}: voice {u["voice"]}+{u["variant"]} is not an English formant voice')
    if TESTDATA in json.dumps(manifest.get('sources', {})):
        problems.append('the sources name a pocketsphinx-testdata file')
    return problems


def voice_files(voice, variant):
    """The voice and variant files espeak-ng reads, refusing anything outside gmw/ and !v/."""
    if voice not in VOICES or variant not in VARIANTS:
        raise CorpusError(f'voice "{voice}+{variant}" is not one of espeak-ng\'s English formant voices')
    lang = [p for p in glob.glob(os.path.join(ESPEAK_DATA, 'lang/gmw/*')) if os.path.basename(p).lower() == voice]
    if len(lang) != 1:
        raise CorpusError(f'espeak-ng has no voice gmw/{voice}')
    files = lang
    if variant:
        v = os.path.join(ESPEAK_DATA, 'voices/!v', variant)
        if not os.path.exists(v):
            raise CorpusError(f'espeak-ng has no variant {variant}')
        files.append(v)
    return files


# ---- the phone map ---------------------------------------------------------------------------------

def read_phone_map(path):
    """{(voice or '', mnemonic): [phones]}."""
    table = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            t = line.split()
            if not t or t[0].startswith('#'):
                continue
            if len(t) < 2:
                raise CorpusError(f'{path}:{number}: a mnemonic without phones')
            head, _, rest = t[0].partition(':')
            voice, mnemonic = (head, rest) if head in VOICES and rest else ('', t[0])
            table[(voice, mnemonic)] = [] if t[1:] == ['-'] else t[1:]
    return table


def map_phones(table, voice, mnemonic):
    return table.get((voice, mnemonic), table.get(('', mnemonic)))


def read_cmudict(path):
    prons = {}
    with open(path) as f:
        for line in f:
            t = line.split()
            if t:
                prons.setdefault(re.sub(r'\(\d+\)$', '', t[0]), []).append([p.lower() for p in t[1:]])
    return prons


# ---- texts -------------------------------------------------------------------------------------

def draw_texts(args, count):
    """count sentences from lmsample, in shards run side by side (each shard its own seed)."""
    shards = max(1, args.jobs)
    per = [count // shards + (1 if i < count % shards else 0) for i in range(shards)]
    procs = []
    for i, n in enumerate(per):
        if n == 0:
            continue
        cmd = [args.lmsample, '--lm', f'{PS_MODEL}/en-us.lm.bin', '--dict', f'{PS_MODEL}/cmudict-en-us.dict',
               '--count', str(n), '--seed', str(args.seed * 100 + i), '--min', str(MIN_WORDS), '--max', str(MAX_WORDS)]
        procs.append(subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
    out = []
    for p in procs:
        stdout, stderr = p.communicate()
        if p.returncode != 0:
            raise CorpusError(f'lmsample failed: {stderr.strip()[-400:]}')
        out += stdout.splitlines()
    return out


def senones_of(words, prons, tri, ci_sen):
    """The source model's states of a text read with the first pronunciation of each word:
    word-internal, begin, end and single triphones where the model lists them, else the phone's
    own states; across words the neighbouring word's phone is the context."""
    phones, pos = [], []
    for w in words:
        p = [x.upper() for x in prons[w][0]]
        phones += p
        pos += ['s'] if len(p) == 1 else ['b'] + ['i'] * (len(p) - 2) + ['e']
    out = []
    for k, (c, wp) in enumerate(zip(phones, pos)):
        left = phones[k - 1] if k else 'SIL'
        right = phones[k + 1] if k + 1 < len(phones) else 'SIL'
        out += tri.get((wp, c, left, right)) or ci_sen.get(c, [])
    return out


def pick_texts(candidates, prons, mdef, seconds, rate_mean):
    """Greedy pick for state coverage until the texts' estimated length reaches seconds, then the
    rest in drawing order. Returns the texts in pick order and the coverage figures."""
    tri = {k: list(v) for k, v in mdef.triphones.items()}
    ci_sen = {name: list(mdef.ci_senones[i]) for i, name in enumerate(mdef.ci)}
    sen = [senones_of(t.split(), prons, tri, ci_sen) for t in candidates]
    count = {}
    reachable = set(s for ss in sen for s in ss)
    gain = lambda i: sum(1 for s in set(sen[i]) if count.get(s, 0) < COVER)  # noqa: E731
    heap = [(-gain(i), i) for i in range(len(candidates))]
    heapq.heapify(heap)
    picked, total = [], 0.0
    length = lambda t: len(t.split()) * 60.0 / rate_mean + 2 * LEAD  # noqa: E731
    while heap and total < seconds:
        g, i = heapq.heappop(heap)
        now = gain(i)
        if now < -g:  # stale: put back with its current gain
            heapq.heappush(heap, (-now, i))
            continue
        if now == 0:
            heapq.heappush(heap, (0, i))
            break
        picked.append(i)
        total += length(candidates[i])
        for s in sen[i]:
            count[s] = count.get(s, 0) + 1
    chosen = set(picked)
    for i in range(len(candidates)):
        if total >= seconds:
            break
        if i not in chosen:
            picked.append(i)
            chosen.add(i)
            total += length(candidates[i])
            for s in sen[i]:
                count[s] = count.get(s, 0) + 1
    covered = sum(1 for s in reachable if count.get(s, 0) >= COVER)
    return [candidates[i] for i in picked], dict(states_reachable=len(reachable), states_covered=covered,
                                                 states_total=mdef.n_sen)


# ---- speech ------------------------------------------------------------------------------------

class Event(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('unique_identifier', ctypes.c_uint), ('text_position', ctypes.c_int),
                ('length', ctypes.c_int), ('audio_position', ctypes.c_int), ('sample', ctypes.c_int),
                ('user_data', ctypes.c_void_p), ('id', ctypes.c_char * 8)]


def _speak_here(text, voice, variant, rate, pitch, prange):
    lib = ctypes.CDLL('libespeak-ng.so.1')
    cbtype = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int, ctypes.POINTER(Event))
    samples, events = [], []

    def take(wav, n, ev):
        if n > 0:
            samples.append(ctypes.string_at(wav, n * 2))
        i = 0
        while ev[i].type != 0:
            e = ev[i]
            if e.type == EVENT_WORD:
                events.append(('w', e.audio_position, e.text_position))
            elif e.type == EVENT_PHONEME:
                events.append(('p', bytes(e.id).split(b'\0')[0].decode('latin-1'), e.audio_position))
            i += 1
        return 0
    cb = cbtype(take)
    sample_rate = lib.espeak_Initialize(2, 0, None, 0x8001)  # synchronous, phoneme events, no exit
    if sample_rate <= 0:
        raise CorpusError('espeak-ng did not start')
    lib.espeak_SetSynthCallback(cb)
    if lib.espeak_SetVoiceByName((voice + ('+' + variant if variant else '')).encode()) != 0:
        raise CorpusError(f'espeak-ng refused voice {voice}+{variant}')
    for param, value in ((1, rate), (3, pitch), (4, prange)):  # rate, pitch, range
        lib.espeak_SetParameter(param, value, 0)
    b = text.encode() + b'\0'
    lib.espeak_Synth(b, len(b), 0, 1, 0, 0x1000, None, None)  # espeakENDPAUSE
    lib.espeak_Synchronize()
    return sample_rate, b''.join(samples), events


def speak(text, voice, variant, rate, pitch, prange):
    """Samples (int16 bytes), sample rate and events of one utterance, spoken by a synthesiser
    initialised in a child process of its own."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        try:
            result = ('ok', _speak_here(text, voice, variant, rate, pitch, prange))
        except Exception as e:  # noqa: BLE001 - reported to the parent
            result = ('error', str(e))
        data = pickle.dumps(result)
        view = memoryview(data)
        while view:
            view = view[os.write(w, view):]
        os._exit(0)
    os.close(w)
    chunks = []
    while True:
        chunk = os.read(r, 1 << 20)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(r)
    os.waitpid(pid, 0)
    kind, value = pickle.loads(b''.join(chunks))
    if kind != 'ok':
        raise CorpusError(value)
    return value


def noise(kind, n, rng):
    x = rng.standard_normal(n)
    if kind == 'white':
        return x
    spectrum = np.fft.rfft(x)
    f = np.arange(len(spectrum), dtype=np.float64)
    f[0] = 1.0
    spectrum /= np.sqrt(f) if kind == 'pink' else f
    y = np.fft.irfft(spectrum, n)
    return y / (np.std(y) + 1e-12)


def recipe(rng):
    """The effects of one utterance."""
    r = dict(speed=float(rng.choice([0.9, 1.0, 1.1])), gain_db=round(float(rng.uniform(-6, 6)), 2))
    if rng.random() < 0.3:
        r['clean'] = True
        return r
    if rng.random() < 0.7:
        r['noise'] = str(rng.choice(['white', 'pink', 'brown']))
        r['snr_db'] = round(float(rng.uniform(10, 40)), 2)
    if rng.random() < 0.35:
        r['reverb'] = [int(rng.integers(10, 71)), 50, int(rng.integers(20, 101))]  # reverberance, damping, room
    if rng.random() < 0.15:
        r['band'] = [300, 3400]
    return r


def apply_effects(samples, rate, fx, seed):
    """16 kHz float samples after sox's speed, reverb and band effects and our noise and gain."""
    cmd = ['sox', '-D', '-R', '-t', 'raw', '-r', str(rate), '-e', 'signed', '-b', '16', '-c', '1', '-',
           '-t', 'raw', '-e', 'floating-point', '-b', '32', '-c', '1', '-']
    if fx['speed'] != 1.0:
        cmd += ['speed', str(fx['speed'])]
    if 'reverb' in fx:
        cmd += ['reverb'] + [str(v) for v in fx['reverb']]
    if 'band' in fx:
        cmd += ['sinc', f'{fx["band"][0]}-{fx["band"][1]}']
    cmd += ['rate', '-v', '16000']
    r = subprocess.run(cmd, input=samples, capture_output=True)
    if r.returncode != 0:
        raise CorpusError(f'sox failed: {r.stderr.decode(errors="replace")[-300:]}')
    x = np.frombuffer(r.stdout, dtype='<f4').astype(np.float64) * 32768.0
    rng = np.random.default_rng(seed)
    pad = int(LEAD * 16000)
    speech_rms = math.sqrt(float(np.mean(x * x))) if len(x) else 0.0
    x = np.concatenate([np.zeros(pad), x, np.zeros(pad)])
    if 'noise' in fx and speech_rms > 0:
        x = x + noise(fx['noise'], len(x), rng) * speech_rms * 10 ** (-fx['snr_db'] / 20)
    x = x * 10 ** (fx['gain_db'] / 20)
    x = x + rng.standard_normal(len(x)) * 32767 * 10 ** (-60 / 20)  # the floor of a quiet room
    return np.clip(np.round(x), -32768, 32767).astype('<i2')


def labels(events, words, voice, table):
    """The phones spoken, in groups by espeak-ng's word events: [(first word, word count,
    phones)]. espeak-ng joins some short words into one (\"of the\"), so a group may span several
    words (its event's text position says where it starts). None and the reason when the events
    do not give them."""
    starts, at = [], 1  # 1-based character position of each word in the text as spoken
    for w in words:
        starts.append(at)
        at += len(w) + 1
    groups, unknown = [], []
    for e in events:
        if e[0] == 'w':
            first = max((i for i, p in enumerate(starts) if p <= e[2]), default=-1)
            groups.append([first, []])
        elif groups:
            phones = map_phones(table, voice, e[1])
            if phones is None:
                unknown.append(e[1])
            else:
                groups[-1][1] += phones
    if unknown:
        return None, ('unmapped', unknown)
    firsts = [g[0] for g in groups]
    if not groups or firsts[0] != 0 or any(b <= a for a, b in zip(firsts, firsts[1:])) or \
            any(not g[1] for g in groups):
        return None, ('words', [])
    ends = firsts[1:] + [len(words)]
    return [[f, e - f, p] for (f, p), e in zip(groups, ends)], None


def features_of(acfeat, samples, out, scratch=None):
    """The engine's features of 16 kHz samples (acfeat of a WAVE file made for it) into out."""
    with tempfile.TemporaryDirectory(dir=scratch) as tmp:
        wav = os.path.join(tmp, 'u.wav')
        with wave.open(wav, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(16000)
            w.writeframes(samples.tobytes())
        r = subprocess.run([acfeat, wav, out], capture_output=True, text=True,
                           env=dict(os.environ, ASAN_OPTIONS='detect_leaks=0'))
        if r.returncode != 0:
            raise CorpusError(f'acfeat failed: {r.stderr.strip()[-300:]}')


_job = {}


def make_one(utterance):
    """One utterance: speech, effects, features; returns its record or (None, reason)."""
    rate, samples, events = speak(utterance['text'], utterance['voice'], utterance['variant'], utterance['rate'],
                                  utterance['pitch'], utterance['range'])
    prons, why = labels(events, utterance['words'], utterance['voice'], _job['table'])
    if prons is None:
        return None, why
    x = apply_effects(samples, rate, utterance['effects'], utterance['seed'])
    out = os.path.join(_job['folder'], utterance['features'])
    features_of(_job['acfeat'], x, out, _job['scratch'])
    frames = os.path.getsize(out) // (39 * 4)
    cmu = _job['cmudict']
    single = [(utterance['words'][f], p) for f, n, p in prons if n == 1]
    agree = sum(any(p == q for q in cmu.get(w, [])) for w, p in single)
    record = dict(utterance, prons=prons, frames=frames, cmudict_agree=agree, cmudict_single=len(single))
    return record, None


def _init_worker(job):
    _job.update(job)


# ---- the key ----------------------------------------------------------------------------------------

def package_versions():
    r = subprocess.run(['dpkg-query', '-W', '-f', '${Package} ${Version}\n'] + list(PACKAGES),
                       capture_output=True, text=True)
    return r.stdout


def frontend_probe(acfeat):
    """A digest of the engine front end's features of a fixed signal (its code, not its build
    folder, decides the corpus's features)."""
    t = np.arange(16000)
    x = (3000 * np.sin(2 * np.pi * 440 * t / 16000) * np.sin(np.pi * t / 16000) +
         np.random.default_rng(7).standard_normal(16000) * 300).astype('<i2')
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'p.f39')
        features_of(acfeat, x, out)
        with open(out, 'rb') as f:
            return hashlib.sha256(f.read()).hexdigest()


def corpus_key(args):
    h = hashlib.sha256()
    h.update(f'format {FORMAT} seed {args.seed} hours {args.hours} utterances {args.utterances}\n'.encode())
    h.update(package_versions().encode())
    for name in ('synthcorpus.py', 'espeak_phones.txt', 'lmsample.cpp', 'sphinx_model.py'):
        with open(os.path.join(HERE, name), 'rb') as f:
            h.update(name.encode() + b'\0' + f.read())
    for source, text in exclusion_texts():
        h.update(f'{source}\t{text}\n'.encode())
    h.update(frontend_probe(args.acfeat).encode())
    return h.hexdigest()[:24]


# ---- main -----------------------------------------------------------------------------------------

def plan(args, texts):
    """Per text its voice, variant, prosody, effects and split, drawn from the seed in text order."""
    specs = []
    for i, text in enumerate(texts):
        rng = np.random.default_rng([args.seed, i])
        voice = VOICES[int(rng.integers(len(VOICES)))]
        variant = VARIANTS[int(rng.integers(len(VARIANTS)))]
        voice_files(voice, variant)
        digest = int(hashlib.sha256(text.encode()).hexdigest()[:8], 16)
        specs.append(dict(id=f'u{i:05d}', split='held_out' if digest % HELD_OUT == 0 else 'train', text=text,
                          words=text.split(), voice=voice, variant=variant, rate=int(rng.integers(110, 201)),
                          pitch=int(rng.integers(25, 76)), range=int(rng.integers(20, 81)), effects=recipe(rng),
                          seed=int(rng.integers(1 << 31)), features=f'feats/u{i:05d}.f39'))
    return specs


def build(args):
    key = corpus_key(args)
    folder = os.path.join(args.cache, f'corpus-{key}')
    manifest_path = os.path.join(folder, 'manifest.json')
    if os.path.exists(manifest_path):
        log(args, f'corpus from the cache ({folder})')
        return folder
    os.makedirs(args.cache, exist_ok=True)
    work = tempfile.mkdtemp(prefix='.corpus-', dir=args.cache)
    try:
        os.makedirs(os.path.join(work, 'feats'))
        prons = read_cmudict(f'{PS_MODEL}/cmudict-en-us.dict')
        grams = excluded_fourgrams()
        rate_mean = 180.0  # words a minute as spoken (espeak-ng speaks faster than its rate asks)
        seconds = args.hours * 3600 if args.hours else None
        need = args.utterances or int(seconds / (12 * 60.0 / rate_mean + 2 * LEAD)) + 1
        drawn = draw_texts(args, need * 2 if args.hours else need * 3)
        seen, candidates = set(), []
        for t in drawn:
            w = t.split()
            if t in seen or any(x not in prons for x in w) or any(g in grams for g in fourgrams(w)):
                continue
            seen.add(t)
            candidates.append(t)
        mdef = sphinx_model.read_mdef(f'{PS_MODEL}/en-us/mdef')
        if args.utterances:
            texts, coverage = pick_texts(candidates, prons, mdef, float('inf'), rate_mean)
            texts = texts[:args.utterances]
        else:
            texts, coverage = pick_texts(candidates, prons, mdef, seconds, rate_mean)
        log(args, f'{len(texts)} texts of {len(candidates)} drawn; states covered {coverage["states_covered"]} '
                  f'of {coverage["states_reachable"]} reachable')
        specs = plan(args, texts)
        job = dict(table=read_phone_map(os.path.join(HERE, 'espeak_phones.txt')), cmudict=prons, folder=work,
                   scratch=work, acfeat=args.acfeat)
        records, dropped = [], dict(unmapped=0, words=0, mnemonics={})
        ctx = multiprocessing.get_context('fork')
        with ctx.Pool(max(1, args.jobs), initializer=_init_worker, initargs=(job,)) as pool:
            for n, (rec, why) in enumerate(pool.imap(make_one, specs, chunksize=4), 1):
                if rec is None:
                    dropped[why[0]] += 1
                    for m in why[1]:
                        dropped['mnemonics'][m] = dropped['mnemonics'].get(m, 0) + 1
                else:
                    records.append(rec)
                if n % 500 == 0:
                    log(args, f'{n}/{len(specs)} utterances')
        if not records:
            raise CorpusError(f'no utterance could be labelled (dropped: {dropped})')
        for rec in records:
            rec.pop('seed')
        frames = sum(r['frames'] for r in records)
        words = sum(len(r['words']) for r in records)
        single = sum(r['cmudict_single'] for r in records)
        manifest = dict(format=FORMAT, key=key, seed=args.seed,
                        sources=dict(packages=package_versions().splitlines(),
                                     lm=f'{PS_MODEL}/en-us.lm.bin', dict=f'{PS_MODEL}/cmudict-en-us.dict'),
                        summary=dict(utterances=len(records), hours=round(frames / 360000.0, 3), frames=frames,
                                     train=sum(r['split'] == 'train' for r in records),
                                     held_out=sum(r['split'] == 'held_out' for r in records),
                                     texts_drawn=len(drawn), texts_kept=len(candidates), dropped=dropped,
                                     words=words, cmudict_disagree=round(1 - sum(r['cmudict_agree'] for r in records) /
                                                                         max(1, single), 4),
                                     words_joined=sum(n for r in records for _, n, _ in r['prons'] if n > 1),
                                     coverage=coverage),
                        utterances=records)
        problems = check_manifest(manifest)
        if problems:
            raise CorpusError('the corpus breaks the separation rules: ' + '; '.join(problems[:5]))
        for name in os.listdir(work):
            if name.startswith('tmp'):
                shutil.rmtree(os.path.join(work, name), ignore_errors=True)
        with open(os.path.join(work, 'manifest.json'), 'w') as f:
            json.dump(manifest, f, indent=0, sort_keys=True)
            f.write('\n')
        with open(os.path.join(work, 'labels.tsv'), 'w') as f:  # what reestimate reads
            for r in records:
                groups = ';'.join(' '.join(['_'.join(r['words'][a:a + n])] + p) for a, n, p in r['prons'])
                f.write(f'{r["id"]}\t{r["split"]}\t{r["features"]}\t{groups}\n')
        if os.path.exists(folder):
            shutil.rmtree(folder)
        os.replace(work, folder)
        log(args, f'{len(records)} utterances, {manifest["summary"]["hours"]} h, dropped {dropped["unmapped"]} '
                  f'(unmapped) + {dropped["words"]} (word events) -> {folder}')
        return folder
    finally:
        if os.path.exists(work):
            shutil.rmtree(work, ignore_errors=True)


def main(argv=None):
    ap = argparse.ArgumentParser(description='Makes the synthetic training corpus of the acoustic model.')
    ap.add_argument('--cache')
    ap.add_argument('--acfeat')
    ap.add_argument('--lmsample')
    size = ap.add_mutually_exclusive_group()
    size.add_argument('--hours', type=float, default=0.0)
    size.add_argument('--utterances', type=int, default=0)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--seed', type=int, default=20261219)
    ap.add_argument('--check', metavar='MANIFEST')
    ap.add_argument('--quiet', action='store_true')
    args = ap.parse_args(argv)
    try:
        if args.check:
            with open(args.check) as f:
                problems = check_manifest(json.load(f))
            for p in problems:
                print(f'synthcorpus: {p}', file=sys.stderr)
            print('check: ' + ('failed' if problems else 'passed'))
            return 1 if problems else 0
        if not (args.cache and args.acfeat and args.lmsample and (args.hours > 0 or args.utterances > 0)):
            ap.error('--cache, --acfeat, --lmsample and --hours or --utterances are needed')
        print(build(args))
        return 0
    except (CorpusError, OSError, ValueError, subprocess.CalledProcessError) as e:
        print(f'synthcorpus: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
