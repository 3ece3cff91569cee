"""Two servers behind nginx as load balancer and shared cache, configured as docs/http.md
shows, each with its own copy of the data file: replaced on both, the list is new through the
proxy within 2 s of the second replacement, and no request fails meanwhile.

Usage: proxy_test.py QMTOOL DATA_FILE DATA_DIR BUILD_DIR
"""

import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from serve_harness import Server

QMTOOL, DATA_FILE = sys.argv[1], sys.argv[2]

NGINX_CONF = """
worker_processes 1;
daemon off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log;
events {{ worker_connections 256; }}
http {{
  access_log off;
  client_body_temp_path {prefix}/body;
  proxy_temp_path {prefix}/proxy;
  fastcgi_temp_path {prefix}/fastcgi;
  uwsgi_temp_path {prefix}/uwsgi;
  scgi_temp_path {prefix}/scgi;
  proxy_cache_path {prefix}/cache keys_zone=qm170:1m max_size=64m;
  upstream qm170 {{
    server 127.0.0.1:{first};
    server 127.0.0.1:{second};
    keepalive 16;
  }}
  server {{
    listen 127.0.0.1:{port};
    location / {{
      proxy_pass http://qm170;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_cache qm170;
      proxy_cache_key $request_uri;
      proxy_cache_revalidate on;
      proxy_cache_lock on;
      proxy_next_upstream error timeout http_503;
      add_header X-Cache-Status $upstream_cache_status;
    }}
  }}
}}
"""


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def answer(connection):
    """The status, the manager of K1ABC and how the proxy's cache answered."""
    connection.request("GET", "/api/v1/lookup/K1ABC")
    reply = connection.getresponse()
    body = reply.read()
    manager = json.loads(body)["calls"][0]["routes"][0]["text"] if reply.status == 200 else None
    return reply.status, manager, reply.getheader("X-Cache-Status")


def manager_of(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        return answer(connection)[1]
    finally:
        connection.close()


class Nginx:
    def __init__(self, upstream_ports):
        self.prefix = tempfile.mkdtemp(prefix="qm170-nginx-")
        # The workers run as nobody when the test is root; they write the cache.
        os.chmod(self.prefix, 0o777)
        self.port = free_port()
        conf = os.path.join(self.prefix, "nginx.conf")
        with open(conf, "w") as out:
            out.write(NGINX_CONF.format(prefix=self.prefix, first=upstream_ports[0],
                                        second=upstream_ports[1], port=self.port))
        self.process = subprocess.Popen(
            ["nginx", "-p", self.prefix, "-c", conf, "-e", os.path.join(self.prefix, "error.log")],
            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise RuntimeError("nginx did not start")
                time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        shutil.rmtree(self.prefix, ignore_errors=True)


class BehindAProxy(unittest.TestCase):
    def test_two_servers_replaced_one_after_the_other(self):
        work = tempfile.mkdtemp(prefix="qm170-lists-")
        lists = {}
        for manager in ("W2AAA", "W2BBB"):
            lists[manager] = os.path.join(work, manager + ".routes")
            with open(lists[manager], "w") as out:
                out.write("date 170 = 15 DEC 26\nK1ABC    via %s\n" % manager)
        servers = [Server(QMTOOL, DATA_FILE), Server(QMTOOL, DATA_FILE)]
        nginx = None
        try:
            for server in servers:
                server.replace_data_file(lists["W2AAA"])
            for server in servers:
                deadline = time.monotonic() + 10
                while manager_of(server.port) != "W2AAA" and time.monotonic() < deadline:
                    time.sleep(0.05)
            nginx = Nginx([server.port for server in servers])
            self.assertEqual(manager_of(nginx.port), "W2AAA")

            seen, stop = [], threading.Event()

            def load():
                connection = http.client.HTTPConnection("127.0.0.1", nginx.port, timeout=10)
                while not stop.is_set():
                    asked = time.monotonic()
                    try:
                        seen.append((asked, *answer(connection)))
                    except (OSError, http.client.HTTPException) as error:
                        seen.append((asked, repr(error), None, None))
                        connection = http.client.HTTPConnection("127.0.0.1", nginx.port,
                                                                timeout=10)
                connection.close()

            threads = [threading.Thread(target=load) for _ in range(4)]
            for thread in threads:
                thread.start()
            try:
                time.sleep(0.5)
                servers[0].replace_data_file(lists["W2BBB"])
                time.sleep(1)
                servers[1].replace_data_file(lists["W2BBB"])
                # From when both servers answer with the new list, as a busy machine may take
                # longer for it than an idle one; what is tested is the proxy's cache after it.
                deadline = time.monotonic() + 30
                while (any(manager_of(server.port) != "W2BBB" for server in servers) and
                       time.monotonic() < deadline):
                    time.sleep(0.05)
                second = time.monotonic()
                time.sleep(3)
            finally:
                stop.set()
                for thread in threads:
                    thread.join()
            failed = [entry for entry in seen if entry[1] != 200]
            self.assertEqual(failed, [], "every request through the proxy is answered")
            late = [entry for entry in seen if entry[0] > second + 2]
            self.assertGreater(len(late), 10)
            self.assertEqual([entry for entry in late if entry[2] != "W2BBB"], [],
                             "old answers 2 s after the second replacement")
            self.assertIn("W2AAA", [entry[2] for entry in seen if entry[0] < second])
            # The shared cache keeps answers, and asks the servers again by ETag.
            cache = [entry[3] for entry in seen]
            self.assertGreater(cache.count("HIT"), len(seen) // 2)
            self.assertIn("REVALIDATED", cache)
        finally:
            if nginx:
                nginx.stop()
            for server in servers:
                server.stop()
            shutil.rmtree(work)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
