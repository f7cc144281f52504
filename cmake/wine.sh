#!/bin/sh
# Runs a Windows program under Debian's Wine, headless and asking for nothing:
# no Mono or Gecko add-on to download, no debug chatter. The prefix is
# WINEPREFIX if set, else one made once in the system's temporary folder for
# this user. With --fresh-server first, Wine's server for the prefix is
# stopped and started anew by this run, so that a tracer of the run traces it
# too.
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="${TMPDIR:-/tmp}/sudoku-wine-$(id -u)"
  if [ ! -d "$WINEPREFIX" ]; then
    mkdir -m 700 "$WINEPREFIX" 2>/dev/null || true
  fi
  if [ ! -O "$WINEPREFIX" ]; then
    echo "wine.sh: $WINEPREFIX is not ours; set WINEPREFIX" >&2
    exit 125
  fi
fi
# Wine converts names typed at its console and passed to the file system
# through the locale's charset: with none set, as on a fresh Debian, a
# Romanian letter would become other bytes. The caller's own locale wins.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  LC_CTYPE=C.UTF-8
  export LC_CTYPE
fi
fresh=false
if [ "${1:-}" = --fresh-server ]; then
  fresh=true
  shift
fi
WINEDLLOVERRIDES="mscoree,mshtml="
WINEDEBUG=-all
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG
wine=
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine=$candidate
    break
  fi
done
if [ -z "$wine" ]; then
  echo "wine.sh: no wine64 found (Debian: apt-get install wine64)" >&2
  exit 127
fi
# Wine's server and its service processes, started here away from the
# caller's output: started by the program itself they would hold the caller's
# pipes open for seconds after it ends, and a test runner waits for those.
# The server stays a few seconds after its last program, for the next one;
# starting it fails quietly while one runs.
for server in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$server" >/dev/null 2>&1; then
    if $fresh; then
      "$server" -k </dev/null >/dev/null 2>&1 || true
      "$server" -w </dev/null >/dev/null 2>&1 || true
    fi
    if "$server" -p5 </dev/null >/dev/null 2>&1; then
      "$wine" wineboot </dev/null >/dev/null 2>&1 || true
    fi
    break
  fi
done
exec "$wine" "$@"
