#!/usr/bin/env python3
# `kavrel run APP --headless --audio-out FILE.wav` through the runner: an
# application that plays a tone at virtual second 2 leaves a 44100 Hz
# 16-bit stereo file holding silence, then the tone at sample 88200 with its
# level and pitch, then silence to the end of the run.
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100


def tone_wave(path, hz, amplitude, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(
            struct.pack("<h", round(amplitude * 32767 * math.sin(2 * math.pi * hz * i / RATE)))
            for i in range(frames)))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(text.replace("\n", "\r\n"))


def main():
    runner = sys.argv[1]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="kavrel_audio_out_") as tmp:
        app = os.path.join(tmp, "app")
        write(os.path.join(app, "TONE.INI"), "[startup]\nappname=Tone\nvar.inf=(NONE)\nwindow.1=Tone\n")
        write(os.path.join(app, "PAR", "GLOBAL.PAR"), "return 0\n")
        write(os.path.join(app, "PAR", "MAIN.PAR"),
              "if event=EV_INIT\n  sleep 2000\n  sample \"TONE.WAV\", 1\nend\nreturn 0\n")
        # 441 Hz is 100 samples a period; half scale for half a second.
        tone_wave(os.path.join(app, "TONE.WAV"), 441, 0.5, RATE // 2)
        out = os.path.join(tmp, "out.wav")
        run = subprocess.run([runner, "run", app, "--headless", "--until", "3000", "--audio-out", out],
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 0 or not os.path.exists(out):
            print(f"the run failed ({run.returncode}):\n{run.stderr}")
            return 1
        with wave.open(out, "rb") as w:
            check(w.getnchannels() == 2, f"channels {w.getnchannels()}")
            check(w.getsampwidth() == 2, f"sample width {w.getsampwidth()}")
            check(w.getframerate() == RATE, f"rate {w.getframerate()}")
            frames = w.getnframes()
            data = w.readframes(frames)
        samples = struct.unpack(f"<{len(data) // 2}h", data)
        left, right = samples[0::2], samples[1::2]
        # The whole run, silence included: three virtual seconds.
        check(3 * RATE <= frames <= 3 * RATE + RATE // 10, f"{frames} frames for a run of 3 s")
        first = next((i for i, v in enumerate(left) if v), None)
        # sin(0) is 0: the first sample that sounds is the tone's second.
        check(first in (88200, 88201), f"the tone starts at sample {first}, not 88200")
        start, end = 88200, 88200 + RATE // 2
        peak_left = max(abs(v) for v in left[start:end])
        peak_right = max(abs(v) for v in right[start:end])
        check(abs(peak_left - 16384) <= 60, f"left peak {peak_left}, not half scale")
        check(abs(peak_right - 16384) <= 60, f"right peak {peak_right}, not half scale")
        # 441 periods in the half second: two sign changes each.
        crossings = sum(1 for a, b in zip(left[start + 1:end - 1], left[start + 2:end]) if (a < 0) != (b < 0))
        check(abs(crossings - 441) <= 2, f"{crossings} zero crossings, not 441")
        tail = max((abs(v) for v in samples[2 * (end + 10):]), default=0)
        check(tail == 0, f"sound after the tone's end (peak {tail})")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
