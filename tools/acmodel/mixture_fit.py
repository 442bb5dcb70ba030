"""Each state's density in the engine's feature space.

The source model scores a state as the product of its streams' mixtures (c0..c12, their deltas,
their second deltas; each stream a mixture over its phone's codebook). The engine wants one
39-dimensional diagonal mixture per state, in its own order (c1..c12, c0, deltas, second deltas)
and scale (per-dimension gains). A state is sampled (seeded by its id) from the product density,
mapped into the engine's space, and one K-component mixture is fitted by EM with a variance floor.
A model whose states already are single-stream mixtures can be taken over as it is (no refit)."""
import math

import numpy as np

LN2PI = math.log(2.0 * math.pi)

# Engine dimension e reads source dimension PERM[e].
PERM = np.array(list(range(1, 13)) + [0] + list(range(14, 26)) + [13] + list(range(27, 39)) + [26])

# Gains from the source's features to the engine's: the source's DCT is orthonormal (c0 is 1/sqrt 2
# of the engine's), its deltas are c[t+2] - c[t-2] (the engine's regression over +-2 frames is about
# a quarter of that), its second deltas a difference of such differences over 4 frames (the
# engine's regression of deltas is about a tenth). Replaced by a fit on parallel features when a
# gains file is given.
DEFAULT_GAINS = np.array([1.0] * 12 + [math.sqrt(2.0)] + [0.25] * 12 + [0.25 * math.sqrt(2.0)] +
                         [0.095] * 12 + [0.095 * math.sqrt(2.0)])


def read_gains(path):
    with open(path) as f:
        values = [float(t) for t in f.read().split()]
    if len(values) != 39 or any(not (v > 0 and math.isfinite(v)) for v in values):
        raise ValueError(f'{path}: 39 positive gains expected')
    return np.array(values)


def _log_gauss(x, x2, mu, var):
    """log N(x; mu, var) for batches: x (B,N,D), mu/var (B,K,D) -> (B,N,K)."""
    ivar = 1.0 / var
    quad = (np.matmul(x2, ivar.transpose(0, 2, 1)) - 2.0 * np.matmul(x, (mu * ivar).transpose(0, 2, 1)) +
            (mu * mu * ivar).sum(-1)[:, None, :])
    return -0.5 * (quad + np.log(var).sum(-1)[:, None, :] + x.shape[-1] * LN2PI)


def _logsumexp(a, axis):
    m = a.max(axis=axis, keepdims=True)
    return (m + np.log(np.exp(a - m).sum(axis=axis, keepdims=True))).squeeze(axis)


class Fitter:
    def __init__(self, src, gains, components=16, samples=2000, iterations=20, batch=48):
        self.src, self.gains = src, gains
        self.K, self.N, self.iters, self.batch = components, samples, iterations, batch
        # Global per-dimension variance (engine space) of all codebook Gaussians, equally weighted.
        pooled = []
        for m, v in zip(src.means, src.vars):
            mm, vv = m.reshape(-1, m.shape[2]), v.reshape(-1, v.shape[2])
            pooled.append(vv.mean(0) + mm.var(0))
        self.global_var = np.concatenate(pooled)[PERM] * gains ** 2
        self.floor = 1e-3 * self.global_var

    def direct(self, senones):
        """States taken over as they are: single-stream mixtures, reordered and scaled."""
        if len(self.src.means) != 1:
            raise ValueError('a model of several streams cannot be taken over without a refit')
        out = {}
        for s in senones:
            cb = self.src.codebook(s)
            w = self.src.weights[s, 0]
            keep = w > 0
            mu = self.src.means[0][cb][keep][:, PERM] * self.gains
            var = self.src.vars[0][cb][keep][:, PERM] * self.gains ** 2
            out[s] = (w[keep] / w[keep].sum(), mu, var)
        return out, []

    def _sample(self, s):
        rng = np.random.default_rng(s)
        cb = self.src.codebook(s)
        parts, logp = [], np.zeros(self.N)
        for f, (means, vars_) in enumerate(zip(self.src.means, self.src.vars)):
            w = self.src.weights[s, f]
            comp = rng.choice(len(w), size=self.N, p=w)
            mu, var = means[cb], vars_[cb]
            x = mu[comp] + np.sqrt(var[comp]) * rng.standard_normal((self.N, mu.shape[1]))
            parts.append(x)
            with np.errstate(divide='ignore'):
                lw = np.log(w)
            ll = _log_gauss(x[None], (x * x)[None], mu[None], var[None])[0] + lw[None, :]
            logp += _logsumexp(ll, 1)
        x = np.concatenate(parts, axis=1)
        init = rng.choice(self.N, size=self.K, replace=False)
        return x[:, PERM] * self.gains, logp, init

    def refit(self, senones, progress=None):
        """K-component mixtures fitted to samples of the product densities. Returns the states and
        the fit gap per state (mean source log density minus the fit's, nats per frame)."""
        out, gaps = {}, []
        log_jacobian = float(np.log(self.gains).sum())
        senones = list(senones)
        for b0 in range(0, len(senones), self.batch):
            chunk = senones[b0:b0 + self.batch]
            xs, logps, inits = zip(*(self._sample(s) for s in chunk))
            x = np.stack(xs)
            x2 = x * x
            B = len(chunk)
            mu = np.stack([xi[ii] for xi, ii in zip(xs, inits)])
            var = np.repeat(np.maximum(x.var(axis=1), self.floor)[:, None, :], self.K, axis=1)
            logw = np.full((B, self.K), -math.log(self.K))
            for _ in range(self.iters):
                ll = _log_gauss(x, x2, mu, var) + logw[:, None, :]
                resp = np.exp(ll - ll.max(-1, keepdims=True))
                resp /= resp.sum(-1, keepdims=True)
                nk = resp.sum(1) + 1e-10
                rt = resp.transpose(0, 2, 1)
                mu = np.matmul(rt, x) / nk[..., None]
                var = np.maximum(np.matmul(rt, x2) / nk[..., None] - mu * mu, self.floor)
                logw = np.log(np.maximum(nk / self.N, 1e-8))
            w = np.exp(logw)
            w /= w.sum(-1, keepdims=True)
            fit = _logsumexp(_log_gauss(x, x2, mu, var) + np.log(w)[:, None, :], 2)
            for i, s in enumerate(chunk):
                out[s] = (w[i], mu[i], var[i])
                gaps.append(float(np.mean(logps[i] - (fit[i] + log_jacobian))))
            if progress:
                progress(min(b0 + self.batch, len(senones)), len(senones))
        return out, gaps
