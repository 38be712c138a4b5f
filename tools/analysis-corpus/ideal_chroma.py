#!/usr/bin/env python3
"""Key profiles on ideal chroma: how far the profiles alone hold the key back.

    tools/analysis-corpus/ideal_chroma.py

For every corpus clip (clips.py) the chroma is taken straight from the MIDI:
each pitched note adds its length in ticks to its pitch class (drums left
out). The 24 keys are scored against it with the engine's method (dot product
with the normalised chroma, first root and major win ties) for three published
profile pairs, and the clips whose key comes out as written are counted. What
a profile misses here it misses on audio too, whatever the chroma gathering.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clips  # noqa: E402

PROFILES = {
    # Krumhansl & Kessler (1982), probe-tone ratings: the engine's profiles.
    "krumhansl-kessler": ([6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88],
                          [6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17]),
    # Temperley (2007), pitch-class counts in the Kostka-Payne textbook excerpts.
    "temperley-kostka-payne": ([0.748, 0.060, 0.488, 0.082, 0.670, 0.460, 0.096, 0.715, 0.104, 0.366, 0.057, 0.400],
                               [0.712, 0.084, 0.474, 0.618, 0.049, 0.460, 0.105, 0.747, 0.404, 0.067, 0.133, 0.330]),
    # Albrecht & Shanahan (2013), pitch-class proportions of a large corpus.
    "albrecht-shanahan": ([0.238, 0.006, 0.111, 0.006, 0.137, 0.094, 0.016, 0.214, 0.009, 0.080, 0.008, 0.081],
                          [0.220, 0.006, 0.104, 0.123, 0.019, 0.103, 0.012, 0.214, 0.062, 0.022, 0.061, 0.052]),
}


def ideal_chroma(clip):
    return chroma_of_tracks(clips.STYLES[clip["style"]][0](clip, random.Random(clip["seed"]), clip["bars"]))


def chroma_of_tracks(tracks):
    """Each pitched note's length in ticks added to its pitch class; drums left out."""
    chroma = [0.0] * 12
    for track in tracks:
        if track.channel == 9:
            continue
        sounding = {}
        for tick, _, message in sorted(track.events):
            if message[0] & 0xF0 == 0x90:
                sounding.setdefault(message[1], []).append(tick)
            else:
                chroma[message[1] % 12] += tick - sounding[message[1]].pop(0)
    return chroma


def estimate_key(chroma, profile):
    total = sum(chroma)
    normalised = [c / total for c in chroma]
    best, key = -1.0, None
    for root in range(12):
        for minor in (False, True):
            weights = profile[1 if minor else 0]
            score = sum(normalised[i] * weights[(i - root) % 12] for i in range(12))
            if score > best:
                best, key = score, (root, minor)
    return key


def main():
    corpus = clips.corpus_clips()
    right = {name: 0 for name in PROFILES}
    print(f"{'clip':28} " + " ".join(f"{name:>24}" for name in PROFILES))
    for clip in corpus:
        chroma = ideal_chroma(clip)
        cells = []
        for name, profile in PROFILES.items():
            root, minor = estimate_key(chroma, profile)
            ok = root == clip["root"] and minor == clip["minor"]
            right[name] += ok
            cells.append(f"{clips.NOTE_NAMES[root] + ('m' if minor else ''):>22} {'+' if ok else 'x'}")
        print(f"{clip['name']:28} " + " ".join(cells))
    print()
    for name, count in right.items():
        print(f"  {name:>24}: {count}/{len(corpus)} ({100.0 * count / len(corpus):.1f} %)")


if __name__ == "__main__":
    main()
