#!/usr/bin/env bash
# brev play against a real receiver: the Open Lighting Architecture's daemon takes
# Art-Net and sACN, ola_recorder writes down every frame it received, and the
# values are checked frame by frame. The traffic is captured, and tshark's
# Art-Net and E1.31 dissectors must decode every packet brev sent without a
# malformed or warning field.
#
# As root the whole test runs in a network namespace of its own (its loopback, and a
# veth pair for the sACN input, which OLA does not open on a loopback), olad as the
# olad user; otherwise on this machine's 127.0.0.1, Art-Net only.
set -uo pipefail
BREV="$(realpath "$1")"
SELF="$(realpath "$0")"
SKIP=77
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit $SKIP; }

for tool in olad ola_recorder ola_patch ola_dev_info python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian packages ola, python3)"
done

source "$(dirname "$SELF")/../lib.sh"
die() { fail "$@"; }
enter_test_network "$SELF" "$@"

DIR="$(mktemp -d)"
chmod 755 "$DIR"
PIDS=()
OLAD_PID=""
cleanup() {
    for pid in "${PIDS[@]}" $OLAD_PID; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$DIR"
}
trap cleanup EXIT

set_up_test_network
if [[ -z "${BREV_OLA_IN_NETNS:-}" ]]; then
    echo "note: not root: sACN is not tested (OLA's E1.31 needs an interface of its own," \
        "and multicast stays inside a namespace of the test's own)" >&2
elif [[ -z $SACN ]]; then
    echo "note: no veth in this namespace: the sACN cases are skipped" >&2
fi

# A private configuration: Art-Net on the loopback, E1.31 on the veth, nothing else.
start_olad "$DIR"

CAPTURE=""
if command -v tshark >/dev/null && [[ -n "${BREV_OLA_IN_NETNS:-}" ]]; then
    CAPTURE="$DIR/capture.pcapng"
    IFACES=(-i lo)
    [[ -n $SACN ]] && IFACES+=(-i brev0)
    tshark "${IFACES[@]}" -f "udp port 6454 or udp port 5568" -w "$CAPTURE" -q \
        >"$DIR/tshark.log" 2>&1 &
    TSHARK=$!
    PIDS+=($TSHARK)
    for _ in $(seq 100); do
        grep -q "Capturing on" "$DIR/tshark.log" && break
        sleep 0.1
    done
    grep -q "Capturing on" "$DIR/tshark.log" || { cat "$DIR/tshark.log" >&2; fail "tshark"; }
else
    echo "note: tshark is not installed or cannot capture here: the dissector check is skipped" >&2
fi

# Row: duration, red kind, green kind, blue kind, white kind, hundreds of kelvin, share.
step() { echo "\$,$1,$2,$3,$4,$5,$6,$7,0,$8,0,EDGE,$9,${10},0\$"; }
{
    printf '#0,Wire,0,#\r\n'
    step 300 255 EDGE 0 EDGE 0 EDGE EDGE 65 0 | tr -d '\n'; printf '\r\n'
    step 400 0 SMOOTH 255 SMOOTH 0 SMOOTH SMOOTH 65 50 | tr -d '\n'; printf '\r\n'
    step 200 0 EDGE 0 EDGE 255 EDGE EDGE 65 0 | tr -d '\n'
} >"$DIR/wire.brev"
{
    printf '#0,White,0,#\r\n'
    step 100 0 EDGE 0 EDGE 0 EDGE EDGE 46 100 | tr -d '\n'
} >"$DIR/white.brev"

# Records universe U while brev plays; the frames go to NAME.show.
record() {
    local name="$1" universe="$2"
    shift 2
    ola_recorder --record "$DIR/$name.show" -u "$universe" >"$DIR/$name.rec.log" 2>&1 &
    local rec=$!
    for _ in $(seq 100); do
        grep -q "Recording" "$DIR/$name.rec.log" && break
        sleep 0.05
    done
    sleep 0.2
    "$BREV" play "$@" >"$DIR/$name.out" 2>"$DIR/$name.err"
    local status=$?
    sleep 0.3
    kill -INT $rec
    wait $rec
    [[ $status -eq 0 ]] || { cat "$DIR/$name.err" >&2; fail "$name: brev play ended with $status"; }
}

# Compares the recorded frames of NAME with the expected channel values from ADDRESS.
check() {
    python3 - "$DIR/$1.show" "$2" "$3" <<'EOF' || fail "$1: the values OLA received"
import json, math, sys
show, address, expected = sys.argv[1], int(sys.argv[2]), json.loads(sys.argv[3])
frames = []
for line in open(show).read().splitlines()[1:]:
    parts = line.split(" ")
    if len(parts) == 2:
        frames.append([int(v) for v in parts[1].split(",")])
got = [f[address - 1:address - 1 + len(expected[0])] for f in frames]
for f in frames:
    others = f[:address - 1] + f[address - 1 + len(expected[0]):]
    assert not any(others), "a channel outside the fixture is not 0: %s" % f
if got != expected:
    print("expected:", *expected, sep="\n  ", file=sys.stderr)
    print("received:", *got, sep="\n  ", file=sys.stderr)
    sys.exit(1)
EOF
}

# The expected frames of wire.brev at F frames a second, as this program defines
# them: Edge values at a step's start, Smooth ones linear from the values shown
# then, rounded halves up; the blackout at the end. Values that stop changing are
# sent three times in all (a step of 200 ms or more has the time for it).
expected_wire() {
    python3 - "$1" <<'EOF'
import json, math, sys
fps = float(sys.argv[1])
frames = [[255, 0, 0, 0]] * 3
a, b, d = [255, 0, 0, 0], [0, 128, 0, 128], 400
k = 0
while round(k * 1000 / fps, 6) < d:
    t = k * 1000 / fps
    frames.append([math.floor(x + (y - x) * t / d + 0.5) for x, y in zip(a, b)])
    k += 1
frames += [[0, 0, 255, 0]] * 3 + [[0, 0, 0, 0]] * 3
print(json.dumps(frames))
EOF
}

# Art-Net: an Edge jump, a Smooth fade whose midpoint is the halfway value, an Edge
# jump again, the blackout; the fixture at channel 10 of Port-Address 1.
WIRE20="$(expected_wire 20)"
python3 -c "import json,sys; f=json.loads(sys.argv[1]); assert [128,64,0,64] in f" "$WIRE20" ||
    fail "the expected fade has no midpoint frame"
record artnet 1 "$DIR/wire.brev" --artnet 127.0.0.1 --universe 1 --address 10 --fps 20 --blackout
check artnet 10 "$WIRE20"

# The white of 4600 K, split in mireds between warm and cold, and as dimmer and CCT.
record rgbww 1 "$DIR/white.brev" --artnet 127.0.0.1 --universe 1 --layout rgbww
# The step, its two repeats, and the end of the run.
check rgbww 1 '[[0, 0, 0, 75, 180], [0, 0, 0, 75, 180], [0, 0, 0, 75, 180], [0, 0, 0, 75, 180]]'
record cct 1 "$DIR/white.brev" --artnet 127.0.0.1 --universe 1 --layout rgbw-cct --address 508
check cct 508 \
    '[[0, 0, 0, 255, 128], [0, 0, 0, 255, 128], [0, 0, 0, 255, 128], [0, 0, 0, 255, 128]]'

# Ctrl+C during a hold ends the run with status 0 and, with --blackout, zeros; --watch
# plays the file again when it is replaced by a save (written aside, then renamed).
held() {
    printf '#0,Held,0,#\r\n'
    step 0 "$1" EDGE 0 EDGE 0 EDGE EDGE 65 0 | tr -d '\n'
}
held 10 >"$DIR/held.brev"
ola_recorder --record "$DIR/watch.show" -u 1 >"$DIR/watch.rec.log" 2>&1 &
REC=$!
for _ in $(seq 100); do grep -q "Recording" "$DIR/watch.rec.log" && break; sleep 0.05; done
sleep 0.2
"$BREV" play "$DIR/held.brev" --artnet 127.0.0.1 --universe 1 --watch --blackout \
    2>"$DIR/watch.err" &
PLAY=$!
sleep 0.7
held 20 >"$DIR/held.new" && mv "$DIR/held.new" "$DIR/held.brev"
sleep 0.7
kill -INT $PLAY
wait $PLAY
status=$?
sleep 0.3
kill -INT $REC
wait $REC
[[ $status -eq 0 ]] || { cat "$DIR/watch.err" >&2; fail "Ctrl+C: brev play ended with $status"; }
python3 - "$DIR/watch.show" <<'EOF' || fail "--watch and Ctrl+C: the values OLA received"
import itertools, re, sys
frames = [l for l in open(sys.argv[1]).read().splitlines() if re.fullmatch(r"\d+ [\d,]+", l)]
reds = [int(l.split(" ")[1].split(",")[0]) for l in frames]
runs = [k for k, _ in itertools.groupby(reds)]
if runs != [10, 20, 0]:
    print("red channel received, repeats folded:", runs, file=sys.stderr)
    sys.exit(1)
EOF

if [[ -n $SACN ]]; then
    # sACN to the universe's multicast group and to the host, at another frame rate.
    WIRE40="$(expected_wire 40)"
    record sacn_multicast 2 --sacn "$DIR/wire.brev" --universe 2 --address 10 --fps 40 --blackout
    check sacn_multicast 10 "$WIRE40"
    record sacn_unicast 2 "$DIR/wire.brev" --sacn "$SACN" --universe 2 --address 10 --fps 40 \
        --blackout
    check sacn_unicast 10 "$WIRE40"
fi

if [[ -n "$CAPTURE" ]]; then
    sleep 0.5
    kill -INT $TSHARK
    wait $TSHARK
    DECODE=(-r "$CAPTURE" --enable-heuristic acn -o acn.dmx_enable:TRUE)
    # brev's packets: sent from a port of its own to the protocols' ports.
    OURS="udp.srcport != 6454 && (udp.dstport == 6454 || udp.dstport == 5568)"
    count() { tshark "${DECODE[@]}" -Y "$1" 2>/dev/null | wc -l; }
    BAD="($OURS) && (_ws.malformed || _ws.expert.severity >= 0x00600000)"
    total=$(count "$OURS") || fail "tshark cannot read the capture"
    artdmx=$(count "$OURS && artnet.header.opcode == 0x5000") || fail "tshark: ArtDmx"
    e131=$(count "$OURS && acn.dmx.universe") || fail "tshark: E1.31"
    bad=$(count "$BAD") || fail "tshark: malformed or warning fields"
    terminated=$(count "$OURS && acn.dmx.option_s == 1") || fail "tshark: stream terminated"
    # A show file holds a line "UNIVERSE VALUES" for each frame, and the delays between.
    sent=$(cat "$DIR"/{artnet,rgbww,cct,watch}.show | grep -c '^[0-9]* [0-9,]*$')
    echo "captured: $total packets of brev, $artdmx ArtDmx, $e131 E1.31, $terminated terminated"
    [[ $total -gt 0 ]] || fail "nothing captured"
    [[ $((artdmx + e131)) -eq $total ]] || fail "$((total - artdmx - e131)) packets not decoded"
    [[ $artdmx -eq $sent ]] || fail "$artdmx ArtDmx packets decoded where OLA received $sent"
    [[ $bad -eq 0 ]] || {
        tshark "${DECODE[@]}" -Y "$BAD" -V 2>/dev/null | head -80 >&2
        fail "$bad packets malformed or with warnings"
    }
    if [[ -n $SACN ]]; then
        [[ $terminated -eq 6 ]] || fail "$terminated stream-terminated packets, not 3 for each run"
    fi
fi
echo "brev play against OLA: all checks passed"
