"""Hostile requests against `qmtool serve`: each gets its status, and the server keeps serving.

Usage: hostile_test.py QMTOOL DATA_FILE
"""

import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
from email.utils import parsedate_to_datetime

from serve_harness import Server, exchange, responses, status_of, statuses

QMTOOL, DATA_FILE = sys.argv[1], sys.argv[2]

GET_LIST = b"GET /api/v1/list HTTP/1.1\r\nHost: t\r\n\r\n"
# A request hidden in what a request with a body it cannot read sends: answered only when the
# server took the body for the next request.
SMUGGLED = b"GET /api/v1/lookup/9M2TZ HTTP/1.1\r\nHost: t\r\n\r\n"


def with_transfer_encoding(codings, more=b""):
    return (b"GET /healthz HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: " + codings + b"\r\n" +
            more + b"\r\n" + SMUGGLED)

# What each hostile request gets: the statuses of the responses on its connection.
CASES = [
    ("path traversal", b"GET /../../etc/passwd HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
     [404]),
    ("encoded traversal to a text", b"GET /api/v1/text/..%2F..%2Fetc%2Fpasswd HTTP/1.1\r\n"
     b"Host: t\r\nConnection: close\r\n\r\n", [404]),
    ("the data file by name", b"GET /QM170.OVL HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
     [404]),
    ("overlong URI", b"GET /api/v1/lookup/" + b"A" * 9000 + b" HTTP/1.1\r\nHost: t\r\n\r\n",
     [414]),
    ("URI beyond every buffer", b"GET /" + b"A" * 40000 + b" HTTP/1.1\r\nHost: t\r\n\r\n", [414]),
    ("NUL in the request line", b"GET /api/v1/lookup/K1\x00ABC HTTP/1.1\r\nHost: t\r\n\r\n", [400]),
    ("percent-encoded NUL", b"GET /api/v1/lookup/K1%00ABC HTTP/1.1\r\nHost: t\r\n"
     b"Connection: close\r\n\r\n", [400]),
    ("invalid UTF-8", b"GET /api/v1/lookup/%C3%28 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
     [400]),
    ("raw bytes over 127", b"GET /api/v1/lookup/\xff\xfe HTTP/1.1\r\nHost: t\r\n\r\n", [400]),
    ("header flood", b"GET / HTTP/1.1\r\nHost: t\r\n" +
     b"".join(b"X-%d: y\r\n" % i for i in range(200)) + b"\r\n", [431]),
    ("one long header", b"GET / HTTP/1.1\r\nHost: t\r\nX-Long: " + b"y" * 9000 + b"\r\n\r\n",
     [431]),
    ("headers beyond every buffer", b"GET / HTTP/1.1\r\nHost: t\r\nX-Long: " + b"y" * 40000 +
     b"\r\n\r\n", [431]),
    ("a body", b"POST /api/v1/list HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\nhello", [413]),
    ("a chunked body", b"GET / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
     b"5\r\nhello\r\n0\r\n\r\n" + SMUGGLED, [413]),
    ("both lengths", b"GET / HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n"
     b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", [400]),
    # Transfer codings other than chunked are not understood: where such a body ends is
    # unknown, so the connection is closed instead of reading it as the next request.
    ("Transfer-Encoding: gzip", with_transfer_encoding(b"gzip"), [501]),
    ("Transfer-Encoding: identity", with_transfer_encoding(b"identity"), [501]),
    ("Transfer-Encoding: xchunked", with_transfer_encoding(b"xchunked"), [501]),
    ("Transfer-Encoding: chunked, gzip", with_transfer_encoding(b"chunked, gzip"), [501]),
    ("Transfer-Encoding: gzip, chunked", with_transfer_encoding(b"gzip, chunked"), [501]),
    ("Transfer-Encoding in two fields", with_transfer_encoding(b"gzip",
                                                               b"Transfer-Encoding: chunked\r\n"),
     [501]),
    ("Transfer-Encoding with Content-Length: 0",
     with_transfer_encoding(b"gzip", b"Content-Length: 0\r\n"), [400]),
    ("Content-Length: 0 with Transfer-Encoding",
     b"GET /healthz HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\nTransfer-Encoding: gzip\r\n"
     b"\r\n" + SMUGGLED, [400]),
    ("chunked with Content-Length: 0",
     with_transfer_encoding(b"chunked", b"Content-Length: 0\r\n"), [400]),
    ("unknown method", b"BREW /api/v1/list HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
     [405]),
    # As a proxy sends it: the host named is this server, whichever it is.
    ("absolute-form target", b"GET http://evil.example/healthz HTTP/1.1\r\nHost: t\r\n"
     b"Connection: close\r\n\r\n", [200]),
    ("absolute-form with a query", b"GET HTTPS://t/api/v1/lookup?call=9M2TZ HTTP/1.1\r\n"
     b"Host: t\r\nConnection: close\r\n\r\n", [200]),
    ("absolute-form of another scheme", b"GET ftp://t/healthz HTTP/1.1\r\nHost: t\r\n"
     b"Connection: close\r\n\r\n", [400]),
    ("HTTP/1.1 without Host", b"GET /healthz HTTP/1.1\r\n\r\n" + GET_LIST, [400]),
    ("two Host lines", b"GET /healthz HTTP/1.1\r\nHost: t\r\nHost: u\r\n\r\n" + GET_LIST,
     [400]),
    ("HTTP/1.0 without Host", b"GET /healthz HTTP/1.0\r\n\r\n", [200]),
    ("garbage", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\r\n\r\n", [400]),
    ("no HTTP version", b"GET /\r\n\r\n", [400]),
    ("pipelined garbage", GET_LIST + GET_LIST + b"NOT HTTP AT ALL\r\n\r\n", [200, 200, 400]),
    ("pipelined good requests", GET_LIST * 3 + b"GET /healthz HTTP/1.1\r\nHost: t\r\n"
     b"Connection: close\r\n\r\n", [200, 200, 200, 200]),
]


HUNDRED_CALLS = "/api/v1/lookup?" + "&".join(["call=9M2TZ"] * 100)


def lookups(server, count):
    """Looks a call up `count` times on one connection; returns what went wrong."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    failures = []
    try:
        for _ in range(count):
            connection.request("GET", "/api/v1/lookup/9M2TZ")
            reply = connection.getresponse()
            reply.read()
            if reply.status != 200:
                failures.append(reply.status)
    except (OSError, http.client.HTTPException) as error:
        failures.append(repr(error))
    finally:
        connection.close()
    return failures


def lookup(server, call, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    try:
        connection.request("GET", "/api/v1/lookup/" + call, headers=headers or {})
        reply = connection.getresponse()
        return reply.status, {k.lower(): v for k, v in reply.getheaders()}, reply.read()
    finally:
        connection.close()


def later_than_its_date(headers):
    """Whether an answer lacks its Date, or says it was modified after it."""
    if "date" not in headers:
        return True
    return ("last-modified" in headers and
            parsedate_to_datetime(headers["last-modified"]) > parsedate_to_datetime(headers["date"]))


class ServerTest(unittest.TestCase):
    """Each test has a server of its own: the connections a test leaves are counted by the
    server until it has seen them close, which on a busy machine can outlast the test."""

    EXTRA = ()

    def setUp(self):
        self.server = Server(QMTOOL, DATA_FILE, extra=list(self.EXTRA))

    def tearDown(self):
        status = self.server.stop()
        self.assertEqual(status, 0, "qmtool serve ended with %r" % status)

    def assertServing(self):
        with urllib.request.urlopen(self.server.url + "/healthz", timeout=5) as reply:
            self.assertEqual(json.load(reply)["status"], "ok")


class HostileRequests(ServerTest):
    def test_each_hostile_request_gets_its_status(self):
        for name, raw, expected in CASES:
            with self.subTest(name):
                reply = exchange(self.server, raw)
                self.assertEqual(statuses(reply), expected, reply[:300])
                for status, headers, body in responses(reply):
                    self.assertEqual(headers["content-type"], "application/json; charset=utf-8")
                    self.assertIn("date", headers)
                    self.assertEqual("error" in json.loads(body), status >= 400)
                self.assertServing()

    def test_conditions_over_several_lines_are_one_list(self):
        # If-None-Match given on several lines is one list, as a proxy may pass it on.
        tag = lookup(self.server, "9M2TZ")[1]["etag"]
        for name, lines, expected in [
                ("split If-None-Match", [("If-None-Match", '"other"'), ("If-None-Match", tag)],
                 304),
                ("an If-None-Match list", [("If-None-Match", '"other", ' + tag)], 304),
                ("neither tag", [("If-None-Match", '"other"'), ("If-None-Match", '"more"')],
                 200)]:
            with self.subTest(name):
                raw = b"GET /api/v1/lookup/9M2TZ HTTP/1.1\r\nHost: t\r\n" + b"".join(
                    b"%s: %s\r\n" % (n.encode(), v.encode()) for n, v in lines) + \
                    b"Connection: close\r\n\r\n"
                self.assertEqual(statuses(exchange(self.server, raw)), [expected])

    def test_half_open_connections(self):
        # A request cut off by the client's end of writing, and a connection that sends
        # nothing and closes: neither is answered as a request, neither stops the server.
        self.assertEqual(statuses(exchange(self.server, b"GET / HTTP/1.1\r\nHo",
                                           shut_write=True)), [400])
        self.assertEqual(exchange(self.server, b"", shut_write=True), b"")
        # A request and then the client's end of writing: answered, then closed.
        self.assertEqual(statuses(exchange(self.server, GET_LIST, shut_write=True)), [200])
        self.assertServing()

    def test_requests_out_of_time(self):
        # Each case waits out the request time (10 s), so they run at once.
        full = len(urllib.request.urlopen(self.server.url + HUNDRED_CALLS, timeout=5).read())
        results = {}
        cases = {
            "a client sending a byte a second": self.byte_a_second,
            "part of a request, then nothing": self.part_then_nothing,
            "a client that does not read its answers": lambda: self.not_reading(full),
        }
        threads = [threading.Thread(target=lambda n=n, f=f: results.__setitem__(n, f()))
                   for n, f in cases.items()]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for name in cases:
            with self.subTest(name):
                failure = results.get(name)
                self.assertIsNone(failure, failure)
        self.assertServing()

    def byte_a_second(self):
        with self.server.connect(timeout=20) as sock:
            start = time.monotonic()
            reply = b""
            for byte in b"GET /api/v1/list HTTP/1.1\r\nHost: t\r\n" + b"X" * 40:
                try:
                    sock.sendall(bytes([byte]))
                    sock.settimeout(1.0)
                    chunk = sock.recv(4096)
                    reply += chunk
                    if chunk == b"" or b"\r\n\r\n" in reply:
                        break
                except socket.timeout:
                    continue
                except (BrokenPipeError, ConnectionResetError):
                    break
            dropped = time.monotonic() - start
            if statuses(reply) != [408]:
                return "a client sending a byte a second got %r after %.1f s" % (reply, dropped)
            if not 9 < dropped < 14:
                return "a client sending a byte a second was answered after %.1f s" % dropped
        return self.logged(b"- - 408 ", reply)

    def part_then_nothing(self):
        reply = exchange(self.server, b"GET /api/v1/list HTTP/1.1\r\nHo", timeout=15)
        if statuses(reply) != [408]:
            return "part of a request got %r" % reply
        return self.logged(b"- - 408 ", reply)

    # A client that asks for much and reads nothing: the answer it does not take in time is
    # logged with the bytes that went out, not with its full length.
    def not_reading(self, full):
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(20)
        try:
            sock.connect(("127.0.0.1", self.server.port))
            sock.sendall(b"GET %s HTTP/1.1\r\nHost: t\r\n\r\n" % HUNDRED_CALLS.encode() * 80)
            # The log shows the start of so long a target.
            logged = "GET " + HUNDRED_CALLS[:100]
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                sent = [int(line.split()[3]) for line in self.server.log_text().splitlines()
                        if line.startswith(logged) and line.split()[2] == "200"]
                if any(bytes_sent < full for bytes_sent in sent):
                    return None
                time.sleep(0.2)
            return "no answer logged as cut short: %r, each %d bytes" % (sent, full)
        finally:
            sock.close()

    def logged(self, line_start, reply):
        body = responses(reply)[0][2]
        line = line_start.decode() + str(len(body))
        if line not in self.server.log_text_with(line):
            return "the log lacks %r" % line
        return None


class ConnectionCap(ServerTest):
    """The one server with a low cap, so that the others' connections that the client has
    closed and the server has not yet seen close never meet a cap."""

    EXTRA = ("--max-connections", "8")

    def test_connections_beyond_the_cap_are_refused_and_the_rest_served(self):
        # The server takes connections in the order they came, so the ninth is taken once the
        # eight before it are counted.
        idle = [self.server.connect() for _ in range(8)]
        try:
            reply = exchange(self.server, GET_LIST)
            self.assertEqual(statuses(reply), [503])
            self.assertIn(b"Retry-After: 1", reply)
            self.assertIn("date", responses(reply)[0][1])
        finally:
            for sock in idle:
                sock.close()
        # Served again once the server has seen the idle connections close: until then its
        # own count refuses, however long a busy machine makes it take.
        deadline = time.monotonic() + 30
        while status_of(self.server.url + "/healthz") != 200 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertServing()


class AdversarialRuns(unittest.TestCase):
    """Runs against a server, or a reader, in a hostile environment rather than hostile requests.
    Each case returns None, or what went wrong."""


    def log_without_reader(self):
        # The server's standard error is a pipe whose reader went away: its log lines cannot
        # be written, and it goes on serving.
        reader, writer = os.pipe()
        server = Server(QMTOOL, DATA_FILE, stderr=writer)
        os.close(writer)
        os.close(reader)
        answered = [status_of(server.url + "/api/v1/lookup/9M2TZ") for _ in range(20)]
        status = server.stop()
        if answered != [200] * 20:
            return "answers with the log's reader gone: %r" % answered
        if status != 0:
            return "the server ended with %r" % status
        return None

    def log_pipe_full(self):
        # The server's standard error is a pipe that nobody reads (`2>&1 | less` left alone):
        # it fills after a few thousand lines, and every request is still answered; once the
        # pipe is read again, the log says how many lines it lost.
        reader, writer = os.pipe()
        server = Server(QMTOOL, DATA_FILE, stderr=writer)
        os.close(writer)
        drained = []
        drain = threading.Thread(target=lambda: drained.extend(iter(
            lambda: os.read(reader, 65536), b"")))
        try:
            failures = []
            threads = [threading.Thread(target=lambda: failures.extend(
                lookups(server, 2500))) for _ in range(4)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            if failures:
                return "with the log's pipe full: %r" % failures[:3]
            health = status_of(server.url + "/healthz")
            if health != 200:
                return "/healthz from a new client with the log's pipe full: %r" % health
            drain.start()
            deadline = time.monotonic() + 30
            while b"log lines could not be written" not in b"".join(drained) and \
                    time.monotonic() < deadline:
                status_of(server.url + "/healthz")
                time.sleep(0.1)
            if b"log lines could not be written" not in b"".join(drained):
                return "no count of the lost lines once the pipe was read"
        finally:
            status = server.stop()
            if drain.is_alive():
                drain.join()
            os.close(reader)
        return None if status == 0 else "the server ended with %r" % status

    def log_pipe_full_at_the_stop(self):
        # SIGTERM while the log's pipe is full and its thread waits on it: the server ends.
        reader, writer = os.pipe()
        server = Server(QMTOOL, DATA_FILE, stderr=writer)
        os.close(writer)
        try:
            failures = lookups(server, 3000)
        finally:
            status = server.stop()
            os.close(reader)
        if failures:
            return "with the log's pipe full: %r" % failures[:3]
        return None if status == 0 else "the server ended with %r" % status

    def hang_up_at_once(self):
        # SIGHUP just after the server says it listens, as a service manager that reloads
        # right after the start sends it: the list is read again and the server still answers.
        for _ in range(10):
            server = Server(QMTOOL, DATA_FILE)
            server.process.send_signal(signal.SIGHUP)
            health = status_of(server.url + "/healthz")
            status = server.stop()
            if (health, status) != (200, 0):
                return "after SIGHUP at once: /healthz %r, exit status %r" % (health, status)
        return None

    def hang_ups_then_a_restart_on_another_list(self):
        # 60 SIGHUPs in a few seconds, each a version put in service again, then the server
        # started again on another list: no answer dates itself after its Date, and a client
        # holding the first list's Last-Modified is not told that the other list is the same.
        work = tempfile.mkdtemp(prefix="qm170-lists-")
        try:
            lists = {}
            for manager in ("W2AAA", "W2BBB"):
                source = os.path.join(work, manager + ".routes")
                with open(source, "w") as out:
                    out.write("date 170 = 15 DEC 26\nK1ABC    via %s\n" % manager)
                lists[manager] = os.path.join(work, manager + ".OVL")
                subprocess.run([QMTOOL, "build", source, "-o", lists[manager], "-q"], check=True)
            with Server(QMTOOL, lists["W2AAA"]) as server:
                for hang_ups in range(1, 61):
                    server.process.send_signal(signal.SIGHUP)
                    deadline = time.monotonic() + 10
                    while server.log_text().count(", read again\n") < hang_ups and \
                            time.monotonic() < deadline:
                        time.sleep(0.01)
                    status, headers, _ = lookup(server, "K1ABC")
                    if later_than_its_date(headers):
                        return "after SIGHUPs: %r" % headers
                held = headers
            with Server(QMTOOL, lists["W2BBB"]) as server:
                for condition in ({"If-Modified-Since": held["last-modified"]},
                                  {"If-None-Match": held["etag"]}):
                    status, headers, body = lookup(server, "K1ABC", condition)
                    if status != 200 or b"W2BBB" not in body:
                        return "the other list, asked with %r: %d" % (condition, status)
                    if later_than_its_date(headers):
                        return "after the restart: %r" % headers
            return None
        finally:
            shutil.rmtree(work)

    def reader_output_without_reader(self):
        # `qmtool lookup ... | head -c 10` once head has gone: a failed write, said in one
        # line, with the readers' status for an error (2) or 1 for the other commands.
        failures = []
        for arguments, expected in [
                (["lookup", "--data", DATA_FILE, "9M2TZ"], 2),
                (["lookup", "--data", DATA_FILE, "--json", "9M2TZ", "3D2QX"], 2),
                (["managed-by", "--data", DATA_FILE, "W5QRM"], 2),
                (["find", "--data", DATA_FILE, "9M*"], 2),
                (["dump", DATA_FILE], 1),
                (["generate"], 1)]:
            reader, writer = os.pipe()
            os.close(reader)
            run = subprocess.run([QMTOOL, *arguments], stdout=writer, stderr=subprocess.PIPE,
                                 text=True, timeout=60)
            os.close(writer)
            if (run.returncode, run.stderr) != (
                    expected, "qmtool: cannot write standard output: Broken pipe\n"):
                failures.append("%s: %r, %r" % (" ".join(arguments[:1]), run.returncode,
                                                run.stderr))
        return "; ".join(failures) or None

    def test_each_adversarial_run(self):
        for name, case in [("SIGPIPE on the log", self.log_without_reader),
                           ("the log's pipe full", self.log_pipe_full),
                           ("the log's pipe full at the stop", self.log_pipe_full_at_the_stop),
                           ("SIGHUP at once after the start", self.hang_up_at_once),
                           ("60 SIGHUPs, then a restart on another list",
                            self.hang_ups_then_a_restart_on_another_list),
                           ("SIGPIPE on a reader's standard output",
                            self.reader_output_without_reader)]:
            with self.subTest(name):
                failure = case()
                self.assertIsNone(failure, failure)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
