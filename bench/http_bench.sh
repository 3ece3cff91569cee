#!/usr/bin/env bash
# qmtool serve against nginx on this machine, side by side in one run: wrk, 64 connections, on
# 127.0.0.1, every request another call of the full-size generated list (qmtool generate) in
# random order, against /api/v1/lookup/CALL and against nginx (Debian's nginx-light, a child of
# this script with its own configuration) serving each call's JSON as a static file of its own
# with open_file_cache. Five runs of each, alternating; reports each run's requests a second and
# p99 latency, the medians and their ratio, and serve's RSS. Then a flood of 10^6 distinct
# misses (calls not in the list, and completions asked for once each), serve's RSS after it,
# and the random calls again. A benchmark, not a test; docs/performance.md has the figures.
# Usage: bench/http_bench.sh [QMTOOL]
set -euo pipefail
qmtool=${1:-build/release/tools/qmtool/qmtool}
duration=${QM_BENCH_SECONDS:-10}
runs=${QM_BENCH_RUNS:-5}
misses=${QM_BENCH_MISSES:-1000000}
wrk_threads=${QM_BENCH_WRK_THREADS:-4}
for tool in wrk nginx curl python3; do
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

"$qmtool" generate -o "$work/list.routes"
"$qmtool" build "$work/list.routes" -o "$work/QM170.OVL" -q
# The calls as nginx can name its files: no "/", no reference, no text file.
awk '!/^#/ && NF > 1 && $1 ~ /^[A-Z0-9]+$/ && $2 != "file" { print $1 }' "$work/list.routes" |
  sort -u >"$work/calls"

"$qmtool" serve --listen 127.0.0.1:0 --data "$work/QM170.OVL" --quiet >"$work/serve.out" 2>"$work/serve.err" &
serve_pid=$!
pids+=("$serve_pid")
for _ in $(seq 100); do [ -s "$work/serve.out" ] && break; sleep 0.1; done
serve_url=$(sed -n 's/^qmtool serve: listening on \(http:[^ ]*\)\/$/\1/p' "$work/serve.out")
[ -n "$serve_url" ] || { cat "$work/serve.err" >&2; exit 1; }

# Each call's answer as nginx's file, fetched over one connection.
mkdir -p "$work/root/api/v1/lookup"
python3 - "$serve_url" "$work/calls" "$work/root/api/v1/lookup" <<'PY'
import http.client, sys, urllib.parse
url, calls, root = urllib.parse.urlsplit(sys.argv[1]), sys.argv[2], sys.argv[3]
connection = http.client.HTTPConnection(url.hostname, url.port)
for call in open(calls).read().split():
    connection.request("GET", "/api/v1/lookup/" + call)
    reply = connection.getresponse()
    body = reply.read()
    if reply.status != 200:
        sys.exit("http_bench: %s: %d" % (call, reply.status))
    with open(root + "/" + call, "wb") as out:
        out.write(body)
PY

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
  types { }
  default_type application/json;
  client_body_temp_path $work/tmp;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 10000000;
  open_file_cache max=32768 inactive=600s;
  open_file_cache_valid 600s;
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
first_call=$(head -1 "$work/calls")
for _ in $(seq 50); do curl -fsS "http://127.0.0.1:$nginx_port/api/v1/lookup/$first_call" >/dev/null 2>&1 && break; sleep 0.1; done

cat >"$work/random_calls.lua" <<LUA
local calls = {}
for call in io.lines("$work/calls") do calls[#calls + 1] = call end
math.randomseed(os.time() + tonumber(tostring({}):match("0x(%x+)"), 16))
request = function()
  return wrk.format("GET", "/api/v1/lookup/" .. calls[math.random(#calls)])
end
LUA
# Every request a target never asked for before: a call the list lacks, or a completion.
cat >"$work/misses.lua" <<'LUA'
local count = 0
local prefix = ""
setup = function(thread) thread:set("id", tostring(math.random(1, 1000000000))) end
init = function() prefix = id end
request = function()
  count = count + 1
  if count % 2 == 0 then
    return wrk.format("GET", "/api/v1/lookup/QQ" .. prefix .. "X" .. count)
  end
  return wrk.format("GET", "/api/v1/complete?prefix=ZZ" .. prefix .. "X" .. count)
end
LUA

rss_mib() { awk -v key="$2" '$1 == key":" { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# One wrk run; prints "requests/s p99-in-ms".
measure() {
  local url=$1 script=$2 seconds=$3
  wrk -t"$wrk_threads" -c64 -d"${seconds}s" --latency -s "$script" "$url" >"$work/run.wrk"
  awk '/^Requests\/sec/ { rps = $2 }
       $1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
                     p99 = u == "us" ? v / 1000 : u == "s" ? v * 1000 : v }
       END { printf "%.0f %.3f\n", rps, p99 }' "$work/run.wrk"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$(wc -l <"$work/calls") calls of the generated list in random order; wrk -t$wrk_threads -c64 -d${duration}s; $threads threads each"
# Warm-up: serve keeps an answer on its second request, nginx opens its files.
measure "$serve_url" "$work/random_calls.lua" 2 >/dev/null
measure "http://127.0.0.1:$nginx_port" "$work/random_calls.lua" 2 >/dev/null
: >"$work/serve.runs"
: >"$work/nginx.runs"
for run in $(seq "$runs"); do
  read -r serve_rps serve_p99 < <(measure "$serve_url" "$work/random_calls.lua" "$duration")
  read -r nginx_rps nginx_p99 < <(measure "http://127.0.0.1:$nginx_port" "$work/random_calls.lua" "$duration")
  echo "$serve_rps $serve_p99" >>"$work/serve.runs"
  echo "$nginx_rps $nginx_p99" >>"$work/nginx.runs"
  printf 'run %d: qmtool serve %8d req/s p99 %6.3f ms   nginx %8d req/s p99 %6.3f ms   ratio %.2f\n' \
    "$run" "$serve_rps" "$serve_p99" "$nginx_rps" "$nginx_p99" "$(echo "$serve_rps $nginx_rps" | awk '{ print $1 / $2 }')"
done
serve_median=$(cut -d' ' -f1 "$work/serve.runs" | median)
nginx_median=$(cut -d' ' -f1 "$work/nginx.runs" | median)
printf 'median: qmtool serve %.0f req/s p99 %.3f ms, nginx %.0f req/s p99 %.3f ms, ratio %.2f\n' \
  "$serve_median" "$(cut -d' ' -f2 "$work/serve.runs" | median)" \
  "$nginx_median" "$(cut -d' ' -f2 "$work/nginx.runs" | median)" \
  "$(echo "$serve_median $nginx_median" | awk '{ print $1 / $2 }')"
echo "qmtool serve RSS $(rss_mib "$serve_pid" VmRSS) MiB, peak $(rss_mib "$serve_pid" VmHWM) MiB"

sent=0
while [ "$sent" -lt "$misses" ]; do
  wrk -t"$wrk_threads" -c64 -d5s -s "$work/misses.lua" "$serve_url" >"$work/misses.wrk"
  sent=$((sent + $(awk '/requests in/ { print $1 }' "$work/misses.wrk")))
done
echo "after $sent distinct misses: qmtool serve RSS $(rss_mib "$serve_pid" VmRSS) MiB, peak $(rss_mib "$serve_pid" VmHWM) MiB"
read -r serve_rps serve_p99 < <(measure "$serve_url" "$work/random_calls.lua" "$duration")
printf 'random calls after the misses: qmtool serve %d req/s p99 %.3f ms (%.2f of the median before)\n' \
  "$serve_rps" "$serve_p99" "$(echo "$serve_rps $serve_median" | awk '{ print $1 / $2 }')"
