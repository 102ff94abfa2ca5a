# The start that the TeX bench scripts share (sourced): the repository root, the build folder
# from the first argument, and a skip when a TeX Live program is missing.
#   bench_start NAME "$@"          sets here, root and build
#   need_tools NAME TOOL...        ends the script with 0 and a message when a TOOL is missing
#   need_programs NAME PROG...     ends it with 1 when a program of the build is missing
bench_start() {
  local name=$1
  shift
  here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
  root=$(cd "$here/.." && pwd)
  build=${1:?usage: $name.sh BUILD}
  case "$build" in /*) ;; *) build="$root/$build" ;; esac
}

need_tools() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$name: $tool is not installed; skipped"
      exit 0
    fi
  done
}

need_programs() {
  local name=$1 prog
  shift
  for prog in "$@"; do
    if [ ! -x "$build/bin/$prog" ]; then
      echo "$name: $build/bin/$prog is missing; build the bench targets first" >&2
      exit 1
    fi
  done
}
