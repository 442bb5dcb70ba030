"""The test-grade Chinese phone set: the initials and finals of the front end's pinyin table (the
names its "pinyin_res" gives, "XX" the zero initial), silence, short pause and fillers, each
borrowing states of the source model's English context-independent phones. No Mandarin acoustic
model exists here: the set is only good enough to carry Chinese papers through alignment,
recognition and the Chinese tree maker in tests, and is never staged in a product home.

A phone's states are (source phone, state) pairs, one or three (the topologies of the decoder
model; the search's models hold up to seven states with entry and exit). Finals are toneless: the text module writes the toneless final of
every syllable into the paper (its tone stays an attribute), and a form-3 set's phone table has
room for 92 phones, fewer than the tonal finals."""

SIL = 'SIL'


def whole(src):
    return [(src, 0), (src, 1), (src, 2)]


def glide(g, v):
    """A glide then a vowel: the glide's middle, the vowel's last two states."""
    return [(g, 1), (v, 1), (v, 2)]


def coda(v, c):
    """A vowel then a closing consonant or glide: the vowel's first two states, the coda's middle."""
    return [(v, 0), (v, 1), (c, 1)]


def tri(g, v, c):
    """Glide, vowel and coda: the middle state of each."""
    return [(g, 1), (v, 1), (c, 1)]


INITIALS = {
    'XX': [('HH', 1)],
    'b': whole('B'), 'p': whole('P'), 'm': whole('M'), 'f': whole('F'),
    'd': whole('D'), 't': whole('T'), 'n': whole('N'), 'l': whole('L'),
    'g': whole('G'), 'k': whole('K'), 'h': whole('HH'),
    'j': [('D', 0), ('ZH', 1), ('ZH', 2)], 'q': [('T', 0), ('SH', 1), ('SH', 2)], 'x': [('S', 0), ('SH', 1), ('SH', 2)],
    'zh': whole('JH'), 'ch': whole('CH'), 'sh': whole('SH'), 'r': whole('R'),
    'z': [('D', 0), ('D', 2), ('Z', 1)], 'c': [('T', 0), ('T', 2), ('S', 1)], 's': whole('S'),
}

FINALS = {
    'a': whole('AA'), 'ai': whole('AY'), 'an': coda('AA', 'N'), 'ang': coda('AA', 'NG'),
    'ao': whole('AW'), 'e': whole('AH'), 'eh': whole('EH'), 'ei': whole('EY'),
    'en': coda('AH', 'N'), 'eng': coda('AH', 'NG'), 'er': whole('ER'),
    'i': whole('IY'), 'ia': glide('IY', 'AA'), 'ian': tri('IY', 'EH', 'N'), 'iang': tri('IY', 'AA', 'NG'),
    'iao': glide('IY', 'AW'), 'ie': glide('IY', 'EH'),
    'ii': [('Z', 2), ('IH', 1), ('IH', 2)], 'iii': [('ZH', 2), ('IH', 1), ('IH', 2)],
    'in': coda('IY', 'N'), 'ing': coda('IY', 'NG'), 'io': glide('IY', 'AO'), 'iong': tri('IY', 'UH', 'NG'),
    'iou': glide('IY', 'OW'), 'o': whole('AO'), 'ong': coda('UH', 'NG'), 'ou': whole('OW'), 'u': whole('UW'),
    'ua': glide('UW', 'AA'), 'uai': glide('UW', 'AY'), 'uan': tri('UW', 'AA', 'N'), 'uang': tri('UW', 'AA', 'NG'),
    'uei': glide('UW', 'EY'), 'uen': tri('UW', 'AH', 'N'), 'ueng': tri('UW', 'AH', 'NG'), 'uo': glide('UW', 'AO'),
    'v': glide('Y', 'UW'), 'van': tri('Y', 'EH', 'N'), 've': glide('Y', 'EH'), 'vn': coda('Y', 'N'),
    'fm': whole('M'), 'fn': whole('N'), 'fng': whole('NG'),
}
# Finals with the r-colouring: the plain final's first two states and the end of "er".
ERHUA = {'aor': 'ao', 'ar': 'a', 'ier': 'ie', 'iaor': 'iao', 'iar': 'ia', 'ior': 'io', 'iour': 'iou', 'or': 'o',
         'our': 'ou', 'uar': 'ua', 'uor': 'uo', 'ur': 'u', 'ver': 've', 'uer': 'uei', 'var': 'v'}
for _name, _base in ERHUA.items():
    FINALS[_name] = FINALS[_base][:2] + [('ER', 2)]

PAUSES = {
    'sil': whole(SIL), 'silv': whole(SIL), 'sp': [(SIL, 1)],
    'fil': whole('+SPN+'), 'filler': whole('+SPN+'), 'filv': whole('+NSN+'),
}

PLAN = {**INITIALS, **FINALS, **PAUSES}
PHONES = sorted(PLAN, key=lambda n: n.encode())


def states_of(name):
    return list(PLAN[name])


def kind_of(name):
    """'initial', 'final' or 'pause'."""
    if name in INITIALS:
        return 'initial'
    if name in FINALS:
        return 'final'
    return 'pause'


def check():
    """Refuses a plan the engine would misread: too many phones or states, long names."""
    if len(PHONES) > 92:
        raise ValueError(f'{len(PHONES)} phones, more than 92')
    for n in PHONES:
        if len(PLAN[n]) not in (1, 3):
            raise ValueError(f'phone "{n}" has {len(PLAN[n])} states (the decoder model holds 1 or 3)')
        if len(n.encode()) > 25:
            raise ValueError(f'phone name "{n}" longer than 25 bytes')
