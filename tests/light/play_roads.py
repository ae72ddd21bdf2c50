#!/usr/bin/env python3
"""brev play as a user meets it, the real program at a UDP listener on 127.0.0.1.

    play_roads.py BREV signals      Ctrl+C and SIGTERM in every state: waiting for a
                                    FIFO's writer, a writer that writes nothing, a
                                    FIFO watched with --watch; exit status 0, nothing
                                    on standard error
    play_roads.py BREV lookups      a name lookup prints nothing
    play_roads.py BREV watch        a slow writer: a file is played only once whole
    play_roads.py BREV blackout     after the signal no step frame, zeros within 5 ms
    play_roads.py BREV noroute      as root, in a network namespace of its own: no
                                    route, an unreachable host and a prohibited one end
                                    the run at once with the system's reason (77 when
                                    no namespace can be made)
"""
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
BREV = os.path.realpath(sys.argv[1])
CASE = sys.argv[2]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def step(duration, red, kind="EDGE"):
    """One step line: the duration, red with its kind, green and blue at 0, no white."""
    return f"$,{duration},{red},{kind},0,{kind},0,{kind},0,{kind},0,EDGE,65,0,0$\r\n"


def effect(*steps):
    return "#0,T,0,#\r\n" + "".join(steps)


SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)


class Listener:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        # The kernel's time of arrival of each datagram (on the system's real-time
        # clock), however late this listener gets to read it.
        self.sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)

    def take(self, timeout):
        """The packets that come within timeout seconds, with their arrival times."""
        got = []
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return got
            ready, _, _ = select.select([self.sock], [], [], left)
            if ready:
                data, ancillary, _, _ = self.sock.recvmsg(2048, socket.CMSG_SPACE(16))
                arrived = time.time_ns()
                for level, kind, value in ancillary:
                    if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                        seconds, nanoseconds = struct.unpack("qq", value[:16])
                        arrived = seconds * 1_000_000_000 + nanoseconds
                got.append((arrived, data))

    def until_red(self, red, timeout=10):
        seen = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for packet in self.take(0.05):
                seen.append(packet)
                if red_of(packet[1]) == red:
                    return seen
        fail(f"no packet with red {red}")
        return seen


def red_of(packet):
    return packet[18]  # ArtDmx: the data from byte 18; the fixture at channel 1


def fixture_of(packet):
    return tuple(packet[18:22])


def play(args, **kwargs):
    return subprocess.Popen([BREV, "play"] + args, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, **kwargs)


def ended(process, what, timeout=5):
    """Waits for the run to end; gives (status, stderr)."""
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        fail(f"{what}: still running {timeout} s after the signal")
        return None, err
    return process.returncode, err


def expect_clean_end(process, what, timeout=5):
    status, err = ended(process, what, timeout)
    if status is not None and status != 0:
        fail(f"{what}: exit status {status}, not 0")
    if err:
        fail(f"{what}: standard error says {err!r}")


def case_signals(folder):
    listener = Listener()
    target = ["--artnet", "127.0.0.1", "--port", str(listener.port)]
    for sig in (signal.SIGINT, signal.SIGTERM):
        for watch in ([], ["--watch"]):
            name = f"{signal.Signals(sig).name} {'with' if watch else 'without'} --watch"
            # Waiting for a writer to open the FIFO.
            fifo = os.path.join(folder, f"fifo-{sig}-{len(watch)}")
            os.mkfifo(fifo)
            process = play([fifo] + target + watch)
            time.sleep(0.3)
            process.send_signal(sig)
            expect_clean_end(process, f"{name}, no writer yet")

            # A writer that has opened the FIFO but not finished its first line.
            process = play([fifo] + target + watch)
            time.sleep(0.2)
            writer = os.open(fifo, os.O_WRONLY)
            os.write(writer, b"#0,T,0,#\r\n0,1")
            time.sleep(0.2)
            process.send_signal(sig)
            expect_clean_end(process, f"{name}, a writer that writes nothing more")
            os.close(writer)
            if failures:
                return

    # --watch on a FIFO: played once its writer closes it, then waiting for the next.
    fifo = os.path.join(folder, "watched")
    os.mkfifo(fifo)
    process = play([fifo] + target + ["--watch"])
    time.sleep(0.2)
    with open(fifo, "w", newline="") as writer:
        writer.write(effect(step(0, 11)))
    listener.until_red(11)
    time.sleep(0.6)  # the FIFO was written: it is opened again, for its next writer
    process.send_signal(signal.SIGTERM)
    expect_clean_end(process, "--watch waiting for the FIFO's next writer")


def case_lookups(folder):
    listener = Listener()
    path = os.path.join(folder, "f.brev")
    with open(path, "w", newline="") as f:
        f.write(effect(step(10, 5)))
    for option in ("--artnet", "--sacn"):
        process = play([path, option, "localhost", "--port", str(listener.port)])
        status, err = ended(process, f"{option} localhost")
        if status != 0:
            fail(f"{option} localhost: exit status {status}")
        if err:
            fail(f"{option} localhost: standard error says {err!r}")
    if not listener.take(0.5):
        fail("nothing arrived from the runs to localhost")
    process = play([path, "--artnet", "nosuch.invalid"])
    status, err = ended(process, "an unknown name")
    if status != 2 or err.count("\n") != 1 or 'cannot find the IPv4 address of "nosuch.invalid"' not in err:
        fail(f"an unknown name: status {status}, standard error {err!r}")


def case_watch(folder):
    listener = Listener()
    path = os.path.join(folder, "f.brev")
    with open(path, "w", newline="") as f:
        f.write(effect(step(0, 11)))
    process = play([path, "--artnet", "127.0.0.1", "--port", str(listener.port), "--watch"])
    seen = listener.until_red(11)
    shown = 11
    # Written in place in three pieces, each 100 ms after the one before: the cut
    # versions must never play (the second piece ends inside a step's line). Where the
    # machine held this writer up so long that a cut version rested 200 ms after all,
    # the try does not count, and another is made.
    for attempt in range(4):
        red = 22 + attempt
        text = effect(step(0, red)).encode()
        pieces = [text[:14], text[14:24], text[24:]]
        written = []
        seen = []
        with open(path, "r+b", buffering=0) as f:
            f.truncate(0)
            for piece in pieces:
                f.write(piece)
                written.append(time.monotonic())
                seen += listener.take(0.1)
        seen += listener.until_red(red)
        gap = max(b - a for a, b in zip(written, written[1:]))
        reds = sorted({red_of(p[1]) for p in seen})
        if gap >= 0.18:
            print(f"note: the writer was held up {gap * 1000:.0f} ms; trying again", file=sys.stderr)
            shown = red
            continue
        if not set(reds) <= {shown, red}:
            fail(f"a slow writer: the fixture showed red {reds}, not only {shown} and then {red}")
        shown = red
        break
    else:
        fail("the writer was held up every time")
    # A save that renames a whole file into place plays at once.
    new = os.path.join(folder, ".f.brev.new")
    with open(new, "w", newline="") as f:
        f.write(effect(step(0, 33)))
    time.sleep(0.01)
    os.rename(new, path)
    renamed_at = time.monotonic()
    listener.until_red(33)
    waited = time.monotonic() - renamed_at
    if waited > 0.19:
        print(f"note: a renamed save played after {waited * 1000:.0f} ms", file=sys.stderr)
    process.send_signal(signal.SIGINT)
    expect_clean_end(process, "--watch after the saves")


def case_blackout(folder):
    listener = Listener()
    path = os.path.join(folder, "f.brev")
    # Frames all the time: 20 ms Edge steps of other reds, and a fade.
    with open(path, "w", newline="") as f:
        f.write(effect(step(20, 10), step(20, 20), step(20, 30), step(60, 200, "SMOOTH")))
    delays = []
    for trial in range(5):
        process = play([path, "--artnet", "127.0.0.1", "--port", str(listener.port), "--forever",
                        "--blackout", "--fps", "200"])
        listener.until_red(20)
        listener.take(0.1 + 0.013 * trial)  # the signal at another moment of the loop each time
        killed = time.time_ns()  # the clock of the arrival times
        process.send_signal(signal.SIGINT)
        after = listener.take(0.3)
        status, err = ended(process, "--blackout")
        if status != 0 or err:
            fail(f"--blackout trial {trial}: status {status}, standard error {err!r}")
        zeros = [t for t, p in after if fixture_of(p) == (0, 0, 0, 0)]
        late = [(t - killed) / 1e6 for t, p in after
                if fixture_of(p) != (0, 0, 0, 0) and t - killed > 1_000_000]
        if late:
            fail(f"--blackout trial {trial}: step frames {late} ms after the signal")
        if not zeros:
            fail(f"--blackout trial {trial}: no zeros after the signal")
            continue
        delays.append((zeros[0] - killed) / 1e6)
    if delays:
        print("zeros after the signal, ms: " + " ".join(f"{d:.2f}" for d in delays), file=sys.stderr)
        if max(delays) >= 5:
            fail(f"the zeros came {max(delays):.2f} ms after the signal (at most 5 ms)")


def case_noroute(folder):
    if os.environ.get("BREV_ROADS_IN_NETNS") != "1":
        if os.geteuid() != 0:
            print("SKIP: a network namespace needs root", file=sys.stderr)
            sys.exit(SKIP)
        try:
            subprocess.run(["unshare", "-n", "true"], check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError):
            print("SKIP: unshare -n is not possible here", file=sys.stderr)
            sys.exit(SKIP)
        env = dict(os.environ, BREV_ROADS_IN_NETNS="1")
        sys.exit(subprocess.run(["unshare", "-n", sys.executable, os.path.realpath(__file__),
                                 BREV, CASE], env=env).returncode)
    for command in (["ip", "link", "set", "lo", "up"],
                    ["ip", "route", "add", "unreachable", "10.2.0.0/16"],
                    ["ip", "route", "add", "prohibit", "10.3.0.0/16"]):
        if subprocess.run(command).returncode != 0:
            print("SKIP: cannot set up the namespace's routes: " + " ".join(command), file=sys.stderr)
            sys.exit(SKIP)
    path = os.path.join(folder, "f.brev")
    with open(path, "w", newline="") as f:
        f.write(effect(step(0, 5)))  # held: only an end of the run stops it
    cases = [("no route", "10.1.0.1", os.strerror(101)),      # ENETUNREACH
             ("an unreachable host", "10.2.0.1", os.strerror(113)),  # EHOSTUNREACH
             ("a prohibited host", "10.3.0.1", os.strerror(13))]      # EACCES
    for name, host, reason in cases:
        started = time.monotonic()
        process = play([path, "--artnet", host, "--forever"])
        status, err = ended(process, name, timeout=3)
        took = time.monotonic() - started
        if status != 1:
            fail(f"{name}: exit status {status}, not 1")
        if err != f"brev play: cannot send to {host}: {reason}\n":
            fail(f"{name}: standard error {err!r}, not the system's reason {reason!r}")
        if took > 1:
            fail(f"{name}: ran {took:.1f} s")
    # The lookup and the send of a sACN stream end the same way.
    process = play([path, "--sacn", "10.1.0.1", "--forever"])
    status, err = ended(process, "sACN, no route", timeout=3)
    if status != 1 or os.strerror(101) not in err:
        fail(f"sACN, no route: status {status}, standard error {err!r}")


def main():
    cases = {"signals": case_signals, "lookups": case_lookups, "watch": case_watch,
             "blackout": case_blackout, "noroute": case_noroute}
    with tempfile.TemporaryDirectory() as folder:
        cases[CASE](folder)
    if failures:
        sys.exit(1)
    print(f"PASS: {CASE}")


main()
