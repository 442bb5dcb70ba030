"""The engine's English phone table and where each phone's states come from in the source model.

54 names, ascending byte order, index = phone id. A phone's states are (source phone, state)
pairs: its own phone's states, an alias's, the silence model's, or, for joined phones, states of
two source phones. As a context, a phone reads its source phone (silence and fillers read SIL; a
joined phone gives its first part to the left of another phone and its last part to the right)."""

PHONES = ('aa ae ah ao ar aw ax ay b ch d dh dr dz eh er ey f fil filler filv g hh ih ir iy jh k l m n ng oo ow '
          'oy p r s sh sil silv sp t th tr ts uh ur uw v w y z zh').split()

SIL = 'SIL'
ALIASES = {'ax': 'AH', 'oo': 'AA'}
SILENT = {'sil': SIL, 'silv': SIL, 'fil': '+SPN+', 'filler': '+SPN+', 'filv': '+NSN+'}
# Joined phones: (first part, its states), (second part, its states) in the engine's state order.
JOINED = {
    'ar': [('EH', 0), ('EH', 1), ('ER', 2)],
    'ir': [('IH', 0), ('IH', 1), ('ER', 2)],
    'ur': [('UH', 0), ('UH', 1), ('ER', 2)],
    'tr': [('T', 0), ('T', 2), ('R', 1)],
    'dr': [('D', 0), ('D', 2), ('R', 1)],
    'ts': [('T', 0), ('T', 2), ('S', 1)],
    'dz': [('D', 0), ('D', 2), ('Z', 1)],
}
# Phones that never take contexts: their model is the context-independent one everywhere.
CONTEXT_FREE = {'sil', 'silv', 'sp', 'fil', 'filler', 'filv'}


def states_of(name):
    """The (source phone, state index) pairs of a phone's emitting states."""
    if name == 'sp':
        return [(SIL, 1)]
    if name in SILENT:
        return [(SILENT[name], k) for k in range(3)]
    if name in JOINED:
        return list(JOINED[name])
    src = ALIASES.get(name, name.upper())
    return [(src, k) for k in range(3)]


def parts_of(name):
    """Consecutive groups of states with one source phone: [(source, [positions])]."""
    groups = []
    for pos, (src, _) in enumerate(states_of(name)):
        if groups and groups[-1][0] == src:
            groups[-1][1].append(pos)
        else:
            groups.append((src, [pos]))
    return groups


def left_context(name):
    """What a phone reads as when it stands left of another: its last part."""
    if name in CONTEXT_FREE:
        return SIL
    return states_of(name)[-1][0]


def right_context(name):
    """What a phone reads as when it stands right of another: its first part."""
    if name in CONTEXT_FREE:
        return SIL
    return states_of(name)[0][0]


def check_table(names):
    """Refuses a table the engine would misread: names not strictly ascending or too many."""
    for a, b in zip(names, names[1:]):
        if not a.encode() < b.encode():
            raise ValueError(f'phone names not strictly ascending at "{a}", "{b}"')
    if len(names) > 92:
        raise ValueError(f'{len(names)} phones, more than 92')
    for n in names:
        if len(n.encode()) > 25:
            raise ValueError(f'phone name "{n}" longer than 25 bytes')
