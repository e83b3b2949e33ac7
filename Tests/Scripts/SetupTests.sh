#!/usr/bin/env bash
# scripts/setup against a stand-in package database: dpkg-query, id and apt-get are fakes put first on
# PATH, so that each case says which packages are installed and whether the user is root, and the test sees
# which packages the script asks for. Usage: SetupTests.sh <path of scripts/setup>
set -uo pipefail
setup="$1"
fakes="$(mktemp -d)"
trap 'rm -rf "$fakes"' EXIT

# dpkg-query -W -f=... <package>: installed unless the package is in FAKE_MISSING ("*" means every one).
cat >"$fakes/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package="${!#}"
if [ "$FAKE_MISSING" = "*" ] || [[ " $FAKE_MISSING " == *" $package "* ]]; then
  printf 'unknown ok not-installed'
  exit 1
fi
printf 'install ok installed'
FAKE
cat >"$fakes/id" <<'FAKE'
#!/usr/bin/env bash
echo "$FAKE_UID"
FAKE
# apt-get: records what it is asked to do.
cat >"$fakes/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_APT_LOG"
FAKE
chmod +x "$fakes/dpkg-query" "$fakes/id" "$fakes/apt-get"

web_engine="libwebkit2gtk-4.1-dev xvfb xauth"
failures=0
# check <name> <expected status> <uid> <missing> <engine setting, "-" for unset> <words that must appear>
#       <words that must not appear> [setup arguments...]
# The words are looked for in everything the script printed and asked apt-get for.
check() {
  local name="$1" expected="$2" uid="$3" missing="$4" engine="$5" present="$6" absent="$7"
  shift 7
  local log="$fakes/apt.log" output status word
  : >"$log"
  local -a environment=(PATH="$fakes:$PATH" FAKE_UID="$uid" FAKE_MISSING="$missing" FAKE_APT_LOG="$log")
  if [ "$engine" != - ]; then
    environment+=(MOSAICORE_GTK_WEB_ENGINE="$engine")
  fi
  output="$(env -u MOSAICORE_GTK_WEB_ENGINE "${environment[@]}" bash "$setup" "$@" 2>&1)"
  status=$?
  output+=$'\n'"$(cat "$log")"
  local fault=""
  [ "$status" -eq "$expected" ] || fault+=" exit status $status (expected $expected);"
  for word in $present; do
    grep -qw -- "$word" <<<"$output" || fault+=" does not ask for $word;"
  done
  for word in $absent; do
    grep -qw -- "$word" <<<"$output" && fault+=" asks for $word;"
  done
  if [ -n "$fault" ]; then
    echo "FAIL $name:$fault"
    printf '%s\n' "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

#     name                                        status uid  missing       engine  present                absent
check "engine off, nothing installed, not root"     1   1000 "*"           OFF     "g++ cmake"            "$web_engine"
check "engine off, nothing installed, root"         0   0    "*"           OFF     "install g++"          "$web_engine"
check "engine off, only its packages missing"       0   1000 "$web_engine" OFF     ""                     "$web_engine Missing"
check "engine auto, only its packages missing"      1   1000 "$web_engine" -       "$web_engine"          ""
check "engine on, nothing installed, root"          0   0    "*"           ON      "$web_engine"          ""
check "engine setting not understood"               2   1000 "*"           maybe   "MOSAICORE_GTK_WEB_ENGINE" "install"
check "libraries without the benchmarks' Asio"      1   1000 "*"           -       "g++"                  "libasio-dev"
check "benchmarks with their Asio"                  1   1000 "*"           -       "libasio-dev"          ""       --benchmarks
[ "$failures" -eq 0 ]
