# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# shellcheck shell=bash
# A private virtual display for scripts that need one. Source it, then:
#   virtual_display_start [--tray]   starts Xvfb on a free display and exports DISPLAY;
#                                    with --tray also trayer as the tray host
#   virtual_display_stop             ends what virtual_display_start began
# Xvfb picks the display itself (-displayfd) and reports it once it accepts connections, so
# any number of these run side by side without guessing numbers.

virtual_display_xvfb=
virtual_display_trayer=

virtual_display_start() {
    local tray=0 dir number=
    [ "${1:-}" = --tray ] && tray=1
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tallywick-display.XXXXXX")
    mkfifo "$dir/number"
    # -noreset: the server would start itself anew whenever its last client left, refusing a
    # client that connects meanwhile.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/number" >/dev/null 2>&1 &
    virtual_display_xvfb=$!
    # The number comes with a newline when the server is ready; end of file if it failed.
    read -r -t 30 number <"$dir/number" || true
    rm -rf "$dir"
    if [ -z "$number" ]; then
        echo "Xvfb did not start" >&2
        virtual_display_stop
        return 1
    fi
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY

    if [ "$tray" = 1 ]; then
        if ! command -v trayer >/dev/null; then
            echo "trayer is missing: run scripts/install-deps.sh test" >&2
            virtual_display_stop
            return 1
        fi
        trayer --edge top --align right --widthtype pixel --width 200 --height 32 \
            --transparent false >/dev/null 2>&1 &
        virtual_display_trayer=$!
        # Wait for its panel, so a program started next finds a tray host.
        local _
        for _ in $(seq 1 200); do
            case $(xwininfo -root -tree 2>/dev/null) in *'"panel"'*) break ;; esac
            sleep 0.05
        done
    fi
}

virtual_display_stop() {
    local pid
    for pid in $virtual_display_trayer $virtual_display_xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    virtual_display_trayer=
    virtual_display_xvfb=
}
