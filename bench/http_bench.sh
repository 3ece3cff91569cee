#!/usr/bin/env bash
# qmtool serve against nginx on this machine: wrk, 64 connections, on 127.0.0.1, against
# /api/v1/lookup/CALL and against nginx (Debian's nginx-light) serving the same JSON as a
# static file, the floor of a web server here. Reports requests a second, p99 latency and each
# server's peak RSS. A benchmark, not a test; docs/performance.md has the figures.
# Usage: bench/http_bench.sh [QMTOOL [DATA_FILE [CALL]]]
set -euo pipefail
qmtool=${1:-build/release/tools/qmtool/qmtool}
data=${2:-$(dirname "$qmtool")/../../data/QM170.OVL}
call=${3:-9M2TZ}
duration=${QM_BENCH_SECONDS:-10}
wrk_threads=${QM_BENCH_WRK_THREADS:-4}
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "http_bench: needs $tool (tools/install-packages.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/qm170-http-bench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$qmtool" serve --listen 127.0.0.1:0 --data "$data" --quiet >"$work/serve.out" 2>"$work/serve.err" &
serve_pid=$!
pids+=("$serve_pid")
for _ in $(seq 50); do [ -s "$work/serve.out" ] && break; sleep 0.1; done
serve_url=$(sed -n 's/^qmtool serve: listening on \(http:[^ ]*\)$/\1/p' "$work/serve.out")
[ -n "$serve_url" ] || { cat "$work/serve.err" >&2; exit 1; }
path="api/v1/lookup/$call"
mkdir -p "$work/root/api/v1/lookup"
curl -fsS "${serve_url}$path" >"$work/root/$path"

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
threads=$(nproc); [ "$threads" -gt 4 ] && threads=4
cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 1024; }
http {
  access_log off;
  default_type application/json;
  client_body_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/root;
    etag on;
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" &
nginx_master=$!
pids+=("$nginx_master")
for _ in $(seq 50); do curl -fsS "http://127.0.0.1:$nginx_port/$path" >/dev/null 2>&1 && break; sleep 0.1; done

# Peak RSS of a process and its children, in MiB.
peak_rss() {
  local total=0 pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")))
  done
  echo "$((total / 1024))"
}

run() {
  local name=$1 url=$2 pid=$3
  wrk -t"$wrk_threads" -c64 -d1s "$url" >/dev/null  # warm-up
  wrk -t"$wrk_threads" -c64 -d"${duration}s" --latency "$url" >"$work/$name.wrk"
  local rps p99
  rps=$(awk '/^Requests\/sec/ { print $2 }' "$work/$name.wrk")
  p99=$(awk '$1 == "99%" { print $2 }' "$work/$name.wrk")
  printf '%-14s %12s req/s   p99 %8s   peak RSS %4s MiB\n' "$name" "$rps" "$p99" "$(peak_rss "$pid")"
}

echo "wrk -t$wrk_threads -c64 -d${duration}s, $(wc -c <"$work/root/$path") bytes of JSON, $threads threads each"
run "qmtool serve" "${serve_url}$path" "$serve_pid"
run "nginx" "http://127.0.0.1:$nginx_port/$path" "$nginx_master"
