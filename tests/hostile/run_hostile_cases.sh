#!/usr/bin/env bash
# Runs every row of the hostile-case table against the built programs, each in an empty
# working folder, inside a 4 GB address-space limit, an 8 MB file-size limit and a time
# limit, and checks the row's promises:
#   status   the exit status
#   names    text that the (single) line on standard error must contain, "-" for none;
#            with "-" and status 0 standard error must be empty
#   reports  the only files the run may leave besides its inputs ("-" for none); with
#            status 0 each of them must exist. A trailing "*" lets a name stand for a prefix.
#            An input that is not named here must be left as it was.
#   same     "-", or the name of an earlier row whose reports this row's must equal
#   program  pairmerge or pairsift, optionally followed by ",stdout=FILE" (standard output
#            goes there instead), ",pipe" (standard output goes to a reader that closes the
#            pipe after 10 bytes), ",term=SECONDS" (SIGTERM after that many seconds;
#            "term=random": after 0.05 to 1 s, drawn anew for each run), ",repeat=N" (the run
#            is made N times in the same folder, each checked), ",disk=KIB" (files stop
#            growing at that size, as on a full disk: the shell ignores SIGXFSZ, so writes
#            beyond it fail) and ",fsize=KIB" (a file-size limit of that size, SIGXFSZ left
#            as it is: the program must keep it from ending the run)
#   limit    "as" when the row needs the address-space limit to mean anything: a sanitizer
#            build cannot run under one (its shadow memory alone passes it), so there the
#            row is skipped; "as=KIB" also sets a lower limit for the row, so that a case
#            about running out of memory does not fill gigabytes of a shared machine first
# Standard output is kept to 4 MB; more fails the row as runaway output.
#   run_hostile_cases.sh TABLE PAIRMERGE PAIRSIFT [sanitized: ON/OFF]
set -u
table=$1
pairmerge_bin=$(realpath "$2")
pairsift_bin=$(realpath "$3")
sanitized=${4:-OFF}
case $sanitized in ON|on|1|TRUE|true) sanitized=1 ;; *) sanitized=0 ;; esac

address_space_kib=$((4 * 1024 * 1024))
file_size_kib=$((8 * 1024))
stdout_limit=$((4 * 1024 * 1024))
seconds=60

root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
rows=0

# Fields are separated by " | "; lines starting with # and empty lines are comments.
while IFS= read -r line; do
  case $line in ''|'#'*) continue ;; esac
  IFS=$'\x1f' read -r name setup program arguments status names reports same limit \
    < <(printf '%s\n' "$line" | awk -F' [|] ' -v OFS=$'\x1f' '{ $1 = $1; print }')
  trim() { local v=$1; v=${v#"${v%%[![:space:]]*}"}; v=${v%"${v##*[![:space:]]}"}; printf '%s' "$v"; }
  name=$(trim "$name"); setup=$(trim "$setup"); program=$(trim "$program")
  arguments=$(trim "$arguments"); status=$(trim "$status"); names=$(trim "$names")
  reports=$(trim "$reports"); same=$(trim "$same"); limit=$(trim "$limit")
  rows=$((rows + 1))
  row_address_space_kib=$address_space_kib
  case $limit in as=*) row_address_space_kib=${limit#as=}; limit=as ;; esac
  if [ "$sanitized" = 1 ] && [ "$limit" = as ]; then
    echo "skipped $name: needs an address-space limit, which a sanitizer build cannot run under"
    continue
  fi
  stdout_to=""
  term_after=""
  disk_kib=""
  fsize_kib=""
  pipe_reader=0
  repeat=1
  IFS=',' read -r -a modifiers <<< "$program"
  program=${modifiers[0]}
  for m in "${modifiers[@]:1}"; do
    case $m in
      stdout=*) stdout_to=${m#stdout=} ;;
      term=*) term_after=${m#term=} ;;
      disk=*) disk_kib=${m#disk=} ;;
      fsize=*) fsize_kib=${m#fsize=} ;;
      pipe) pipe_reader=1 ;;
      repeat=*) repeat=${m#repeat=} ;;
    esac
  done
  case $program in
    pairmerge) bin=$pairmerge_bin ;;
    pairsift) bin=$pairsift_bin ;;
    *) echo "$name: unknown program $program"; failed=1; continue ;;
  esac
  work=$scratch/$name
  mkdir -p "$work" "$scratch/meta-$name"
  meta=$scratch/meta-$name
  (cd "$work" && ROOT=$root && eval "$setup")
  (cd "$work" && find . -type f | sort) > "$meta/inputs"
  (cd "$work" && find . -type f -exec md5sum {} + | sed 's#  \./#  #' | sort) > "$meta/input-sums"

  eval "words=($arguments)"
  start=$(date +%s)
  problems=()
  for ((attempt = 1; attempt <= repeat; attempt++)); do
  delay=$term_after
  if [ "$term_after" = random ]; then delay=$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.05 + 0.95 * rand() }'); fi
  (
    cd "$work" || exit 99
    ulimit -f "$file_size_kib"
    if [ -n "$disk_kib" ]; then
      trap '' XFSZ
      ulimit -f "$disk_kib"
    fi
    [ -z "$fsize_kib" ] || ulimit -f "$fsize_kib"
    [ "$sanitized" = 1 ] || ulimit -v "$row_address_space_kib"
    if [ -n "$stdout_to" ]; then exec > "$stdout_to"; fi
    if [ -n "$delay" ]; then
      exec timeout --preserve-status -s TERM "$delay" "$bin" "${words[@]}"
    fi
    exec timeout -s KILL "$seconds" "$bin" "${words[@]}"
  ) 2> "$meta/stderr" | head -c $((pipe_reader ? 10 : stdout_limit + 1)) > "$meta/stdout"
  got=${PIPESTATUS[0]}
  took=$(( $(date +%s) - start ))

  [ "$got" = "$status" ] || problems+=("exit status $got, expected $status${delay:+ (SIGTERM after $delay s)}")
  [ "$(stat -c %s "$meta/stdout")" -le "$stdout_limit" ] || problems+=("runaway standard output")
  stderr_lines=$(wc -l < "$meta/stderr")
  if [ "$names" = "-" ]; then
    if [ "$status" = 0 ] && [ -s "$meta/stderr" ]; then problems+=("standard error not empty"); fi
  else
    [ "$stderr_lines" = 1 ] || problems+=("standard error holds $stderr_lines lines, expected one")
    grep -qF -- "$names" "$meta/stderr" || problems+=("standard error does not name '$names'")
  fi
  (cd "$work" && find . -type f | sort | sed 's#^\./##') > "$meta/after"
  sed 's#^\./##' "$meta/inputs" > "$meta/inputs.plain"
  new_files=$(comm -13 "$meta/inputs.plain" "$meta/after")
  allowed=()
  [ "$reports" = "-" ] || read -r -a allowed <<< "$reports"
  is_allowed() {
    local a
    for a in "${allowed[@]}"; do
      case $a in
        *'*') [[ $1 == "${a%'*'}"* ]] && return 0 ;;
        *) [ "$1" = "$a" ] && return 0 ;;
      esac
    done
    return 1
  }
  for f in $new_files; do
    is_allowed "$f" || problems+=("unexpected file $f")
  done
  while read -r sum f; do
    is_allowed "$f" && continue
    if [ ! -f "$work/$f" ]; then
      problems+=("input $f is gone")
    elif [ "$(md5sum < "$work/$f" | cut -d' ' -f1)" != "$sum" ]; then
      problems+=("input $f was changed")
    fi
  done < "$meta/input-sums"
  if [ "$status" = 0 ]; then
    for a in "${allowed[@]}"; do
      case $a in *'*') ;; *) [ -f "$work/$a" ] || problems+=("missing report $a") ;; esac
    done
  fi
  written=0
  for f in $new_files; do written=$((written + $(stat -c %s "$work/$f") / 1024)); done
  [ "$written" -le "$file_size_kib" ] || problems+=("wrote ${written} KiB")
  if [ "$same" != "-" ]; then
    for a in "${allowed[@]}"; do
      case $a in *'*') continue ;; esac
      cmp -s "$work/$a" "$scratch/$same/$a" || problems+=("$a differs from row $same")
    done
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    [ "$repeat" = 1 ] || problems+=("(run $attempt of $repeat)")
    break
  fi
  done

  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok $name (${took} s)"
  else
    failed=1
    echo "FAILED $name:"
    printf '  %s\n' "${problems[@]}"
    echo "  standard error:"; head -c 2000 "$meta/stderr" | sed 's/^/    /'
  fi
done < "$table"

echo "$rows rows"
exit $failed
