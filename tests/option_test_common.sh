# Shared set-up of the shell tests that run both programs on the bundled data; sourced after
# $pairmerge, $pairsift and $examples are set. Gives a scratch folder removed on exit, fail
# (marks the test failed), the argument lines of both programs, run_in and mask_time.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

merge_args=("$examples/iris_rowid.txt" out.txt 0.5 20 1 1 0)
sift_args=("$examples/iris_transactions.txt" out.txt 0 1 1 0 1 1 20 3 0)

# Runs one program in a fresh folder named $1: the remaining words are the command.
# Leaves stdout, stderr and status beside the folder.
run_in() {
  local dir=$scratch/$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && "$@" > "$dir.stdout" 2> "$dir.stderr")
  echo $? > "$dir.status"
}

# A file's text with the time of its "Time taken" line masked.
mask_time() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken<T>/' "$1"; }
