#!/bin/sh
# Makes the three sound cues of the program folder from generated tones:
#   RUS_On.mp3       scanning starts: two rising notes
#   RUS_Off.mp3      scanning stops: two falling notes
#   RUS_AudioOut.mp3 output device check: a short three-note chime
# Needs sox and lame. Usage: make_cues.sh [output folder]
# (default: data/sys/sounds of this source tree).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../../data/sys/sounds"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# note <file> <seconds> <Hz>: a soft sine with short fades, 44100 Hz mono.
note() {
    sox -n -r 44100 -c 1 -b 16 "$1" synth "$2" sine "$3" vol 0.5 fade q 0.01 "$2" 0.04
}
gap() {
    sox -n -r 44100 -c 1 -b 16 "$1" trim 0 "$2"
}
# mp3 <wav> <name>: constant 64 kbit/s mono, no tags, reproducible.
mp3() {
    lame --quiet -m m -b 64 --noreplaygain -t --id3v2-only --tc "" "$1" "$out/$2"
}

note "$tmp/a.wav" 0.12 660
note "$tmp/b.wav" 0.18 990
gap "$tmp/g.wav" 0.03
sox "$tmp/a.wav" "$tmp/g.wav" "$tmp/b.wav" "$tmp/on.wav"
sox "$tmp/b.wav" "$tmp/g.wav" "$tmp/a.wav" "$tmp/off.wav"

note "$tmp/c1.wav" 0.10 784
note "$tmp/c2.wav" 0.10 988
note "$tmp/c3.wav" 0.22 1175
sox "$tmp/c1.wav" "$tmp/g.wav" "$tmp/c2.wav" "$tmp/g.wav" "$tmp/c3.wav" "$tmp/check.wav"

mp3 "$tmp/on.wav" RUS_On.mp3
mp3 "$tmp/off.wav" RUS_Off.mp3
mp3 "$tmp/check.wav" RUS_AudioOut.mp3
ls -l "$out"/RUS_On.mp3 "$out"/RUS_Off.mp3 "$out"/RUS_AudioOut.mp3
