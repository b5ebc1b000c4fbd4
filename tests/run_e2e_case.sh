#!/usr/bin/env bash
# Runs one end-to-end case and compares everything it produced with the expected files.
#
# A case folder holds:
#   cmd               program name (pairmerge or pairsift) and its arguments, one line,
#                     split on blanks
#   input/            files copied into an empty working directory before the run
#   expected/stdout   the whole standard output; the elapsed seconds after "Time taken"
#                     are replaced by <T> before comparing
#   expected/stderr   optional: the whole standard error (otherwise it must be empty)
#   expected/status   optional: the exit status (otherwise 0)
#   expected/files/   every file the run must leave in the working directory besides
#                     the inputs, with its exact content; any other new file fails the case
set -u
case_dir=$1
pairmerge_bin=$2
pairsift_bin=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$scratch/work
meta=$scratch/meta
mkdir -p "$work" "$meta"

if [ -d "$case_dir/input" ]; then
  cp -R "$case_dir/input/." "$work/"
fi
(cd "$work" && find . -type f | sort) > "$meta/inputs"

read -r -a words < "$case_dir/cmd"
program=${words[0]}
case $program in
  pairmerge) bin=$pairmerge_bin ;;
  pairsift) bin=$pairsift_bin ;;
  *) echo "unknown program in $case_dir/cmd: $program"; exit 2 ;;
esac

(cd "$work" && "$bin" "${words[@]:1}" > "$meta/stdout" 2> "$meta/stderr")
status=$?

failed=0
expected_status=0
[ -f "$case_dir/expected/status" ] && expected_status=$(cat "$case_dir/expected/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi

sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken<T>/' "$meta/stdout" > "$meta/stdout.masked"
if ! cmp -s "$meta/stdout.masked" "$case_dir/expected/stdout"; then
  echo "standard output differs:"
  diff <(cat -A "$case_dir/expected/stdout") <(cat -A "$meta/stdout.masked") | head -n 40
  failed=1
fi

if [ -f "$case_dir/expected/stderr" ]; then
  expected_stderr=$case_dir/expected/stderr
else
  expected_stderr=/dev/null
fi
if ! cmp -s "$meta/stderr" "$expected_stderr"; then
  echo "standard error differs:"
  diff <(cat -A "$expected_stderr") <(cat -A "$meta/stderr") | head -n 20
  failed=1
fi

(cd "$work" && find . -type f | sort) > "$meta/after"
new_files=$(comm -13 "$meta/inputs" "$meta/after")
expected_files=""
if [ -d "$case_dir/expected/files" ]; then
  expected_files=$(cd "$case_dir/expected/files" && find . -type f | sort)
fi
if [ "$new_files" != "$expected_files" ]; then
  echo "files written:"; echo "$new_files"
  echo "files expected:"; echo "$expected_files"
  failed=1
fi
for f in $expected_files; do
  if [ -f "$work/$f" ] && ! cmp -s "$work/$f" "$case_dir/expected/files/$f"; then
    echo "file $f differs:"
    diff <(cat -A "$case_dir/expected/files/$f") <(cat -A "$work/$f") | head -n 20
    failed=1
  fi
done

exit $failed
