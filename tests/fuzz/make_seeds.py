#!/usr/bin/env python3
"""Writes the seed corpus of the session fuzzer: real meter frames and uses of the
window in its input format. Each step is an op byte: op % 8 is the kind, op // 8
a selector that picks among its variants.

  0 batch    a length byte, then that many bytes from the meter: read on the
             next read tick (selector bit 0 clear), or only queued (set); with
             selector bit 1 set, each three bytes are the type and data of a
             whole frame, check byte added
  1 tick     one 0.1 s tick
  2 capture  right click (selector % 3 == 0), trigger key (1) or another key (2)
  3 press    control number selector % 11 (see kPressable); boxes toggle; the
             file dialog answers in turn: a file chosen, cancelled, failed
  4 enter    numeric field selector % 3 (cycle, minimum, maximum); two bytes,
             a signed value in tenths
  5 stretch  a shape byte and a signed two-byte reading: ticks with that
             reading on every read tick; shape bit 0 = x1 range, bit 1 = a
             capture after every tick. The op byte 5 itself (selector 0) is a
             long stretch of ((shape >> 2) + 1) * 256 ticks, up to a change of
             file; any other selector is a stretch of that many ticks
  6 fault    selector % 4: file writes fail, the data directory cannot be made,
             the port fails after selector // 4 reads, no spreadsheet program
  7 close    the window is closed; the rest of the input is ignored
"""
import os

BATCH, TICK, CAPTURE, PRESS, ENTER, STRETCH, FAULT, CLOSE = range(8)
PRESSABLE = ["SW_RECORD", "SW_TRIGGER", "CHECK_TRIG_ONLY", "CHECK_JUDGMENT", "SW_MODE", "SW_HOLD",
             "SW_ZERO", "SW_POWER", "OPTION_POLARITY", "OPTION_MAGNITUDE", "SW_OPEN_DATA"]
NUMERIC = ["NUM_RECORD_CYCLE", "NUM_MIN", "NUM_MAX"]


def op(kind, selector=0):
    return bytes([kind + 8 * selector])


def frame(t, d1, d2):
    body = [0x02, t, d1, d2]
    return bytes(body + [(sum(body) & 0xFF) ^ 0xFF])


def status(flags, err=0):
    return frame(0xA1, flags, err)


def word(v):
    raw = v & 0xFFFF
    return bytes([raw >> 8, raw & 0xFF])


def reading(v, x1=False):
    return frame(0xAA if x1 else 0xA2, *word(v))


def batch(data):
    return op(BATCH) + bytes([len(data)]) + data


def queued(data):
    return op(BATCH, 1) + bytes([len(data)]) + data


def framed(*frames):
    body = b"".join(bytes([t, *word(v)]) for t, v in frames)
    return op(BATCH, 2) + bytes([len(body)]) + body


def press(name):
    return op(PRESS, PRESSABLE.index(name))


def enter(name, tenths):
    return op(ENTER, NUMERIC.index(name)) + word(tenths)


def stretch(ticks, value, x1=False, captures=False):
    """A long stretch: ticks is rounded up to whole units of 256."""
    shape = int(x1) + 2 * int(captures) + 4 * ((ticks + 255) // 256 - 1)
    return op(STRETCH) + bytes([shape]) + word(value)


TICKS = op(TICK) * 5


def live(rounds, value=50):
    """Ticks with a reading now and then, so the link stays up: 2 to 3 ticks a round."""
    return (batch(reading(value)) + op(TICK)) * rounds


RIGHT_CLICK, TRIGGER_KEY, OTHER_KEY = op(CAPTURE, 0), op(CAPTURE, 1), op(CAPTURE, 2)
seeds = {
    "on_readings": batch(status(0x01) + reading(1234) + reading(-1234) + reading(32701)) + TICKS,
    "loading_then_ready": batch(status(0x05)) + TICKS + batch(status(0x01) + reading(5)),
    "ac_ranges": batch(status(0x81) + reading(1500, True) + reading(15001, True) + reading(-1234)),
    "recording": batch(status(0x01)) + press("SW_RECORD") + batch(reading(100) + reading(200)) + live(5)
                 + press("SW_RECORD"),
    "trigger_only": press("CHECK_TRIG_ONLY") + press("SW_RECORD") + batch(reading(0)) + RIGHT_CLICK
                    + TRIGGER_KEY + OTHER_KEY + press("SW_RECORD"),
    "error_code": batch(status(0x01, 3) + reading(7)) + press("SW_TRIGGER") + RIGHT_CLICK,
    "power_off": batch(status(0x01) + reading(9)) + press("SW_RECORD") + batch(status(0x00) + reading(9)),
    "mode_key": batch(status(0x41)) + press("SW_MODE") + TICKS + batch(reading(12345)),
    "stray_and_bad": batch(bytes([0x02, 0x00]) + reading(1) + bytes([0x02, 0xA2, 0, 0, 0]) + reading(2)),
    "judged_captures": press("CHECK_JUDGMENT") + press("OPTION_POLARITY") + enter("NUM_MIN", -1000)
                       + enter("NUM_MAX", 2000) + press("SW_TRIGGER") + batch(reading(1500)) + RIGHT_CLICK
                       + batch(reading(-2500)) + RIGHT_CLICK + enter("NUM_MIN", 3000) + TICKS,
    "file_change_periodic": enter("NUM_RECORD_CYCLE", 1) + press("SW_RECORD") + stretch(12100, 4321)
                            + press("SW_RECORD"),
    "file_change_trigger_only": press("CHECK_TRIG_ONLY") + press("SW_RECORD")
                                + stretch(12100, -4321, captures=True) + press("SW_RECORD"),
    "file_errors": op(FAULT, 0) + press("SW_RECORD") + live(5, 10) + press("SW_RECORD")
                   + op(FAULT, 0) + op(FAULT, 1) + press("SW_RECORD") + live(5, 11)
                   + press("SW_RECORD"),
    "framed": framed((0xA1, 0x4100), (0xA2, 1234), (0xAA, 567)) + TICKS + framed((0xA1, 0x8100), (0xAA, 1500)),
    "short_stretches": press("SW_TRIGGER") + press("SW_RECORD") + op(STRETCH, 31) + bytes([2]) + word(100)
                       + op(STRETCH, 12) + bytes([1]) + word(1499) + press("SW_RECORD"),
    "burst": queued(reading(1) * 51) + queued(reading(2) * 51) + batch(reading(3)) + TICKS,
    "meter_keys": batch(status(0x01)) + press("SW_HOLD") + TICKS + press("SW_ZERO") + TICKS
                  + press("SW_POWER") + TICKS + batch(status(0x00)),
    "same_second_names": (press("SW_RECORD") + live(5, 20) + press("SW_RECORD")) * 3,
    "spreadsheet": press("SW_OPEN_DATA") * 3 + op(FAULT, 3) + press("SW_OPEN_DATA"),
    "read_failure": press("SW_RECORD") + live(5, 30) + op(FAULT, 2 + 4 * 3)
                    + batch(reading(31) + reading(32)) + TICKS,
    "close_recording": press("SW_RECORD") + live(5, 40) + op(CLOSE),
}
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "session")
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
