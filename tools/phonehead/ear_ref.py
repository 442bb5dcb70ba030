"""The phone ear in numpy: the reference the engine's code (engine/nn/phone) is checked against.

  posteriors(rows, head)      per-frame natural-log phone posteriors (log-softmax of the head)
  align(lp, seq)              the best CTC path of a phone sequence over the frames (Viterbi,
                              blanks between and around the phones): each phone's frames
  gop(lp, seq, path)          each phone's goodness: the best local path's score with the phone
                              against the best with another phone in its place (nats; < 0 when
                              another phone fits better), and that phone
"""
import numpy as np

NEG = -1e30


def posteriors(rows, head):
    """rows: frames x width (float32); head: dict of float32 arrays ("hidden.weight", "hidden.bias"
    optional, "out.weight", "out.bias")."""
    x = rows.astype(np.float32)
    if "hidden.weight" in head:
        x = np.maximum(x @ head["hidden.weight"].T + head["hidden.bias"], 0.0).astype(np.float32)
    z = (x @ head["out.weight"].T + head["out.bias"]).astype(np.float64)
    m = z.max(axis=1, keepdims=True)
    return (z - m - np.log(np.exp(z - m).sum(axis=1, keepdims=True))).astype(np.float32)


def _viterbi(lp, ext, t0, t1, starts, ends):
    """Best path over frames [t0, t1] through the extended states ext (blank 0 between labels),
    entering at one of `starts` at t0 and leaving from one of `ends` at t1. (score, states)."""
    S = len(ext)
    T = t1 - t0 + 1
    d = np.full((T, S), NEG)
    back = np.zeros((T, S), dtype=np.int64)
    for s in starts:
        d[0, s] = lp[t0, ext[s]]
    for t in range(1, T):
        row = lp[t0 + t]
        for s in range(S):
            best, arg = d[t - 1, s], s
            if s >= 1 and d[t - 1, s - 1] > best:
                best, arg = d[t - 1, s - 1], s - 1
            if s >= 2 and ext[s] != 0 and ext[s] != ext[s - 2] and d[t - 1, s - 2] > best:
                best, arg = d[t - 1, s - 2], s - 2
            if best > NEG / 2:
                d[t, s] = best + row[ext[s]]
                back[t, s] = arg
    end = max(ends, key=lambda s: d[T - 1, s])
    if d[T - 1, end] <= NEG / 2:
        return None, None
    states = [end]
    for t in range(T - 1, 0, -1):
        states.append(back[t, states[-1]])
    return float(d[T - 1, end]), states[::-1]


def extend(seq):
    ext = [0]
    for p in seq:
        ext += [p, 0]
    return ext


def align(lp, seq):
    """(score, spans): spans[i] = (first, last) frame of phone i's label state; None when the
    frames cannot hold the sequence."""
    T = lp.shape[0]
    if not seq or T == 0:
        return None
    ext = extend(seq)
    S = len(ext)
    score, states = _viterbi(lp, ext, 0, T - 1, [0, 1] if S > 1 else [0], [S - 1, S - 2])
    if score is None:
        return None
    spans = [[None, None] for _ in seq]
    for t, s in enumerate(states):
        if s % 2 == 1:
            i = s // 2
            if spans[i][0] is None:
                spans[i][0] = t
            spans[i][1] = t
    return score, [tuple(x) for x in spans]


def gop(lp, seq, spans, phones):
    """For each phone i: (gop, best other phone). The window runs from the previous phone's first
    frame (frame 0 for the first phone) to the frame before the phone after next begins (the last
    frame for the last two), its path entering at the previous phone and leaving at the next one
    or the blank after it; every phone of `phones` but the blank and the phone itself is tried in
    its place."""
    T = lp.shape[0]
    n = len(seq)
    out = []
    for i in range(n):
        t0 = spans[i - 1][0] if i > 0 else 0
        t1 = spans[i + 2][0] - 1 if i + 2 < n else T - 1
        def score(x):
            local = ([seq[i - 1]] if i > 0 else []) + [x] + ([seq[i + 1]] if i + 1 < n else [])
            ext = extend(local)
            S = len(ext)
            starts = [1] if i > 0 else [0, 1]
            ends = [S - 1, S - 2]
            s, _ = _viterbi(lp, ext, t0, t1, starts, ends)
            return NEG if s is None else s
        own = score(seq[i])
        best, arg = NEG, -1
        for x in phones:
            if x == 0 or x == seq[i]:
                continue
            s = score(x)
            if s > best:
                best, arg = s, x
        out.append((own - best if arg > 0 else 0.0, max(arg, 0)))
    return out


def _viterbi_many(lp, exts, t0, t1, starts):
    """_viterbi's score for several extended sequences of one length at once (rows of exts)."""
    exts = np.asarray(exts)
    K, S = exts.shape
    T = t1 - t0 + 1
    d = np.full((K, S), NEG)
    rows = lp[t0:t1 + 1].astype(np.float64)
    for s in starts:
        d[:, s] = rows[0][exts[:, s]]
    skip_ok = np.zeros((K, S), dtype=bool)
    skip_ok[:, 2:] = (exts[:, 2:] != 0) & (exts[:, 2:] != exts[:, :-2])
    for t in range(1, T):
        best = d.copy()
        one = np.full((K, S), NEG)
        one[:, 1:] = d[:, :-1]
        best = np.maximum(best, one)
        two = np.full((K, S), NEG)
        two[:, 2:] = d[:, :-2]
        two[~skip_ok] = NEG
        best = np.maximum(best, two)
        emit = np.take_along_axis(np.broadcast_to(rows[t], (K, rows.shape[1])), exts, axis=1)
        d = np.where(best > NEG / 2, best + emit, NEG)
    return np.maximum(d[:, S - 1], d[:, S - 2])


def gop_fast(lp, seq, spans, n_phones, only=None):
    """gop()'s answers, every candidate phone scored at once; `only` limits it to some phones."""
    T = lp.shape[0]
    n = len(seq)
    out = {}
    for i in (range(n) if only is None else only):
        t0 = spans[i - 1][0] if i > 0 else 0
        t1 = spans[i + 2][0] - 1 if i + 2 < n else T - 1
        cands = list(range(1, n_phones))
        exts = []
        for x in cands:
            local = ([seq[i - 1]] if i > 0 else []) + [x] + ([seq[i + 1]] if i + 1 < n else [])
            exts.append(extend(local))
        scores = _viterbi_many(lp, exts, t0, t1, [1] if i > 0 else [0, 1])
        own = scores[cands.index(seq[i])]
        scores[cands.index(seq[i])] = NEG
        k = int(np.argmax(scores))
        out[i] = (float(own - scores[k]) if scores[k] > NEG / 2 else 0.0, cands[k])
    return out
