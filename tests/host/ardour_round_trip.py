#!/usr/bin/env python3
"""Quorvane's chat history through a real host: Ardour, driven by its headless Lua tool.

1. A new session gets one stereo track with the plug-in (VST3 or LV2); a test tone plays
   through it while the transport rolls; Ardour saves the session.
2. Inside the saved session, the plug-in's state is replaced by one that carries a known
   chat history (and a key, as an old project might).
3. Ardour reloads the session, so the plug-in restores that state; the tone plays again
   and Ardour saves the session once more, asking the plug-in for its state.
4. The re-saved state must hold the same history, byte for byte, and no key.

The states are read and written here from the formats themselves (Ardour's session XML,
the VST3 preset container, LV2 state in Turtle, JUCE's blob and Base64), sharing no code
with the plug-in.
"""

import argparse
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

SESSION_NAME = "roundtrip"
LUA_SCRIPT = Path(__file__).with_name("ardour_session.lua")
STEP_TIMEOUT_SECONDS = 90
INJECTED_KEY = "sk-old-project-key-must-not-survive"

# Ardour's reports that mean a plug-in failed, besides any "[ERROR]" line.
PLUGIN_TROUBLE = re.compile(r"plugin|plug-in|vst3|lv2|quorvane|crash", re.IGNORECASE)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------------------------------
# The chat history the editor would keep: JSON text, here with every kind of character
# that has to survive two layers of escaping (XML attribute, then the host's encoding),
# and long enough to be a real conversation.

def known_history():
    messages = []
    for turn in range(1000):
        messages.append('{"role": "user", "content": "Turn %d: is the low end <too> heavy & '
                        'muddy? \\"Kick\\" vs. bass \u2014 caf\u00e9 \u266b \U0001F3B8"}' % turn)
        messages.append('{"role": "assistant", "content": "Cut 2\u20133 dB around 250 Hz;\\n'
                        '- keep the sub\\n- \'glue\' it\\ttab"}')
    # Real line breaks (LF, CRLF) and a tab between entries, as pretty-printed JSON has.
    return "[\n  " + ",\r\n\t".join(messages) + "\n]"


# ---------------------------------------------------------------------------------------
# JUCE's state blob: "VC2!", the little-endian length of the UTF-8 XML text, the text, a NUL.

BLOB_MAGIC = b"VC2!"


def blob_text(blob):
    check(blob[:4] == BLOB_MAGIC, "the plug-in state is not a JUCE XML blob: %r" % blob[:16])
    (length,) = struct.unpack_from("<I", blob, 4)
    check(len(blob) >= 8 + length + 1 and blob[8 + length] == 0,
          "the plug-in state's length field (%d) does not match its %d bytes" % (length, len(blob)))
    return blob[8:8 + length]


def blob_size(blob):
    return 8 + len(blob_text(blob)) + 1


def read_blob(blob):
    text = blob_text(blob)
    root = ET.fromstring(text)
    check(root.tag == "QuorvaneState", "unexpected state element <%s>" % root.tag)
    return root.attrib, text


def xml_attribute(value):
    escapes = {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;",
               "\n": "&#10;", "\r": "&#13;", "\t": "&#9;"}
    return "".join(escapes.get(c, c) for c in value)


def make_blob(history):
    # Attributes in another order than the plug-in writes them, and a key: the state the
    # plug-in gives back can only match the history if it parsed this one.
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<QuorvaneState chatHistory="%s" apiKey="%s"/>'
            % (xml_attribute(history), xml_attribute(INJECTED_KEY))).encode("utf-8")
    return BLOB_MAGIC + struct.pack("<I", len(text)) + text + b"\0"


# ---------------------------------------------------------------------------------------
# JUCE's own Base64 (MemoryBlock::toBase64Encoding), which its LV2 wrapper uses: the byte
# count, a dot, then the bits taken six at a time from the lowest up in this alphabet.

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    count, _, digits = text.partition(".")
    check(count.isdigit(), "not JUCE Base64: %r" % text[:32])
    size = int(count)
    data = bytearray()
    # Four digits hold three whole bytes, so the text decodes group by group.
    for start in range(0, len(digits), 4):
        value = 0
        for index, digit in enumerate(digits[start:start + 4]):
            position = JUCE_BASE64.find(digit)
            check(position >= 0, "not JUCE Base64: character %r" % digit)
            value |= position << (6 * index)
        data += value.to_bytes(3, "little")
    check(len(data) >= size, "JUCE Base64 text too short for %d bytes" % size)
    return bytes(data[:size])


def juce_base64_encode(data):
    digits = []
    for start in range(0, len(data), 3):
        group = data[start:start + 3]
        value = int.from_bytes(group, "little")
        digits += [JUCE_BASE64[(value >> (6 * i)) & 63] for i in range((len(group) * 8 + 5) // 6)]
    return "%d.%s" % (len(data), "".join(digits))


# ---------------------------------------------------------------------------------------
# VST3: Ardour keeps the state in the session file, in the processor's <vst3><chunk>, as
# standard Base64 of a VST3 preset container ("VST3", version, class id, offset of the
# chunk list; the chunk list "List" names the component state "Comp"). JUCE's wrapper
# puts its own private data after the plug-in's blob inside "Comp".

def parse_preset(data):
    check(data[:4] == b"VST3", "the VST3 chunk is not a preset container")
    (list_offset,) = struct.unpack_from("<q", data, 40)
    check(data[list_offset:list_offset + 4] == b"List", "the VST3 preset has no chunk list")
    (count,) = struct.unpack_from("<i", data, list_offset + 4)
    chunks = []
    for i in range(count):
        chunk_id, offset, size = struct.unpack_from("<4sqq", data, list_offset + 8 + 20 * i)
        chunks.append((chunk_id, data[offset:offset + size]))
    return data[:40], chunks


def build_preset(header, chunks):
    body = b""
    entries = b""
    for chunk_id, content in chunks:
        entries += struct.pack("<4sqq", chunk_id, 48 + len(body), len(content))
        body += content
    return (header + struct.pack("<q", 48 + len(body)) + body
            + b"List" + struct.pack("<i", len(chunks)) + entries)


def component_state(chunks):
    states = [content for chunk_id, content in chunks if chunk_id == b"Comp"]
    check(len(states) == 1, "the VST3 preset has %d component states" % len(states))
    return states[0]


class Vst3State:
    """The plug-in's state inside a session file, for VST3."""

    def __init__(self, session_dir):
        self.session_file = session_dir / (SESSION_NAME + ".ardour")

    def _chunk(self):
        processor = find_processor(self.session_file, "vst3")
        chunk = processor.find("vst3/chunk")
        check(chunk is not None and chunk.text, "the VST3 processor has no state chunk")
        return chunk.text.strip()

    def read(self):
        return component_state(parse_preset(base64.b64decode(self._chunk()))[1])

    def replace(self, blob):
        old = self._chunk()
        header, chunks = parse_preset(base64.b64decode(old))
        state = component_state(chunks)
        juce_private_data = state[blob_size(state):]
        chunks = [(chunk_id, blob + juce_private_data if chunk_id == b"Comp" else content)
                  for chunk_id, content in chunks]
        new = base64.b64encode(build_preset(header, chunks)).decode("ascii")
        replace_once(self.session_file, old, new)

    def describe(self):
        return "the session file's <vst3><chunk>"


# ---------------------------------------------------------------------------------------
# LV2: the processor's <lv2 state-dir="stateN"> names a folder plugins/<processor id>/stateN
# beside the session file, whose state.ttl holds the plug-in's "StateString" property in
# JUCE Base64. Ardour writes a new folder only when the state differs from the one it loaded.

STATE_STRING = re.compile(r'(<[^>]*:StateString>\s*")([^"]*)(")')


class Lv2State:
    """The plug-in's state inside a session's plug-in folder, for LV2."""

    def __init__(self, session_dir):
        self.session_dir = session_dir
        self.session_file = session_dir / (SESSION_NAME + ".ardour")

    def state_dir(self):
        processor = find_processor(self.session_file, "lv2")
        lv2 = processor.find("lv2")
        check(lv2 is not None and lv2.get("state-dir"), "the LV2 processor names no state folder")
        return self.session_dir / "plugins" / processor.get("id") / lv2.get("state-dir")

    def _turtle(self):
        path = self.state_dir() / "state.ttl"
        check(path.is_file(), "no LV2 state file %s" % path)
        text = path.read_text(encoding="utf-8")
        matches = STATE_STRING.findall(text)
        check(len(matches) == 1, "%s holds %d StateString properties" % (path, len(matches)))
        return path, text, matches[0][1]

    def read(self):
        return juce_base64_decode(self._turtle()[2])

    def replace(self, blob):
        path, text, old = self._turtle()
        path.write_text(text.replace('"%s"' % old, '"%s"' % juce_base64_encode(blob)), encoding="utf-8")

    def describe(self):
        return str(self.state_dir().relative_to(self.session_dir))


# ---------------------------------------------------------------------------------------

def find_processor(session_file, kind):
    root = ET.parse(session_file).getroot()
    found = [p for p in root.iter("Processor") if p.get("type") == kind and p.get("name") == "Quorvane"]
    check(len(found) == 1, "%s holds %d Quorvane %s processors" % (session_file.name, len(found), kind))
    return found[0]


def replace_once(path, old, new):
    text = path.read_text(encoding="utf-8")
    check(text.count(old) == 1, "the state to replace is not unique in %s" % path.name)
    path.write_text(text.replace(old, new), encoding="utf-8")


def run_step(command, environment, log):
    """Runs one Ardour step; any failure, error report or plug-in complaint fails the test."""
    print("$ " + " ".join(str(part) for part in command), flush=True)
    try:
        result = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=STEP_TIMEOUT_SECONDS, check=False)
        output = result.stdout.decode("utf-8", "replace")
        code = result.returncode
    except subprocess.TimeoutExpired as expired:
        output = (expired.stdout or b"").decode("utf-8", "replace")
        code = "timeout after %d s" % STEP_TIMEOUT_SECONDS
    log.write_text(output, encoding="utf-8")
    print(output, flush=True)

    check(code == 0, "%s ended with %s (log: %s)" % (Path(command[0]).name, code, log))
    for line in output.splitlines():
        check(not line.startswith("[ERROR]"), "Ardour reported an error: " + line)
        check(not (line.startswith("[WARNING]") and PLUGIN_TROUBLE.search(line)),
              "Ardour warned about a plug-in: " + line)
    return output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=["VST3", "LV2"], required=True)
    parser.add_argument("--ardour-lua", required=True, help="Ardour's headless Lua tool")
    parser.add_argument("--vst3-scanner", help="Ardour's VST3 scanner (for VST3)")
    parser.add_argument("--vst3-bundle", help="the built Quorvane.vst3")
    parser.add_argument("--lv2-dir", help="the folder that holds the built Quorvane.lv2")
    parser.add_argument("--lv2-uri", help="the plug-in's LV2 URI")
    parser.add_argument("--work", required=True, help="scratch folder, emptied first")
    args = parser.parse_args()

    work = Path(args.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    home = work / "home"
    (home / ".config").mkdir(parents=True)
    session_dir = work / "session"

    # Ardour and the plug-in read and write their settings, caches and plug-in lists in a
    # home of their own, and see only this build's plug-ins.
    environment = dict(os.environ)
    environment.update({
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_DATA_HOME": str(home / ".local/share"),
        "QUORVANE_TRACE_FILE": str(home / "quorvane_debug.log"),
        "LV2_PATH": str(Path(args.lv2_dir).resolve()) if args.lv2_dir else str(work / "no-lv2"),
        "VST3_PATH": str(Path(args.vst3_bundle).resolve().parent) if args.vst3_bundle else str(work / "no-vst3"),
    })

    if args.format == "VST3":
        # Ardour loads VST3 plug-ins only from its scan cache, which its scanner writes.
        scanner_environment = dict(environment)
        scanner_dir = str(Path(args.vst3_scanner).parent)
        scanner_environment["LD_LIBRARY_PATH"] = scanner_dir + os.pathsep + environment.get("LD_LIBRARY_PATH", "")
        run_step([args.vst3_scanner, "--force", str(Path(args.vst3_bundle).resolve())],
                 scanner_environment, work / "scan.log")
        check(any((home / ".cache").rglob("*.v3i")), "Ardour's VST3 scanner wrote no cache entry")
        plugin_id, state = "Quorvane", Vst3State(session_dir)
    else:
        plugin_id, state = args.lv2_uri, Lv2State(session_dir)

    lua = [args.ardour_lua, str(LUA_SCRIPT)]
    output = run_step(lua + ["create", str(session_dir), SESSION_NAME, args.format, plugin_id],
                      environment, work / "create.log")
    check("ROUNDTRIP saved create" in output, "the first session was not saved")

    fresh, _ = read_blob(state.read())
    check(fresh.get("apiKey") == "", "a fresh instance wrote a key: %r" % fresh.get("apiKey"))
    injected_into = state.describe()

    history = known_history()
    state.replace(make_blob(history))
    check(read_blob(state.read())[0]["chatHistory"] == history, "the injected state does not read back")
    print("injected a %d-byte chat history into %s" % (len(history.encode("utf-8")), injected_into), flush=True)

    output = run_step(lua + ["reload", str(session_dir), SESSION_NAME], environment, work / "reload.log")
    check("ROUNDTRIP saved reload" in output, "the reloaded session was not saved")

    if args.format == "LV2":
        check(state.describe() != injected_into,
              "Ardour kept %s: the plug-in's state equals the injected one, so it was not re-serialised"
              % injected_into)

    attributes, text = read_blob(state.read())
    check(INJECTED_KEY.encode("utf-8") not in text, "the project's key came back in the plug-in's state")
    check(attributes.get("apiKey") == "", "the re-saved state carries a key: %r" % attributes.get("apiKey"))
    restored = attributes.get("chatHistory")
    check(restored is not None, "the re-saved state has no chat history")
    if restored.encode("utf-8") != history.encode("utf-8"):
        mismatch = next((i for i, (a, b) in enumerate(zip(restored, history)) if a != b),
                        min(len(restored), len(history)))
        raise Failure("the chat history changed at character %d: %r instead of %r (%d vs %d characters)"
                      % (mismatch, restored[mismatch:mismatch + 40], history[mismatch:mismatch + 40],
                         len(restored), len(history)))

    print("the %s plug-in gave back the %d-byte chat history unchanged (%s)"
          % (args.format, len(history.encode("utf-8")), state.describe()), flush=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr, flush=True)
        sys.exit(1)
