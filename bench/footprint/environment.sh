# The machine the footprint scripts measure on, sourced by them: a virtual X display, smcsim
# serving the two-fan laptop (with more temperature sensors when SENSORS asks for them), a
# private helper trusting exactly the application of the build, and, with PROCESSES=N, sleeping
# processes topping the machine's process count up to N. Every start is awaited, and one that does
# not come up ends the script with an error, so nothing is ever measured without what it needs.
# Expects `root` and `build`; sets `runtime`, `pids`, DISPLAY, TAVELIN_SMC_DEVICE and
# TAVELIN_HELPER_SOCKET, and removes what it started on exit.

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-footprint.XXXXXX")
pids=()
footprint_cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$runtime"
}
trap footprint_cleanup EXIT

fail() {
    echo "error: $*" >&2
    exit 1
}

# Waits up to five seconds for a socket; fails naming `what` when it does not appear or its
# process (pid) has gone.
await_socket() { # path, pid, what, log
    local path=$1 pid=$2 what=$3 log=$4
    for _ in $(seq 50); do
        [ -S "$path" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -S "$path" ] && return 0
    echo "error: $what did not open $path; its output:" >&2
    sed 's/^/    /' "$log" >&2
    exit 1
}

top_up_processes() {
    [ -n "${PROCESSES:-}" ] || return 0
    local missing=$((PROCESSES - $(ps -e --no-headers | wc -l)))
    for _ in $(seq "$missing"); do
        sleep 100000 &
        pids+=($!)
    done
}

start_display() {
    local display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
    pids+=($!)
    await_socket "/tmp/.X11-unix/X${display#:}" "$!" "Xvfb" "$runtime/xvfb.log"
    export DISPLAY=$display QT_QPA_PLATFORM=xcb
}

# The two-fan laptop, with processor-die sensors added when SENSORS asks for more: the profile alone
# gives the application 19 sensors, and each die service one more.
machine_profile() {
    local profile="$root/profiles/two-fan-apple-silicon-laptop.json"
    if [ -z "${SENSORS:-}" ] || [ "$SENSORS" -le 19 ]; then
        echo "$profile"
        return
    fi
    python3 - "$profile" "$((SENSORS - 19))" "$runtime/profile.json" <<'EOF2'
import json, sys
source, extra, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(source) as f:
    profile = json.load(f)
for n in range(extra):
    profile["hid"][f"PMU tdie{100 + n}"] = 45.0 + (n % 20) / 4
with open(target, "w") as f:
    json.dump(profile, f)
EOF2
    echo "$runtime/profile.json"
}

start_hardware() {
    export TAVELIN_SMC_DEVICE="$runtime/smc.sock" TAVELIN_HELPER_SOCKET="$runtime/helper.sock"
    "$build/bin/smcsim" --profile "$(machine_profile)" --socket "$TAVELIN_SMC_DEVICE" \
        --writer-uid "$(id -u)" >"$runtime/smcsim.log" 2>&1 &
    pids+=($!)
    await_socket "$TAVELIN_SMC_DEVICE" "$!" "smcsim" "$runtime/smcsim.log"
    # The helper opens the SMC device when it starts, so only once smcsim listens.
    local cdhash
    cdhash=$(sed -n 's/.*"cdhash": *"\([0-9a-f]*\)".*/\1/p' "$build/bin/corvane.identity")
    "$build/bin/corvane-helper" "identifier \"com.pellam.corvane\" and cdhash H\"$cdhash\"" \
        >"$runtime/helper.log" 2>&1 &
    helper=$!
    pids+=($helper)
    await_socket "$TAVELIN_HELPER_SOCKET" "$helper" "corvane-helper" "$runtime/helper.log"
}

# Fails unless the application (pid, its output in log) reached the helper and the helper still
# runs: an application without its helper does less than one with it.
check_helper_connected() { # pid, log
    local pid=$1 log=$2
    kill -0 "$helper" 2>/dev/null || { sed 's/^/    /' "$runtime/helper.log" >&2; fail "corvane-helper has exited"; }
    local said
    if [ -S /run/systemd/journal/socket ] && command -v journalctl >/dev/null; then
        said=$(journalctl -o cat "_PID=$pid" 2>/dev/null || true)
    else
        said=$(cat "$log")
    fi
    grep -q "Helper: connected" <<<"$said" ||
        fail "the application (pid $pid) is not connected to its helper; it said: $(grep -i helper <<<"$said" | tail -n 3)"
}
