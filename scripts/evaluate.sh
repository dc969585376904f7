#!/usr/bin/env bash
# Scores the card locator on the evaluation set: builds the scene generator and the tool in
# Release, renders the set (eval/README.md) into a cache folder named by a hash of eval/'s
# files, only when that folder is missing, then runs `bizcard evaluate --locate` on the
# held-out and the tune part. The same folder holds the motion measure's pairs and the
# trigger's sequences; when the tool scores them (`evaluate --motion`), it runs on their
# parts too. The text outputs and the HTML reports go to REPORT (build/evaluate/report);
# the held-out part's locator table is printed last.
#   BIZCARD_EVAL_BUILD  the build folder (default build/evaluate)
#   BIZCARD_EVAL_JOBS   scenes drawn and files compiled at once (default: the processor
#                       count, at most 6)
#   XDG_CACHE_HOME      the cache's root (default ~/.cache): bizcard-eval/<hash>/
# Usage: scripts/evaluate.sh [options of bizcard evaluate, e.g. --min-score 0.6]
# Exit status: 0 when both parts were scored (disagreements included), non-zero on trouble.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BIZCARD_EVAL_BUILD:-build/evaluate}
cores=$(nproc 2>/dev/null || echo 2)
jobs=${BIZCARD_EVAL_JOBS:-$((cores < 6 ? cores : 6))}

# The photographs behind the held-out photo scenes come from Debian packages (eval/PHOTOS.md).
mapfile -t photo_packages < <(awk '!/^#/ && NF >= 3 {print $2}' eval/photos.tsv | sort -u)
scripts/install-deps.sh "${photo_packages[@]}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target bizcard_scenes_tool bizcard_tool >/dev/null
scenes=$build/eval/bizcard_scenes
tool=$build/tools/bizcard

# The set is a function of eval/'s files alone (the generator, split.tsv,
# sequence_split.tsv, photos.tsv).
hash=$(find eval -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/bizcard-eval
set_dir=$cache_root/$hash
if [ ! -d "$set_dir" ]; then
  mkdir -p "$cache_root"
  partial=$(mktemp -d "$cache_root/.partial-$hash.XXXXXX")
  trap 'rm -rf "$partial"' EXIT
  echo "evaluate.sh: rendering the evaluation set into $set_dir ($jobs at once)" >&2
  start=$SECONDS
  "$scenes" --out "$partial" --require-photos --jobs "$jobs"
  "$scenes" --sequences --out "$partial" --jobs "$jobs"
  # A run that finished first keeps its folder; this one's copy is dropped.
  mv -T "$partial" "$set_dir" 2>/dev/null || rm -rf "$partial"
  trap - EXIT
  echo "evaluate.sh: $(grep -c '\.png' "$set_dir/labels-all.tsv") frames," \
    "$(grep -c '\.png' "$set_dir/sequences-all.tsv") frames of sequences and" \
    "$(grep -c '\.png' "$set_dir/motion-all.tsv") pairs in $((SECONDS - start)) s" >&2
fi

if ! "$tool" evaluate --help 2>&1 | grep -q -- '--locate'; then
  echo "evaluate.sh: $tool evaluate has no --locate option: this tool cannot score the locator" >&2
  exit 2
fi
report=$build/report
mkdir -p "$report"
for part in tune heldout; do
  rc=0
  "$tool" evaluate --locate --report "$report/$part.html" "$@" "$set_dir/labels-$part.tsv" \
    >"$report/$part.txt" 2>"$report/$part.errors" || rc=$?
  # 1 means disagreements, which are the figures themselves; 2 is trouble.
  if ((rc > 1)); then
    echo "evaluate.sh: bizcard evaluate failed on the $part part (exit $rc):" >&2
    head -20 "$report/$part.errors" >&2
    exit "$rc"
  fi
  [ -s "$report/$part.errors" ] || rm -f "$report/$part.errors"
done

# The motion measure and the trigger, when the tool scores them: the pairs and the sequences.
if "$tool" evaluate --help 2>&1 | grep -q -- '--motion'; then
  for labels in motion-tune motion-heldout sequences-tune sequences-heldout; do
    rc=0
    "$tool" evaluate --motion --report "$report/$labels.html" "$set_dir/$labels.tsv" \
      >"$report/$labels.txt" 2>"$report/$labels.errors" || rc=$?
    if ((rc > 1)); then
      echo "evaluate.sh: bizcard evaluate --motion failed on $labels (exit $rc):" >&2
      head -20 "$report/$labels.errors" >&2
      exit "$rc"
    fi
    [ -s "$report/$labels.errors" ] || rm -f "$report/$labels.errors"
  done
  echo "motion and trigger reports: $report/{motion,sequences}-{tune,heldout}.{txt,html}"
fi

echo "evaluation set: $set_dir"
echo "reports: $report/{tune,heldout}.{txt,html}"
echo
echo "held-out part ($(grep -c '\.png' "$set_dir/labels-heldout.tsv") frames):"
# The locator's tables, without the list of disagreements (in the report).
awk '/^locate:/ {shown = 1} shown && / disagreements?:$/ {exit} shown {print}' \
  "$report/heldout.txt"
