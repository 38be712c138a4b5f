"""The held-out clips: a second corpus from a generator that shares nothing
with clips.py but the MIDI writer.

It exists to catch tuning to the development corpus: other progressions
(with inversions and sevenths), other voicings and instruments, other drum
patterns (half-time, shuffle, one-drop, breakbeat, punk, disco), drumless
styles with other figures, tempi across 60-180 BPM, every root in major and
minor twice, in an order drawn at random. Judge changes on its totals only;
do not study its clips one by one while developing.
"""

import random

from clips import NOTE_NAMES, TICKS, Track, nearest, write_midi  # noqa: F401

MAJOR = [0, 2, 4, 5, 7, 9, 11]
HARMONIC_MINOR = [0, 2, 3, 5, 7, 8, 11]
NATURAL_MINOR = [0, 2, 3, 5, 7, 8, 10]

# (degree, seventh?) per chord; two chords per bar where a progression has eight.
MAJOR_PROGRESSIONS = [
    [(0, False), (4, False), (5, False), (3, False)],            # I V vi IV
    [(1, True), (4, True), (0, True), (0, True)],                # ii7 V7 Imaj7
    [(0, False), (3, False), (0, False), (4, False)],            # I IV I V
    [(0, False), (2, False), (3, False), (4, True)],             # I iii IV V7
    [(3, False), (4, False), (0, False), (5, False)],            # IV V I vi
    [(0, False), (0, False), (3, False), (4, False), (0, False), (5, False), (1, False), (4, True)],
]
MINOR_PROGRESSIONS = [
    [(0, False), (6, False), (5, False), (4, True)],             # i VII VI V7
    [(0, False), (3, False), (4, False), (0, False)],            # i iv v i (natural v)
    [(0, True), (3, True), (6, False), (2, False)],              # i7 iv7 VII III
    [(0, False), (5, False), (3, False), (4, True)],             # i VI iv V7
    [(0, False), (0, False), (3, False), (3, False), (5, False), (4, True), (0, False), (4, True)],
    [(0, False), (2, False), (6, False), (3, False)],            # i III VII iv
]

KICK, SNARE, RIM, CLOSED_HAT, PEDAL_HAT, OPEN_HAT, CRASH, RIDE, BELL, TAMBOURINE, COWBELL, CONGA_HIGH, CONGA_LOW, CLAVES = (
    35, 40, 37, 42, 44, 46, 49, 51, 53, 54, 56, 62, 64, 75)


def chord(root, minor, degree, seventh):
    """Pitch classes of the chord on a degree, root first. The minor V (degree 4 with a
    seventh, or any dominant in harmonic minor) takes the raised leading tone."""
    scale = (HARMONIC_MINOR if seventh and degree == 4 else NATURAL_MINOR) if minor else MAJOR
    steps = (0, 2, 4, 6) if seventh else (0, 2, 4)
    return [(root + scale[(degree + s) % 7]) % 12 for s in steps]


class Clip:
    def __init__(self, spec, rng):
        self.spec, self.rng = spec, rng
        self.root, self.minor = spec["root"], spec["minor"]
        self.progression = spec["progression"]
        self.bars = spec["bars"]
        self.per_bar = 2 if len(self.progression) == 8 else 1

    def chords_in_bar(self, bar):
        """[(start beat in bar, length in beats, pitch classes)]"""
        length = 4.0 / self.per_bar
        out = []
        for i in range(self.per_bar):
            degree, seventh = self.progression[(bar * self.per_bar + i) % len(self.progression)]
            out.append((i * length, length, chord(self.root, self.minor, degree, seventh)))
        return out

    def voicing(self, pcs, around, inversion):
        """Close voicing with the given inversion, lowest note near `around`."""
        ordered = pcs[inversion % len(pcs):] + pcs[:inversion % len(pcs)]
        notes = [nearest(ordered[0], around)]
        for pc in ordered[1:]:
            notes.append(notes[-1] + ((pc - notes[-1]) % 12 or 12))
        return notes

    def vel(self, v, spread=10):
        return max(1, min(127, v + self.rng.randint(-spread, spread)))


def drum_track(clip, pattern, swing=0.0, fills=True):
    """pattern: {note: [(position in a 4-beat bar, velocity)]}; swing delays the off-eighths."""
    drums = Track(9, 0, "drums")
    for bar in range(clip.bars):
        for pitch, hits in pattern.items():
            for position, velocity in hits:
                shift = swing if abs((position % 1.0) - 0.5) < 1e-6 else 0.0
                drums.note(bar * 4 + position + shift, 0.15, pitch, clip.vel(velocity, 12))
        if fills and bar % 4 == 3 and bar + 1 < clip.bars:
            for i in range(4):
                drums.note(bar * 4 + 3 + i * 0.25, 0.1, SNARE, clip.vel(70 + 8 * i))
        if bar % 8 == 0:
            drums.note(bar * 4, 1.0, CRASH, clip.vel(90))
    return drums


def rhythm_in_chords(clip, rhythm):
    """(bar, chord start, chord pitch classes, position, length) for each hit of a one-bar
    rhythm, with the chord that sounds at the hit."""
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            for position, duration in rhythm:
                if start <= position < start + length:
                    yield bar, start, pcs, position, duration


def walking_line(clip, track, around, rhythm):
    """A bass line: chord root on the first hit of each chord, chord tones and passing notes after."""
    for bar, start, pcs, position, duration in rhythm_in_chords(clip, rhythm):
        if position == start:
            pc = pcs[0]
        else:
            pc = clip.rng.choice([pcs[0], pcs[0], pcs[2 % len(pcs)], pcs[1]])
        track.note(bar * 4 + position, duration, nearest(pc, around), clip.vel(88))


def lead_line(clip, track, around, rhythm):
    """A stepwise tune in the key that lands on a chord tone at each chord and on the tonic at the end."""
    scale = [(clip.root + s) % 12 for s in (NATURAL_MINOR if clip.minor else MAJOR)]
    pitch = nearest(clip.root, around)
    for bar, start, pcs, position, duration in rhythm_in_chords(clip, rhythm):
        if position == start:
            target = nearest(clip.rng.choice(pcs[:3]), pitch)
        else:
            index = min(range(12), key=lambda i: abs(nearest(scale[i % 7], pitch) - pitch))
            step = clip.rng.choice([-2, -1, 1, 1, 2])
            target = nearest(scale[(index + step) % 7], pitch + step * 2)
        pitch = max(around - 7, min(around + 10, target))
        track.note(bar * 4 + position, duration * 0.85, pitch, clip.vel(80))
    track.note(clip.bars * 4, 2.0, nearest(clip.root, pitch), 80)


# ---------------------------------------------------------------------------

def style_disco(clip):
    drums = drum_track(clip, {
        KICK: [(i, 112) for i in range(4)],
        SNARE: [(1, 100), (3, 100)],
        OPEN_HAT: [(i + 0.5, 85) for i in range(4)],
        TAMBOURINE: [(i * 0.25, 40) for i in range(16)],
    })
    bass, strings, guitar = Track(0, 37, "synth bass"), Track(1, 49, "strings"), Track(2, 28, "muted guitar")
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            low = nearest(pcs[0], 36)
            for i in range(int(length * 2)):
                bass.note(bar * 4 + start + i * 0.5, 0.4, low + (12 if i % 2 else 0), clip.vel(95))
            for pitch in clip.voicing(pcs, 62, bar % 3):
                strings.note(bar * 4 + start, length, pitch, clip.vel(58))
            for i in range(int(length * 4)):
                if i % 4 in (1, 3):
                    guitar.note(bar * 4 + start + i * 0.25, 0.12, clip.voicing(pcs, 64, 1)[i % 3], clip.vel(64))
    return [drums, bass, strings, guitar]


def style_slowgroove(clip):
    drums = drum_track(clip, {
        KICK: [(0, 115), (1.75, 85), (2.5, 96), (3.5, 80)],
        SNARE: [(1, 108), (3, 112)],
        CLOSED_HAT: [(i * 0.5, 78 if i % 2 == 0 else 52) for i in range(8)],
    })
    bass, piano, lead = Track(0, 34, "picked bass"), Track(1, 1, "bright piano"), Track(2, 65, "alto sax")
    walking_line(clip, bass, 38, [(0, 1.5), (1.75, 0.5), (2, 1.0), (3.5, 0.5)])
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            for pitch in clip.voicing(pcs, 57, 1):
                piano.note(bar * 4 + start, length * 0.95, pitch, clip.vel(62))
    lead_line(clip, lead, 70, [(0, 1.0), (1.5, 0.5), (2, 1.5), (3.5, 0.5)])
    return [drums, bass, piano, lead]


def style_shuffle(clip):
    third = 2.0 / 3.0
    drums = drum_track(clip, {
        KICK: [(0, 110), (2, 104)],
        SNARE: [(1, 106), (3, 108)],
        RIDE: [(i + (third if j else 0), 75 if j == 0 else 55) for i in range(4) for j in (0, 1)],
    }, fills=False)
    bass, organ, guitar = Track(0, 32, "acoustic bass"), Track(1, 16, "drawbar organ"), Track(2, 27, "clean guitar")
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            low = nearest(pcs[0], 40)
            for beat in range(int(length)):
                bass.note(bar * 4 + start + beat, 0.6, low + (0, 7, 9, 7)[beat % 4], clip.vel(90))
                bass.note(bar * 4 + start + beat + third, 0.3, low + (4 if not clip.minor else 3) * (beat % 2), clip.vel(70))
            for pitch in clip.voicing(pcs, 60, 0):
                organ.note(bar * 4 + start, length, pitch, clip.vel(55))
            for beat in range(int(length)):
                for pitch in clip.voicing(pcs, 55, 2):
                    guitar.note(bar * 4 + start + beat + third, 0.25, pitch, clip.vel(60))
    return [drums, bass, organ, guitar]


def style_onedrop(clip):
    drums = drum_track(clip, {
        KICK: [(2, 110)],
        RIM: [(2, 96)],
        CLOSED_HAT: [(i * 0.5, 66) for i in range(8)],
    }, fills=False)
    bass, skank, organ = Track(0, 33, "bass"), Track(1, 27, "guitar"), Track(2, 18, "organ")
    walking_line(clip, bass, 38, [(0, 0.75), (1.0, 0.5), (1.5, 0.5), (2.5, 0.5), (3, 0.75)])
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            for beat in (1, 3):
                if start <= beat < start + length:
                    for pitch in clip.voicing(pcs, 64, 1):
                        skank.note(bar * 4 + beat, 0.2, pitch, clip.vel(78))
                        organ.note(bar * 4 + beat + 0.5, 0.2, pitch - 12, clip.vel(55))
    return [drums, bass, skank, organ]


def style_breakbeat(clip):
    drums = drum_track(clip, {
        KICK: [(0, 118), (0.5, 90), (2.5, 108)],
        SNARE: [(1, 112), (1.75, 60), (3, 114), (3.25, 55), (3.75, 62)],
        RIDE: [(i * 0.5, 70) for i in range(8)],
    }, fills=False)
    bass, stab, pad = Track(0, 39, "synth bass"), Track(1, 62, "brass"), Track(2, 91, "pad")
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            low = nearest(pcs[0], 34)
            bass.note(bar * 4 + start, length * 0.6, low, clip.vel(105))
            bass.note(bar * 4 + start + length * 0.75, length * 0.2, low + 12, clip.vel(85))
            for pitch in clip.voicing(pcs, 60, 2):
                pad.note(bar * 4 + start, length, pitch, clip.vel(60))
            if bar % 2 == 1:
                for pitch in clip.voicing(pcs, 67, 0):
                    stab.note(bar * 4 + start + 1.5, 0.3, pitch, clip.vel(80))
    return [drums, bass, stab, pad]


def style_punk(clip):
    drums = drum_track(clip, {
        KICK: [(0, 115), (1.5, 95), (2, 112), (2.5, 90)],
        SNARE: [(1, 115), (3, 116)],
        CRASH: [(0, 60)],
        CLOSED_HAT: [(i * 0.5, 84) for i in range(8)],
    })
    guitar, bass = Track(0, 30, "distortion guitar"), Track(1, 34, "bass")
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            low = nearest(pcs[0], 40)
            for i in range(int(length * 2)):
                for pitch in (low + 12, low + 19, low + 24):
                    guitar.note(bar * 4 + start + i * 0.5, 0.4, pitch, clip.vel(96))
                bass.note(bar * 4 + start + i * 0.5, 0.4, low, clip.vel(96))
    lead = Track(2, 56, "trumpet")
    lead_line(clip, lead, 72, [(0, 1.0), (1, 1.0), (2, 1.0), (3, 1.0)])
    return [drums, guitar, bass, lead]


def style_folk(clip):
    guitar, bass, flute = Track(0, 25, "steel guitar"), Track(1, 32, "acoustic bass"), Track(2, 73, "flute")
    strum = [(0, 90), (1, 70), (1.5, 60), (2.5, 66), (3, 74), (3.5, 58)]
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            voiced = clip.voicing(pcs, 52, 0) + [nearest(pcs[0], 64)]
            for position, velocity in strum:
                if start <= position < start + length:
                    for n, pitch in enumerate(voiced):
                        guitar.note(bar * 4 + position + n * 0.012, 0.45, pitch, clip.vel(velocity, 6))
            bass.note(bar * 4 + start, 0.9, nearest(pcs[0], 40), clip.vel(84))
            if length >= 4:
                bass.note(bar * 4 + start + 2, 0.9, nearest(pcs[2 % len(pcs)], 40), clip.vel(76))
    lead_line(clip, flute, 76, [(0, 1.5), (1.5, 0.5), (2, 2.0)])
    return [guitar, bass, flute]


def style_hymn(clip):
    """Four-part block chords on every beat, no drums: the slow end of the range."""
    organ, choir, bass = Track(0, 19, "church organ"), Track(1, 53, "voice oohs"), Track(2, 43, "contrabass")
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            for beat in range(int(length)):
                inversion = (bar + beat) % 2
                for pitch in clip.voicing(pcs, 60, inversion):
                    organ.note(bar * 4 + start + beat, 0.95, pitch, clip.vel(70 if beat == 0 else 58, 5))
            bass.note(bar * 4 + start, length, nearest(pcs[0], 38), clip.vel(80))
    lead_line(clip, choir, 72, [(0, 1.0), (1, 1.0), (2, 1.0), (3, 1.0)])
    return [organ, choir, bass]


def style_nocturne(clip):
    """Solo piano: left-hand broken chords in triplets under a slow tune."""
    piano = Track(0, 0, "piano")
    third = 1.0 / 3.0
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            low = nearest(pcs[0], 40)
            figure = [low, low + 7, low + 12 + ((pcs[1] - pcs[0]) % 12)]
            for beat in range(int(length)):
                for i, pitch in enumerate(figure):
                    piano.note(bar * 4 + start + beat + i * third, 0.6, pitch, clip.vel(60 if i == 0 else 48, 5))
    melody = Track(1, 0, "piano right hand")
    lead_line(clip, melody, 74, [(0, 1.5), (1.5, 0.5), (2, 1.0), (3, 1.0)])
    return [piano, melody]


def style_synthpop(clip):
    drums = drum_track(clip, {
        KICK: [(0, 112), (1.5, 88), (2, 110)],
        SNARE: [(1, 104), (3, 104)],
        PEDAL_HAT: [(i * 0.25, 50 if i % 2 else 66) for i in range(16)],
    })
    seq, pad, lead = Track(0, 81, "saw lead"), Track(1, 90, "polysynth"), Track(2, 80, "square lead")
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            low = nearest(pcs[0], 36)
            for i in range(int(length * 4)):
                seq.note(bar * 4 + start + i * 0.25, 0.2, low + (0, 12, 7, 12)[i % 4], clip.vel(76 if i % 4 == 0 else 60))
            for pitch in clip.voicing(pcs, 60, 1):
                pad.note(bar * 4 + start, length, pitch, clip.vel(54))
    lead_line(clip, lead, 74, [(0, 0.75), (0.75, 0.75), (1.5, 1.0), (3, 1.0)])
    return [drums, seq, pad, lead]


def style_latin(clip):
    drums = drum_track(clip, {
        CLAVES: [(0, 90), (0.75, 86), (1.5, 86), (2.5, 88), (3, 88)],
        CONGA_HIGH: [(1, 70), (1.5, 62), (3, 72), (3.5, 62)],
        CONGA_LOW: [(0.5, 66), (2.5, 70)],
        KICK: [(0, 90), (2, 86)],
        COWBELL: [(i, 60) for i in range(4)],
    }, fills=False)
    bass, piano, brass = Track(0, 32, "bass"), Track(1, 0, "piano"), Track(2, 61, "brass")
    walking_line(clip, bass, 38, [(0, 1.4), (1.5, 0.9), (2.5, 1.3)])
    for bar in range(clip.bars):
        for start, length, pcs in clip.chords_in_bar(bar):
            for position in (0, 0.75, 1.5, 2.5, 3.25):
                if start <= position < start + length:
                    for pitch in clip.voicing(pcs, 64, 0):
                        piano.note(bar * 4 + position, 0.3, pitch, clip.vel(70))
    lead_line(clip, brass, 72, [(0, 0.5), (0.5, 1.0), (2, 0.5), (2.5, 1.5)])
    return [drums, bass, piano, brass]


STYLES = {
    "disco": (style_disco, (112, 126)),
    "slowgroove": (style_slowgroove, (66, 84)),
    "shuffle": (style_shuffle, (88, 118)),
    "onedrop": (style_onedrop, (70, 86)),
    "breakbeat": (style_breakbeat, (160, 180)),
    "punk": (style_punk, (150, 180)),
    "folk": (style_folk, (84, 112)),
    "hymn": (style_hymn, (60, 76)),
    "nocturne": (style_nocturne, (60, 72)),
    "synthpop": (style_synthpop, (104, 132)),
    "latin": (style_latin, (96, 120)),
}


def holdout_clips(seconds=24.0):
    """48 clips: every root in major and minor twice, in a shuffled order, styles in turn."""
    rng = random.Random(771_2026)
    keys = [(root, minor) for minor in (False, True) for root in range(12)] * 2
    rng.shuffle(keys)
    styles = list(STYLES)
    rng.shuffle(styles)
    clips = []
    for index, (root, minor) in enumerate(keys):
        style = styles[index % len(styles)]
        low, high = STYLES[style][1]
        bpm = round(rng.uniform(low, high), 1)
        progressions = MINOR_PROGRESSIONS if minor else MAJOR_PROGRESSIONS
        spec = {
            "name": f"h{index:02d}-{style}-{NOTE_NAMES[root].replace('#', 's')}{'m' if minor else ''}-{bpm:g}",
            "style": style, "root": root, "minor": minor, "bpm": bpm,
            "progression": progressions[rng.randrange(len(progressions))],
            "seed": rng.randrange(1 << 30),
        }
        bars = max(8, int(round(seconds / (4 * 60.0 / bpm))))
        spec["bars"] = bars - bars % 2
        clips.append(spec)
    return clips


def write_clip_midi(spec, path):
    clip = Clip(spec, random.Random(spec["seed"]))
    write_midi(path, spec["bpm"], STYLES[spec["style"]][0](clip))
