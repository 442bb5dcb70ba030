#!/usr/bin/python3
"""retrain: the re-estimated English acoustic model's float mixtures, from the cache or made.

  retrain.py --model HMM --float FILE --out FILE --cache DIR --acfeat PATH --lmsample PATH
             --reestimate PATH --hours H [--report FILE] [--jobs 4] [--quiet]

HMM and FILE are the converted model and its float mixtures (acmodel.py --float-out). The corpus
comes from synthcorpus.py (its own cache), the re-estimation from reestimate; its result is kept
in DIR as reest-<key>.float and .json, the key a digest of the corpus's key, the converted float
mixtures, the re-estimation's sources and settings, so a second build only copies it. The build
passes the result to acmodel.py --from-float when tools/acmodel/choice.txt names "reestimated".
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = ('reestimate/reestimator.cpp', 'reestimate/reestimator.h', 'reestimate/reestimate_main.cpp',
           'refalign/aligner.cpp', 'refalign/aligner.h', 'retrain.py')
SETTINGS = ['--iterations', '4', '--min-iterations', '2', '--taus', '5,10,20', '--min-frames', '50']


def digest(paths):
    h = hashlib.sha256()
    for p in paths:
        with open(p, 'rb') as f:
            h.update(os.path.basename(p).encode() + b'\0' + f.read())
    return h.hexdigest()


def main(argv=None):
    ap = argparse.ArgumentParser(description='The re-estimated float mixtures of the English model.')
    for name in ('--model', '--float', '--out', '--cache', '--acfeat', '--lmsample', '--reestimate'):
        ap.add_argument(name, required=True)
    ap.add_argument('--hours', type=float, required=True)
    ap.add_argument('--report', default=None)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--quiet', action='store_true')
    args = ap.parse_args(argv)
    quiet = ['--quiet'] if args.quiet else []
    r = subprocess.run([sys.executable, os.path.join(HERE, 'synthcorpus.py'), '--cache', args.cache, '--acfeat',
                        args.acfeat, '--lmsample', args.lmsample, '--hours', str(args.hours), '--jobs',
                        str(args.jobs)] + quiet, stdout=subprocess.PIPE, text=True)
    if r.returncode != 0:
        print('retrain: the corpus could not be made', file=sys.stderr)
        return 1
    corpus = r.stdout.strip().splitlines()[-1]
    key = hashlib.sha256('\n'.join([os.path.basename(corpus), digest([args.float]),
                                    digest([os.path.join(HERE, s) for s in SOURCES]),
                                    ' '.join(SETTINGS + ['--threads', str(args.jobs)])]).encode()).hexdigest()[:24]
    kept = os.path.join(args.cache, f'reest-{key}')
    if not os.path.exists(kept + '.float'):
        tmp = kept + f'.{os.getpid()}'
        cmd = [args.reestimate, '--model', args.model, '--float', args.float, '--corpus', corpus,
               '--out', tmp + '.float', '--report', tmp + '.json', '--threads', str(args.jobs)] + SETTINGS
        env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')
        if subprocess.run(cmd, env=env, stderr=subprocess.DEVNULL if args.quiet else None).returncode != 0:
            for ext in ('.float', '.json'):
                if os.path.exists(tmp + ext):
                    os.remove(tmp + ext)
            print('retrain: reestimate failed', file=sys.stderr)
            return 1
        os.replace(tmp + '.json', kept + '.json')
        os.replace(tmp + '.float', kept + '.float')
    elif not args.quiet:
        print(f'retrain: from the cache ({kept}.float)', file=sys.stderr)
    shutil.copyfile(kept + '.float', args.out)
    if args.report:
        shutil.copyfile(kept + '.json', args.report)
    return 0


if __name__ == '__main__':
    sys.exit(main())
