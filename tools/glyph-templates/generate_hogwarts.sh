#!/bin/sh
# Regenerates the rendered Hogwarts Legacy hit templates (DejaVu Sans) and
# prints them as C++ array entries for src/recognition/glyph_templates_hogwarts.cpp.
# Usage: generate_hogwarts.sh path/to/glyph-templates
# Each line: set, box height of the line kind, template height, letters.
# The font size is 0.68 of the box height and the x-height starts 0.28 of it
# below the box top, which is how the subtitle boxes sit around the text.
tool=${1:-glyph-templates}
while read -r name box height letters; do
    px=$(( (box * 68 + 50) / 100 ))
    top=$(( (box * 28 + 50) / 100 ))
    echo "// $name: 4 x $height, DejaVu Sans ${px}px, box $box rows"
    # Letters whose stems render alike give one template: a copy in a set
    # would count every hit twice.
    seen=""
    for letter in $letters; do
        cells=$("$tool" render --text "$letter" --pixel-size "$px" --canvas "$((px + 8))x$((height + 2 * px))" --baseline 2,$((px)) \
            --fg 230,230,230 --bg 10,2,2 --rule hogwarts --jitter --top "$top" --column "4x$height" 2>/dev/null \
            | tr -d '"\n')
        case " $seen " in *" $cells "*) echo "    // $letter: the same template"; continue ;; esac
        seen="$seen $cells"
        echo "    {\"$cells\", 4}, // $letter"
    done
done <<'SETS'
1600x900-A 24 21 п
1600x900-B 27 24 н п
1080-A 25 24 н п
1080-A25 25 25 ш
1080-B 29 29 н п ш и
1440x900-B 29 26 н п ш и
1440-A 31 31 н п ш
1440-B 37 37 н п
1600-A 35 35 н п ш
1600-B 41 41 н п
2160-A 45 45 н п ш
2160-B 55 55 н п ш
SETS
