"""`qmtool serve` as a process: over the wire, replaced lists, the log and the signals.

Usage: serve_test.py QMTOOL DATA_FILE
"""

import email.utils
import http.client
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from serve_harness import Server, responses

QMTOOL, DATA_FILE = sys.argv[1], sys.argv[2]


def get(server, path, method="GET", headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    connection.request(method, path, headers=headers or {})
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, {k.lower(): v for k, v in reply.getheaders()}, body


def list_file(directory, name, manager):
    path = os.path.join(directory, name)
    with open(path, "w") as out:
        out.write("date 170 = 15 DEC 26\nK1ABC    via %s\n" % manager)
    return path


class OverTheWire(unittest.TestCase):
    def test_headers_head_and_the_log(self):
        with Server(QMTOOL, DATA_FILE) as server:
            status, headers, body = get(server, "/api/v1/lookup/9M2TZ")
            self.assertEqual(status, 200)
            self.assertEqual(headers["content-type"], "application/json; charset=utf-8")
            self.assertEqual(int(headers["content-length"]), len(body))
            self.assertEqual(json.loads(body)["calls"][0]["call"], "9M2TZ")
            for name in ("etag", "last-modified", "cache-control"):
                self.assertIn(name, headers)
            self.assertEqual(headers["access-control-allow-origin"], "*")
            self.assertEqual(headers["x-content-type-options"], "nosniff")

            status, head_headers, head_body = get(server, "/api/v1/lookup/9M2TZ", "HEAD")
            self.assertEqual((status, head_body), (200, b""))
            self.assertEqual(head_headers["content-length"], headers["content-length"])
            self.assertEqual(head_headers["etag"], headers["etag"])

            status, _, body = get(server, "/api/v1/lookup/9M2TZ",
                                  headers={"If-None-Match": headers["etag"]})
            self.assertEqual((status, body), (304, b""))
            # A version put in service after the second the server started in is 304 to its
            # own date; the first may share that second with another server's version.
            while email.utils.parsedate_to_datetime(get(server, "/healthz")[1]["date"]) <= \
                    email.utils.parsedate_to_datetime(headers["last-modified"]):
                time.sleep(0.1)
            server.process.send_signal(signal.SIGHUP)
            server.log_text_with(", read again")
            _, reread, _ = get(server, "/api/v1/lookup/9M2TZ")
            self.assertLessEqual(email.utils.parsedate_to_datetime(reread["last-modified"]),
                                 email.utils.parsedate_to_datetime(reread["date"]))
            for since, expected in ((reread["last-modified"], 304),
                                    (email.utils.formatdate(time.time() + 3600, usegmt=True),
                                     200)):
                status, _, _ = get(server, "/api/v1/lookup/9M2TZ",
                                   headers={"If-Modified-Since": since})
                self.assertEqual(status, expected, since)

            status, headers, body = get(server, "/api/v1/lookup/9M2TZ", "POST")
            self.assertEqual((status, headers["allow"]), (405, "GET, HEAD"))

            status, headers, _ = get(server, "/")
            self.assertIn("default-src 'none'", headers["content-security-policy"])

            # A request is logged once its answer is written, which the client may see first.
            deadline = time.monotonic() + 5
            while "GET / " not in server.log_text() and time.monotonic() < deadline:
                time.sleep(0.05)
            log = server.log_text()
            # method, target, status, body bytes, microseconds
            for line in ("GET /api/v1/lookup/9M2TZ 200 %s " % head_headers["content-length"],
                         "HEAD /api/v1/lookup/9M2TZ 200 0 ", "GET /api/v1/lookup/9M2TZ 304 0 ",
                         "GET / 200 %s " % len(get(server, "/")[2])):
                self.assertRegex(log, "(?m)^" + re.escape(line) + r"\d+$")
            self.assertRegex(log, r"(?m)^POST /api/v1/lookup/9M2TZ 405 \d+ \d+$")

    def test_quiet_logs_no_requests(self):
        with Server(QMTOOL, DATA_FILE, extra=["--quiet"]) as server:
            self.assertEqual(get(server, "/healthz")[0], 200)
            time.sleep(0.2)
            self.assertNotIn("/healthz", server.log_text())

    def test_the_list_replaced_under_load_fails_no_request(self):
        directory = tempfile.mkdtemp(prefix="qm170-lists-")
        lists = [list_file(directory, "a.routes", "W2AAA"), list_file(directory, "b.routes", "W2BBB")]
        with Server(QMTOOL, DATA_FILE) as server:
            server.replace_data_file(lists[0])
            failures = []
            answered = [0]
            stop = threading.Event()

            def load():
                connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
                while not stop.is_set():
                    try:
                        connection.request("GET", "/api/v1/lookup/K1ABC")
                        reply = connection.getresponse()
                        body = reply.read()
                        if reply.status not in (200, 404):
                            failures.append((reply.status, body))
                        answered[0] += 1
                    except (OSError, http.client.HTTPException) as error:
                        failures.append(repr(error))
                        connection = http.client.HTTPConnection("127.0.0.1", server.port,
                                                                timeout=10)
                connection.close()

            threads = [threading.Thread(target=load) for _ in range(4)]
            for thread in threads:
                thread.start()
            try:
                for round in range(6):
                    manager = ["W2AAA", "W2BBB"][round % 2]
                    server.replace_data_file(lists[round % 2])
                    deadline = time.monotonic() + 5
                    seen = None
                    while time.monotonic() < deadline:
                        _, _, body = get(server, "/api/v1/lookup/K1ABC")
                        routes = json.loads(body)["calls"][0]["routes"]
                        seen = routes[0]["text"] if routes else None
                        if seen == manager:
                            break
                        time.sleep(0.05)
                    self.assertEqual(seen, manager, "the new list was never served")
            finally:
                stop.set()
                for thread in threads:
                    thread.join()
            self.assertEqual(failures, [])
            self.assertGreater(answered[0], 100)

            # A replacement that does not load leaves the last list in service, and says why.
            broken = os.path.join(server.directory, "broken")
            with open(broken, "w") as out:
                out.write("not a data file")
            os.rename(broken, server.data_file)
            time.sleep(2.5)
            _, _, body = get(server, "/api/v1/lookup/K1ABC")
            self.assertEqual(json.loads(body)["calls"][0]["routes"][0]["text"], "W2BBB")
            self.assertIn("stays in service", server.log_text_with("stays in service"))

    def test_a_version_switch_mid_request_keeps_each_answer_whole_and_of_one_version(self):
        directory = tempfile.mkdtemp(prefix="qm170-lists-")
        calls = ["K%dABC" % number for number in range(1, 31)]
        lists = []
        for manager in ("W2AAA", "W2BBB"):
            path = os.path.join(directory, manager + ".routes")
            with open(path, "w") as out:
                out.write("date 170 = 15 DEC 26\n" +
                          "".join("%-8s via %s\n" % (call, manager) for call in calls))
            lists.append((manager, path))
        with Server(QMTOOL, DATA_FILE, extra=["--quiet"]) as server:
            server.replace_data_file(lists[0][1])
            deadline = time.monotonic() + 10
            while b"W2AAA" not in get(server, "/api/v1/lookup/K1ABC")[2]:
                self.assertLess(time.monotonic(), deadline, "the first list was never served")
                time.sleep(0.05)
            failures, seen, stop = [], [], threading.Event()

            def load(number):
                # Requests sent several at once, one of them split with a pause, so that a
                # switch finds them read, being answered and half sent.
                sock = server.connect(timeout=10)
                rounds = 0
                try:
                    while not stop.is_set():
                        batch = [calls[(number + rounds + i) % len(calls)] for i in range(8)]
                        raw = b"".join(b"GET /api/v1/lookup/%s HTTP/1.1\r\nHost: t\r\n\r\n" %
                                       call.encode() for call in batch)
                        sock.sendall(raw[:len(raw) // 2 + 3])
                        time.sleep(0.001)
                        sock.sendall(raw[len(raw) // 2 + 3:])
                        reply = b""
                        while len(responses(reply)) < len(batch) or not reply.endswith(b"}\n"):
                            chunk = sock.recv(65536)
                            if not chunk:
                                raise AssertionError("closed mid-answer")
                            reply += chunk
                        answers = responses(reply)
                        if len(answers) != len(batch):
                            failures.append(("answers", len(answers), reply))
                        for call, (status, headers, body) in zip(batch, answers):
                            seen.append((call, status, headers.get("etag"),
                                         headers.get("last-modified"), body))
                        rounds += 1
                except (OSError, AssertionError) as error:
                    failures.append(repr(error))
                finally:
                    sock.close()

            threads = [threading.Thread(target=load, args=(n,)) for n in range(4)]
            for thread in threads:
                thread.start()
            try:
                for round in range(1, 7):
                    manager, path = lists[round % 2]
                    server.replace_data_file(path)
                    deadline = time.monotonic() + 10
                    while time.monotonic() < deadline:
                        if manager.encode() in get(server, "/api/v1/lookup/K1ABC")[2]:
                            break
                        time.sleep(0.05)
            finally:
                stop.set()
                for thread in threads:
                    thread.join()
            self.assertEqual(failures, [])
            versions = {}
            for call, status, etag, modified, body in seen:
                self.assertEqual(status, 200)
                document = json.loads(body)
                self.assertEqual(document["calls"][0]["call"], call)
                managers = [route["text"] for route in document["calls"][0]["routes"]]
                self.assertEqual(len(managers), 1)
                # Each version's answer to a call is one and the same, whole; a version is told
                # by its validators (the same list again has the same ETag, but not the same
                # Last-Modified).
                versions.setdefault((etag, modified), {}).setdefault(call, set()).add(
                    (managers[0], body))
            self.assertGreaterEqual(len(versions), 4, "the versions switched under load")
            for version, answers in versions.items():
                self.assertEqual(len({manager for kinds in answers.values()
                                      for manager, _ in kinds}), 1, version)
                for call, kinds in answers.items():
                    self.assertEqual(len(kinds), 1, (version, call))

    def test_signals_end_it_cleanly(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal_number):
                server = Server(QMTOOL, DATA_FILE)
                idle = server.connect()
                self.assertEqual(get(server, "/healthz")[0], 200)
                server.process.send_signal(signal_number)
                self.assertEqual(server.process.wait(timeout=10), 0)
                self.assertEqual(idle.recv(10), b"", "an idle connection is closed")
                idle.close()
                with self.assertRaises(OSError):
                    server.connect(timeout=1).close()
                server.stop()

    def test_a_data_file_that_does_not_load_or_an_address_in_use_is_an_error(self):
        with tempfile.NamedTemporaryFile() as not_data:
            not_data.write(b"not a data file")
            not_data.flush()
            with self.assertRaises(RuntimeError):
                Server(QMTOOL, not_data.name)
        with Server(QMTOOL, DATA_FILE) as server:
            result = subprocess.run([QMTOOL, "serve", "--listen", "127.0.0.1:%d" % server.port,
                                     "--data", DATA_FILE], capture_output=True, text=True,
                                    timeout=10)
            self.assertEqual(result.returncode, 2)
            self.assertIn("cannot listen", result.stderr)
        result = subprocess.run([QMTOOL, "serve", "--listen", "localhost", "--data", DATA_FILE],
                                capture_output=True, text=True, timeout=10)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
