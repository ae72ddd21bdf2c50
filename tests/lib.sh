# What the shell tests share: a virtual X server, a window manager, the user's
# folders made private, a network namespace of the test's own and OLA's daemon as
# the receiver. Sourced, not run; a function that cannot do its part ends the test
# through the script's own die.
# shellcheck shell=bash disable=SC2034  # its variables are for the sourcing script

# start_xvfb DIR: an X server on a display it chooses itself (-displayfd), at
# 1024x768 and 96 dpi. Sets XVFB_PID and DISPLAY, and makes Qt use that real X
# window at scale 1 whatever the caller's environment asks for.
start_xvfb() {
    local dir="$1" number
    mkfifo "$dir/displayfd"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset \
        3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    read -r -t 30 number <"$dir/displayfd" || die "Xvfb did not start: $(cat "$dir/xvfb.log")"
    export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
}

# private_user_folders DIR: the home, settings, runtime and state folders inside
# DIR, so that no settings file, dialog history or recovery copy of the caller's
# leaks in, and none of the test's is left behind.
private_user_folders() {
    local dir="$1"
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/run"
    export XDG_STATE_HOME="$dir/state"
    mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# start_openbox DIR: openbox with the configuration read from standard input.
# Sets WM_PID and returns once the window manager has taken the screen.
start_openbox() {
    local dir="$1"
    command -v openbox >/dev/null || die "'openbox' is not installed (see scripts/deps)"
    cat >"$dir/openbox.xml"
    openbox --config-file "$dir/openbox.xml" >"$dir/openbox.log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$WM_PID" 2>/dev/null || break
        sleep 0.1
    done
    die "openbox did not start: $(cat "$dir/openbox.log")"
}

# enter_test_network SCRIPT ARGS...: as root, runs the script again in a network
# namespace of its own, where the test sends only to its own loopback and veth
# pair. Elsewhere it returns and the test runs on this machine's 127.0.0.1.
enter_test_network() {
    if [[ $EUID -eq 0 && -z "${BREV_OLA_IN_NETNS:-}" ]] && unshare -n true 2>/dev/null; then
        exec unshare -n env BREV_OLA_IN_NETNS=1 "$@"
    fi
}

# set_up_test_network: inside that namespace, its loopback up and a veth pair
# for sACN (OLA's E1.31 input does not listen on a loopback). Sets SACN to the
# address to send sACN to; empty where there is no veth or no namespace.
set_up_test_network() {
    SACN=""
    [[ -n "${BREV_OLA_IN_NETNS:-}" ]] || return 0
    ip link set lo up || die "cannot bring up the namespace's loopback"
    if ip link add brev0 type veth peer name brev1 2>/dev/null; then
        ip addr add 10.99.0.1/24 dev brev0
        ip link set brev1 up
        ip link set brev0 up
        ip route add 239.255.0.0/16 dev brev0
        SACN=10.99.0.1
    fi
}

# start_olad DIR: OLA's daemon with a private configuration in DIR/conf: Art-Net
# on 127.0.0.1 patched to universe 1 and, where SACN is set, E1.31 on the veth
# patched to universe 2; every other plugin off. As root it runs as the olad
# user. Sets OLAD_PID, ARTNET_DEVICE and E131_DEVICE.
start_olad() {
    local dir="$1" conf="$1/conf" plugin
    mkdir -p "$conf"
    for plugin in dummy espnet ftdidmx gpio karate kinet milinst opendmx openpixelcontrol osc \
        pathport renard sandnet shownet spi stageprofi uartdmx usbdmx usbserial dmx4linux nanoleaf; do
        echo "enabled = false" >"$conf/ola-$plugin.conf"
    done
    printf 'enabled = true\nip = 127.0.0.1\nuse_loopback = true\nnet = 0\nsubnet = 0\n' \
        >"$conf/ola-artnet.conf"
    printf 'enabled = %s\nip = %s\ninput_ports = 1\noutput_ports = 0\nignore_preview = true\n' \
        "$([[ -n $SACN ]] && echo true || echo false)" "${SACN:-127.0.0.1}" >"$conf/ola-e131.conf"
    local run_as=()
    if [[ $EUID -eq 0 ]]; then
        chown -R olad "$conf"
        run_as=(setpriv --reuid=olad --regid="$(id -g olad)" --init-groups)
    fi
    "${run_as[@]}" olad -c "$conf" --no-http --no-register-with-dns-sd -l 2 >"$dir/olad.log" 2>&1 &
    OLAD_PID=$!
    ARTNET_DEVICE="" E131_DEVICE=""
    for _ in $(seq 100); do
        ARTNET_DEVICE="$(ola_device_of ArtNet)"
        [[ -n "$ARTNET_DEVICE" ]] && break
        sleep 0.1
    done
    [[ -n "$ARTNET_DEVICE" ]] || { cat "$dir/olad.log" >&2; die "olad did not start its Art-Net node"; }
    ola_patch -d "$ARTNET_DEVICE" -p 0 -i -u 1 >/dev/null || die "cannot patch the Art-Net input"
    if [[ -n $SACN ]]; then
        E131_DEVICE="$(ola_device_of E1.31)"
        [[ -n "$E131_DEVICE" ]] || die "olad did not start its E1.31 node"
        ola_patch -d "$E131_DEVICE" -p 0 -i -u 2 >/dev/null || die "cannot patch the E1.31 input"
    fi
}

# ola_device_of NAME: the number of olad's device whose name starts with NAME.
ola_device_of() {
    ola_dev_info 2>/dev/null | sed -n "s/^Device \([0-9]*\): $1.*/\1/p" | head -1
}
