"""The phone ear's phone set and the two ways its training readings get their phones.

The set is the 39 phones of the CMU pronouncing dictionary without stress (ARPAbet), after the
CTC blank at id 0. A synthetic reading's phones are the ones espeak-ng reports it spoke (its
`--ipa` output, written with the same call that writes the audio), mapped here; a recorded
prompt's phones come from the dictionary festlex-cmu installs (cmudict-0.4.out).
"""
import re

PHONES = ["<blank>", "AA", "AE", "AH", "AO", "AW", "AY", "B", "CH", "D", "DH", "EH", "ER", "EY", "F", "G",
          "HH", "IH", "IY", "JH", "K", "L", "M", "N", "NG", "OW", "OY", "P", "R", "S", "SH", "T", "TH",
          "UH", "UW", "V", "W", "Y", "Z", "ZH"]
PHONE_ID = {p: i for i, p in enumerate(PHONES)}

# espeak-ng's IPA (stress marks, tone digits and language marks removed first) to phones, longest
# match first. The r-coloured and reduced vowels fold into the dictionary's nearest phone.
_IPA = {
    "aɪə": "AY ER", "aʊə": "AW ER", "aɪɚ": "AY ER",
    "ɑːɹ": "AA R", "ɔːɹ": "AO R", "oːɹ": "AO R", "ɛɹ": "EH R", "ɛə": "EH R", "eə": "EH R", "ɪɹ": "IH R",
    "ɪə": "IH R", "iə": "IY AH", "ʊɹ": "UH R", "ʊə": "UH R", "ɜːɹ": "ER",
    "aɪ": "AY", "aʊ": "AW", "eɪ": "EY", "oʊ": "OW", "əʊ": "OW", "ɔɪ": "OY", "ɒɪ": "OY", "ei": "EY",
    "tʃ": "CH", "dʒ": "JH", "ɑː": "AA", "ɔː": "AO", "ɜː": "ER", "iː": "IY", "uː": "UW", "aː": "AA",
    "oː": "OW", "eː": "EY", "ɛː": "EH", "əl": "AH L", "ɚ": "ER", "ɝ": "ER", "ɑ": "AA", "ɒ": "AA",
    "ɔ": "AO", "æ": "AE", "a": "AE", "ɐ": "AH", "ə": "AH", "ʌ": "AH", "ɛ": "EH", "e": "EH", "ɪ": "IH",
    "ᵻ": "IH", "i": "IY", "ʊ": "UH", "u": "UW", "ʉ": "UW", "o": "OW", "ɜ": "ER",
    "p": "P", "b": "B", "t": "T", "d": "D", "k": "K", "ɡ": "G", "g": "G", "f": "F", "v": "V",
    "θ": "TH", "ð": "DH", "s": "S", "z": "Z", "ʃ": "SH", "ʒ": "ZH", "h": "HH", "m": "M", "n": "N",
    "ŋ": "NG", "l": "L", "ɹ": "R", "r": "R", "w": "W", "ʍ": "W", "j": "Y", "ɾ": "T", "ʔ": "T",
    "x": "K", "ɬ": "L", "ɫ": "L",
}
_IPA_KEYS = sorted(_IPA, key=len, reverse=True)
_DROP = re.compile(r"[ˈˌ0-9ː̪ʲ̩.\-_|:]")


class Unmapped(ValueError):
    pass


def ipa_words(ipa):
    """The words (lists of phones) of espeak-ng's --ipa output; Unmapped at a symbol outside the set."""
    text = re.sub(r"\([a-z\-]+\)", " ", ipa)
    words = []
    for raw in text.split():
        w = raw
        # a length mark belongs to the vowel before it: keep it for the match, drop the rest
        w = re.sub(r"[ˈˌ0-9̪ʲ̩.\-_|]", "", w)
        phones = []
        i = 0
        while i < len(w):
            if w[i] == "ː":
                i += 1
                continue
            for k in _IPA_KEYS:
                if w.startswith(k, i):
                    phones.extend(_IPA[k].split())
                    i += len(k)
                    break
            else:
                raise Unmapped("symbol %r in %r" % (w[i], raw))
        if phones:
            words.append(phones)
    return words


_FEST = {"ax": "AH", "axr": "ER"}


def read_cmudict(path="/usr/share/festival/dicts/cmu/cmudict-0.4.out"):
    """word -> phones of its first entry."""
    out = {}
    pat = re.compile(r'^\("([^"]+)" \S+ \((.*)\)\)\s*$')
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = pat.match(line)
            if not m:
                continue
            word = m.group(1).lower()
            if word in out:
                continue
            phones = []
            for syl in re.findall(r"\(\(([^()]*)\) \d\)", m.group(2)):
                for p in syl.split():
                    p = _FEST.get(p, p.upper())
                    if p not in PHONE_ID:
                        phones = None
                        break
                    phones.append(p)
                if phones is None:
                    break
            if phones:
                out[word] = phones
    return out


def text_words(text):
    return re.findall(r"[a-z']+", text.lower().replace("-", " "))
