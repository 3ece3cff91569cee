"""The packaged unit's command as the service runs it: an unprivileged user, the unit's umask,
the sysop's list coming, changing and going under /var/lib/qm170 (here a directory of the
test's own).

Usage: service_test.py QMTOOL DATA_FILE DATA_DIR BUILD_DIR
"""

import http.client
import json
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

QMTOOL, DATA_FILE, DATA_DIR = sys.argv[1], sys.argv[2], sys.argv[3]
UNIT = os.path.join(os.path.dirname(os.path.abspath(DATA_DIR)), "debian",
                    "qm170.qm170-web.service")
AS_ROOT = os.geteuid() == 0
# How long the service may take for what it is to do within a second, on a busy machine.
PATIENCE = 10


def unit_setting(name):
    with open(UNIT) as unit:
        values = re.findall(r"(?m)^%s=(.*)$" % name, unit.read())
    assert len(values) == 1, (name, values)
    return values[0]


def get(port, path, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", path, headers=headers or {})
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, {k.lower(): v for k, v in reply.getheaders()}, body


def routes_of(port, call):
    status, _, body = get(port, "/api/v1/lookup/" + call)
    if status != 200:
        return None
    return [route["text"] for route in json.loads(body)["calls"][0]["routes"]]


def build(list_text, output, umask=0o022, mtime=None):
    """Builds a route list into `output` by rename, as the sysop's qmtool build does, as root
    under `umask`."""
    source = output + ".routes"
    with open(source, "w") as out:
        out.write("date 170 = 15 DEC 26\n" + list_text)
    old = os.umask(umask)
    try:
        if mtime is None:
            subprocess.run([QMTOOL, "build", source, "-o", output, "-q"], check=True)
        else:
            built = output + ".new"
            subprocess.run([QMTOOL, "build", source, "-o", built, "-q"], check=True)
            os.utime(built, (mtime, mtime))
            os.rename(built, output)
    finally:
        os.umask(old)
        os.remove(source)


def keys_of(route_list):
    """The calls that a generated route list gives routes."""
    with open(route_list) as lines:
        return set(line.split()[0] for line in lines if re.match(r"^[0-9A-Z][0-9A-Z/]+ ", line))


class Service:
    """The unit's ExecStart with the package's paths moved into a temporary directory, on a free
    port, as nobody with the unit's umask."""

    def __init__(self, environment=None):
        self.top = tempfile.mkdtemp(prefix="qm170-service-")
        os.chmod(self.top, 0o755)
        self.state = os.path.join(self.top, "var-lib-qm170")
        self.sample_dir = os.path.join(self.top, "sample")
        os.mkdir(self.state, 0o755)
        os.mkdir(self.sample_dir, 0o755)
        shutil.copy(DATA_FILE, os.path.join(self.sample_dir, "QM170.OVL"))
        for name in ("HELP.TXT", "KIP.TXT", "DOR.TXT"):
            shutil.copy(os.path.join(DATA_DIR, name), self.sample_dir)
        self.data_file = os.path.join(self.state, "QM170.OVL")
        command = unit_setting("ExecStart")
        for packaged, here in (("/usr/bin/qmtool", QMTOOL), ("/var/lib/qm170", self.state),
                               ("/usr/share/qm170/sample", self.sample_dir),
                               ("127.0.0.1:8170", "127.0.0.1:0")):
            assert packaged in command, (packaged, command)
            command = command.replace(packaged, here)
        argv = shlex.split(command)
        if AS_ROOT:
            argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + argv
        umask = int(unit_setting("UMask"), 8)
        self.log_path = os.path.join(self.top, "log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=self.log, text=True,
                                        preexec_fn=lambda: os.umask(umask),
                                        env=dict(os.environ, **(environment or {})))
        first = self.process.stdout.readline()
        match = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", first)
        if not match:
            self.stop()
            raise RuntimeError("the service did not start: " + first + self.log_text())
        self.port = int(match.group(1))

    def log_text(self):
        self.log.flush()
        with open(self.log_path) as log:
            return log.read()

    def wait_for_log(self, text):
        deadline = time.monotonic() + PATIENCE
        while text not in self.log_text() and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.log_text()

    def wait_for(self, check):
        """Seconds until check() holds; fails after PATIENCE."""
        start = time.monotonic()
        while not check():
            if time.monotonic() - start > PATIENCE:
                raise AssertionError("not seen within %d s; log:\n%s" % (PATIENCE,
                                                                        self.log_text()))
            time.sleep(0.02)
        return time.monotonic() - start

    def source(self):
        return json.loads(get(self.port, "/healthz")[2])["source"]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.top, ignore_errors=True)
        return self.process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class TheListAsTheSysopInstallsIt(unittest.TestCase):
    def test_appearing_replaced_and_removed(self):
        with Service() as service:
            self.assertEqual(service.source(), "sample")
            self.assertIn("the sample: there is no list at %s yet" % service.data_file,
                          service.log_text())
            self.assertIsNone(routes_of(service.port, "K1ABC"))
            for body in (get(service.port, "/healthz")[2], get(service.port, "/api/v1/list")[2]):
                self.assertNotIn(service.top.encode(), body, "no server path in an answer")

            build("K1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            self.assertEqual(service.source(), "installed")
            self.assertEqual(json.loads(get(service.port, "/api/v1/list")[2])["source"],
                             "installed")
            self.assertIn(service.data_file + ": issue 170, 1 keys in service, a new version",
                          service.log_text())

            build("K1ABC    via W2BBB\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2BBB"])

            os.remove(service.data_file)
            log = service.wait_for_log(service.data_file + " is not there")
            self.assertIn(service.data_file + " is not there; " + service.data_file +
                          " (issue 170, 1 keys) stays in service", log)
            time.sleep(1)
            self.assertEqual(routes_of(service.port, "K1ABC"), ["W2BBB"])
            self.assertEqual(service.source(), "installed")
            self.assertEqual(service.log_text().count(" is not there"), 1)

    def test_unreadable_then_mended(self):
        with Service() as service:
            # Built under umask 077 by root, or made unreadable where the test is no root.
            build("K1ABC    via W2AAA\n", service.data_file, umask=0o077)
            if not AS_ROOT:
                os.chmod(service.data_file, 0)
            log = service.wait_for_log("Permission denied")
            self.assertIn("%s: Permission denied: make it readable by the service's user: "
                          "chmod 644 %s" % (service.data_file, service.data_file), log)
            self.assertIn("stays in service", log)
            self.assertEqual(service.source(), "sample")
            time.sleep(1)
            self.assertEqual(service.log_text().count("Permission denied"), 1,
                             "a version's fault is logged once")
            os.chmod(service.data_file, 0o644)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            self.assertEqual(service.source(), "installed")

    def test_a_hang_up_looks_at_once(self):
        with Service() as service:
            build("HELP     file HELP.TXT\nK1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            status, _, body = get(service.port, "/api/v1/text/HELP")
            self.assertEqual((status, json.loads(body)["error"]), (404, "text not available"))
            self.assertIn("HELP.TXT is not there: its route shows \"text not available\"",
                          service.log_text())
            with open(os.path.join(service.state, "HELP.TXT"), "w") as out:
                out.write("mended\r\n")
            os.chmod(os.path.join(service.state, "HELP.TXT"), 0o644)
            service.process.send_signal(1)  # SIGHUP
            service.wait_for(lambda: get(service.port, "/api/v1/text/HELP")[0] == 200)
            self.assertEqual(json.loads(get(service.port, "/api/v1/text/HELP")[2])["text"],
                             "mended\n")


def metric(port, name):
    """A sample of /metrics without labels."""
    text = get(port, "/metrics")[2].decode()
    return float(re.search(r"(?m)^%s (\S+)$" % re.escape(name), text).group(1))


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"%s:\s+(\d+) kB" % field, status.read()).group(1))


def health_of(port):
    status, _, body = get(port, "/healthz")
    return status, json.loads(body)


class WhatASysopSees(unittest.TestCase):
    def test_healthz_says_whether_the_newest_list_is_in_service(self):
        with Service() as service:
            status, health = health_of(service.port)
            self.assertEqual((status, health["status"], health["source"]),
                             (200, "sample", "sample"))
            self.assertEqual(health["reason"], "there is no list at QM170.OVL yet")

            build("K1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: health_of(service.port)[1]["status"] == "ok")
            self.assertEqual(health_of(service.port)[1]["source"], "installed")
            self.assertNotIn("reason", health_of(service.port)[1])

            # A newer version refused: still 200, for a load balancer keeps the server, and
            # the reason and the version still served.
            seen = set()

            def stale():
                status, health = health_of(service.port)
                seen.add((status, health["status"]))
                return health["status"] == "stale"

            broken = service.data_file + ".new"
            with open(broken, "w") as out:
                out.write("no data file")
            os.chmod(broken, 0o644)
            os.rename(broken, service.data_file)
            service.wait_for(stale)
            self.assertLessEqual(seen, {(200, "ok"), (200, "settling"), (200, "stale")})
            _, health = health_of(service.port)
            self.assertTrue(health["reason"].startswith("QM170.OVL: "), health["reason"])
            self.assertNotIn(service.top, health["reason"], "no server path in an answer")
            self.assertEqual((health["keys"], health["source"]), (1, "installed"))
            self.assertEqual(routes_of(service.port, "K1ABC"), ["W2AAA"])

            build("K1ABC    via W2BBB\n", service.data_file)
            service.wait_for(lambda: health_of(service.port)[1]["status"] == "ok")
            self.assertEqual(routes_of(service.port, "K1ABC"), ["W2BBB"])

    def test_a_digest_that_does_not_match_is_not_served(self):
        with Service() as service:
            build("K1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            digest = service.data_file + ".sha256"
            with open(digest, "w") as out:
                out.write("0" * 64 + "  QM170.OVL\n")
            os.chmod(digest, 0o644)
            service.wait_for(lambda: health_of(service.port)[1]["status"] == "stale")
            reason = health_of(service.port)[1]["reason"]
            self.assertIn("QM170.OVL.sha256", reason)
            self.assertNotIn(service.top, reason)
            self.assertEqual(routes_of(service.port, "K1ABC"), ["W2AAA"])
            # The new version in place, published with its digest.
            build("K1ABC    via W2BBB\n", service.data_file)
            time.sleep(2)
            self.assertEqual(routes_of(service.port, "K1ABC"), ["W2AAA"], "not the one published")
            subprocess.run("sha256sum QM170.OVL > QM170.OVL.sha256.new && "
                           "chmod 644 QM170.OVL.sha256.new && "
                           "mv QM170.OVL.sha256.new QM170.OVL.sha256",
                           shell=True, check=True, cwd=service.state)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2BBB"])
            self.assertEqual(health_of(service.port)[1]["status"], "ok")

    def test_a_text_file_replaced_without_a_hang_up_is_served(self):
        with Service() as service:
            build("HELP     file HELP.TXT\nK1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            help_path = os.path.join(service.state, "HELP.TXT")
            for text in ("first\r\n", "second\r\n"):
                with open(help_path + ".new", "w") as out:
                    out.write(text)
                os.chmod(help_path + ".new", 0o644)
                os.rename(help_path + ".new", help_path)
                service.wait_for(lambda: get(service.port, "/api/v1/text/HELP")[0] == 200 and
                                 json.loads(get(service.port, "/api/v1/text/HELP")[2])["text"]
                                 == text.replace("\r", ""))


class ReplacedTheWrongWay(unittest.TestCase):
    def test_an_in_place_half_write_under_load_is_never_served_mixed(self):
        with Service() as service:
            work = tempfile.mkdtemp(prefix="qm170-lists-")
            try:
                files = []
                for seed in ("1", "2"):
                    routes = os.path.join(work, seed + ".routes")
                    subprocess.run([QMTOOL, "generate", "--seed", seed, "-o", routes],
                                   check=True)
                    subprocess.run([QMTOOL, "build", routes, "-o", routes + ".OVL", "-q"],
                                   check=True)
                    files.append(routes + ".OVL")
                keys = sorted(keys_of(files[0][:-4]) & keys_of(files[1][:-4]))
                calls = keys[::max(1, len(keys) // 100)][:100]
                target = "/api/v1/lookup?" + "&".join("call=" + c.replace("/", "%2F")
                                                      for c in calls)
                shutil.copy(files[0], service.data_file)
                os.chmod(service.data_file, 0o644)
                service.wait_for(lambda: service.source() == "installed")
                old = get(service.port, target)[2]

                answers, failures, stop = [], [], threading.Event()

                def load():
                    while not stop.is_set():
                        status, _, body = get(service.port, target)
                        (answers if status == 200 else failures).append(body)

                threads = [threading.Thread(target=load) for _ in range(4)]
                for thread in threads:
                    thread.start()
                try:
                    with open(files[1], "rb") as built:
                        new = built.read()
                    with open(service.data_file, "r+b") as out:
                        out.write(new[:len(new) // 2])
                        out.flush()
                        os.fsync(out.fileno())
                        # Paused half way, held open, for longer than the settle time.
                        service.wait_for(lambda: health_of(service.port)[1]["status"] ==
                                         "settling")
                        time.sleep(2)
                        _, health = health_of(service.port)
                        self.assertEqual(health["status"], "settling", "its writer is at work")
                        self.assertIn("open for writing", health["reason"])
                        self.assertEqual(get(service.port, target)[2], old)
                        out.write(new[len(new) // 2:])
                        out.truncate()
                    service.wait_for(lambda: get(service.port, target)[2] != old)
                    time.sleep(0.5)
                finally:
                    stop.set()
                    for thread in threads:
                        thread.join()
                final = get(service.port, target)[2]
                self.assertEqual(failures, [])
                self.assertNotEqual(final, old)
                mixed = [a for a in answers if a not in (old, final)]
                self.assertEqual(len(mixed), 0, "answers of neither version")
                self.assertNotIn("qmtool check", service.log_text(),
                                 "the half file is never taken, not even to be refused")
                self.assertEqual(health_of(service.port)[1]["status"], "ok")
            finally:
                shutil.rmtree(work)

    def test_the_newest_of_a_storm_of_renames_is_served(self):
        with Service() as service:
            build("K1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            work = tempfile.mkdtemp(prefix="qm170-lists-")
            try:
                versions = []
                for number in range(20):
                    built = os.path.join(work, "%d.OVL" % number)
                    build("K1ABC    via W%dXYZ\n" % number, built)
                    versions.append(built)
                # Renames every 10 ms for two seconds, longer than the settle time.
                deadline = time.monotonic() + 2
                number = 0
                while time.monotonic() < deadline:
                    copy = service.data_file + ".new"
                    shutil.copyfile(versions[number % len(versions)], copy)
                    os.chmod(copy, 0o644)
                    os.rename(copy, service.data_file)
                    number += 1
                    time.sleep(0.01)
                newest = ["W%dXYZ" % ((number - 1) % len(versions))]
                service.wait_for(lambda: routes_of(service.port, "K1ABC") == newest)
                service.wait_for(lambda: health_of(service.port)[1]["status"] == "ok")
                self.assertEqual(routes_of(service.port, "K1ABC"), newest)
            finally:
                shutil.rmtree(work)

    def test_an_older_or_same_second_replacement_never_gets_a_304(self):
        with Service() as service:
            build("K1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: routes_of(service.port, "K1ABC") == ["W2AAA"])
            for manager, mtime in (("W2BBB", time.time() - 86400 * 365), ("W2CCC", None),
                                   ("W2DDD", None)):
                _, held, _ = get(service.port, "/api/v1/lookup/K1ABC")
                build("K1ABC    via %s\n" % manager, service.data_file, mtime=mtime)
                service.wait_for(lambda: routes_of(service.port, "K1ABC") == [manager])
                for condition in ({"If-Modified-Since": held["last-modified"]},
                                  {"If-None-Match": held["etag"]}):
                    status, _, body = get(service.port, "/api/v1/lookup/K1ABC", condition)
                    self.assertEqual(status, 200, (manager, condition))
                    self.assertIn(manager.encode(), body)

    def test_a_large_text_file_under_parallel_requests(self):
        # A sanitizer's build keeps freed memory a while to catch its use; here it may not.
        options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))
        with Service({"ASAN_OPTIONS": options}) as service:
            help_path = os.path.join(service.state, "HELP.TXT")
            with open(help_path, "wb") as out:
                out.truncate(300 << 20)  # sparse: nothing of it may be read
            os.chmod(help_path, 0o644)
            build("HELP     file HELP.TXT\nK1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: service.source() == "installed")
            self.assertIn(help_path + " is longer than the 1 MiB served", service.log_text())
            self.assertEqual(get(service.port, "/api/v1/text/HELP")[0], 404)

            line = "\u00e9" * 1000 + "\r\n"
            with open(help_path + ".new", "w", encoding="cp437", newline="") as out:
                out.write(line * ((1 << 20) // len(line)))
            os.chmod(help_path + ".new", 0o644)
            os.rename(help_path + ".new", help_path)
            service.process.send_signal(1)  # SIGHUP reads the text files again
            service.wait_for(lambda: get(service.port, "/api/v1/text/HELP")[0] == 200)

            failures = []

            def fetch():
                for _ in range(10):
                    status, _, body = get(service.port, "/api/v1/text/HELP")
                    if status != 200 or len(body) < (1 << 20):
                        failures.append(status)

            threads = [threading.Thread(target=fetch) for _ in range(8)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual(failures, [])
            with open("/proc/%d/status" % service.process.pid) as status:
                peak_kib = int(re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1))
            self.assertLess(peak_kib, 128 << 10, "peak memory %d KiB" % peak_kib)

    def test_a_text_file_name_that_leads_elsewhere_is_refused(self):
        work = tempfile.mkdtemp(prefix="qm170-lists-")
        try:
            for name in ("../SECRET.TX", "SUB/HELP.TXT", ".."):
                routes = os.path.join(work, "leak.routes")
                with open(routes, "w") as out:
                    out.write("date 170 = 15 DEC 26\nK1ABC    via W2AAA\nLEAK     file %s\n"
                              % name)
                result = subprocess.run([QMTOOL, "build", routes, "-o",
                                         os.path.join(work, "QM170.OVL")],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, name)
                self.assertIn("LEAK names the text file %s, a name that leads out" % name,
                              result.stderr)
                self.assertFalse(os.path.exists(os.path.join(work, "QM170.OVL")))
        finally:
            shutil.rmtree(work)



class ClientsThatDoNotRead(unittest.TestCase):
    def test_never_reading_clients_of_a_text_files_page(self):
        # A sanitizer's build keeps freed memory a while to catch its use; here it may not.
        options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))
        with Service({"ASAN_OPTIONS": options}) as service:
            # 1 MiB of what the page escapes into six bytes.
            help_path = os.path.join(service.state, "HELP.TXT")
            with open(help_path, "w", newline="") as out:
                out.write(("\"" * 1022 + "\r\n") * 1024)
            os.chmod(help_path, 0o644)
            build("HELP     file HELP.TXT\nK1ABC    via W2AAA\n", service.data_file)
            service.wait_for(lambda: service.source() == "installed")
            idle_kib = memory_kib(service.process.pid, "VmRSS")
            status, _, page = get(service.port, "/?call=HELP")
            self.assertEqual(status, 200)
            self.assertGreater(len(page), 6000000)

            answered = metric(service.port, "qm170_cache_hits_total") + \
                metric(service.port, "qm170_cache_misses_total")
            clients = []
            try:
                for number in range(500):
                    client = socket.socket()
                    client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    client.connect(("127.0.0.1", service.port))
                    # Asked for as the page's links and forms ask, in ways of their own.
                    client.sendall(b"GET /?call=help&n=%d HTTP/1.1\r\nHost: t\r\n\r\n" % number)
                    clients.append(client)
                service.wait_for(lambda: metric(service.port, "qm170_cache_hits_total") +
                                 metric(service.port, "qm170_cache_misses_total") >= answered + 500)
                peak_kib = memory_kib(service.process.pid, "VmHWM")
            finally:
                for client in clients:
                    client.close()
            service.wait_for(lambda: metric(service.port, "qm170_connections_open") <= 1)
            self.assertEqual(metric(service.port, "qm170_queued_answer_bytes"), 0)
            after_kib = memory_kib(service.process.pid, "VmRSS")
            # Above a server that serves the list and has not yet shown the page.
            self.assertLess(peak_kib - idle_kib, 56 << 10,
                            "peak %d KiB, idle %d KiB" % (peak_kib, idle_kib))
            self.assertLess(after_kib - idle_kib, 24 << 10,
                            "after %d KiB, idle %d KiB" % (after_kib, idle_kib))

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
