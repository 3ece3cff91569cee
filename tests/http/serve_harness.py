"""Starts `qmtool serve` on 127.0.0.1, port 0, for a test, and stops it."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.request


class Server:
    """A server over a copy of a data file in a directory of its own, so that a test can
    replace the file while it runs."""

    def __init__(self, qmtool, data_file, text_dir=None, extra=(), stderr=None, preexec_fn=None):
        """`stderr`, when given, is the server's standard error instead of its log file;
        `preexec_fn` runs in the server's process before it starts (a resource limit)."""
        self.qmtool = qmtool
        self.directory = tempfile.mkdtemp(prefix="qm170-serve-")
        self.data_file = os.path.join(self.directory, "QM170.OVL")
        shutil.copyfile(data_file, self.data_file)
        if text_dir:
            for name in ("HELP.TXT", "KIP.TXT", "DOR.TXT"):
                shutil.copyfile(os.path.join(text_dir, name), os.path.join(self.directory, name))
        self.log_path = os.path.join(self.directory, "serve.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [qmtool, "serve", "--listen", "127.0.0.1:0", "--data", self.data_file, *extra],
            stdout=subprocess.PIPE, stderr=self.log if stderr is None else stderr, text=True,
            preexec_fn=preexec_fn)
        first = self.process.stdout.readline()
        if "listening on http://127.0.0.1:" not in first:
            log = self.log_text()
            self.stop()
            raise RuntimeError("qmtool serve did not start: " + first + log)
        self.port = int(first.rsplit(":", 1)[1].strip().rstrip("/"))
        self.url = "http://127.0.0.1:%d" % self.port

    def connect(self, timeout=5):
        return socket.create_connection(("127.0.0.1", self.port), timeout=timeout)

    def log_text(self):
        self.log.flush()
        with open(self.log_path) as log:
            return log.read()

    def log_text_with(self, text, timeout=5):
        """The log once it holds `text`, or as it stands after `timeout` seconds: the server
        writes a request's line after it has answered or dropped it."""
        deadline = time.monotonic() + timeout
        log = self.log_text()
        while text not in log and time.monotonic() < deadline:
            time.sleep(0.05)
            log = self.log_text()
        return log

    def replace_data_file(self, qmtool_build_list):
        """Builds a list into a new file and renames it over the served one, as qmtool build
        writes a file."""
        subprocess.run([self.qmtool, "build", qmtool_build_list, "-o", self.data_file, "-q"],
                       check=True)

    def stop(self):
        """Stops the server with SIGTERM; returns its exit status."""
        status = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                status = self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        else:
            status = self.process.returncode
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.directory, ignore_errors=True)
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def status_of(url):
    """The status of a GET of `url`, or what went wrong, as text."""
    try:
        with urllib.request.urlopen(url, timeout=5) as reply:
            return reply.status
    except OSError as error:
        return str(error)


def exchange(server, raw, timeout=5, shut_write=False):
    """Sends raw bytes on a new connection and returns what came back until the server
    closed it (or `timeout` passed)."""
    with server.connect(timeout) as sock:
        sock.sendall(raw)
        if shut_write:
            sock.shutdown(socket.SHUT_WR)
        chunks = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                chunk = sock.recv(65536)
            except socket.timeout:
                break
            except ConnectionResetError:
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


def statuses(reply):
    """The status codes of the responses in `reply`, in order."""
    return [int(code) for code in re.findall(rb"HTTP/1\.[01] (\d{3}) ", reply)]


def responses(reply):
    """The responses in `reply` as (status, headers, body), each body as long as its
    Content-Length says."""
    found = []
    rest = reply
    while rest.startswith(b"HTTP/1."):
        head, rest = rest.split(b"\r\n\r\n", 1)
        lines = head.split(b"\r\n")
        headers = {}
        for line in lines[1:]:
            name, value = line.split(b":", 1)
            headers[name.decode().lower()] = value.strip().decode()
        length = int(headers.get("content-length", "0"))
        found.append((int(lines[0].split()[1]), headers, rest[:length]))
        rest = rest[length:]
    return found
