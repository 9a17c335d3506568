#!/usr/bin/env bash
# Makes the pictures in docs/ the way a user would: starts the real program
# against the simulated amplifier on a virtual X display, connects, tunes a
# few values on every tab with clicks, typing and drags (xdotool), and keeps
# a picture of each tab. Once at 100 % and once at 150 % (QT_SCALE_FACTOR). Each picture is
# taken in Chinese into FOLDER, then the About page switches the running program to English
# for the same picture into FOLDER/en, and back to Chinese to go on.
#
#   bash scripts/screenshots.sh [FOLDER]      (docs unless given)
#
# SCALES="1 1.5 2" picks other scale factors; pictures other than 100 % are
# named after their percentage (equalizer_150.png). BUILD=DIR takes the program
# already built in DIR (e.g. build/dev) instead of building the release preset.
#
# The positions below are in the 1280 x 720 window the program opens with;
# they are scaled to the scale factor. A layout change that moves a control
# shows up as a picture without that change: look at the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath -m "${1:-docs}")
mkdir -p "$folder" "$folder/en"

bash scripts/setup.sh
if ! command -v xdotool >/dev/null; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends xdotool
fi
build=${BUILD:-build/release}
if [ -z "${BUILD:-}" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release
fi

scale=1
window=
at() { awk -v s="$scale" -v v="$1" 'BEGIN { printf "%d", v * s + 0.5 }'; }
move() { xdotool mousemove --window "$window" "$(at "$1")" "$(at "$2")"; }
click() {
    move "$1" "$2"
    xdotool click 1
    sleep 0.2
}
# Double-click into a box, replace its text and press Enter.
type_into() {
    move "$1" "$2"
    xdotool click --repeat 2 1 key ctrl+a type -- "$3"
    xdotool key Return
    sleep 0.3
}
# Press, move in steps (a drag needs moves between press and release), release.
drag() {
    move "$1" "$2"
    xdotool mousedown 1
    for i in $(seq 1 12); do
        move $(($1 + ($3 - $1) * i / 12)) $(($2 + ($4 - $2) * i / 12))
        sleep 0.03
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
}
# The tab buttons' centres in each language (x; all at y 86): 输入/输出 or Routing, 低音管理 or
# Bass, EQ分频 or EQ, 延时/相位 or Delay/Phase, 关于 or About.
tabs_zh=(507 595 683 773 854)
tabs_en=(493 573 637 726 825)
# shot NAME TAB [X Y]: the picture NAME of tab TAB (0-4) in Chinese, then in English, the pointer
# at X Y when given; the program speaks Chinese again afterwards, on the same tab.
shot() {
    local name=$1 tab=$2
    sleep 0.5
    import -window "$window" "$folder/$name.png"
    echo "$folder/$name.png"
    click "${tabs_zh[4]}" 86
    click 640 651 # English
    sleep 0.5
    click "${tabs_en[$tab]}" 86
    [ $# -ge 4 ] && move "$3" "$4"
    sleep 0.5
    import -window "$window" "$folder/en/$name.png"
    echo "$folder/en/$name.png"
    click "${tabs_en[4]}" 86
    click 640 583 # 中文
    sleep 0.5
    click "${tabs_zh[$tab]}" 86
    [ $# -ge 4 ] && move "$3" "$4"
    sleep 0.2
}

make_pictures() {
    local suffix=$1
    local config
    config=$(mktemp -d)
    XDG_CONFIG_HOME=$config QT_SCALE_FACTOR=$scale "$build/host/Norvane" --language=zh \
        --simulate=model=NV-TEST,firmware=FW-2.1,activation=2026-06-01 >"$config/log" 2>&1 &
    local program=$!
    window=
    for _ in $(seq 1 100); do
        window=$(xdotool search --onlyvisible --name '^Norvane$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "The Norvane window did not appear:" >&2
        cat "$config/log" >&2
        return 1
    fi
    sleep 1

    # Connect: "连接", then the simulated amplifier in the list; the parameters load.
    click 1235 31
    sleep 1
    click 640 195
    sleep 3

    # 输入/输出: route high-level RL onto SWL as well and lower it, invert RR's input phase,
    # master volume -6 dB, noise gate on.
    move 330 592
    xdotool mousedown 1
    for i in $(seq 1 20); do
        move $((330 + i * 20)) $((592 - i * 3))
        sleep 0.05
    done
    move 730 536
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
    for _ in 1 2 3 4 5 6; do click 703 557; done
    click 459 613
    type_into 343 673 -6
    click 702 673
    move 640 700
    shot "input_output$suffix" 0 640 700

    # 低音管理: on, centre 100 Hz, boost and elasticity dragged to 35 and 60.
    click 595 86
    click 601 264
    click 899 301
    drag 219 573 324 573
    drag 763 573 943 573
    shot "bass$suffix" 1

    # EQ分频: two gains typed, three markers dragged on the curve, a high-pass at 60 Hz,
    # 12 dB/oct, FL's volume -2.5 dB and two Q values; the pointer rests on a marker.
    click 683 86
    type_into 105 517 4.5
    type_into 312 517 -3
    drag 721 314 721 292
    drag 1000 314 1010 347
    drag 563 314 555 358
    type_into 160 665 60
    click 287 665
    xdotool key Escape
    sleep 0.2
    xdotool key Down Down
    type_into 117 172 -2.5
    type_into 1000 592 3
    type_into 105 592 2
    move 640 420
    sleep 0.2
    move 721 291
    shot "equalizer$suffix" 2 721 291

    # A measurement of FL loaded through the file dialog: the measured response in grey, the
    # predicted result dashed.
    click 913 666
    sleep 1
    xdotool type --delay 5 "$measurement"
    xdotool key Return
    sleep 3 # the toast saying so goes
    move 640 700
    shot "measurement$suffix" 2 640 700

    # 自动EQ… on FR (bands still flat) from two microphone positions, picked together in the
    # file dialog (its folder first, then both names): 计算 previews the target dotted, the
    # result with the bands now in grey and with the fitted ones dashed; 取消 leaves the bands
    # as they were.
    click 227 139
    click 913 666
    sleep 1
    xdotool type --delay 5 "$positions/"
    xdotool key Return
    sleep 0.5
    xdotool type --delay 5 '"position1.txt" "position2.txt"'
    xdotool key Return
    sleep 3
    click 1215 666
    click 1083 604
    sleep 2
    move 640 700
    shot "auto_eq$suffix" 2 640 700
    click 1228 604
    click 128 139

    # 延时/相位: FL 1.2 ms typed, RR five steps up and inverted, FL and FR linked.
    click 773 86
    type_into 382 203 1.2
    for _ in 1 2 3 4 5; do click 1006 304; done
    click 1052 304
    click 205 217
    click 739 217
    shot "delay_phase$suffix" 3

    click 854 86
    shot "about$suffix" 4

    # EQ分频, a two-way on 5L (woofer, low-pass 2 kHz 24 dB/oct) and 6L (tweeter, high-pass
    # 2 kHz 24 dB/oct), each speaker's measurement with its phase loaded: 合成… sums them and
    # shows the cancellation at the crossover; 自动对齐 proposes a delay and polarity (before
    # and after on the graph), 应用 sends them.
    click 683 86
    click 917 139
    type_into 510 666 2000
    click 627 666
    xdotool key Escape End
    sleep 0.2
    click 913 666
    sleep 1
    xdotool type --delay 5 "$speakers/woofer.txt"
    xdotool key Return
    sleep 3
    click 1114 139
    type_into 170 666 2000
    click 287 666
    xdotool key Escape End
    sleep 0.2
    click 913 666
    sleep 1
    xdotool type --delay 5 "$speakers/tweeter.txt"
    xdotool key Return
    sleep 3
    click 175 242
    click 528 540
    click 1073 604
    sleep 2
    move 640 700
    shot "alignment$suffix" 2 640 700
    click 1155 604
    sleep 4 # the toast saying so goes
    shot "aligned$suffix" 2 640 700

    kill "$program"
    wait "$program" 2>/dev/null || true
    rm -rf "$config"
}

# A room response as a measurement program exports it: room gain below 80 Hz, a dip at
# 120 Hz, a peak at 2.5 kHz and the treble falling off.
measurement=$(mktemp --suffix=.txt)
awk 'BEGIN {
    print "* Freq(Hz)\tSPL(dB)\tPhase(degrees)"
    for (f = 20; f <= 20000; f *= 1.02) {
        l = 78 + 8 / (1 + (f / 60) ^ 2) - 7 * exp(-(log(f / 120) / 0.12) ^ 2) \
            + 5 * exp(-(log(f / 2500) / 0.25) ^ 2) - 6 / (1 + (9000 / f) ^ 2) + 1.2 * sin(log(f) * 9)
        printf "%.2f\t%.2f\t0\n", f, l
    }
}' >"$measurement"

# Two microphone positions around the listener's head: the same room, ripples that differ.
positions=$(mktemp -d)
for position in 1 2; do
    awk -v shift="$position" 'BEGIN {
        print "* Freq(Hz)\tSPL(dB)\tPhase(degrees)"
        for (f = 20; f <= 20000; f *= 1.02) {
            l = 78 + 8 / (1 + (f / 60) ^ 2) - 7 * exp(-(log(f / 120) / 0.12) ^ 2) \
                + 5 * exp(-(log(f / 2500) / 0.25) ^ 2) - 6 / (1 + (9000 / f) ^ 2) \
                + 1.5 * sin(log(f) * 9 + 2 * shift)
            printf "%.2f\t%.2f\t0\n", f, l
        }
    }' >"$positions/position$position.txt"
done

# A woofer and a tweeter as a measurement program exports them, with their phase: the woofer
# rolling off below 50 Hz and above 5 kHz, the tweeter below 900 Hz, wired the wrong way round
# and 0.1 ms later.
speakers=$(mktemp -d)
awk 'BEGIN {
    pi = atan2(0, -1)
    print "* Freq(Hz)\tSPL(dB)\tPhase(degrees)" >"'"$speakers"'/woofer.txt"
    print "* Freq(Hz)\tSPL(dB)\tPhase(degrees)" >"'"$speakers"'/tweeter.txt"
    for (f = 20; f <= 20000; f *= 1.02) {
        x = f / 50
        level = 86 + 20 * log(x * x / sqrt((1 - x * x) ^ 2 + 2 * x * x)) / log(10) \
            - 10 * log(1 + (f / 5000) ^ 2) / log(10)
        phase = pi - atan2(sqrt(2) * x, 1 - x * x) - atan2(f / 5000, 1)
        printf "%.2f\t%.3f\t%.3f\n", f, level, wrap(phase) >"'"$speakers"'/woofer.txt"
        x = f / 900
        level = 88 + 20 * log(x * x / sqrt((1 - x * x) ^ 2 + 2 * x * x)) / log(10)
        phase = 2 * pi - atan2(sqrt(2) * x, 1 - x * x) - 2 * pi * f * 0.0001
        printf "%.2f\t%.3f\t%.3f\n", f, level, wrap(phase) >"'"$speakers"'/tweeter.txt"
    }
}
function wrap(radians) {
    while (radians > pi) radians -= 2 * pi
    while (radians <= -pi) radians += 2 * pi
    return radians * 180 / pi
}'

# Xvfb picks a display nobody uses and writes its number once it takes clients, so that two
# runs on one machine never draw into each other's screen.
display_number=$(mktemp)
Xvfb -displayfd 3 -screen 0 2600x1500x24 3>"$display_number" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$measurement" "$positions" "$speakers" "$display_number"' EXIT
for _ in $(seq 100); do
    [ -s "$display_number" ] && break
    sleep 0.1
done
[ -s "$display_number" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_number")"

for scale in ${SCALES:-1 1.5}; do
    percent=$(at 100)
    if [ "$percent" = 100 ]; then
        make_pictures ""
    else
        make_pictures "_$percent"
    fi
done
