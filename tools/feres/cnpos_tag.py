#!/usr/bin/python3
"""Tags the sentences of the Chinese example corpus with python3-jieba's own tagger.

    cnpos_tag.py CASES OUTPUT

CASES: lines "SET<TAB>SENTENCE<TAB>READINGS" (UTF-8; '#' lines are comments). OUTPUT: one sentence a
line, "word/tag" items separated by spaces, for the transition counter of tools/feres (txtcnpos).
Only the sentences of the rule-writing set (R) are tagged: the held-out set (H) stays out.
"""
import logging
import sys

import jieba
import jieba.posseg

def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: cnpos_tag.py CASES OUTPUT\n")
        return 2
    jieba.setLogLevel(logging.ERROR)
    out = []
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3 or fields[0] not in ("R", "H"):
                sys.stderr.write("cnpos_tag.py: bad line: %s\n" % line)
                return 1
            if fields[0] != "R":
                continue
            out.append(" ".join("%s/%s" % (p.word, p.flag) for p in jieba.posseg.cut(fields[1])))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0

if __name__ == "__main__":
    sys.exit(main())
