"""The text resources that go with the model: the HMM list (logical triphone -> physical model
name), the error list (likely substitutions of each phone), the decoder's dictionary, the paper
parser's dictionary and the licences."""
import math
import os
import shutil

import numpy as np

import phone_plan

# Names the HMM-set resource gives a model by its centre phone alone.
BARE_NAMES = {'fil', 'sil', 'speech', 'nonspeech', 'sp'}
VOWELS = set('aa ae ah ao ar aw ax ay eh er ey ih ir iy oo ow oy uh ur uw'.split())
NO_ERRORS = phone_plan.CONTEXT_FREE
# Substitutions learners make whatever the models say.
KNOWN = {'th': ['s', 'f'], 'dh': ['d', 'z'], 'v': ['w'], 'r': ['l'], 'l': ['r']}
NEAREST = 3


class ListError(Exception):
    pass


def head(name, res_type, count):
    return (f'Norvane Resource File\n[head]\nname = {name}\nres_type = {res_type}\n'
            f'data_size = {count}\n[data]\n')


def physical_names(st, entry):
    """The name the HMM-set resource derives for each physical model: the centre alone for the
    bare names, else l-c+r of the first map position (ascending l, c, r) that holds the model."""
    names, P = {}, len(st.names)
    for c, n in enumerate(st.names):
        if n in BARE_NAMES:
            names[c] = n
    for l in range(P):
        for c in range(P):
            for r in range(P):
                e = entry.get((l, c, r), c)
                if e not in names:
                    names[e] = f'{st.names[l]}-{st.names[c]}+{st.names[r]}'
    return names


def hmm_list(st, entry):
    pnames = physical_names(st, entry)
    P = len(st.names)
    lines = []
    for l in range(P):
        for c in range(P):
            for r in range(P):
                lines.append(f'{st.names[l]}-{st.names[c]}+{st.names[r]} {pnames[entry.get((l, c, r), c)]}')
    for c in range(P):
        lines.append(f'{st.names[c]} {pnames[entry.get((c, c, c), c)]}')
    return head('dict_main', 15, len(lines)) + '\n'.join(lines) + '\n'


def _moments(states, ids):
    """One Gaussian per state (the mixture's moments), stacked over the phone's states."""
    mu, var = [], []
    for s in ids:
        w, m, v = states[s]
        mean = (w[:, None] * m).sum(0)
        mu.append(mean)
        var.append((w[:, None] * (v + m * m)).sum(0) - mean * mean)
    return np.array(mu), np.array(var)


def _sym_kl(a, b):
    (ma, va), (mb, vb) = a, b
    if len(ma) != len(mb):  # a one-state phone against three: compare with the middle state
        ma, va = (ma[[1]], va[[1]]) if len(ma) == 3 else (ma, va)
        mb, vb = (mb[[1]], vb[[1]]) if len(mb) == 3 else (mb, vb)
    d2 = (ma - mb) ** 2
    return float(0.5 * np.sum(va / vb + vb / va - 2.0 + d2 * (1.0 / va + 1.0 / vb)))


# Lax vowels: with the consonants, the short phones a reader slips in between expected ones.
LAX_VOWELS = {'ae', 'ah', 'eh', 'ih', 'uh'}
INSERTABLE = 12


def insertable_phones(names, words):
    """The INSERTABLE short phones (consonants and lax vowels of the phone table) most frequent in
    the dictionary's pronunciations, most frequent first (ties by name)."""
    count = {}
    for prons in words.values():
        for pron in prons:
            for p in pron:
                count[p] = count.get(p, 0) + 1
    short = [n for n in names if n not in NO_ERRORS and (n not in VOWELS or n in LAX_VOWELS) and count.get(n, 0) > 0]
    return sorted(short, key=lambda n: (-count[n], n))[:INSERTABLE]


def error_list(st, states, words):
    """One line per phone: the phone, then what a reader may say instead ("null": nothing). The
    "null" line lists the phones that may be inserted anywhere."""
    mom = {n: _moments(states, ids) for n, ids in zip(st.names, st.ci_states)}
    # A phone whose states are another's (an alias) cannot be told from it: it is no substitute
    # for it, and of several such phones a list names one.
    model = {n: tuple(ids) for n, ids in zip(st.names, st.ci_states)}
    lines = []
    for n in st.names:
        if n in NO_ERRORS:
            continue
        group = [m for m in st.names if m != n and m not in NO_ERRORS and (m in VOWELS) == (n in VOWELS)]
        ranked = []
        for m in sorted(group, key=lambda m: (_sym_kl(mom[n], mom[m]), m)):
            if model[m] != model[n] and all(model[m] != model[r] for r in ranked):
                ranked.append(m)
        entries = []
        for m in KNOWN.get(n, []) + ranked[:NEAREST]:
            if m in st.names and model[m] != model[n] and all(model[m] != model[e] for e in entries):
                entries.append(m)
        if n not in VOWELS:
            entries.append('null')  # a final consonant may be dropped
        lines.append('|'.join([n] + entries))
    lines.append('|'.join(['null'] + insertable_phones(st.names, words)))
    return head('error_list', 5, len(lines)) + '\n'.join(lines) + '\n'


def read_cmudict(path, table):
    """Words (lower case, "(n)" stripped) with their pronunciations in file order (stress digits
    dropped, phones lower case); a phone outside the table fails."""
    words = {}
    with open(path, encoding='utf-8', errors='replace') as f:
        for n, line in enumerate(f, 1):
            t = line.split()
            if not t or t[0].startswith(';;;'):
                continue
            word = t[0].lower()
            if word.endswith(')') and '(' in word and word[word.rindex('(') + 1:-1].isdigit():
                word = word[:word.rindex('(')]
            phones = [p.rstrip('0123456789').lower() for p in t[1:]]
            if not phones:
                raise ListError(f'{path}:{n}: a word without phones')
            for p in phones:
                if p not in table:
                    raise ListError(f'{path}:{n}: phone "{p}" of "{word}" is not in the phone table')
            prons = words.setdefault(word, [])
            if phones not in prons:
                prons.append(phones)
    return words


# Names the decoder's dictionary reserves for its built-in words: a text word of one of them
# would make the dictionary's blob unloadable.
RESERVED_WORDS = {'sil', '-sp-', '<s>', '</s>'}


def trellis_dict(words):
    return ''.join(f'{w} {" ".join(p)}\n' for w, prons in words.items() if w not in RESERVED_WORDS for p in prons)


def embed_dict(words):
    lines = [w + '|' + '|'.join(' '.join(p) for p in prons) for w, prons in words.items() if '|' not in w]
    return head('embed_dict', 13, len(lines)) + '\n'.join(lines) + '\n'


def write_all(folder, st, records, entry, states, args):
    def put(name, text):
        with open(os.path.join(folder, name), 'w') as f:
            f.write(text)
    put('hmm_list.txt', hmm_list(st, entry))
    words = read_cmudict(args.dict, set(st.names))
    put('error_list.txt', error_list(st, states, words))
    put('trellis_dict.txt', trellis_dict(words))
    put('embed_dict.txt', embed_dict(words))
    if os.path.exists(args.copyright):
        shutil.copyfile(args.copyright, os.path.join(folder, 'LICENSE.am_en_us.txt'))
    else:
        raise ListError(f'{args.copyright}: the licence of the model and dictionary is missing')
    return dict(dictionary_words=len(words), dictionary_prons=sum(len(p) for p in words.values()))
