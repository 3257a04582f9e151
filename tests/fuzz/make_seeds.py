#!/usr/bin/env python3
"""Writes the seed corpus of the scan fuzzer: real meter frames in its input format
(op 0 = a batch: length byte, then the bytes; op 1 = a tick; op 2 = a right click;
op 3 = the judgment box; op 4 + 5*k = press control k)."""
import os

def frame(t, d1, d2):
    body = [0x02, t, d1, d2]
    return bytes(body + [(sum(body) & 0xFF) ^ 0xFF])

def status(flags, err=0): return frame(0xA1, flags, err)

def reading(v, x1=False):
    raw = v & 0xFFFF
    return frame(0xAA if x1 else 0xA2, raw >> 8, raw & 0xFF)

def batch(data): return bytes([0, len(data)]) + data

TICKS = bytes([1] * 5)
RECORD, TRIG, TRIG_ONLY, MODE = 4, 9, 14, 19
seeds = {
    "on_readings": batch(status(0x01) + reading(1234) + reading(-1234) + reading(32701)) + TICKS,
    "loading_then_ready": batch(status(0x05)) + TICKS + batch(status(0x01) + reading(5)),
    "ac_ranges": batch(status(0x81) + reading(1500, True) + reading(15001, True) + reading(-1234)),
    "recording": batch(status(0x01)) + bytes([RECORD]) + batch(reading(100) + reading(200)) + TICKS * 3
                 + bytes([RECORD]),
    "trigger_only": bytes([TRIG_ONLY, RECORD]) + batch(reading(0)) + bytes([2, 3, 2]) + bytes([RECORD]),
    "error_code": batch(status(0x01, 3) + reading(7)) + bytes([TRIG, 2]),
    "power_off": batch(status(0x01) + reading(9)) + bytes([RECORD]) + batch(status(0x00) + reading(9)),
    "mode_key": batch(status(0x41)) + bytes([MODE]) + TICKS + batch(reading(12345)),
    "stray_and_bad": batch(bytes([0x02, 0x00]) + reading(1) + bytes([0x02, 0xA2, 0, 0, 0]) + reading(2)),
}
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
