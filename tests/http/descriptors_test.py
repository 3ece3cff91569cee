"""`qmtool serve` out of file descriptors: accepting backs off instead of spinning, and the
server serves again once descriptors are free.

Usage: descriptors_test.py QMTOOL DATA_FILE
"""

import os
import resource
import sys
import time
import unittest

from serve_harness import Server, status_of

QMTOOL, DATA_FILE = sys.argv[1], sys.argv[2]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class OutOfDescriptors(unittest.TestCase):
    def test_accept_backs_off_while_descriptors_are_exhausted(self):
        # A process that may open 40 descriptors, asked to hold 80 connections: accepting
        # fails until some close, and meanwhile the server must not spin.
        limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))
        server = Server(QMTOOL, DATA_FILE, preexec_fn=limit)
        try:
            idle = [server.connect() for _ in range(80)]
            time.sleep(0.5)
            before = cpu_seconds(server.process.pid)
            time.sleep(2)
            spent = cpu_seconds(server.process.pid) - before
            for sock in idle:
                sock.close()
            self.assertLessEqual(spent, 0.5, "CPU seconds in 2 s while out of descriptors")
            self.assertEqual(status_of(server.url + "/healthz"), 200,
                             "once descriptors are free again")
        finally:
            server.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
