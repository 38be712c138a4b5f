"""The corpus clips: MIDI arrangements with a known key and tempo.

Every clip is written from a style template (drum pattern, bass figure, chord
voicing, melody) over a diatonic chord progression in its key. A seeded random
generator humanises velocities and picks the melody, so the corpus is the same
on every machine.
"""

import random
import struct

MAJOR_SCALE = [0, 2, 4, 5, 7, 9, 11]
MINOR_SCALE = [0, 2, 3, 5, 7, 8, 10]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

# Progressions as scale degrees (0 = tonic), one chord per bar. A degree
# written 4.5 in minor is the major dominant (raised leading tone).
MAJOR_PROGRESSIONS = [[0, 4, 5, 3], [0, 3, 4, 0], [0, 5, 3, 4], [1, 4, 0, 0], [0, 3, 0, 4], [0, 5, 1, 4]]
MINOR_PROGRESSIONS = [[0, 5, 2, 6], [0, 3, 4.5, 0], [0, 6, 5, 4.5], [0, 3, 6, 2], [0, 5, 3, 4.5], [0, 2, 3, 4.5]]

TICKS = 480  # per beat

KICK, SNARE, CLAP, CLOSED_HAT, OPEN_HAT, RIDE, SIDE_STICK, SHAKER = 36, 38, 39, 42, 46, 51, 37, 70


def key_name(root, minor):
    return NOTE_NAMES[root] + (" minor" if minor else " major")


def chord_pitch_classes(root, minor, degree):
    """Triad on a scale degree: three pitch classes, root first."""
    scale = MINOR_SCALE if minor else MAJOR_SCALE
    major_dominant = minor and degree == 4.5
    d = int(degree)
    notes = [(root + scale[(d + step) % 7]) % 12 for step in (0, 2, 4)]
    if major_dominant:
        notes[1] = (notes[1] + 1) % 12
    return notes


def scale_pitch_classes(root, minor):
    return [(root + s) % 12 for s in (MINOR_SCALE if minor else MAJOR_SCALE)]


def nearest(pitch_class, around):
    """The MIDI note of a pitch class nearest to `around`."""
    base = around - ((around - pitch_class) % 12)
    return base if around - base <= 6 else base + 12


class Track:
    def __init__(self, channel, program, name):
        self.channel, self.program, self.name = channel, program, name
        self.events = []  # (tick, order, bytes)

    def note(self, start_beats, length_beats, pitch, velocity):
        start = int(round(start_beats * TICKS))
        end = max(start + 1, int(round((start_beats + length_beats) * TICKS)))
        velocity = max(1, min(127, int(velocity)))
        self.events.append((start, 1, bytes([0x90 | self.channel, pitch, velocity])))
        self.events.append((end, 0, bytes([0x80 | self.channel, pitch, 0])))


def _variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def write_midi(path, bpm, tracks, beats_per_bar=4):
    def chunk(kind, data):
        return kind + struct.pack(">I", len(data)) + data

    tempo = int(round(60_000_000 / bpm))
    conductor = (b"\x00\xFF\x51\x03" + tempo.to_bytes(3, "big")
                 + b"\x00\xFF\x58\x04" + bytes([beats_per_bar, 2, 24, 8]) + b"\x00\xFF\x2F\x00")
    body = [chunk(b"MTrk", conductor)]
    for track in tracks:
        data = bytearray()
        if track.channel != 9:
            data += b"\x00" + bytes([0xC0 | track.channel, track.program])
        last = 0
        for tick, _, message in sorted(track.events):
            data += _variable_length(tick - last) + message
            last = tick
        data += b"\x00\xFF\x2F\x00"
        body.append(chunk(b"MTrk", bytes(data)))
    header = chunk(b"MThd", struct.pack(">HHH", 1, len(body), TICKS))
    with open(path, "wb") as f:
        f.write(header + b"".join(body))


# ---------------------------------------------------------------------------
# Style templates. Each takes the clip and returns its tracks.

def _humanise(rng, velocity, spread=8):
    return velocity + rng.randint(-spread, spread)


def _drums(rng, bars, pattern, beats_per_bar=4, swing=0.0):
    """pattern: {note: [(beat position in bar, velocity), ...]}"""
    drums = Track(9, 0, "drums")
    for bar in range(bars):
        for pitch, hits in pattern.items():
            for position, velocity in hits:
                offset = swing if (position * 2) % 2 == 1 else 0.0
                drums.note(bar * beats_per_bar + position + offset, 0.2, pitch, _humanise(rng, velocity))
    return drums


def _chord_notes(clip, bar, around=60):
    pcs = chord_pitch_classes(clip["root"], clip["minor"], clip["progression"][bar % len(clip["progression"])])
    first = nearest(pcs[0], around)
    return [first] + [first + ((pc - pcs[0]) % 12) for pc in pcs[1:]]


def _bass_root(clip, bar, around=40):
    pcs = chord_pitch_classes(clip["root"], clip["minor"], clip["progression"][bar % len(clip["progression"])])
    return nearest(pcs[0], around)


def _melody(rng, clip, track, bars, rhythm, around=72, beats_per_bar=4):
    """A melody over chord tones and scale steps; rhythm: beat positions and lengths per bar."""
    scale = scale_pitch_classes(clip["root"], clip["minor"])
    pitch = nearest(clip["root"], around)
    for bar in range(bars):
        chord = chord_pitch_classes(clip["root"], clip["minor"], clip["progression"][bar % len(clip["progression"])])
        for position, length in rhythm:
            if position == 0 or rng.random() < 0.5:
                target = rng.choice(chord)
            else:
                target = rng.choice(scale)
            candidate = nearest(target, pitch + rng.choice([-3, -1, 0, 1, 3]))
            pitch = max(around - 9, min(around + 12, candidate))
            track.note(bar * beats_per_bar + position, length * 0.9, pitch, _humanise(rng, 84))
    # End on the tonic.
    track.note(bars * beats_per_bar, 2.0, nearest(clip["root"], pitch), 84)


def style_pop(clip, rng, bars):
    drums = _drums(rng, bars, {
        KICK: [(0, 110), (2, 105), (2.5, 80)],
        SNARE: [(1, 100), (3, 104)],
        CLOSED_HAT: [(i * 0.5, 70 if i % 2 else 85) for i in range(8)],
    })
    bass, piano, lead = Track(0, 33, "bass"), Track(1, 0, "piano"), Track(2, 73, "lead")
    for bar in range(bars):
        root = _bass_root(clip, bar)
        for eighth in range(8):
            bass.note(bar * 4 + eighth * 0.5, 0.45, root if eighth != 7 else root + 7, _humanise(rng, 92))
        for half in (0, 2):
            for pitch in _chord_notes(clip, bar, 62):
                piano.note(bar * 4 + half, 1.9, pitch, _humanise(rng, 70))
    _melody(rng, clip, lead, bars, [(0, 1), (1, 0.5), (1.5, 0.5), (2, 1), (3, 1)])
    return [drums, bass, piano, lead]


def style_house(clip, rng, bars):
    drums = _drums(rng, bars, {
        KICK: [(i, 115) for i in range(4)],
        CLAP: [(1, 95), (3, 95)],
        OPEN_HAT: [(i + 0.5, 80) for i in range(4)],
        CLOSED_HAT: [(i * 0.25, 45) for i in range(16)],
    })
    bass, pad, stab = Track(0, 38, "bass"), Track(1, 89, "pad"), Track(2, 4, "stab")
    for bar in range(bars):
        root = _bass_root(clip, bar, 38)
        for beat in range(4):
            bass.note(bar * 4 + beat + 0.5, 0.4, root, _humanise(rng, 100))
        for pitch in _chord_notes(clip, bar, 60):
            pad.note(bar * 4, 3.9, pitch, _humanise(rng, 60))
        for position in (0.75, 2.5):
            for pitch in _chord_notes(clip, bar, 67):
                stab.note(bar * 4 + position, 0.25, pitch, _humanise(rng, 75))
    return [drums, bass, pad, stab]


def style_hiphop(clip, rng, bars):
    drums = _drums(rng, bars, {
        KICK: [(0, 115), (0.75, 90), (2.5, 105)],
        SNARE: [(1, 105), (3, 108)],
        CLOSED_HAT: [(i * 0.5, 75 if i % 2 == 0 else 55) for i in range(8)],
    }, swing=0.08)
    bass, keys, lead = Track(0, 33, "bass"), Track(1, 4, "rhodes"), Track(2, 11, "vibes")
    for bar in range(bars):
        root = _bass_root(clip, bar)
        for position, length in ((0, 0.7), (0.75, 0.5), (2.5, 1.2)):
            bass.note(bar * 4 + position, length, root, _humanise(rng, 98))
        for pitch in _chord_notes(clip, bar, 60):
            keys.note(bar * 4, 1.8, pitch, _humanise(rng, 68))
            keys.note(bar * 4 + 2.5, 1.4, pitch, _humanise(rng, 62))
    _melody(rng, clip, lead, bars, [(0, 1.5), (2, 0.5), (3, 1)], around=74)
    return [drums, bass, keys, lead]


def style_dnb(clip, rng, bars):
    drums = _drums(rng, bars, {
        KICK: [(0, 118), (2.5, 108)],
        SNARE: [(1, 110), (3, 112)],
        CLOSED_HAT: [(i * 0.5, 72 if i % 2 == 0 else 58) for i in range(8)],
        RIDE: [(i, 50) for i in range(4)],
    })
    bass, pad = Track(0, 38, "reese"), Track(1, 48, "strings")
    for bar in range(bars):
        root = _bass_root(clip, bar, 36)
        bass.note(bar * 4, 2.4, root, _humanise(rng, 105))
        bass.note(bar * 4 + 2.5, 1.4, root, _humanise(rng, 100))
        for pitch in _chord_notes(clip, bar, 64):
            pad.note(bar * 4, 4.0, pitch, _humanise(rng, 72))
    return [drums, bass, pad]


def style_funk(clip, rng, bars):
    drums = _drums(rng, bars, {
        KICK: [(0, 115), (0.75, 85), (2.25, 95), (2.5, 100)],
        SNARE: [(1, 105), (3, 105), (3.75, 55)],
        CLOSED_HAT: [(i * 0.25, 70 if i % 2 == 0 else 50) for i in range(16)],
    })
    bass, clav, organ = Track(0, 36, "slap"), Track(1, 7, "clav"), Track(2, 17, "organ")
    for bar in range(bars):
        root = _bass_root(clip, bar)
        for position, interval in ((0, 0), (0.75, 12), (1.5, 0), (2.25, 7), (2.5, 0), (3.5, 10 if clip["minor"] else 12)):
            bass.note(bar * 4 + position, 0.22, root + interval, _humanise(rng, 100))
        for position in (0.5, 1.25, 2.75, 3.25):
            for pitch in _chord_notes(clip, bar, 64):
                clav.note(bar * 4 + position, 0.18, pitch, _humanise(rng, 80))
        for pitch in _chord_notes(clip, bar, 60):
            organ.note(bar * 4, 3.8, pitch, _humanise(rng, 55))
    return [drums, bass, clav, organ]


def style_ballad(clip, rng, bars):
    piano, strings = Track(0, 0, "piano"), Track(1, 48, "strings")
    for bar in range(bars):
        chord = _chord_notes(clip, bar, 60)
        root = _bass_root(clip, bar, 43)
        piano.note(bar * 4, 1.9, root, _humanise(rng, 78))
        piano.note(bar * 4 + 2, 1.9, root + 7, _humanise(rng, 70))
        arpeggio = [chord[0], chord[1], chord[2], chord[0] + 12, chord[2], chord[1], chord[0] + 12, chord[2]]
        for eighth, pitch in enumerate(arpeggio):
            piano.note(bar * 4 + eighth * 0.5, 0.9, pitch, _humanise(rng, 58 if eighth % 2 else 66))
        for pitch in chord:
            strings.note(bar * 4, 4.0, pitch, _humanise(rng, 50))
    return [piano, strings]


def style_pad(clip, rng, bars):
    pad, choir, bass, harp = Track(0, 89, "pad"), Track(1, 52, "choir"), Track(2, 32, "bass"), Track(3, 46, "harp")
    for bar in range(bars):
        chord = _chord_notes(clip, bar, 60)
        for pitch in chord:
            pad.note(bar * 4, 4.0, pitch, _humanise(rng, 64))
        choir.note(bar * 4, 4.0, chord[0] + 12, _humanise(rng, 50))
        bass.note(bar * 4, 3.9, _bass_root(clip, bar, 40), _humanise(rng, 75))
        # Sparse plucks on the beats: the only rhythm there is.
        for beat in range(4):
            harp.note(bar * 4 + beat, 0.9, chord[beat % 3] + 12, _humanise(rng, 55))
    return [pad, choir, bass, harp]


def style_arpeggio(clip, rng, bars):
    arp, bass, pad = Track(0, 81, "arp"), Track(1, 38, "bass"), Track(2, 50, "strings")
    for bar in range(bars):
        chord = _chord_notes(clip, bar, 60)
        pattern = [chord[0], chord[1], chord[2], chord[0] + 12]
        for sixteenth in range(16):
            pitch = pattern[sixteenth % 4] if (sixteenth // 4) % 2 == 0 else pattern[3 - sixteenth % 4]
            arp.note(bar * 4 + sixteenth * 0.25, 0.2, pitch, _humanise(rng, 82 if sixteenth % 4 == 0 else 66))
        bass.note(bar * 4, 1.9, _bass_root(clip, bar, 36), _humanise(rng, 95))
        bass.note(bar * 4 + 2, 1.9, _bass_root(clip, bar, 36), _humanise(rng, 88))
        for pitch in chord:
            pad.note(bar * 4, 4.0, pitch - 12, _humanise(rng, 45))
    return [arp, bass, pad]


def style_rock(clip, rng, bars):
    drums = _drums(rng, bars, {
        KICK: [(0, 115), (1.5, 95), (2, 110)],
        SNARE: [(1, 112), (3, 115)],
        CLOSED_HAT: [(i * 0.5, 80) for i in range(8)],
    })
    guitar, bass, organ = Track(0, 29, "guitar"), Track(1, 34, "bass"), Track(2, 18, "organ")
    for bar in range(bars):
        root = _bass_root(clip, bar, 40)
        for eighth in range(8):
            guitar.note(bar * 4 + eighth * 0.5, 0.45, root + 12, _humanise(rng, 90))
            guitar.note(bar * 4 + eighth * 0.5, 0.45, root + 19, _humanise(rng, 85))
            bass.note(bar * 4 + eighth * 0.5, 0.45, root, _humanise(rng, 92))
        for pitch in _chord_notes(clip, bar, 64):
            organ.note(bar * 4, 3.9, pitch, _humanise(rng, 60))
    return [drums, guitar, bass, organ]


STYLES = {
    "pop": (style_pop, (92, 132)),
    "house": (style_house, (118, 128)),
    "hiphop": (style_hiphop, (80, 98)),
    "dnb": (style_dnb, (164, 180)),
    "funk": (style_funk, (96, 116)),
    "ballad": (style_ballad, (60, 80)),
    "pad": (style_pad, (60, 90)),
    "arpeggio": (style_arpeggio, (100, 140)),
    "rock": (style_rock, (130, 160)),
}


def corpus_clips(seconds=24.0):
    """The clip list: 48 clips, every key twice, every style several times."""
    rng = random.Random(20261212)
    styles = list(STYLES)
    clips = []
    for index in range(48):
        root, minor = (index * 7) % 12, (index // 12) % 2 == 1  # circle of fifths, major then minor, twice
        style = styles[index % len(styles)]
        low, high = STYLES[style][1]
        bpm = round(rng.uniform(low, high), 1)
        progressions = MINOR_PROGRESSIONS if minor else MAJOR_PROGRESSIONS
        clip = {
            "name": f"{index:02d}-{style}-{NOTE_NAMES[root].replace('#', 's')}{'m' if minor else ''}-{bpm:g}",
            "style": style, "root": root, "minor": minor, "bpm": bpm,
            "progression": progressions[rng.randrange(len(progressions))],
            "seed": rng.randrange(1 << 30),
        }
        bars = max(8, int(round(seconds / (4 * 60.0 / bpm))))
        bars -= bars % 4
        clip["bars"] = bars
        clips.append(clip)
    return clips


def write_clip_midi(clip, path):
    rng = random.Random(clip["seed"])
    tracks = STYLES[clip["style"]][0](clip, rng, clip["bars"])
    write_midi(path, clip["bpm"], tracks)
