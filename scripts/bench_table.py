#!/usr/bin/env python3
"""Prints one table of the benchmark figures beside their goals.

Reads the JSON files that Google Benchmark wrote (one per program) and picks
the figures the goals are stated for."""

import json
import sys
from pathlib import Path


def load(folder):
    runs = {}
    for path in sorted(Path(folder).glob("*.json")):
        for bench in json.loads(path.read_text())["benchmarks"]:
            runs[bench["name"]] = bench
    return runs


def ms(bench):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench["time_unit"]]
    return bench["real_time"] * scale


def scaled_figure(runs, name, key):
    bench = runs.get(name)
    return None if bench is None else bench.get(key)


def main(folder):
    runs = load(folder)
    scaled = load(Path(folder) / "scale150") if (Path(folder) / "scale150").is_dir() else {}

    def figure(name, pick=ms):
        # Settings such as a warm-up time show in the name after a "/".
        bench = runs.get(name) or next(
            (b for n, b in runs.items() if n.startswith(name + "/min_warmup_time")), None)
        return None if bench is None else pick(bench)

    def counter(key):
        return lambda bench: bench.get(key)

    def play1m(light, short_steps):
        return f"BM_Play1M/light:{light}/steps_of_1ms:{short_steps}/iterations:3/manual_time"

    rows = [
        ("Fill and show a 100 000-step table", figure("BM_FillAndShow100k"), "ms", "< 100 ms", 100),
        ("Select the last row and the first, scrolled and painted",
         figure("BM_SelectLastRow100k"), "ms", "< 16 ms (a frame)", 16),
        ("Scroll a page and paint it", figure("BM_ScrollPage100k"), "ms", "< 16 ms (a frame)", 16),
    ]
    for command in ("Add", "InsertAtRow0", "DeleteAtRow0", "Up", "Down"):
        rows.append((f"{command} on 100 000 steps, median",
                     figure(f"BM_{command}/iterations:100/repeats:5_median"), "ms", "< 2 ms", 2))
    rows += [
        ("Split a 6 MB effect file into lines", figure("BM_SplitLines"), "ms", "(reference)",
         None),
        ("Parse its lines into rows", figure("BM_ParseEffectLines"), "ms", "< 100 ms", 100),
        ("Parse time / split time, taken in turns",
         figure("BM_ParseAgainstSplit/iterations:40/manual_time", counter("parse_per_split")),
         "x", "< 3 x", 3),
        ("Build and join the lines of 100 000 steps", figure("BM_BuildAndJoinLines"), "ms",
         "< 100 ms", 100),
        ("Load a 100 000-step file and show it", figure("BM_Load100k"), "ms", "< 100 ms", 100),
        ("Save a 100 000-step file", figure("BM_Save100k"), "ms", "< 100 ms", 100),
        ("Recovery copy of 1000 steps, GUI time per name change",
         figure("BM_KeepCopy1000/iterations:200/manual_time", counter("gui_ms_per_change")),
         "ms", "< 1 ms", 1),
        ("Recovery copy of 1000 steps, GUI time per row change",
         figure("BM_KeepCopy1000RowChange/iterations:200/manual_time",
                counter("gui_ms_per_change")), "ms", "< 1 ms", 1),
        ("Recovery copy of 1 000 000 steps, longest GUI-thread stall",
         figure("BM_KeepCopy1M/iterations:3/manual_time", counter("worst_tick_ms")), "ms",
         "< 16 ms (a frame)", 16),
        ("Recovery copy of 1 000 000 steps, longest event-loop wait while written",
         figure("BM_KeepCopy1M/iterations:3/manual_time", counter("worst_turn_while_writing_ms")),
         "ms", "< 16 ms (a frame)", 16),
        ("Recovery copy of 1 000 000 steps, longest GUI-thread stall, changed while copied",
         figure("BM_KeepCopy1MQuickChanges/iterations:3/manual_time",
                counter("worst_restart_tick_ms")), "ms", "< 16 ms (a frame)", 16),
        ("Recovery copy of 1 000 000 steps, longest GUI-thread stall, changed while written",
         figure("BM_KeepCopy1MQuickChanges/iterations:3/manual_time",
                counter("worst_replacing_tick_ms")), "ms", "< 16 ms (a frame)", 16),
        ("Resident memory holding that effect",
         max(filter(None, [figure("BM_Load100k", counter("resident_MB")),
                           figure("BM_Save100k", counter("resident_MB"))]), default=None),
         "MB", "< 150 MB", 150),
        ("Resident memory after loading 30 million blank lines",
         figure("BM_LoadBlankLines30M/iterations:1", counter("resident_MB")), "MB", "< 1500 MB",
         1500),
        ("Load a 1 000 000-step file and show it", figure("BM_Load1M/iterations:3"), "ms",
         "< 1000 ms", 1000),
        ("Resident growth loading it, per byte of the file",
         figure("BM_Load1M/iterations:3", counter("growth_per_file_size")), "x", "< 6 x", 6),
        ("Save a 1 000 000-step file", figure("BM_Save1M/iterations:3"), "ms", "< 1000 ms", 1000),
        ("Resident growth saving it, per byte of the file",
         figure("BM_Save1M/iterations:3", counter("growth_per_file_size")), "x", "< 6 x", 6),
        ("Play on a 1 000 000-step effect, the light on: the click holds the window",
         figure(play1m(1, 0), counter("worst_click_ms")), "ms", "< 50 ms", 50),
        ("The same with the light off",
         figure(play1m(0, 0), counter("worst_click_ms")), "ms", "(reference)", None),
        ("The same, the light on, steps of 1 ms",
         figure(play1m(1, 1), counter("worst_click_ms")), "ms", "< 50 ms", 50),
        ("Memory that playing it adds, the light on, steps of 1 ms",
         figure(play1m(1, 1), counter("growth_MB")), "MB", "(reference)", None),
        ("Memory that playing it adds, the light on",
         figure(play1m(1, 0), counter("growth_MB")), "MB", "(reference)", None),
        ("Repaint the table with a 4 MB cell", figure("BM_RepaintLongCell"), "ms",
         "< 16 ms (a frame)", 16),
        ("Activation with an unchanged 8000 x 6000 DefaultImg.jpg",
         figure("BM_ActivateUnchangedPicture"), "ms", "< 2 ms", 2),
        ("Playback of 200 steps of 20/30 ms, off the 5000 ms sum",
         figure("BM_PlayStrobe/iterations:3/manual_time", counter("run_error_percent")), "%",
         "< 1 %", 1),
        ("Playback step change, median error from its due time",
         figure("BM_PlayStrobe/iterations:3/manual_time", counter("median_error_ms")), "ms",
         "< 0.1 ms", 0.1),
        ("Playback step change, worst error from its due time",
         figure("BM_PlayStrobe/iterations:3/manual_time", counter("worst_error_ms")), "ms",
         "< 0.5 ms", 0.5),
        ("Playback step painted in the fields, median after its due time",
         figure("BM_PlayStrobe/iterations:3/manual_time", counter("median_shown_ms")), "ms",
         "< 16.7 ms (a frame)", 16.7),
        ("Playback CPU per tick, painting included",
         figure("BM_PlayStrobe/iterations:3/manual_time", counter("cpu_per_tick_ms")), "ms",
         "<= 1 ms", 1),
        ("Playback CPU per tick in the first run",
         figure("BM_PlayStrobe/iterations:3/manual_time", counter("first_run_cpu_per_tick_ms")),
         "ms", "<= 1 ms", 1),
        ("Playback CPU per tick at 150 %",
         scaled_figure(scaled, "BM_PlayStrobe/iterations:3/manual_time", "cpu_per_tick_ms"),
         "ms", "<= 1.3 ms", 1.3),
        ("Playback CPU per tick at 150 %, first run",
         scaled_figure(scaled, "BM_PlayStrobe/iterations:3/manual_time",
                       "first_run_cpu_per_tick_ms"), "ms", "<= 1.3 ms", 1.3),
        ("`brev check` on a 1 000 000-step file (66 MB), the whole run",
         figure("BM_BrevCheck1M/iterations:5/real_time"), "ms", "< 1 s", 1000),
        ("`brev json` on that file, the whole run",
         figure("BM_BrevJson1M/iterations:5/real_time"), "ms", "< 1 s", 1000),
    ]
    start = "BM_StartToFirstPaint/iterations:1/manual_time"
    rows += [
        ("Start to first paint on Xvfb, median", figure(start, counter("editor_ms")), "ms",
         "(reference)", None),
        ("A minimal Qt Widgets window, started in turns with it", figure(start, counter("reference_ms")),
         "ms", "(reference)", None),
        ("Start to first paint against the minimal window, median of the turns",
         figure(start, counter("editor_per_reference")), "x", "< 1.15 x", 1.15),
    ]
    turns = "BM_BrevInTurns1M/iterations:5/manual_time"
    rows += [
        ("In turns on that file: `brev check`, median", figure(turns, counter("check_ms")), "ms",
         "(reference)", None),
        ("In turns: `awk -F,` splitting the same fields, median", figure(turns, counter("awk_ms")),
         "ms", "(reference)", None),
        ("In turns: `cat` of the file, median", figure(turns, counter("cat_ms")), "ms",
         "(reference)", None),
        ("`brev check` time / awk split time, in turns", figure(turns, counter("check_per_awk")),
         "x", "<= 1 x", 1 + 1e-9),
        ("`brev info` time / awk split time, in turns", figure(turns, counter("info_per_awk")),
         "x", "<= 1 x", 1 + 1e-9),
        ("`brev json` time / awk split time, in turns", figure(turns, counter("json_per_awk")),
         "x", "<= 1 x", 1 + 1e-9),
        ("`brev check` time / `cat` time, in turns (stretch)",
         figure(turns, counter("check_per_cat")), "x", "<= 10 x", 10 + 1e-9),
    ]
    for steps, name, bench in (("1 000 000", "1M", turns),
                               ("5 000 000", "5M", "BM_BrevPeak5M/iterations:1/manual_time")):
        for command in ("check", "info", "json"):
            rows.append((f"Peak resident memory of `brev {command}` on {steps} steps",
                         figure(bench, counter(f"{command}_peak_MB")), "MB", "< 32 MB", 32))
    # CPU time (user + system) on one core, in turns with an awk split and cat of the
    # same file; the 5 000 000-step runs only with BREV_BENCH_5M=1.
    for steps, size in (("1 000 000", "1M"), ("5 000 000", "5M")):
        for kind, label in (("Varied", "varied steps"), ("Random", "random values")):
            bench = f"BM_BrevOneCore{kind}{size}/iterations:{3 if size == '1M' else 1}/manual_time"
            for command in ("check", "info", "json"):
                rows.append((f"`brev {command}` CPU / awk split CPU, one core, {steps} {label}",
                             figure(bench, counter(f"{command}_cpu_per_awk")), "x", "<= 1 x",
                             1 + 1e-9))
            rows.append((f"`brev check` CPU / `cat` CPU, one core, {steps} {label} (stretch)",
                         figure(bench, counter("check_cpu_per_cat")), "x", "<= 10 x", 10 + 1e-9))
            rows.append((f"awk split CPU, one core, {steps} {label}",
                         figure(bench, counter("awk_cpu_ms")), "ms", "(reference)", None))
        peak = f"BM_BrevPeakWriteCheckRender{size}/iterations:1/manual_time"
        for command in ("write", "check", "render"):
            rows.append((f"Peak resident memory of `brev {command}` on {steps} steps",
                         figure(peak, counter(f"{command}_peak_MB")), "MB", "< 32 MB", 32))
    for step in (1, 2, 5):
        rows.append((f"Playback of 500 steps of {step} ms, off the {500 * step} ms sum",
                     figure(f"BM_PlayShortSteps/{step}/iterations:3/manual_time",
                            counter("run_error_percent")), "%", "< 1 %", 1))
    for step in (1, 2):
        rows.append((f"Playback of 500 steps of {step} ms, share of a core",
                     figure(f"BM_PlayShortSteps/{step}/iterations:3/manual_time",
                            counter("cpu_share_percent")), "%", "< 15 %", 15))
    # Long playback: each step adds a line to the log, which keeps the newest.
    rows += [
        ("Resident growth over 100 000 played steps of 1 ms",
         figure("BM_LongPlaybackResidentGrowth/iterations:1", counter("growth_100k_MB")), "MB",
         "< 5 MB", 5),
        ("Resident growth over the next 200 000 steps",
         figure("BM_LongPlaybackResidentGrowth/iterations:1", counter("growth_next_200k_MB")),
         "MB", "(reference)", None),
    ]
    wire = "/iterations:1/manual_time"
    for name, label in (("BM_PlayWireStrobe", "200 steps of 20/30 ms"),
                        ("BM_PlayWireShortSteps/2", "100 steps of 2 ms"),
                        ("BM_PlayWireShortSteps/1", "100 steps of 1 ms")):
        rows += [
            (f"`brev play` at the wire, {label}: median step-change error",
             figure(name + wire, counter("median_error_ms")), "ms", "< 0.1 ms", 0.1),
            (f"`brev play` at the wire, {label}: worst step-change error",
             figure(name + wire, counter("worst_error_ms")), "ms", "< 1 ms", 1),
            (f"`brev play` at the wire, {label}: run off its sum",
             figure(name + wire, counter("run_error_percent")), "%", "< 0.1 %", 0.1),
        ]
    for fps in (44, 200):
        name = f"BM_PlayWireFade/{fps}" + wire
        rows += [
            (f"`brev play` 10 s Smooth fade at {fps} fps: median frame jitter",
             figure(name, counter("median_jitter_ms")), "ms", "< 0.1 ms", 0.1),
            (f"`brev play` 10 s Smooth fade at {fps} fps: worst frame jitter",
             figure(name, counter("worst_jitter_ms")), "ms", "(reference)", None),
            (f"`brev play` 10 s Smooth fade at {fps} fps: run off 10 s",
             figure(name, counter("run_error_percent")), "%", "< 0.1 %", 0.1),
            (f"`brev play` 10 s Smooth fade at {fps} fps: CPU",
             figure(name, counter("cpu_percent")), "% of a core",
             "< 2 %" if fps == 44 else "(reference)", 2 if fps == 44 else None),
        ]
    # The editor's light at the wire, on Xvfb at 100 % and 150 %.
    for label, source in (("100 %", runs), ("150 %", scaled)):
        def light(name, key, source=source):
            return scaled_figure(source, name, key)
        for name, steps in (("BM_LightStrobe/iterations:9", "200 steps of 20/30 ms"),
                            ("BM_LightShortSteps/iterations:9", "100 steps of 1 ms")):
            rows += [
                (f"Editor light, {steps}, {label}: median step-change error",
                 light(name, "median_step_error_ms"), "ms", "< 0.1 ms", 0.1),
                (f"Editor light, {steps}, {label}: worst step-change error",
                 light(name, "worst_step_error_ms"), "ms", "< 1 ms", 1),
                (f"Editor light, {steps}, {label}: a window row against its frame, median",
                 light(name, "median_row_to_frame_ms"), "ms", "< 1 ms", 1),
                (f"Editor light, {steps}, {label}: CPU per tick, light on minus off "
                 "(the light's thread + the window's thread on minus off; median of 40 short "
                 "turns of its first 40 steps)",
                 light(name, "cpu_per_tick_extra_ms"), "ms", "<= 0.05 ms", 0.05),
                (f"Editor light, {steps}, {label}: the same, lowest turn",
                 light(name, "cpu_per_tick_extra_lowest_ms"), "ms", "(reference)", None),
                (f"Editor light, {steps}, {label}: the same, highest turn",
                 light(name, "cpu_per_tick_extra_highest_ms"), "ms", "(reference)", None),
                (f"Editor light, {steps}, {label}: of it, the window's thread on minus off",
                 light(name, "cpu_per_tick_extra_window_ms"), "ms", "(reference)", None),
                (f"Editor light, {steps}, {label}: the same over the whole runs, median of "
                 "stretches of 20 ticks",
                 light(name, "cpu_per_tick_extra_stretches_ms"), "ms", "(reference)", None),
                (f"Editor light, {steps}, {label}: the same over the whole runs, median of turns",
                 light(name, "cpu_per_tick_extra_turn_median_ms"), "ms", "(reference)", None),
                (f"Editor light, {steps}, {label}: CPU per tick of the light's own thread",
                 light(name, "light_thread_cpu_per_tick_ms"), "ms", "(reference)", None),
                (f"Editor light, {steps}, {label}: CPU per tick, whole process on minus off",
                 light(name, "process_cpu_per_tick_extra_ms"), "ms", "(reference)", None),
            ]
        rows += [
            (f"Editor light, 100 steps of 1 ms, {label}: run off its sum",
             light("BM_LightShortSteps/iterations:9", "run_error_percent"), "%", "< 0.1 %", 0.1),
            (f"Editor light, 10 s Smooth fade at 44 fps, {label}: median frame jitter",
             light("BM_LightFade/44/iterations:2", "median_frame_jitter_ms"), "ms", "< 0.1 ms",
             0.1),
            (f"Editor light, {label}: a typed Enter to its frame, worst",
             light("BM_LightTypedEnter/iterations:1", "worst_enter_to_frame_ms"), "ms",
             "< 1 frame + 2 ms (24.7 ms)", 24.7),
        ]
    print("| Measure | Figure | Goal | Met |")
    print("|---|---|---|---|")
    for name, value, unit, goal, limit in rows:
        shown = "not run" if value is None else f"{value:.3g} {unit}"
        inclusive = goal.startswith("<=")
        met = "" if limit is None or value is None else (
            "yes" if (abs(value) <= limit if inclusive else abs(value) < limit) else "NO")
        print(f"| {name} | {shown} | {goal} | {met} |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bench-results")
