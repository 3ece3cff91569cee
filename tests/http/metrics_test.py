"""What a sysop sees of `qmtool serve`: /metrics read by a Prometheus text-format parser, each
figure moving as requests are made and versions come.

Usage: metrics_test.py QMTOOL DATA_FILE
"""

import http.client
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

from prometheus_client.parser import text_string_to_metric_families

from serve_harness import Server

QMTOOL, DATA_FILE = sys.argv[1], sys.argv[2]
PATIENCE = 10


def get(server, path, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    connection.request("GET", path, headers=headers or {})
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, {k.lower(): v for k, v in reply.getheaders()}, body


def scrape(server):
    """The samples of /metrics by name and labels, as the parser reads them."""
    status, headers, body = get(server, "/metrics")
    assert status == 200, status
    assert headers["content-type"].startswith("text/plain; version=0.0.4"), headers
    samples = {}
    for family in text_string_to_metric_families(body.decode()):
        for sample in family.samples:
            samples[(sample.name, tuple(sorted(sample.labels.items())))] = sample.value
    return samples


def value(samples, name, **labels):
    return samples[(name, tuple(sorted(labels.items())))]


def moved(before, after, name, **labels):
    return value(after, name, **labels) - value(before, name, **labels)


class Metrics(unittest.TestCase):
    def test_each_counter_moves_as_requests_are_made(self):
        reader, writer = os.pipe()
        # Standard error is a pipe that nobody reads: once it is full, log lines are lost.
        server = Server(QMTOOL, DATA_FILE, stderr=writer)
        os.close(writer)
        try:
            before = scrape(server)
            self.assertEqual(value(before, "qm170_list_info", issue="170", date="15 DEC 26",
                                   source="installed", status="ok",
                                   etag=get(server, "/api/v1/list")[1]["etag"].strip('"')), 1)
            before = scrape(server)
            # Three of one key's lookup: prepared by the version at the first, found at the others.
            for _ in range(3):
                self.assertEqual(get(server, "/api/v1/lookup/9M2TZ")[0], 200)
            self.assertEqual(get(server, "/api/v1/lookup/NOSUCH")[0], 404)
            etag = get(server, "/api/v1/lookup/9M2TZ")[1]["etag"]
            self.assertEqual(get(server, "/api/v1/lookup/9M2TZ", {"If-None-Match": etag})[0],
                             304)
            idle = [server.connect() for _ in range(3)]
            after = scrape(server)
            # The scrape before is counted as its answer began to be written.
            self.assertEqual(moved(before, after, "qm170_requests_total"), 7)
            self.assertEqual(moved(before, after, "qm170_responses_total", status="200"), 5)
            self.assertEqual(moved(before, after, "qm170_responses_total", status="404"), 1)
            self.assertEqual(moved(before, after, "qm170_responses_total", status="304"), 1)
            self.assertEqual(moved(before, after, "qm170_cache_hits_total"), 4)
            self.assertEqual(moved(before, after, "qm170_cache_misses_total"), 2)
            self.assertGreater(moved(before, after, "qm170_sent_bytes_total"), 5 * 1000)
            self.assertGreaterEqual(value(after, "qm170_connections_open"), 4)
            # Nothing waits for a client that does not read: no answer held, none closed.
            self.assertEqual(value(after, "qm170_queued_answer_bytes"), 0)
            self.assertEqual(value(after, "qm170_slow_clients_closed_total"), 0)
            for sock in idle:
                sock.close()

            # A version refused, then one taken.
            broken = server.data_file + ".new"
            with open(broken, "w") as out:
                out.write("no data file")
            os.rename(broken, server.data_file)
            deadline = time.monotonic() + PATIENCE
            while moved(after, scrape(server), "qm170_versions_refused_total") != 1:
                self.assertLess(time.monotonic(), deadline, "the refused version not counted")
                time.sleep(0.05)
            shutil.copyfile(DATA_FILE, broken)
            os.rename(broken, server.data_file)
            while moved(after, scrape(server), "qm170_versions_taken_total") != 1:
                self.assertLess(time.monotonic(), deadline, "the new version not counted")
                time.sleep(0.05)
            taken = scrape(server)
            self.assertLessEqual(value(taken, "qm170_list_in_service_since_seconds"), time.time())
            self.assertGreater(value(taken, "qm170_list_in_service_since_seconds"),
                               value(before, "qm170_list_in_service_since_seconds") - 1)

            # Log lines lost while nobody reads standard error.
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
            for _ in range(20000):
                connection.request("GET", "/api/v1/lookup/9M2TZ")
                connection.getresponse().read()
                if _ % 1000 == 999 and value(scrape(server), "qm170_log_lines_lost_total") > 0:
                    break
            connection.close()
            self.assertGreater(value(scrape(server), "qm170_log_lines_lost_total"), 0)
        finally:
            drain = threading.Thread(target=lambda: list(iter(lambda: os.read(reader, 65536),
                                                              b"")))
            drain.start()
            self.assertEqual(server.stop(), 0)
            drain.join()
            os.close(reader)

    def test_metrics_are_never_kept(self):
        with Server(QMTOOL, DATA_FILE) as server:
            first = get(server, "/metrics")
            second = get(server, "/metrics")
            self.assertEqual(first[1]["cache-control"], "no-store")
            self.assertNotEqual(first[2], second[2], "the second counts the first")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
