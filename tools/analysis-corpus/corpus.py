#!/usr/bin/env python3
"""Key and tempo accuracy of Quorvane's analysis on a corpus with known answers.

    tools/analysis-corpus/corpus.py [--set main|holdout] [--build build] [--out DIR] [--only PATTERN] [--soundfont SF2]

Writes the corpus MIDI clips (clips.py), renders them with FluidSynth and a
General MIDI soundfont from Debian, adds analytic edge files (silence, noise,
a steady tone, mono, side-only, -30 dB, clipped, 48 and 96 kHz), then plays
every file through the live engine (quorvane-analyze) at host block sizes 64,
512 and 2048, and through the audio-file import (quorvane-analyze --offline), and
prints one row per file and the totals.

`--set holdout` uses the held-out clips instead (holdout.py, a separately
written generator, no edge files): a change that helps the main set must not
make the held-out totals worse.

The renderer and soundfont are installed on first use (install-corpus-deps.sh).
Rendered audio goes to the output folder (default build/analysis-corpus); only
the generator lives in the repository.
"""

import argparse
import array
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import clips  # noqa: E402
import holdout  # noqa: E402

BLOCK_SIZES = [64, 512, 2048]
SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]


chosen_soundfont = None  # --soundfont


def soundfont():
    if chosen_soundfont:
        return chosen_soundfont
    for path in SOUNDFONTS:
        if os.path.exists(path):
            return path
    return None


def ensure_renderer():
    if shutil.which("fluidsynth") and soundfont():
        return
    subprocess.check_call([os.path.join(HERE, "install-corpus-deps.sh")])


def render(midi_path, wav_path, rate=44100):
    """Renders a MIDI file and brings its peak to -1 dBFS, as a finished mix would be."""
    subprocess.check_call(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(rate), "-T", "wav",
                           "-F", wav_path, soundfont(), midi_path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples, channels, file_rate = read_wav(wav_path)
    peak = max(1, max(samples), -min(samples))
    gain = 32767 * 10 ** (-1 / 20) / peak
    write_wav(wav_path, [clamp16(s * gain) for s in samples], channels, file_rate)


# ---------------------------------------------------------------------------
# 16-bit WAV in and out with the standard library only.

def read_wav(path):
    with wave.open(path, "rb") as f:
        channels, rate, width = f.getnchannels(), f.getframerate(), f.getsampwidth()
        assert width == 2, path
        samples = array.array("h", f.readframes(f.getnframes()))
    return samples, channels, rate


def write_wav(path, samples, channels, rate):
    with wave.open(path, "wb") as f:
        f.setnchannels(channels)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(array.array("h", samples).tobytes())


def clamp16(x):
    return max(-32768, min(32767, int(round(x))))


def edge_files(out, source_clip):
    """Files whose answer is analytic, or a clip changed in level, channels or rate."""
    rate, seconds = 44100, 20
    n = rate * seconds
    made = []

    def add(name, samples, channels, file_rate, root, minor, bpm):
        path = os.path.join(out, name + ".wav")
        if not os.path.exists(path):
            write_wav(path, samples, channels, file_rate)
        made.append({"name": name, "path": path, "root": root, "minor": minor, "bpm": bpm, "edge": True})

    add("edge-silence", [0] * (2 * n), 2, rate, None, None, 0)
    noise = random.Random(5)
    add("edge-white-noise", [clamp16(noise.gauss(0, 0.25) * 32767) for _ in range(2 * n)], 2, rate, None, None, 0)
    tone = [clamp16(0.5 * 32767 * math.sin(2 * math.pi * 440.0 * i / rate)) for i in range(n)]
    add("edge-steady-tone", [s for s in tone for _ in (0, 1)], 2, rate, None, None, 0)

    samples, channels, clip_rate = read_wav(source_clip["path"])
    left, right = samples[0::2], samples[1::2]
    expect = (source_clip["root"], source_clip["minor"], source_clip["bpm"])
    add("edge-mono", [clamp16((l + r) / 2) for l, r in zip(left, right)], 1, clip_rate, *expect)
    add("edge-side-only", [v for l in left for v in (l, -l)], 2, clip_rate, *expect)
    add("edge-minus-30dB", [clamp16(s * 10 ** (-30 / 20)) for s in samples], 2, clip_rate, *expect)
    add("edge-clipped", [clamp16(max(-32767, min(32767, s * 8.0))) for s in samples], 2, clip_rate, *expect)

    for high_rate in (48000, 96000):
        name = f"edge-{high_rate // 1000}k"
        path = os.path.join(out, name + ".wav")
        if not os.path.exists(path):
            render(source_clip["midi"], path, high_rate)
        made.append({"name": name, "path": path, "root": source_clip["root"], "minor": source_clip["minor"],
                     "bpm": source_clip["bpm"], "edge": True})
    return made


# ---------------------------------------------------------------------------

def live_result(tool, path, block_size):
    text = subprocess.run([tool, "--block-size", str(block_size), path], check=True,
                          capture_output=True, text=True).stdout
    feature = json.loads(text)
    return feature["tempo"]["bpm"], feature["key"]["root"], feature["key"]["is_minor"]


STATUS_LINE = re.compile(r"^Audio: (?P<key>\?|[A-G]#?m?) @ (?:(?P<bpm>\d+) BPM|\?)$")


def import_result(tool, path):
    """The audio-file import's tempo and key, from the status line it shows ("Audio: Am @ 92 BPM")."""
    if tool is None:
        return None
    lines = subprocess.run([tool, "--offline", path], check=True, capture_output=True, text=True).stdout.splitlines()
    match = STATUS_LINE.match(lines[0].strip()) if lines else None
    if not match:
        raise RuntimeError(f"unexpected import status for {path}: {lines[:1]}")
    key, bpm = match.group("key"), match.group("bpm")
    root, minor = -1, False
    if key != "?":
        minor = key.endswith("m")
        root = clips.NOTE_NAMES.index(key[:-1] if minor else key)
    return float(bpm) if bpm else 0.0, root, minor


def key_text(root, minor):
    if root is None or root < 0:
        return "-"
    return clips.NOTE_NAMES[root] + ("m" if minor else "")


def tempo_marks(bpm, truth):
    """(exact, octave): within 2 % of the tempo, and of the tempo, its half or its double."""
    if not truth:
        ok = bpm == 0
        return ok, ok
    exact = abs(bpm - truth) <= 0.02 * truth
    octave = any(abs(bpm - t) <= 0.02 * t for t in (truth, truth / 2, truth * 2))
    return exact, octave


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--set", choices=["main", "holdout"], default="main")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--out", default=None)
    parser.add_argument("--only", default=None, help="regular expression on file names")
    parser.add_argument("--seconds", type=float, default=24.0)
    parser.add_argument("--blocks", default=",".join(map(str, BLOCK_SIZES)),
                        help="host block sizes, comma-separated (default 64,512,2048)")
    parser.add_argument("--soundfont", default=None,
                        help="render with this General MIDI soundfont instead (its renders get a folder of their own)")
    args = parser.parse_args()
    global chosen_soundfont
    if args.soundfont:
        if not os.path.exists(args.soundfont):
            sys.exit(f"no soundfont at {args.soundfont}")
        chosen_soundfont = os.path.abspath(args.soundfont)

    build = os.path.abspath(args.build)
    default_out = "analysis-corpus" if args.set == "main" else "analysis-corpus-holdout"
    if chosen_soundfont:
        # Rendered files are reused, so another soundfont's go elsewhere.
        default_out += "-" + os.path.splitext(os.path.basename(chosen_soundfont))[0]
    out = os.path.abspath(args.out or os.path.join(build, default_out))
    os.makedirs(out, exist_ok=True)
    live_tool = os.path.join(build, "tools", "quorvane-analyze")
    if not os.path.exists(live_tool):
        sys.exit(f"build the quorvane-analyze target first ({live_tool} is missing)")
    has_import = "--offline" in subprocess.run([live_tool, "--help"], capture_output=True, text=True).stdout
    import_tool = live_tool if has_import else None

    ensure_renderer()
    files = []
    generator = clips if args.set == "main" else holdout
    listed = clips.corpus_clips(args.seconds) if args.set == "main" else holdout.holdout_clips(args.seconds)
    for clip in listed:
        clip["midi"] = os.path.join(out, clip["name"] + ".mid")
        clip["path"] = os.path.join(out, clip["name"] + ".wav")
        if not os.path.exists(clip["path"]):
            generator.write_clip_midi(clip, clip["midi"])
            render(clip["midi"], clip["path"])
        clip["edge"] = False
        files.append(clip)
    if args.set == "main":
        files += edge_files(out, files[0])

    if args.only:
        files = [f for f in files if re.search(args.only, f["name"])]

    block_sizes = [int(b) for b in args.blocks.split(",")]
    columns = [f"b{b}" for b in block_sizes] + (["import"] if import_tool else [])
    print(f"soundfont: {os.path.basename(soundfont())}   files: {len(files)}   columns: {' '.join(columns)}")
    print(f"{'file':32} {'truth':>12} " + " ".join(f"{c:>16}" for c in columns))

    totals = {c: {"key": 0, "keyed": 0, "exact": 0, "octave": 0, "timed": 0, "none_ok": 0, "none": 0} for c in columns}
    same_everywhere = 0
    for f in files:
        results = [live_result(live_tool, f["path"], b) for b in block_sizes]
        if import_tool:
            results.append(import_result(import_tool, f["path"]))
        if len({(round(r[0], 1), r[1], r[2]) for r in results[:len(block_sizes)]}) == 1:
            same_everywhere += 1

        cells = []
        for column, (bpm, root, minor) in zip(columns, results):
            t = totals[column]
            key_ok = f["root"] is not None and root == f["root"] and minor == f["minor"]
            exact, octave = tempo_marks(bpm, f["bpm"])
            if f["root"] is not None:
                t["keyed"] += 1
                t["key"] += key_ok
            if f["bpm"]:
                t["timed"] += 1
                t["exact"] += exact
                t["octave"] += octave
            else:
                t["none"] += 1
                t["none_ok"] += exact
            key_mark = "" if f["root"] is None else ("+" if key_ok else "x")
            tempo_mark = "+" if exact else ("o" if octave else "x")
            cells.append(f"{key_text(root, minor):>3}{key_mark:1} {bpm:6.1f}{tempo_mark}")
        truth = f"{key_text(f['root'], f['minor']):>3} {f['bpm'] or 0:6.1f}"
        print(f"{f['name']:32} {truth:>12} " + " ".join(f"{c:>16}" for c in cells), flush=True)

    print()
    print("totals (key exact; tempo within 2 %; within 2 % of the tempo, its half or double; no tempo where none is due)")
    for column in columns:
        t = totals[column]
        pct = lambda a, b: f"{a}/{b} ({100.0 * a / b:.0f} %)" if b else "-"
        print(f"  {column:>7}: key {pct(t['key'], t['keyed'])}, tempo {pct(t['exact'], t['timed'])}, "
              f"octave {pct(t['octave'], t['timed'])}, no tempo {pct(t['none_ok'], t['none'])}")
    print(f"  same key and tempo at every block size: {same_everywhere}/{len(files)}")


if __name__ == "__main__":
    main()
