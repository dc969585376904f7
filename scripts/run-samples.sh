#!/usr/bin/env bash
# The main job: builds the bizcard tool (Release, in build/samples) and asks it the three
# questions about the sample frames in samples/, with the figures behind every answer.
# samples/EXPECTED.md lists what it should print.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build/samples
jobs=$(nproc 2>/dev/null || echo 2)
echo "building the bizcard tool in $build ..."
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target bizcard_tool > /dev/null
tool="$build/tools/bizcard"

# The tool's exit status works like grep's: 0 yes, 1 no, 2 trouble. A "no" is an answer
# (the empty desk holds no card), so only 2 and above stop the script.
ask() {
  echo
  echo "\$ bizcard $*"
  local status=0
  "$tool" "$@" || status=$?
  if ((status > 1)); then
    echo "run-samples: 'bizcard $*' failed with status $status" >&2
    exit "$status"
  fi
  echo "(exit status $status)"
}

echo
echo "Answers are 1 (yes), 0 (no) or \"cannot judge\". The tool exits like grep: 0 when the"
echo "answer is yes (for every file), 1 when one is no, 2 when one cannot be judged or on trouble."
echo
echo "=== a card is put down on the desk: all three answers for every frame ==="
ask watch --report "$build/watch_report.html" samples/put_down.y4m

echo
echo "=== is a card lying there? ==="
ask in --explain samples/desk.png samples/card.png samples/card_again.png samples/card_moved.png

# A webcam's 480 rows are fewer than the band's 938: the library cannot judge the frame, the
# tool says so and exits 2, which here is the expected answer.
echo
echo "\$ bizcard in samples/webcam_480.png"
status=0
"$tool" in samples/webcam_480.png || status=$?
if ((status != 2)); then
  echo "run-samples: 'bizcard in samples/webcam_480.png' exited $status, not 2 (cannot judge)" >&2
  exit 1
fi
echo "(exit status $status: cannot judge)"

# The card locator, beside the band's test: the whole frame of any size, and every card's
# corners. It finds the three cards the band's test misses.
echo
echo "=== where do the cards lie? (the card locator, opt-in beside the three answers) ==="
ask locate samples/desk.png samples/card.png samples/card_far.png samples/card_back.png \
  samples/webcam_480.png
"$tool" locate --overlay "$build/locate_overlay.png" samples/webcam_480.png > /dev/null

echo
echo "=== has the picture changed? does it stand still? (current frame first) ==="
for pair in "card_moved.png card.png" "card_again.png card.png" "card.png desk.png"; do
  read -r current previous <<< "$pair"
  ask change --explain "samples/$current" "samples/$previous"
  ask still --explain "samples/$current" "samples/$previous"
done

# What the library saw, as pictures: its diagnostic bitmaps and the tool's overlay.
rm -rf "$build/dumps"
"$tool" in --dumps "$build/dumps" --overlay "$build/card_overlay.png" samples/card.png > /dev/null
echo
echo "The library's bitmaps for samples/card.png are in $build/dumps/, the band and the"
echo "component boxes drawn over the frame in $build/card_overlay.png; the card the locator"
echo "found in the webcam frame, outlined, in $build/locate_overlay.png."
echo "The reports, one file each for any browser, offline: $build/watch_report.html"
echo "(the clip's figures over its frames, thumbnails where an answer flips) and"
echo "$build/evaluate_report.html (the labelled set). samples/EXPECTED.md explains every answer."

# The last question: how do the answers compare with what a person sees? labels.tsv labels
# every sample, three of them frames with a card that the library misses.
echo
echo "=== the labelled set: the answers against what a person sees in each frame ==="
ask evaluate --report "$build/evaluate_report.html" samples/labels.tsv
