#!/usr/bin/env bash
# Makes santa_loop.mp3, the Santa panel's music: the chorus of "Jingle Bells" (James Lord
# Pierpont, 1857; public domain) played on synthesised bells over a sleigh-bell beat, with sox,
# and encoded with lame. The result is kept in CACHED (outside the clone, named by its version) and
# made only when that file is missing; then it is copied to OUTPUT. A change here bumps
# QZ_SANTA_LOOP_VERSION in tools/data/CMakeLists.txt.
#   make-santa-loop.sh CACHED OUTPUT
set -euo pipefail
cached=$1
output=$2

if [ ! -s "$cached" ]; then
  for tool in sox lame; do
    if ! command -v "$tool" >/dev/null; then
      echo "make-santa-loop: no $tool (scripts/install-deps.sh installs it): the Santa panel stays silent" >&2
      exit 0
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  beat=0.28
  declare -A hz=([G4]=392.00 [A4]=440.00 [B4]=493.88 [C5]=523.25 [D5]=587.33)
  # Note:beats, two lines of four bars each, then the first line again with its ending.
  verse="B4:1 B4:1 B4:2 B4:1 B4:1 B4:2 B4:1 D5:1 G4:1.5 A4:0.5 B4:4"
  middle="C5:1 C5:1 C5:1.5 C5:0.5 C5:1 B4:1 B4:1 B4:0.5 B4:0.5 B4:1 A4:1 A4:1 B4:1 A4:2 D5:2"
  ending="C5:1 C5:1 C5:1.5 C5:0.5 C5:1 B4:1 B4:1 B4:0.5 B4:0.5 D5:1 D5:1 C5:1 A4:1 G4:4"
  notes=()
  index=0
  for note in $verse $middle $verse $ending; do
    name=${note%%:*}
    length=$(echo "${note##*:} * $beat" | bc -l)
    frequency=${hz[$name]}
    file=$(printf '%s/note%03d.wav' "$work" "$index")
    # A bell: the fundamental with its inharmonic partials, dying away over the note.
    sox -r 44100 -c 3 -n "$file" synth "$length" sine "$frequency" \
      sine "$(echo "$frequency * 2.76" | bc -l)" sine "$(echo "$frequency * 5.40" | bc -l)" \
      remix 1v0.6,2v0.25,3v0.1 fade q 0.004 "$length" "$(echo "$length * 0.9" | bc -l)"
    notes+=("$file")
    index=$((index + 1))
  done
  sox "${notes[@]}" "$work/melody.wav"
  # Sleigh bells: a shake of filtered noise on every beat.
  sox -r 44100 -c 1 -n "$work/shake.wav" synth 0.09 whitenoise gain -14 highpass 6000 \
    fade q 0.002 0.09 0.08 pad 0 "$(echo "$beat - 0.09" | bc -l)"
  beats=$(printf '%.0f' "$(echo "$(soxi -D "$work/melody.wav") / $beat" | bc -l)")
  sox "$work/shake.wav" "$work/bells.wav" repeat $((beats - 1))
  sox -m "$work/melody.wav" "$work/bells.wav" "$work/loop.wav" norm -3
  mkdir -p "$(dirname "$cached")"
  lame --quiet -b 96 "$work/loop.wav" "$cached.part"
  mv "$cached.part" "$cached"
fi
mkdir -p "$(dirname "$output")"
cp "$cached" "$output"
