#!/usr/bin/env python3
"""The sound of scripted runs, recorded with --audio-out: silence where nothing plays, a cue at
the frame of each event, nothing at full scale and no click, music in every second while it is
on, and the volumes and the sound switch obeyed."""
import array
import math
import os
import shutil
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import script_play_test  # noqa: E402
from script_play_test import Game, best_move  # noqa: E402

RATE = 44100
DT = 1.0 / 60.0
FULL = 32768.0
# A step between two samples this large is heard as a click.
CLICK = 0.25
TAP = ("pointer-down 540 600", "pointer-up")


def read(path):
    """The left and right channels as floats in -1..1, and the peak sample's magnitude."""
    with wave.open(path) as w:
        assert w.getnchannels() == 2 and w.getsampwidth() == 2 and w.getframerate() == RATE
        a = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        a.byteswap()
    return a


def rms(a, start, end):
    """Root mean square of the left channel between two times, in full scales."""
    i, j = max(0, int(start * RATE)), min(len(a) // 2, int(end * RATE))
    if j <= i:
        return 0.0
    return math.sqrt(sum(a[2 * k] * a[2 * k] for k in range(i, j)) / (j - i)) / FULL


def onset_near(a, t, within=0.05):
    """Whether the sound rises sharply within `within` seconds of time t: a window of 4 ms at
    least three times louder than the one 12 ms before it."""
    win = 0.004
    s = t - within
    while s <= t + within:
        now, before = rms(a, s, s + win), rms(a, s - 0.012, s - 0.012 + win)
        if now > 0.004 and now > 3 * before:
            return True
        s += 0.002
    return False


class Recorded:
    """A headless scripted run whose sound goes to a file; `frames` the event frames noted."""

    def __init__(self, seed=3, prefs=()):
        self.dir = tempfile.mkdtemp()
        self.wav = os.path.join(self.dir, "run.wav")
        self.g = Game(os.path.join(self.dir, "data"), seed, extra=("--dev", "--audio-out", self.wav))
        self.g.send(*("pref " + p for p in prefs))

    def at(self, *lines):
        """Runs the lines and returns the frame time the last of them ended on."""
        self.g.send(*lines)
        return self.g.dump()

    def finish(self):
        code, _, err = self.g.close()
        assert code == 0, err
        a = read(self.wav)
        shutil.rmtree(self.dir, ignore_errors=True)
        return a


def play_until_a_clear(run, state):
    """Greedy drops until one clears; the time of every drop, and of the clearing one."""
    drops = []
    for _ in range(20):
        _, slot, (pitch, yaw), cell, cover = best_move(state)
        filled = sum(1 for v in state["cells"] if v) + len(cover)
        state = run.at(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}")
        drops.append(state["frame"] * DT)
        run.g.send("wait 0.6")
        state = run.at("frames 1")
        if sum(1 for v in state["cells"] if v) < filled:
            return drops, drops[-1], state
    raise AssertionError("no line cleared in 20 drops")


def whole_run(prefs=()):
    """Menu, a button, the roll, a game with a video won, a clear, the three power-ups, its end."""
    run = Recorded(prefs=("hammerUse int 0", "changeUse int 3", "doubleUse int 3", *prefs))
    events = {}
    s = run.at("until-scene Scene1", "wait 1.5")
    events["menu"] = s["frame"] * DT
    events["button"] = run.at("click btnSettings")["frame"] * DT
    run.g.send("wait 0.5", "click btnSettingsBack", "wait 0.5", "click btnDailyOverride",
               "until-scene RollScene", *TAP, *TAP)
    events["prize"] = run.at("until-roll awarded")["frame"] * DT
    run.g.send("wait 1", "key Escape", "until-scene Scene1", "wait 0.5", "start normal",
               "until-built", "wait 1")
    # No hammer: its button offers a video, which wins one.
    run.g.send("click btnHammerPlay", "frames 2", "ad finished", "click btnWatchAndWin")
    for _ in range(30):
        s = run.at("frames 1")
        if s["screens"]["MENU_RECEIVED"]:
            break
    events["video"] = s["frame"] * DT
    run.g.send("key Space", "wait 0.8")
    drops, events["clear"], s = play_until_a_clear(run, run.at("frames 1"))
    events["drop"] = drops[0]
    if not any(s["cells"]):  # the clear left nothing to strike
        _, slot, (pitch, yaw), cell, _ = best_move(s)
        s = run.at(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.6")
    struck = next(k for k, v in enumerate(s["cells"]) if v)
    run.g.send("key H", "frames 2")
    events["hammer"] = run.at(f"tap-cell {struck}")["frame"] * DT
    run.g.send("wait 0.8")
    events["change"] = run.at("key C")["frame"] * DT
    run.g.send("wait 0.8")
    events["double"] = run.at("key B")["frame"] * DT
    run.g.send("wait 0.8")
    events["gameOver"] = run.at("key G")["frame"] * DT
    events["end"] = run.at("wait 3")["frame"] * DT
    return run.finish(), events


class AudioOut(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The same run twice: with its music, and without it, where each cue stands alone.
        cls.sound, cls.events = whole_run()
        cls.cues, cls.cue_events = whole_run(("musicVolume float 0",))

    def test_the_splash_is_silent(self):
        self.assertEqual(max(abs(x) for x in self.sound[: 2 * int(0.5 * RATE)]), 0)

    def test_each_event_has_its_cue_within_50_ms(self):
        for name in ("button", "prize", "video", "drop", "clear", "hammer", "change", "double",
                     "gameOver"):
            with self.subTest(name):
                t = self.cue_events[name]
                self.assertTrue(onset_near(self.cues, t), f"no cue near {name} at {t:.3f} s")
        # And with no event, none: the last second of the menu before the button.
        t = self.cue_events["button"]
        self.assertLess(rms(self.cues, t - 0.8, t - 0.05), 0.001)

    def test_nothing_at_full_scale_and_no_click(self):
        for what, a in (("with music", self.sound), ("cues alone", self.cues)):
            with self.subTest(what):
                self.assertLess(max(abs(x) for x in a) / FULL, 0.99)
                left = a[0::2]
                step = max(abs(left[i] - left[i - 1]) for i in range(1, len(left))) / FULL
                self.assertLess(step, CLICK)

    def test_music_plays_every_second_once_on(self):
        start, end = self.events["menu"], self.events["end"]
        quiet = [round(s, 1) for s in range(int(start), int(end)) if rms(self.sound, s, s + 1) < 0.01]
        self.assertEqual(quiet, [], "seconds without music")
        # The music alone, on the menu before the button: there, without it, nothing plays.
        t = self.events["button"]
        self.assertGreater(rms(self.sound, t - 0.8, t - 0.05), 0.02)


def menu_only(prefs=(), seconds=3):
    """The menu alone for a few seconds: the music and nothing else."""
    run = Recorded(prefs=prefs)
    run.g.send("until-scene Scene1", f"wait {seconds}")
    return run.finish()


def game_of_drops(prefs):
    """A game with drops and a click, all under these settings."""
    run = Recorded(prefs=prefs)
    run.g.send("until-scene Scene1", "click btnSettings", "wait 0.3", "click btnSettingsBack",
               "start normal", "until-built", "wait 1")
    s = run.at("frames 1")
    for _ in range(3):
        _, slot, (pitch, yaw), cell, _ = best_move(s)
        run.g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5")
        s = run.at("frames 1")
    return run.finish()


class Volumes(unittest.TestCase):
    def test_the_sound_switch_and_the_volumes_at_zero_silence_everything(self):
        cases = [("sound off", ("soundMute int 1",)),
                 ("volume 0", ("soundVolume float 0",)),
                 ("effects and music 0", ("effectsVolume float 0", "musicVolume float 0"))]
        for what, prefs in cases:
            with self.subTest(what):
                a = game_of_drops(prefs)
                self.assertGreater(len(a), 2 * 3 * RATE)
                self.assertEqual(max(abs(x) for x in a), 0)

    def test_music_follows_the_sound_and_music_volumes(self):
        full = menu_only()
        t0, t1 = 2.5, 3.0  # past the crossfade in
        base = rms(full, t0, t1)
        self.assertGreater(base, 0.02)
        for what, prefs, ratio in (("sound at half", ("soundVolume float 0.5",), 0.5),
                                   ("music at a quarter", ("musicVolume float 0.25",), 0.25)):
            with self.subTest(what):
                self.assertAlmostEqual(rms(menu_only(prefs), t0, t1) / base, ratio, delta=0.03)


    def test_the_background_holds_everything_silent(self):
        run = Recorded()
        run.g.send("until-scene Scene1", "wait 2.5")
        away = run.at("pause")["frame"] * DT
        back = run.at("wait 1", "resume")["frame"] * DT
        run.g.send("wait 1")
        a = run.finish()
        self.assertGreater(rms(a, away - 0.5, away), 0.02)
        self.assertEqual(rms(a, away + 0.05, back), 0.0)
        self.assertGreater(rms(a, back + 0.3, back + 0.8), 0.02, "and it comes back")
        left = a[0::2]
        self.assertLess(max(abs(left[i] - left[i - 1]) for i in range(1, len(left))) / FULL, 0.05)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        script_play_test.ZENTREL = sys.argv.pop(1)
    unittest.main()
