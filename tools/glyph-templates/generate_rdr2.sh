#!/bin/sh
# Regenerates the rendered Red Dead Redemption 2 templates (DejaVu Sans, the
# font of our subtitle frames) as C++ entries for src/recognition/glyph_templates_rdr2.cpp.
# Usage: generate_rdr2.sh path/to/glyph-templates
# Rewrite pairs: the search is the glyph with cells that change with the
# sub-pixel position left open ("-"), the replacement the glyph as drawn at
# the pixel grid, so a repair settles the open cells. Glyph-code classes use
# the reader's mask (text 1) and start two rows above the glyph.
tool=${1:-glyph-templates}
emit() { # text px w h rule top jitter
    "$tool" render --text "$1" --pixel-size "$2" --canvas "$(( $3 + 8 ))x$(( $4 + 2 * $2 ))" --baseline 2,$2 \
        --fg 200,200,200 --bg 20,20,20 --rule "$5" --top "$6" --column "$3x$4" $7 2>/dev/null | tr -d '"\n'
}
echo "// pairs"
while read -r name text px w h; do
    echo "// $name: $w x $h, \"$text\", DejaVu Sans ${px}px"
    echo "    {{\"$(emit "$text" "$px" "$w" "$h" rdr2 1 --jitter)\", $w},"
    echo "     {\"$(emit "$text" "$px" "$w" "$h" rdr2 1)\", $w}},"
done <<'PAIRS'
1920x1080 ш 28 27 17
1920x1080 ф 28 19 22
1920x1080 ! 28 5 17
1680x1050 п 28 10 16
2560x1440 н 37 10 16
2560x1440 о 37 11 8
2560x1440 с 37 12 8
2560x1440 е 37 12 5
2560x1440 а 37 11 5
PAIRS
echo "// glyph codes"
for glyph in "A г 5" "B ь 5" "C о 7" "D ы 9" "E ш 13" "F ж 14" "G с 6"; do
    set -- $glyph
    echo "    {\"$(emit "$2" 28 "$3" 30 code 8 --jitter)\", $3}, // $1: \"$2\""
done
