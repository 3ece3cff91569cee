"""Hostile requests against `qmtool serve`: each gets its status, and the server keeps serving.

Usage: hostile_test.py QMTOOL DATA_FILE
"""

import json
import socket
import sys
import time
import unittest
import urllib.request

from serve_harness import Server, exchange, responses, statuses

QMTOOL, DATA_FILE = sys.argv[1], sys.argv[2]

GET_LIST = b"GET /api/v1/list HTTP/1.1\r\nHost: t\r\n\r\n"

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
     b"5\r\nhello\r\n0\r\n\r\n", [413]),
    ("both lengths", b"GET / HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n"
     b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", [400]),
    ("unknown method", b"BREW /api/v1/list HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
     [405]),
    ("absolute-form target", b"GET http://evil.example/ HTTP/1.1\r\nHost: t\r\n"
     b"Connection: close\r\n\r\n", [400]),
    ("garbage", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\r\n\r\n", [400]),
    ("no HTTP version", b"GET /\r\n\r\n", [400]),
    ("pipelined garbage", GET_LIST + GET_LIST + b"NOT HTTP AT ALL\r\n\r\n", [200, 200, 400]),
    ("pipelined good requests", GET_LIST * 3 + b"GET /healthz HTTP/1.1\r\nHost: t\r\n"
     b"Connection: close\r\n\r\n", [200, 200, 200, 200]),
]


class HostileRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(QMTOOL, DATA_FILE, extra=["--max-connections", "8"])

    @classmethod
    def tearDownClass(cls):
        status = cls.server.stop()
        assert status == 0, "qmtool serve ended with %r" % status

    def assertServing(self):
        with urllib.request.urlopen(self.server.url + "/healthz", timeout=5) as reply:
            self.assertEqual(json.load(reply)["status"], "ok")

    def test_each_hostile_request_gets_its_status(self):
        for name, raw, expected in CASES:
            with self.subTest(name):
                reply = exchange(self.server, raw)
                self.assertEqual(statuses(reply), expected, reply[:300])
                for status, headers, body in responses(reply):
                    self.assertEqual(headers["content-type"], "application/json; charset=utf-8")
                    self.assertEqual("error" in json.loads(body), status >= 400)
                self.assertServing()

    def test_half_open_connections(self):
        # A request cut off by the client's end of writing, and a connection that sends
        # nothing and closes: neither is answered as a request, neither stops the server.
        self.assertEqual(statuses(exchange(self.server, b"GET / HTTP/1.1\r\nHo",
                                           shut_write=True)), [400])
        self.assertEqual(exchange(self.server, b"", shut_write=True), b"")
        # A request and then the client's end of writing: answered, then closed.
        self.assertEqual(statuses(exchange(self.server, GET_LIST, shut_write=True)), [200])
        self.assertServing()

    def test_a_slow_client_is_dropped(self):
        with self.server.connect(timeout=20) as sock:
            start = time.monotonic()
            dropped = None
            for byte in b"GET /api/v1/list HTTP/1.1\r\nHost: t\r\n" + b"X" * 40:
                try:
                    sock.sendall(bytes([byte]))
                    sock.settimeout(1.0)
                    if sock.recv(4096) == b"":
                        dropped = time.monotonic() - start
                        break
                except socket.timeout:
                    continue
                except (BrokenPipeError, ConnectionResetError):
                    dropped = time.monotonic() - start
                    break
            self.assertIsNotNone(dropped, "a client sending a byte a second was never dropped")
            self.assertGreater(dropped, 9)
            self.assertLess(dropped, 14)
        self.assertIn("- - 408 0", self.server.log_text_with("- - 408 0"))
        self.assertServing()

    def test_connections_beyond_the_cap_are_refused_and_the_rest_served(self):
        idle = [self.server.connect() for _ in range(8)]
        try:
            time.sleep(0.3)
            reply = exchange(self.server, GET_LIST)
            self.assertEqual(statuses(reply), [503])
            self.assertIn(b"Retry-After: 1", reply)
        finally:
            for sock in idle:
                sock.close()
        time.sleep(0.3)
        self.assertServing()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
