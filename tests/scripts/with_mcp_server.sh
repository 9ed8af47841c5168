#!/bin/sh
# Runs a command against the loopback TikTok-shaped MCP server of
# tests/mcp_server, started afresh on a free port and stopped afterwards.
#
#   with_mcp_server.sh [--json] [--delay-ms N] COMMAND [ARGS...]
#
# The command sees ZINDRA_TEST_MCP_URL=http://127.0.0.1:PORT/mcp. --json makes
# the server answer with plain JSON bodies instead of event streams; --delay-ms
# holds every tool answer back. Exits with the command's status, or non-zero
# without running the command when node or npm is missing or the server does
# not come up: a missing server is a failure, never a skip.
set -eu

usage() {
  echo "usage: $0 [--json] [--delay-ms N] COMMAND [ARGS...]" >&2
  exit 2
}

server_args=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    --json) server_args="$server_args --json"; shift ;;
    --delay-ms)
      [ "$#" -ge 2 ] || usage
      case "$2" in ''|*[!0-9]*) usage ;; esac
      server_args="$server_args --delay-ms $2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ "$#" -gt 0 ] || usage

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "with_mcp_server: $tool is not installed; the MCP server tests need Node.js 20 or newer with npm" >&2
    exit 1
  fi
done
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "with_mcp_server: Node.js $(node --version) is too old; the MCP server tests need 20 or newer" >&2
  exit 1
fi

server_dir=$(CDPATH='' cd -- "$(dirname -- "$0")/../mcp_server" && pwd)

# npm writes node_modules/.package-lock.json on every install, so it dates the
# installed tree. Test runs started in parallel take turns installing.
install_if_stale() {
  stamp="$server_dir/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ -n "$(find "$server_dir/package-lock.json" -newer "$stamp")" ]; then
    echo "with_mcp_server: installing the MCP server's packages (npm ci)" >&2
    (cd "$server_dir" && npm ci --no-audit --no-fund --loglevel=error >&2) || {
      echo "with_mcp_server: npm ci failed in $server_dir" >&2
      exit 1
    }
  fi
}
if command -v flock >/dev/null 2>&1; then
  exec 9>"${TMPDIR:-/tmp}/zindra-mcp-server-install.lock"
  flock 9
  install_if_stale
  flock -u 9
  exec 9>&-
else
  install_if_stale
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zindra-mcp-XXXXXX")
server_pid=""
# shellcheck disable=SC2317 # called by the EXIT trap
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
  rm -rf "$scratch"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# shellcheck disable=SC2086 # server_args holds separate words on purpose
node "$server_dir/server.mjs" --port 0 $server_args >"$scratch/stdout" 2>"$scratch/stderr" &
server_pid=$!

url=""
deadline=$(($(date +%s) + 30))
while [ -z "$url" ]; do
  url=$(sed -n 's/^MCP_URL=//p' "$scratch/stdout")
  [ -n "$url" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "with_mcp_server: the MCP server exited before listening:" >&2
    cat "$scratch/stderr" >&2
    server_pid=""
    exit 1
  fi
  if [ "$(date +%s)" -ge "$deadline" ]; then
    echo "with_mcp_server: no MCP_URL line from the MCP server within 30 s:" >&2
    cat "$scratch/stderr" >&2
    exit 1
  fi
  sleep 0.1
done

export ZINDRA_TEST_MCP_URL="$url"
status=0
"$@" || status=$?
if [ -s "$scratch/stderr" ]; then
  echo "with_mcp_server: the MCP server wrote to stderr:" >&2
  cat "$scratch/stderr" >&2
fi
exit "$status"
