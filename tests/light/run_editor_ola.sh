#!/usr/bin/env bash
# The editor's real window drives a real receiver: OLA's olad takes the editor's
# Art-Net (and, in a namespace of the test's own, sACN), ola_recorder writes down
# every frame, and the window is worked with xdotool on Xvfb. Checked: a typed
# level, a stepper and a selected row each reach the fixture; Play gives the frames
# brev play gives for the same file, at the same times; Stop gives the light back
# to the value fields; Exit with --blackout sends zeros (and sACN ends its stream);
# an editor without light settings sends nothing at all.
#   run_editor_ola.sh PATH/TO/brevanto PATH/TO/brev
set -uo pipefail
APP="$(realpath "$1")"
BREV="$(realpath "$2")"
SELF="$(realpath "$0")"
SKIP=77
fail() { echo "FAIL: $*" >&2; FAILED=1; exit 1; }
skip() { echo "SKIP: $*" >&2; exit $SKIP; }

for tool in olad ola_recorder ola_patch ola_dev_info python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian packages ola, python3)"
done
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "'$tool' is not installed (see scripts/deps)"
done

source "$(dirname "$SELF")/../lib.sh"
die() { fail "$@"; }
enter_test_network "$SELF" "$@"

DIR="$(mktemp -d)"
chmod 755 "$DIR"
FAILED=0
APP_PID="" OLAD_PID="" XVFB_PID=""
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    for pid in $OLAD_PID $XVFB_PID; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    if ((FAILED)); then
        echo "Kept $DIR" >&2
    else
        rm -rf "$DIR"
    fi
}
trap cleanup EXIT

set_up_test_network
if [[ -z "${BREV_OLA_IN_NETNS:-}" ]]; then
    echo "note: not root: sACN and the packet capture are not tested" >&2
elif [[ -z $SACN ]]; then
    echo "note: no veth in this namespace: the sACN case is skipped" >&2
fi

# ---- OLA, as brev play's own test runs it ----

start_olad "$DIR"

# ---- The X server and the window ----

start_xvfb "$DIR"
# No settings file of the caller's: only the options given here count.
private_user_folders "$DIR"

# Window-local positions; the main window sits at 0,0.
RED=(350 199)
U2=(407 192)
PLAY_PIC=(624 97)
STOP_PIC=(684 97)
EXIT_BTN=(670 45)
TABLE_ROW1=(8 458)

launch() {
    "$APP" "$@" >"$DIR/app.log" 2>&1 &
    APP_PID=$!
    MAIN=""
    for _ in $(seq 150); do
        MAIN="$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Brevanto$' 2>/dev/null | head -n 1)"
        [[ -n "$MAIN" ]] && break
        kill -0 "$APP_PID" 2>/dev/null || fail "the editor exited at start: $(cat "$DIR/app.log")"
        sleep 0.1
    done
    [[ -n "$MAIN" ]] || fail "no window titled Brevanto appeared"
    xdotool windowmove --sync "$MAIN" 0 0
    sleep 0.5
}
click() { xdotool mousemove --sync "$1" "$2" click 1; }
enter_value() {
    click "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 15 "$3"
    xdotool key Return
}
exit_app() {
    click "${EXIT_BTN[@]}"
    local question
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || break
        # Edits not stored into a row: "Save Changed ?", answered No.
        question="$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | head -n 1)"
        if [[ -n "$question" ]]; then
            xdotool windowfocus --sync "$question" 2>/dev/null
            xdotool key n
            sleep 0.3
        fi
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "Exit left the editor running"
    wait "$APP_PID"
    local status=$?
    APP_PID=""
    [[ $status -eq 0 ]] || fail "the editor ended with $status: $(cat "$DIR/app.log")"
}

# ---- Recording ----

# Packet capture for times to the microsecond, where the namespace allows it.
CAPTURING=""
capture_start() {
    CAPTURING=""
    [[ -n "${BREV_OLA_IN_NETNS:-}" ]] && command -v tshark >/dev/null || return 0
    tshark -i lo -f "udp dst port 6454" -w "$DIR/$1.pcapng" -q >"$DIR/$1.tshark.log" 2>&1 &
    CAPTURING=$!
    for _ in $(seq 100); do
        grep -q "Capturing on" "$DIR/$1.tshark.log" && break
        sleep 0.1
    done
}
capture_stop() {
    [[ -n "$CAPTURING" ]] || return 0
    sleep 0.3
    kill -INT "$CAPTURING"
    wait "$CAPTURING"
}
rec_start() {
    ola_recorder --record "$DIR/$1.show" -u "$2" >"$DIR/$1.rec.log" 2>&1 &
    REC=$!
    for _ in $(seq 100); do
        grep -q "Recording" "$DIR/$1.rec.log" && break
        sleep 0.05
    done
    sleep 0.2
}
rec_stop() {
    sleep 0.3
    kill -INT $REC
    wait $REC
}

# Row: duration, red kind, green kind, blue kind, white kind, hundreds of kelvin, share.
step() { echo "\$,$1,$2,$3,$4,$5,$6,$7,0,$8,0,EDGE,$9,${10},0\$"; }
effect() {
    local name="$1"
    shift
    printf '#0,%s,0,#\r\n' "$name"
    local first=1
    for row in "$@"; do
        ((first)) || printf '\r\n'
        first=0
        # shellcheck disable=SC2086
        step $row | tr -d '\n'
    done
}
effect Edit "200 255 EDGE 0 EDGE 0 EDGE EDGE 65 0" "200 0 EDGE 0 EDGE 255 EDGE EDGE 65 0" \
    >"$DIR/edit.brev"
effect Edge "300 255 EDGE 0 EDGE 0 EDGE EDGE 65 0" "120 0 EDGE 255 EDGE 0 EDGE EDGE 65 0" \
    "50 0 EDGE 0 EDGE 255 EDGE EDGE 65 0" "200 40 EDGE 0 EDGE 0 EDGE EDGE 65 50" >"$DIR/edge.brev"
effect Smooth "300 255 SMOOTH 0 SMOOTH 0 SMOOTH SMOOTH 65 0" \
    "400 0 SMOOTH 255 SMOOTH 0 SMOOTH SMOOTH 65 50" "200 0 EDGE 0 EDGE 255 EDGE EDGE 65 0" \
    >"$DIR/smooth.brev"
effect White "300 0 EDGE 0 EDGE 0 EDGE SMOOTH 46 100" "300 0 EDGE 0 EDGE 0 EDGE SMOOTH 27 40" \
    >"$DIR/white.brev"
effect Stop "300 200 EDGE 0 EDGE 0 EDGE EDGE 65 0" "4000 0 SMOOTH 0 SMOOTH 250 SMOOTH EDGE 65 0" \
    >"$DIR/stop.brev"

LIGHT=(--artnet 127.0.0.1 --universe 1 --address 10 --fps 20)

# The fixture's channels of every recorded frame, repeats folded, as "r,g,b,w" lines.
folded() {
    python3 - "$DIR/$1.show" <<'EOF'
import itertools, re, sys
frames = [l.split(" ")[1].split(",") for l in open(sys.argv[1]).read().splitlines()
          if re.fullmatch(r"\d+ [\d,]+", l)]
for k, _ in itertools.groupby(",".join(f[9:13]) for f in frames):
    print(k)
EOF
}

# ---- 1. Edits: a typed level, a stepper, a selected row ----

rec_start edits 1
launch "${LIGHT[@]}" "$DIR/edit.brev"
enter_value "${RED[@]}" 100
sleep 0.3
click "${U2[@]}"
sleep 0.3
click "${TABLE_ROW1[@]}"
sleep 0.3
exit_app
rec_stop
python3 - "$(folded edits)" <<'EOF' || fail "edits: the values OLA received (above)"
import sys
got = sys.argv[1].split()
# Load showed row 1, the typed digits (each within a frame, or together), the stepper
# and the second row.
want = ["255,0,0,0", "100,0,0,0", "101,0,0,0", "0,0,255,0"]
allowed = set(want) | {"1,0,0,0", "10,0,0,0"}
it = iter(got)
ok = all(any(g == w for g in it) for w in want) and set(got) <= allowed and got[0] == want[0]
if not ok:
    print("received, repeats folded:", got, file=sys.stderr)
    sys.exit(1)
EOF
echo "ok: a typed level, a stepper and a selected row reach the fixture"

# ---- 2. Play: the frames of brev play, at its times ----

# The frames of the run in a recording: "ms values" lines from the show file, the times
# from the start of the recording.
compare_runs() {
    python3 - "$DIR/$1.show" "$DIR/$2.show" "${3:-}" "${4:-}" <<'EOF'
import re, subprocess, sys

def frames(path):
    out, t = [], 0
    for line in open(path).read().splitlines()[1:]:
        if re.fullmatch(r"\d+ [\d,]+", line):
            out.append([t, ",".join(line.split(" ")[1].split(",")[9:13])])
        elif re.fullmatch(r"\d+", line):
            t += int(line)
    return out

def captured(path):
    # (time in ms, DMX values) of each ArtDmx packet
    if not path:
        return None
    text = subprocess.run(["tshark", "-r", path, "-T", "fields", "-e", "frame.time_relative",
                           "-e", "udp.payload"], capture_output=True, text=True).stdout
    out = []
    for line in text.splitlines():
        t, data = line.split("\t")
        data = data.replace(":", "")
        # The fixture's four channels from slot 10: after the 18 bytes of the header.
        values = ",".join(str(int(data[i:i + 2], 16)) for i in range(2 * 27, 2 * 31, 2))
        out.append([float(t) * 1000, values])
    return out

editor, brev = frames(sys.argv[1]), frames(sys.argv[2])
# brev play's run, from its first frame on, within the editor's frames: the values
# exactly, the gaps within 1 ms (the recorder writes whole milliseconds).
n = len(brev)
starts = [k for k in range(len(editor) - n + 1)
          if [f[1] for f in editor[k:k + n]] == [f[1] for f in brev]]
if not starts:
    print("brev play's frames:", *brev, sep="\n  ", file=sys.stderr)
    print("the editor's frames:", *editor, sep="\n  ", file=sys.stderr)
    sys.exit(1)
ce, cb = captured(sys.argv[3]), captured(sys.argv[4])
if ce is not None and cb is not None:
    # The same run in the captures, to the microsecond.
    vals_b = [v for _, v in cb]
    vals_e = [v for _, v in ce]
    k = next((k for k in range(len(vals_e) - len(vals_b) + 1)
              if vals_e[k:k + len(vals_b)] == vals_b), None)
    if k is None:
        print("the captures differ", file=sys.stderr)
        sys.exit(1)
    worst = max(abs((ce[k + i][0] - ce[k][0]) - (cb[i][0] - cb[0][0])) for i in range(len(cb)))
    print("  %d frames alike; times from the first frame within %.3f ms" % (len(cb), worst))
    sys.exit(0 if worst < 1 else 2)
k = starts[0]
worst = max([abs((editor[k + i][0] - editor[k + i - 1][0]) - (brev[i][0] - brev[i - 1][0]))
             for i in range(1, n)] + [0])
print("  %d frames alike; gaps within %d ms" % (n, worst))
sys.exit(0 if worst <= 1 else 2)
EOF
}

# brev play and the editor play NAME once each; compares the two runs.
play_both() {
    local name="$1"
    capture_start "${name}_brev"
    rec_start "${name}_brev" 1
    "$BREV" play "$DIR/$name.brev" "${LIGHT[@]}" 2>"$DIR/${name}_brev.err" ||
        fail "$name: brev play: $(cat "$DIR/${name}_brev.err")"
    rec_stop
    capture_stop
    launch "${LIGHT[@]}" "$DIR/$name.brev"
    capture_start "${name}_editor"
    rec_start "${name}_editor" 1
    click "${PLAY_PIC[@]}"
    sleep 2
    rec_stop
    capture_stop
    exit_app
    local pcap_e="" pcap_b=""
    if [[ -f "$DIR/${name}_editor.pcapng" && -f "$DIR/${name}_brev.pcapng" ]]; then
        pcap_e="$DIR/${name}_editor.pcapng" pcap_b="$DIR/${name}_brev.pcapng"
    fi
    compare_runs "${name}_editor" "${name}_brev" "$pcap_e" "$pcap_b"
}

for name in edge smooth white; do
    # Other frames than brev play's fail at once; times off by 1 ms or more (either
    # program may be held up on a busy machine) get two more tries.
    for try in 1 2 3; do
        play_both "$name"
        status=$?
        [[ $status -eq 1 ]] && fail "$name: Play in the editor did not send the frames brev play sends"
        [[ $status -eq 0 ]] && break
        [[ $try -eq 3 ]] && fail "$name: Play in the editor sent brev play's frames, not at its times"
        echo "  (times off on a busy machine: again)"
    done
    echo "ok: Play of the $name effect sends brev play's frames"
done

# ---- 3. Stop gives the light back to the value fields; Exit with --blackout: zeros ----

rec_start stop 1
launch "${LIGHT[@]}" --blackout "$DIR/stop.brev"
click "${PLAY_PIC[@]}"
sleep 1.3
click "${STOP_PIC[@]}"
sleep 0.5
exit_app
rec_stop
python3 - "$(folded stop)" <<'EOF' || fail "Stop and --blackout: the values OLA received (above)"
import sys
got = [list(map(int, g.split(","))) for g in sys.argv[1].split()]
# Row 2 fades red out and blue in over 4 s; Stop came a second into it: the fields show
# row 2 (blue 250), the fade ends at once, and the blackout follows.
ok = len(got) >= 4 and got[-1] == [0, 0, 0, 0] and got[-2] == [0, 0, 250, 0]
fading = got[1:-2]
ok = ok and all(0 < f[0] < 200 and 0 < f[2] < 250 for f in fading[1:])
# A second into four, no fade frame came near the end.
ok = ok and max(f[2] for f in got[:-2]) < 150
if not ok:
    print("received, repeats folded:", got, file=sys.stderr)
    sys.exit(1)
EOF
echo "ok: Stop gives the light back to the value fields; Exit with --blackout sends zeros"

# ---- 4. sACN: a typed level reaches OLA, and Exit ends the stream ----

if [[ -n $SACN ]] && command -v tshark >/dev/null; then
    tshark -i brev0 -f "udp dst port 5568" -w "$DIR/sacn.pcapng" -q >"$DIR/sacn.tshark.log" 2>&1 &
    TSHARK=$!
    for _ in $(seq 100); do grep -q "Capturing on" "$DIR/sacn.tshark.log" && break; sleep 0.1; done
    rec_start sacn 2
    launch --sacn --universe 2 --address 10 "$DIR/edit.brev"
    enter_value "${RED[@]}" 77
    sleep 0.3
    exit_app
    rec_stop
    sleep 0.3
    kill -INT $TSHARK
    wait $TSHARK
    [[ "$(folded sacn | tail -1)" == "77,0,0,0" ]] || fail "sACN: OLA received $(folded sacn | tr '\n' ' ')"
    terminated=$(tshark -r "$DIR/sacn.pcapng" --enable-heuristic acn -o acn.dmx_enable:TRUE \
        -Y "acn.dmx.option_s == 1" 2>/dev/null | wc -l)
    [[ $terminated -eq 3 ]] || fail "sACN: $terminated stream-terminated packets at Exit, not 3"
    echo "ok: sACN to the universe's group, and the stream ends at Exit"
fi

# ---- 5. Without light settings: not one packet ----

if [[ -n "${BREV_OLA_IN_NETNS:-}" ]] && command -v tshark >/dev/null; then
    IFACES=(-i lo)
    [[ -n $SACN ]] && IFACES+=(-i brev0)
    tshark "${IFACES[@]}" -f "udp" -w "$DIR/quiet.pcapng" -q >"$DIR/quiet.tshark.log" 2>&1 &
    TSHARK=$!
    for _ in $(seq 100); do grep -q "Capturing on" "$DIR/quiet.tshark.log" && break; sleep 0.1; done
    launch "$DIR/edge.brev"
    enter_value "${RED[@]}" 42
    click "${PLAY_PIC[@]}"
    sleep 2
    exit_app
    sleep 0.3
    kill -INT $TSHARK
    wait $TSHARK
    packets=$(tshark -r "$DIR/quiet.pcapng" 2>/dev/null | wc -l)
    [[ $packets -eq 0 ]] || fail "an editor without light settings sent $packets UDP packets"
else
    # Outside a namespace of our own: listen on the protocols' ports of 127.0.0.1, with
    # olad out of the way.
    kill "$OLAD_PID"
    wait "$OLAD_PID" 2>/dev/null
    OLAD_PID=""
    python3 - "$APP" "$DIR/edge.brev" <<'EOF' || fail "an editor without light settings sent packets"
import socket, subprocess, sys, time
socks = []
for port in (6454, 5568):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.settimeout(0.05)
    socks.append(s)
app = subprocess.Popen([sys.argv[1], sys.argv[2]])
end, got = time.time() + 2.0, 0
while time.time() < end:
    for s in socks:
        try:
            s.recv(2048)
            got += 1
        except socket.timeout:
            pass
app.terminate()
app.wait()
sys.exit(1 if got else 0)
EOF
fi
echo "ok: an editor without light settings sends nothing for 2 s"
echo "the editor against OLA: all checks passed"
