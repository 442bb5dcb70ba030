#!/usr/bin/env python3
"""The bootstrap's PyPI and model steps on small fixtures (CTest bootstrap_scripts_test).

pypi_missing.py against this interpreter's own packages; fetch_model.py against a hub cache of
generated files in the hub client's layout (nothing is fetched: a complete snapshot is found
without asking the hub, and an incomplete one asks a hub address where nothing listens, so the
failure is the client's own connection error).
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pypi_missing  # noqa: E402

REPO = "facebook/wav2vec2-base-960h"
REV = "0123456789abcdef0123456789abcdef01234567"


def hub_client_available():
    try:
        import huggingface_hub  # noqa: F401
        return True
    except ImportError:
        return False


def make_cache(root, files, weights_blob=None, repo_id=REPO):
    """A hub cache holding files of repo_id at REV (refs/main names it), blobs linked as the client does;
    weights_blob, when given, is the name of model.safetensors's blob (a large file's: its SHA-256)."""
    repo = os.path.join(root, "models--" + repo_id.replace("/", "--"))
    snap = os.path.join(repo, "snapshots", REV)
    os.makedirs(os.path.join(repo, "blobs"))
    os.makedirs(os.path.join(repo, "refs"))
    os.makedirs(snap)
    with open(os.path.join(repo, "refs", "main"), "w") as f:
        f.write(REV)
    for i, name in enumerate(files):
        blob = os.path.join(repo, "blobs", weights_blob if weights_blob and name == "model.safetensors" else "%040x" % (i + 1))
        with open(blob, "w") as f:
            f.write("{}" if name.endswith(".json") else "x")
        link = os.path.join(snap, name)
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(os.path.relpath(blob, os.path.dirname(link)), link)
    return snap


class PypiMissing(unittest.TestCase):
    def test_requirements_table(self):
        pip_version = __import__("pip").__version__
        cases = [
            ("pip", []),                                   # installed, no range
            ("pip>=1", []),                                # installed inside its range
            ("pip<1", ["pip<1"]),                          # installed outside its range
            ("pip==" + pip_version, []),
            ("vek-no-such-package-here", ["vek-no-such-package-here"]),
            ("# a comment", []),
            ("   ", []),
            ("pip>=1  # with a comment", []),
        ]
        for line, want in cases:
            with self.subTest(line=line):
                self.assertEqual(pypi_missing.missing([line]), want)

    def test_the_shipped_list_parses(self):
        with open(os.path.join(HERE, "pypi.txt")) as f:
            lines = [l for l in f if l.split("#", 1)[0].strip()]
        self.assertTrue(any(l.startswith("huggingface_hub") for l in lines))
        pypi_missing.missing(lines)  # raises on a malformed requirement


@unittest.skipUnless(hub_client_available(), "huggingface_hub is not installed (scripts/bootstrap.sh)")
class FetchModel(unittest.TestCase):
    FILES = ["config.json", "vocab.json", "preprocessor_config.json", "model.safetensors", "README.md"]

    SENTENCE_REPO = "sentence-transformers/all-MiniLM-L12-v2"
    SENTENCE_FILES = ["config.json", "tokenizer_config.json", "sentence_bert_config.json", "modules.json",
                      "1_Pooling/config.json", "vocab.txt", "model.safetensors", "README.md"]

    def run_fetch(self, cache, *extra):
        env = dict(os.environ, HF_HUB_CACHE=cache, HF_ENDPOINT="http://127.0.0.1:9",
                   HF_HUB_ETAG_TIMEOUT="5", HF_HUB_DOWNLOAD_TIMEOUT="5")
        env.pop("HF_HUB_OFFLINE", None)
        return subprocess.run([sys.executable, os.path.join(HERE, "fetch_model.py"), "--quiet", *extra],
                              env=env, capture_output=True, text=True, timeout=120)

    def test_the_sentence_model_needs_its_vocabulary_and_pooling(self):
        with tempfile.TemporaryDirectory() as cache:
            snap = make_cache(cache, self.SENTENCE_FILES, repo_id=self.SENTENCE_REPO)
            r = self.run_fetch(cache, "--kind", "sentence")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(os.path.realpath(r.stdout.strip()), os.path.realpath(snap))
        with tempfile.TemporaryDirectory() as cache:
            make_cache(cache, [f for f in self.SENTENCE_FILES if f != "1_Pooling/config.json"], repo_id=self.SENTENCE_REPO)
            r = self.run_fetch(cache, "--repo", self.SENTENCE_REPO)
            self.assertEqual(r.returncode, 1)
            self.assertIn("fetch_model.py --repo " + self.SENTENCE_REPO, r.stderr)

    def test_a_complete_snapshot_is_found_without_the_hub(self):
        with tempfile.TemporaryDirectory() as cache:
            snap = make_cache(cache, self.FILES)
            r = self.run_fetch(cache)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(os.path.realpath(r.stdout.strip()), os.path.realpath(snap))

    def test_a_weights_blob_whose_contents_are_not_its_name_is_fetched_again(self):
        import hashlib
        cases = [
            ("its name is its SHA-256", hashlib.sha256(b"x").hexdigest(), 0, None),
            ("its name is another SHA-256", "ab" * 32, 1, "the cached model.safetensors is damaged: its SHA-256 is "),
        ]
        for what, blob, code, says in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as cache:
                make_cache(cache, self.FILES, weights_blob=blob)
                r = self.run_fetch(cache)
                self.assertEqual(r.returncode, code, r.stderr)
                if says:
                    self.assertIn(says, r.stderr)
                    self.assertIn("was not fetched again", r.stderr)  # the hub cannot be reached here

    def test_an_incomplete_snapshot_asks_the_hub_and_says_how_to_try_again(self):
        with tempfile.TemporaryDirectory() as cache:
            make_cache(cache, [f for f in self.FILES if f != "model.safetensors"])
            r = self.run_fetch(cache)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, "")
            self.assertIn("was not fetched", r.stderr)
            self.assertIn("model.safetensors", r.stderr)
            self.assertIn("fetch_model.py --repo " + REPO, r.stderr)

    def test_bootstrap_warns_and_succeeds_when_the_fetch_fails(self):
        with tempfile.TemporaryDirectory() as cache:
            env = dict(os.environ, HF_HUB_CACHE=cache, HF_ENDPOINT="http://127.0.0.1:9",
                       HF_HUB_ETAG_TIMEOUT="5", HF_HUB_DOWNLOAD_TIMEOUT="5")
            r = subprocess.run(["bash", os.path.join(HERE, "bootstrap.sh")], env=env,
                               capture_output=True, text=True, timeout=300)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("warning: the speech model was not fetched", r.stderr)


if __name__ == "__main__":
    unittest.main()
