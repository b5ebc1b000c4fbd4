#!/usr/bin/env bash
# --html on both programs and the bundled data: the page is written, every other output is
# byte for byte what a run without it writes, an empty value and an unwritable place are
# refused before the input is read, and a run that fails after its options were accepted
# still writes the page with its exit status and error lines.
# Usage: html_option_test.sh PAIRMERGE PAIRSIFT EXAMPLES_DIR
set -u
pairmerge=$1
pairsift=$2
examples=$3

# shellcheck source=tests/option_test_common.sh
source "$(dirname "$0")/option_test_common.sh"
count() { grep -oF -- "$2" "$1" | wc -l; }

for prog in pairmerge pairsift; do
  bin=${!prog}
  args_name=${prog#pair}_args[@]
  args=("${!args_name}")
  charts=3
  # Written, and nothing else changes: the same report files, standard output (but for the
  # time) and standard error.
  run_in "plain_$prog" "$bin" --tsv=table.tsv "${args[@]}"
  run_in "html_$prog" "$bin" --tsv=table.tsv --html=page.html "${args[@]}"
  page=$scratch/html_$prog/page.html
  [ "$(cat "$scratch/html_$prog.status")" = 0 ] || fail "$prog --html: status $(cat "$scratch/html_$prog.status")"
  [ -s "$page" ] || { fail "$prog --html wrote no page"; continue; }
  mv "$page" "$scratch/$prog.html"
  page=$scratch/$prog.html
  diff -r "$scratch/plain_$prog" "$scratch/html_$prog" > /dev/null || fail "$prog --html changed a report"
  cmp -s <(mask_time "$scratch/plain_$prog.stdout") <(mask_time "$scratch/html_$prog.stdout") ||
    fail "$prog --html changed standard output"
  cmp -s "$scratch/plain_$prog.stderr" "$scratch/html_$prog.stderr" ||
    fail "$prog --html changed standard error"
  ls -A "$scratch/html_$prog" | grep -q '^\.' && fail "$prog --html left a temporary file"
  # The page: one table row per row of the table of --tsv, the run's facts, the charts.
  rows=$(($(wc -l < "$scratch/plain_$prog/table.tsv") - 1))
  tbody=$(sed -n '/<table id="results">/,/<\/tbody>/p' "$page")
  [ "$(grep -c '^<tr' <<< "$tbody")" = "$rows" ] ||
    fail "$prog page: $(grep -c '^<tr' <<< "$tbody") table rows for $rows results"
  grep -qF '<dd data-fact="exit-status">0 (success)</dd>' "$page" || fail "$prog page: exit status"
  grep -qF "<dd data-fact=\"program\">$prog</dd>" "$page" || fail "$prog page: program"
  grep -qF '<dd data-fact="rows">150</dd>' "$page" || fail "$prog page: rows read"
  grep -qF -- "--html=page.html" "$page" || fail "$prog page: command line"
  grep -qF 'id="errors"' "$page" && fail "$prog page: an error block in a run without errors"
  # The arguments by name, and pairmerge's measures as its merge report writes them.
  if [ "$prog" = pairmerge ]; then
    grep -qF '<dt>merging_threshold</dt><dd data-argument="merging_threshold"><code>0.5</code>' \
      "$page" || fail "$prog page: merging_threshold not named"
    for measure in precision:precision average-purity:'avg cluster purity'; do
      value=$(sed -n "s/^${measure#*:}: *//p" "$scratch/html_$prog/out.txtmerge.txt")
      [ -n "$value" ] && grep -qF "<dd data-measure=\"${measure%%:*}\">$value</dd>" "$page" ||
        fail "$prog page: ${measure%%:*} not \"$value\" as in the merge report"
    done
  else
    grep -qF '<dt>p2</dt><dd data-argument="p2"><code>1</code> <span class="meaning">pruning switch 2' \
      "$page" || fail "$prog page: p2 not named"
  fi
  # mi-bars, support-confidence, clusters and a contingency chart per best result (up to 5)
  best=$((rows < 5 ? rows : 5))
  [ "$prog" = pairmerge ] && charts=$((3 + best))
  [ "$(count "$page" '<svg class="chart"')" = "$charts" ] || fail "$prog page: not $charts charts"
  [ "$prog" = pairmerge ] && [ "$(count "$page" 'data-chart="contingency"')" != "$best" ] &&
    fail "$prog page: not $best contingency charts"
  grep -q "src=\|<link\|@import\|url(" "$page" && fail "$prog page: refers to another file"

  # An empty value and an unwritable place are refused before the input is read.
  for bad in "--html=" "--html=missing/page.html" "--html=."; do
    run_in "refused_$prog" "$bin" "$bad" missing_input.txt out.txt 0 1 1 0 1 1 20 3 0
    [ "$(cat "$scratch/refused_$prog.status")" = 1 ] || fail "$prog $bad: status"
    grep -qF -- "option --html" "$scratch/refused_$prog.stderr" ||
      fail "$prog $bad: \"$(cat "$scratch/refused_$prog.stderr")\""
    [ "$(wc -l < "$scratch/refused_$prog.stderr")" = 1 ] || fail "$prog $bad: more than one line"
    [ -z "$(ls -A "$scratch/refused_$prog")" ] || fail "$prog $bad: wrote $(ls -A "$scratch/refused_$prog")"
    rm -rf "$scratch/refused_$prog"
  done

  # A run that fails once its options are accepted still writes the page: status and lines.
  run_in "failed_$prog" "$bin" --html=page.html missing_input.txt "${args[@]:1}"
  page=$scratch/failed_$prog/page.html
  [ "$(cat "$scratch/failed_$prog.status")" = 1 ] || fail "$prog failed run: status"
  [ -s "$page" ] || { fail "$prog failed run: no page"; continue; }
  grep -qF '<dd data-fact="exit-status" class="status-failed">1 (failed)</dd>' "$page" ||
    fail "$prog failed run: exit status not on the page"
  line=$(head -n 1 "$scratch/failed_$prog.stderr")
  grep -qF "<pre id=\"errors\">$line" "$page" || fail "$prog failed run: error line \"$line\" not on the page"
  [ "$(sed -n '/<table id="results">/,/<\/tbody>/p' "$page" | grep -c '^<tr')" = 0 ] ||
    fail "$prog failed run: result rows"
  # The page is the same bytes at every thread count, but for the facts that name the count,
  # the command line that sets it and the run time.
  for t in 1 3 8; do
    run_in "threads${t}_$prog" "$bin" "--threads=$t" --html=page.html "${args[@]}"
    sed -E 's#(<dd data-fact="(command-line|threads|run-time)">).*</dd>#\1</dd>#' \
      "$scratch/threads${t}_$prog/page.html" > "$scratch/threads${t}_$prog.masked"
  done
  for t in 3 8; do
    cmp -s "$scratch/threads1_$prog.masked" "$scratch/threads${t}_$prog.masked" ||
      fail "$prog page: other bytes on $t threads than on 1"
  done
  [ "$(grep -c 'data-fact=' "$scratch/threads1_$prog.masked")" -ge 10 ] ||
    fail "$prog page: the masked page lost its facts"
  # Usage errors too.
  run_in "usage_$prog" "$bin" --html=page.html too few
  [ "$(cat "$scratch/usage_$prog.status")" = 1 ] || fail "$prog usage: status"
  grep -qF "Input format:" "$scratch/usage_$prog/page.html" || fail "$prog usage: lines not on the page"
done

# A report that fails while the progress line is drawn: standard error as without --html,
# and the page holds the error line alone, not the progress line.
mkdir -p "$scratch/progress" "$scratch/progress_html"
cp "$examples/iris_rowid.txt" "$scratch/progress/data.txt"
cp "$examples/iris_rowid.txt" "$scratch/progress_html/data.txt"
run_in progress "$pairmerge" --progress data.txt out.txt 0.5 20 1 1 0
run_in progress_html "$pairmerge" --progress --html=page.html data.txt out.txt 0.5 20 1 1 0
[ "$(cat "$scratch/progress_html.status")" = 1 ] || fail "progress: status"
# How often the line is redrawn depends on the run's speed (a sanitizer build takes seconds):
# the redraws are taken out and what is left is compared; both end at the whole count.
duration='([0-9]+h [0-9]+m|[0-9]+m [0-9]+s|[0-9]+s|\?|a very long time)'
strip_progress() {
  # A progress line drawn before an error line is blanked first ("\r", blanks, "\r").
  perl -0pe "s/\rpairs \d+ of \d+ \([\d.]+%\)(, \d+ pairs\/s)?(, done in $duration|, about $duration left)? *//g; s/\r +\r//g" "$1"
}
cmp -s <(strip_progress "$scratch/progress.stderr") <(strip_progress "$scratch/progress_html.stderr") ||
  fail "progress: --html changed standard error"
for f in progress progress_html; do
  grep -q "pairs 15 of 15 (100.0%)" "$scratch/$f.stderr" || fail "progress: $f: no whole count"
  strip_progress "$scratch/$f.stderr" | grep -q 'pairs ' && fail "progress: $f: a redraw left over"
done
errors=$(sed -n '/<pre id="errors">/,/<\/pre>/p' "$scratch/progress_html/page.html")
grep -q "cluster evaluation stopped: document [0-9]* has no class label" <<< "$errors" ||
  fail "progress: the error line is not on the page"
grep -q "pairs 15 of 15" <<< "$errors" && fail "progress: the progress line is on the page"
[ "$(wc -l <<< "$errors")" = 2 ] || fail "progress: the page holds other lines: $errors"

# Names from the input stand escaped on the page.
printf '<script>&"x\nrow\n' > "$scratch/hostile.names"
run_in names "$pairmerge" --html=page.html --names="$scratch/hostile.names" "${merge_args[@]}"
grep -qF '<script>&"x' "$scratch/names/page.html" && fail "a name reached the page unescaped"
grep -qF '&lt;script&gt;&amp;&quot;x' "$scratch/names/page.html" || fail "the escaped name is missing"

exit $failed
