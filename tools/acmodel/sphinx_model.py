"""Readers of the source acoustic model's files: model definition (text or binary), Gaussian
codebooks, mixture weights (float or the 8-bit quantised dump), transition matrices and the front
end's parameters. Every reader checks sizes against the file and raises ModelError."""
import math
import os
import struct

import numpy as np


class ModelError(Exception):
    pass


def _read(path):
    try:
        with open(path, 'rb') as f:
            return f.read()
    except OSError as e:
        raise ModelError(f'cannot read {path}: {e.strerror}')


def read_s3(path):
    """A float file: text head up to "endhdr", byte-order word, then counts and floats. Returns
    (head dict, raw bytes after the byte-order word, byte order)."""
    data = _read(path)
    end = data.find(b'endhdr\n')
    if not data.startswith(b's3\n') or end < 0:
        raise ModelError(f'{path}: not a float model file')
    head = {}
    for line in data[3:end].decode('ascii', 'replace').splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2:
            head[parts[0]] = parts[1].strip()
    body = data[end + 7:]
    if len(body) < 4:
        raise ModelError(f'{path}: truncated')
    if struct.unpack('<I', body[:4])[0] == 0x11223344:
        order = '<'
    elif struct.unpack('>I', body[:4])[0] == 0x11223344:
        order = '>'
    else:
        raise ModelError(f'{path}: bad byte-order word')
    return head, body[4:], order


def _ints(body, order, at, n, path):
    if at + 4 * n > len(body):
        raise ModelError(f'{path}: truncated')
    return list(struct.unpack_from(f'{order}{n}i', body, at)), at + 4 * n


def _floats(body, order, at, n, path):
    if n < 0 or at + 4 * n > len(body):
        raise ModelError(f'{path}: truncated')
    return np.frombuffer(body, dtype=f'{order}f4', count=n, offset=at).astype(np.float64), at + 4 * n


def read_gaussians(path):
    """Means or variances: one array per stream, shape (codebooks, densities, stream width)."""
    head, body, order = read_s3(path)
    (n_mgau, n_feat, n_density), at = _ints(body, order, 0, 3, path)
    if not (0 < n_mgau < 100000 and 0 < n_feat <= 4 and 0 < n_density <= 4096):
        raise ModelError(f'{path}: implausible counts')
    widths, at = _ints(body, order, at, n_feat, path)
    (total,), at = _ints(body, order, at, 1, path)
    if any(w <= 0 for w in widths) or total != n_mgau * n_density * sum(widths):
        raise ModelError(f'{path}: counts do not match')
    values, at = _floats(body, order, at, total, path)
    values = values.reshape(n_mgau, n_density, sum(widths))
    out, d = [], 0
    for w in widths:
        out.append(values[:, :, d:d + w].copy())
        d += w
    return out


def read_tmat(path):
    """Transition matrices: array (matrices, from, to) of probabilities."""
    head, body, order = read_s3(path)
    (n_tmat, n_src, n_dst), at = _ints(body, order, 0, 3, path)
    (total,), at = _ints(body, order, at, 1, path)
    if n_tmat <= 0 or n_dst != n_src + 1 or total != n_tmat * n_src * n_dst:
        raise ModelError(f'{path}: counts do not match')
    values, _ = _floats(body, order, at, total, path)
    t = values.reshape(n_tmat, n_src, n_dst)
    s = t.sum(axis=2, keepdims=True)
    if np.any(s <= 0):
        raise ModelError(f'{path}: a state without transitions')
    return t / s  # stored as counts or as probabilities


def read_mixture_weights(path):
    """Float mixture weights: array (senones, streams, densities), each row normalised."""
    head, body, order = read_s3(path)
    (n_sen, n_feat, n_density), at = _ints(body, order, 0, 3, path)
    (total,), at = _ints(body, order, at, 1, path)
    if total != n_sen * n_feat * n_density or n_sen <= 0:
        raise ModelError(f'{path}: counts do not match')
    values, _ = _floats(body, order, at, total, path)
    w = values.reshape(n_sen, n_feat, n_density)
    s = w.sum(axis=2, keepdims=True)
    if np.any(s <= 0):
        raise ModelError(f'{path}: a mixture without weight')
    return w / s


def read_sendump(path):
    """8-bit mixture weights (w = 1.0001^(-1024 q)): array (senones, streams, densities)."""
    data = _read(path)
    at = 0

    def int32():
        nonlocal at
        if at + 4 > len(data):
            raise ModelError(f'{path}: truncated')
        v = struct.unpack_from('<i', data, at)[0]
        at += 4
        return v
    n_feat = n_density = n_sen = None
    n_clust = 0
    while True:
        n = int32()
        if n == 0:
            break
        if n < 0 or n > 4096 or at + n > len(data):
            raise ModelError(f'{path}: bad head string')
        line = data[at:at + n].rstrip(b'\0').decode('ascii', 'replace')
        at += n
        key, _, val = line.partition(' ')
        if key == 'feature_count':
            n_feat = int(val)
        elif key == 'mixture_count':
            n_density = int(val)
        elif key == 'model_count':
            n_sen = int(val)
        elif key == 'cluster_count':
            n_clust = int(val)
    if n_clust != 0:
        raise ModelError(f'{path}: clustered weights are not read')
    rows, cols = int32(), int32()
    if n_feat is None:
        raise ModelError(f'{path}: no feature count')
    if rows <= 0 or cols <= 0 or at + n_feat * rows * cols > len(data):
        raise ModelError(f'{path}: counts do not match')
    q = np.frombuffer(data, dtype=np.uint8, count=n_feat * rows * cols, offset=at).reshape(n_feat, rows, cols)
    n_density = n_density or rows
    n_sen = n_sen or cols
    q = q[:, :n_density, :n_sen].astype(np.float64)
    w = np.exp(-q * 1024.0 * math.log(1.0001)).transpose(2, 0, 1)  # (senones, streams, densities)
    return w / w.sum(axis=2, keepdims=True)


class ModelDef:
    """Phones and senones: `ci` (names in order), `sil`, `ci_senones[ci]` (its state senones),
    `ci_tmat[ci]`, `triphones` {(wpos, base, left, right): senones} with wpos one of i b e s,
    `n_sen`, `sen2ci`, `filler` (set of filler names)."""

    def __init__(self):
        self.ci, self.ci_senones, self.ci_tmat = [], [], []
        self.triphones, self.filler = {}, set()
        self.n_sen, self.sil = 0, -1
        self.sen2ci = None

    def index(self, name):
        return self.ci.index(name)


def read_mdef(path):
    data = _read(path)
    return _read_bin_mdef(path, data) if data[:4] in (b'BMDF', b'FDMB') else _read_text_mdef(path, data)


def _read_text_mdef(path, data):
    lines = [l.split() for l in data.decode('ascii', 'replace').splitlines()]
    lines = [l for l in lines if l and not l[0].startswith('#')]
    if not lines or lines[0][0] != '0.3':
        raise ModelError(f'{path}: not a model definition')
    counts = {}
    i = 1
    while i < len(lines) and len(lines[i]) == 2 and lines[i][0].isdigit():
        counts[lines[i][1]] = int(lines[i][0])
        i += 1
    m = ModelDef()
    m.n_sen = counts.get('n_tied_state', 0)
    for l in lines[i:]:
        if len(l) < 8 or l[-1] != 'N':
            raise ModelError(f'{path}: bad phone line {" ".join(l)}')
        base, lft, rt, wpos, attrib, tmat = l[:6]
        sen = [int(s) for s in l[6:-1]]
        if lft == '-':
            m.ci.append(base)
            m.ci_senones.append(sen)
            m.ci_tmat.append(int(tmat))
            if attrib == 'filler':
                m.filler.add(base)
        else:
            m.triphones[(wpos, base, lft, rt)] = sen
    return _finish(m, path)


def _read_bin_mdef(path, data):
    order = '<' if data[:4] == b'BMDF' else '>'
    version, hdrlen = struct.unpack_from(f'{order}ii', data, 4)
    at = 12 + hdrlen
    if version != 1 or at + 40 > len(data):
        raise ModelError(f'{path}: unknown model definition version')
    (n_ci, n_phone, n_emit, n_ci_sen, n_sen, n_tmat, n_sseq, n_ctx, n_cd_tree, sil) = \
        struct.unpack_from(f'{order}10i', data, at)
    at += 40
    if n_emit <= 0 or not (0 < n_ci < 256) or n_phone < n_ci:
        raise ModelError(f'{path}: unsupported model definition')
    m = ModelDef()
    for _ in range(n_ci):
        end = data.find(b'\0', at)
        if end < 0:
            raise ModelError(f'{path}: truncated phone names')
        m.ci.append(data[at:end].decode('ascii'))
        at = end + 1
    at = (at + 3) & ~3
    at += 8 * n_cd_tree
    need = at + 12 * n_phone + 2 * n_sseq * n_emit
    if need > len(data):
        raise ModelError(f'{path}: truncated')
    rec = np.frombuffer(data, dtype=np.dtype([('ssid', f'{order}i4'), ('tmat', f'{order}i4'), ('a', 'u1', 4)]),
                        count=n_phone, offset=at)
    phones = zip(rec['ssid'].tolist(), rec['tmat'].tolist(), *rec['a'].T.tolist())
    # The senone sequences end the file (a padding word may precede them).
    sseq = np.frombuffer(data, dtype=f'{order}i2', count=n_sseq * n_emit,
                         offset=len(data) - 2 * n_sseq * n_emit).reshape(n_sseq, n_emit)
    wpos_names = 'ibes'
    sseq_list = sseq.tolist()
    for p, (ssid, tmat, a0, a1, a2, a3) in enumerate(phones):
        if not 0 <= ssid < n_sseq:
            raise ModelError(f'{path}: bad senone sequence')
        sen = sseq_list[ssid]
        if p < n_ci:
            m.ci_senones.append(sen)
            m.ci_tmat.append(tmat)
            if a0:
                m.filler.add(m.ci[p])
        else:
            if a0 > 3 or max(a1, a2, a3) >= n_ci:
                raise ModelError(f'{path}: bad triphone record')
            m.triphones[(wpos_names[a0], m.ci[a1], m.ci[a2], m.ci[a3])] = sen
    m.n_sen = n_sen
    return _finish(m, path)


def _finish(m, path):
    if not m.ci:
        raise ModelError(f'{path}: no phones')
    m.sil = m.ci.index('SIL') if 'SIL' in m.ci else -1
    n = max([max(s) for s in m.ci_senones] + [max(s) for s in m.triphones.values()] + [m.n_sen - 1]) + 1
    m.n_sen = n
    m.sen2ci = np.full(n, -1, dtype=np.int64)
    for ci, sen in enumerate(m.ci_senones):
        m.sen2ci[sen] = ci
    for (_, base, _, _), sen in m.triphones.items():
        m.sen2ci[sen] = m.ci.index(base)
    return m


def read_feat_params(path):
    out = {}
    if os.path.exists(path):
        for line in _read(path).decode('ascii', 'replace').splitlines():
            parts = line.split(None, 1)
            if len(parts) == 2 and parts[0].startswith('-'):
                out[parts[0][1:]] = parts[1].strip()
    return out


class SourceModel:
    """The whole source model of a folder."""

    def __init__(self, folder):
        self.folder = folder
        self.mdef = read_mdef(os.path.join(folder, 'mdef'))
        self.means = read_gaussians(os.path.join(folder, 'means'))
        # Unused codebook entries may carry variance 0: floored as the source decoder does.
        self.vars = [np.maximum(v, 1e-4) for v in read_gaussians(os.path.join(folder, "variances"))]
        self.tmat = read_tmat(os.path.join(folder, 'transition_matrices'))
        self.params = read_feat_params(os.path.join(folder, 'feat.params'))
        sendump = os.path.join(folder, 'sendump')
        if os.path.exists(sendump):
            self.weights = read_sendump(sendump)
        else:
            self.weights = read_mixture_weights(os.path.join(folder, 'mixture_weights'))
        if [m.shape for m in self.means] != [v.shape for v in self.vars]:
            raise ModelError(f'{folder}: means and variances differ in shape')
        if sum(m.shape[2] for m in self.means) != 39:
            raise ModelError(f'{folder}: features are not 39-dimensional')
        n_mgau, n_density = self.means[0].shape[:2]
        if self.weights.shape[1:] != (len(self.means), n_density):
            raise ModelError(f'{folder}: mixture weights do not match the codebooks')
        if self.weights.shape[0] < self.mdef.n_sen:
            raise ModelError(f'{folder}: fewer mixture weights than senones')
        if self.tmat.shape[1] != 3 or max(self.mdef.ci_tmat) >= self.tmat.shape[0]:
            raise ModelError(f'{folder}: transition matrices do not fit three emitting states')
        self.n_mgau = n_mgau

    def codebook(self, senone):
        if self.n_mgau == self.mdef.n_sen:
            return senone
        if self.n_mgau == 1:
            return 0
        cb = int(self.mdef.sen2ci[senone])
        if not 0 <= cb < self.n_mgau:
            raise ModelError(f'senone {senone} has no codebook')
        return cb

    def files(self):
        names = ['mdef', 'means', 'variances', 'transition_matrices', 'feat.params', 'sendump', 'mixture_weights']
        return [os.path.join(self.folder, n) for n in names if os.path.exists(os.path.join(self.folder, n))]
