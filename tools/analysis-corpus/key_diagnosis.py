#!/usr/bin/python3
"""Where the key goes wrong: the profile or the chroma gathering.

    tools/analysis-corpus/key_diagnosis.py --set main|holdout --wavs DIR [--peaks] [--clips]

Needs NumPy (Debian's python3-numpy, hence /usr/bin/python3). For every clip
of the set it takes

  - the ideal chroma, straight from the generated MIDI (each pitched note adds
    its length in ticks to its pitch class, drums left out), and
  - the engine's chroma, from the rendered WAV (corpus.py's output folder) with
    a NumPy copy of LiveKeyTracker's gathering (averaging down to 8-16 kHz,
    4096-point Hann frames half overlapped, notes B1-C6 shared by overlap,
    overtones taken off, bass weight, compression, common floor removed,
    frames under -60 dB skipped; summed over the whole clip),

scores both with Krumhansl-Kessler, and prints the totals and the mean error
of the engine's chroma against the ideal one per degree of the written key
(both normalised to sum 1), major and minor keys apart; the other published
profiles of ideal_chroma.py are scored on the ideal chroma too. --peaks
gathers the energy by spectral peaks instead of sharing every bin (each local
maximum within 30 dB of the frame's strongest and 6 dB above the median of the
17 bins around it, its frequency refined by a parabola through the log power,
its three bins' energy to the nearest note).
--clips prints the per-clip keys too (for the main set only: the held-out set
is judged on its totals).

The copy is not bit-exact (whole clip instead of the last ~30 s, frames
aligned to the file's start): expect the engine's totals within a clip or two.
"""

import argparse
import os
import random
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clips  # noqa: E402
import holdout  # noqa: E402
import ideal_chroma as published  # noqa: E402

MAJOR = np.array([6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88])
MINOR = np.array([6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17])
DEGREES = ["1", "b2", "2", "b3", "3", "4", "#4", "5", "b6", "6", "b7", "7"]

LOWEST, HIGHEST = 35, 84
FRAME = 4096


def tracks_of(set_name, clip):
    if set_name == "main":
        return clips.STYLES[clip["style"]][0](clip, random.Random(clip["seed"]), clip["bars"])
    return holdout.STYLES[clip["style"]][0](holdout.Clip(clip, random.Random(clip["seed"])))


def ideal_chroma(set_name, clip):
    return np.array(published.chroma_of_tracks(tracks_of(set_name, clip)))


def estimate_key(chroma):
    total = chroma.sum()
    if total <= 0:
        return None
    normalised = chroma / total
    best, key = -1.0, None
    for root in range(12):
        rotated = np.roll(normalised, -root)  # rotated[d] = chroma[root + d]
        for minor, profile in ((False, MAJOR), (True, MINOR)):
            score = float(rotated @ profile)
            if score > best:
                best, key = score, (root, minor)
    return key


def read_mono(path):
    with wave.open(path, "rb") as f:
        channels, rate, frames = f.getnchannels(), f.getframerate(), f.getnframes()
        data = np.frombuffer(f.readframes(frames), dtype="<i2").astype(np.float64) / 32768.0
    return data.reshape(-1, channels).mean(axis=1), rate


def decimate(mono, rate):
    factor = 1
    while rate / factor >= 16000.0 and factor < 64:
        factor *= 2
    kernel = np.ones(1)
    for _ in range(3):
        kernel = np.convolve(kernel, np.ones(factor) / factor)
    filtered = np.convolve(mono, kernel)[: len(mono)]
    return filtered[factor - 1 :: factor], rate / factor


def semitone_map(bin_hz):
    """(bins, notes, weights): each bin's power shared among the notes its range overlaps."""
    def pitch(hz):
        return 12.0 * np.log2(hz / 440.0) + 69.0
    rows = []
    for k in range(1, FRAME // 2 + 1):
        low, high = pitch((k - 0.5) * bin_hz), pitch((k + 0.5) * bin_hz)
        if high <= LOWEST - 0.5:
            continue
        if low >= HIGHEST + 0.5:
            break
        for note in range(max(LOWEST, int(np.floor(low + 0.5))), HIGHEST + 1):
            if note - 0.5 >= high:
                break
            overlap = min(high, note + 0.5) - max(low, note - 0.5)
            if overlap > 0:
                rows.append((k, note - LOWEST, overlap / (high - low)))
    bins, notes, weights = (np.array(c) for c in zip(*rows))
    matrix = np.zeros((FRAME // 2 + 1, HIGHEST - LOWEST + 1))
    np.add.at(matrix, (bins, notes), weights)
    return matrix


def peak_energy(power, bin_hz, floor_db=-30.0):
    k = np.arange(1, len(power) - 1)
    k = k[(power[k] > power[k - 1]) & (power[k] >= power[k + 1])]
    k = k[power[k] > power.max() * 10 ** (floor_db / 10)]
    # Only peaks 6 dB or more above the median of the 17 bins around them.
    around = np.array([np.median(power[max(0, j - 8):j + 9]) for j in k])
    k = k[power[k] > around * 10 ** 0.6] if len(k) else k
    a, b, c = (np.log(power[k + i] + 1e-30) for i in (-1, 0, 1))
    curvature = a - 2 * b + c
    offset = np.where(curvature < 0, np.clip(0.5 * (a - c) / np.minimum(curvature, -1e-30), -0.5, 0.5), 0.0)
    pitch = np.round(12.0 * np.log2((k + offset) * bin_hz / 440.0) + 69.0).astype(int)
    inside = (pitch >= LOWEST) & (pitch <= HIGHEST)
    energy = np.zeros(HIGHEST - LOWEST + 1)
    np.add.at(energy, pitch[inside] - LOWEST, (power[k - 1] + power[k] + power[k + 1])[inside])
    return energy


def fold(energy, options):
    amplitude = np.sqrt(np.maximum(energy, 0.0))
    salience = amplitude.copy()
    salience[19:] -= options["twelfth"] * amplitude[:-19]
    salience[28:] -= options["seventeenth"] * amplitude[:-28]
    notes = np.arange(LOWEST, HIGHEST + 1)
    salience[notes < 48] *= options["bass"]
    salience = np.maximum(salience, 0.0)
    loudest = salience.max()
    if loudest <= 1e-10:
        return np.zeros(12)
    values = np.log1p(options["compression"] * salience / loudest) if options["compression"] else salience / loudest
    frame = np.bincount(notes % 12, weights=values, minlength=12)
    return frame - frame.min()


DEFAULTS = {"twelfth": 0.5, "seventeenth": 0.35, "bass": 0.5, "compression": 3.0}


def engine_chroma(path, options=DEFAULTS, peaks=False):
    mono, rate = read_mono(path)
    signal, low_rate = decimate(mono, rate)
    matrix = semitone_map(low_rate / FRAME)
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(FRAME) / FRAME)
    gate = (10 ** (-60 / 20)) ** 2 * 0.375
    chroma = np.zeros(12)
    for start in range(0, len(signal) - FRAME + 1, FRAME // 2):
        frame = signal[start : start + FRAME] * window
        if np.mean(frame * frame) <= gate:
            continue
        power = np.abs(np.fft.rfft(frame)) ** 2
        chroma += fold(peak_energy(power, low_rate / FRAME) if peaks else power @ matrix, options)
    return chroma - chroma.min()


def key_name(key):
    if key is None:
        return "-"
    return clips.NOTE_NAMES[key[0]] + ("m" if key[1] else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--set", choices=["main", "holdout"], default="main")
    parser.add_argument("--wavs", required=True, help="corpus.py's output folder for the set")
    parser.add_argument("--peaks", action="store_true", help="gather the energy by spectral peaks")
    parser.add_argument("--clips", action="store_true", help="per-clip keys (main set)")
    args = parser.parse_args()

    listed = clips.corpus_clips() if args.set == "main" else holdout.holdout_clips()
    right = {"ideal": 0, "engine": 0}
    both_wrong = ideal_only = engine_only = 0
    errors = {False: [], True: []}
    other_profiles = {name: 0 for name in published.PROFILES}
    for clip in listed:
        truth = (clip["root"], clip["minor"])
        ideal = ideal_chroma(args.set, clip)
        heard = engine_chroma(os.path.join(args.wavs, clip["name"] + ".wav"), peaks=args.peaks)
        for name, profile in published.PROFILES.items():
            other_profiles[name] += published.estimate_key(list(ideal), profile) == truth
        ideal_key, heard_key = estimate_key(ideal), estimate_key(heard)
        right["ideal"] += ideal_key == truth
        right["engine"] += heard_key == truth
        both_wrong += ideal_key != truth and heard_key != truth
        ideal_only += ideal_key == truth and heard_key != truth
        engine_only += ideal_key != truth and heard_key == truth
        errors[clip["minor"]].append(np.roll(heard / heard.sum() - ideal / ideal.sum(), -clip["root"]))
        if args.clips and args.set == "main":
            print(f"{clip['name']:28} truth {key_name(truth):>3}  ideal {key_name(ideal_key):>3}"
                  f"  engine {key_name(heard_key):>3}")

    count = len(listed)
    print(f"{args.set}: KK on ideal chroma {right['ideal']}/{count}, on the engine's chroma {right['engine']}/{count}"
          f" (right on ideal only {ideal_only}, on audio only {engine_only}, wrong on both {both_wrong})")
    print("ideal chroma, other profiles: " + ", ".join(f"{n} {v}/{count}" for n, v in other_profiles.items()))
    print("mean error of the engine's chroma (share of the total) per degree of the written key:")
    print("        " + " ".join(f"{d:>6}" for d in DEGREES))
    for minor in (False, True):
        if errors[minor]:
            mean = np.mean(errors[minor], axis=0)
            print(f"  {'minor' if minor else 'major'} " + " ".join(f"{100 * v:+6.2f}" for v in mean))


if __name__ == "__main__":
    main()
