#!/usr/bin/env python3
"""The training text of the engine's general language models: the usage examples of WordNet's
glosses (Debian's wordnet-base), one sentence a line, in lower case, kept only where every word is
in the decoder dictionary.

    general_text.py sentences WORDNET_DIR DICT_TEXT OUT_TEXT
    general_text.py swap-ends IN_ARPA OUT_ARPA

A gloss is cut at its semicolons into the definition and the quoted examples, and only the
examples are kept (they are whole sentences; the definitions are phrases). Parentheses and quotes
are dropped, hyphens and slashes separate words, and an example with a digit or a word the
dictionary does not know is left out, as is any of fewer than three words. The output is the same
for the same inputs (file order, no sampling).

swap-ends turns a model trained on the reversed sentences into the decoder's backward model, as
the engine's paper compiler does with a paper's own: "<s>" and "</s>" trade places in every
line."""
import os
import re
import sys

PARTS = ('data.noun', 'data.verb', 'data.adj', 'data.adv')
MIN_WORDS = 3
SPLIT = re.compile(r"[\s\-/]+")
EDGE = ".,:!?\"'`()[]{}"
WORD = re.compile(r"^[a-z][a-z']*$")


def dictionary_words(path):
    words = set()
    with open(path, encoding='latin-1') as f:
        for line in f:
            fields = line.split()
            if fields:
                words.add(fields[0])
    return words


def examples(gloss):
    for piece in gloss.split(';'):
        piece = piece.strip()
        if piece.startswith('"'):
            yield piece.replace('(', ' ').replace(')', ' ').strip().strip('"').strip()


def sentence(piece, words):
    if any(c.isdigit() for c in piece):
        return None
    out = []
    for token in SPLIT.split(piece.lower()):
        token = token.strip(EDGE)
        if not token:
            continue
        if not WORD.match(token) or token not in words:
            return None
        out.append(token)
    return ' '.join(out) if len(out) >= MIN_WORDS else None


def write_sentences(wordnet, dict_text, out_text):
    words = dictionary_words(dict_text)
    if not words:
        sys.stderr.write(f'general_text.py: no words in {dict_text}\n')
        return 1
    kept = 0
    tmp = out_text + '.tmp'
    with open(tmp, 'w', encoding='ascii') as out:
        for part in PARTS:
            path = os.path.join(wordnet, part)
            with open(path, encoding='latin-1') as f:
                for line in f:
                    if line.startswith('  ') or '|' not in line:
                        continue  # the licence at the head of the file
                    for piece in examples(line.split('|', 1)[1]):
                        s = sentence(piece, words)
                        if s:
                            out.write(s + '\n')
                            kept += 1
    if kept == 0:
        os.remove(tmp)
        sys.stderr.write(f'general_text.py: no sentence of {wordnet} kept\n')
        return 1
    os.replace(tmp, out_text)
    return 0


def swap_end(token):
    return '</s>' if token == '<s>' else '<s>' if token == '</s>' else token


def swap_ends(in_arpa, out_arpa):
    tmp = out_arpa + '.tmp'
    with open(in_arpa, encoding='latin-1') as f, open(tmp, 'w', encoding='latin-1') as out:
        for line in f:
            body = line.rstrip('\n')
            fields = [' '.join(swap_end(t) for t in field.split(' ')) for field in body.split('\t')]
            out.write('\t'.join(fields) + '\n')
    os.replace(tmp, out_arpa)
    return 0


def main(argv):
    if len(argv) == 5 and argv[1] == 'sentences':
        return write_sentences(*argv[2:])
    if len(argv) == 4 and argv[1] == 'swap-ends':
        return swap_ends(*argv[2:])
    sys.stderr.write('usage: general_text.py sentences WORDNET_DIR DICT_TEXT OUT_TEXT\n'
                     '       general_text.py swap-ends IN_ARPA OUT_ARPA\n')
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
