#!/usr/bin/env python3
"""Runs every command example of README.md, docs/*.md and the manual pages' EXAMPLES as written.

Each document runs in a temporary directory of its own that starts as the top of the tree (its
data/ folder), one line after another as a reader following it would type them, so that a file
made or a variable exported by one example is there for the next: the installed paths mapped to
this build's, placeholder files (LIST.csv, a log) made from small fixtures, a file that the text
shows under its name ("`LIST.csv`:" before a block, or "$ cat FILE" with its lines) made from
what it shows, `qmtool serve` started on a free port and asked there. Where the text shows a
command's output (a "$ " line followed by its output), the output must be the same. A line that
needs the system (systemctl, apt-get) is listed below with the reason it is not run; a line
that is neither run nor listed fails the test, so that no example goes untested.

Usage: examples_test.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SOURCE, BUILD = (os.path.abspath(path) for path in sys.argv[1:3])
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples")

# The lines of the documents that are not run, and why.
NOT_RUN = {
    "systemctl enable --now qm170-web": "starts the packaged service: tools/package-test.sh "
    "installs the package, and tests/http/service_test.py runs the unit's command",
    "apt-get build-dep ./": "installs packages: tools/package-test.sh builds the package",
    "dpkg-buildpackage -us -uc -b": "builds the package: tools/package-test.sh does",
    "apt-get install ../qm170_*.deb": "installs the package: tools/package-test.sh does",
    "./run-sample.sh": "the README's own command, which builds and starts qm170",
    "./run-tests.sh": "the README's own command, which runs this test",
    "build/fuzz/fuzz/session_fuzzer -merge=1 /tmp/small build/fuzz/corpus/session":
    "needs the fuzz build (clang): fuzz/run.sh runs the fuzz targets in CI",
}
# The README's table of qm170's command line, whose K1ABC stands for any call: a table of
# forms rather than commands to type; tests/process_test.cc runs each form.
for form in ("qm170", "qm170 /q", "qm170 @k1abc", "qm170 k1abc", "qm170 SH/QSL/NOPAGE K1ABC",
             "qm170 --help, --version"):
    NOT_RUN[form] = "a form in the README's table of qm170's command line"

# What a document says its examples run on, where it says so in words rather than commands.
CONTEXT = {
    "docs/json.md": {"QSLMAP": f"{BUILD}/data/"},
}

# What a document's prose does before an example, given as commands run before it.
SETUP = {
    # "November's list and December's, the latter built into QM170.OVL" (a table of both).
    ("docs/route-list.md", "qmtool diff november.routes QM170.OVL"):
    ["cp {fixtures}/november.routes {fixtures}/december.routes .",
     "qmtool build -q december.routes -o QM170.OVL"],
    ("docs/json.md", "qmtool diff --json november.routes QM170.OVL"):
    ["cp {fixtures}/november.routes {fixtures}/december.routes .",
     "qmtool build -q december.routes -o QM170.OVL"],
    # "A month, for a log `mine.adi` ... With the new issue's data file in place": the sample's.
    ("docs/logs.md", "qmtool annotate mine.adi -o mine.new.adi --differences -q"):
    ["cp {fixtures}/contest.adi mine.adi", "cp /usr/share/qm170/sample/QM170.OVL ."],
    # "Make next month's issue from this month's, with the month's reports": the list of
    # docs/route-list.md's month.
    ("man/qmtool.1.scd", "qmtool import --into december.routes REPORTS.csv -o january.routes"):
    ["cp {fixtures}/month.routes december.routes", "cp {fixtures}/reports.csv REPORTS.csv"],
    # "After `qmtool build LIST.routes -o QM170.OVL`, ..."
    ("docs/route-list.md", "qmtool export QM170.OVL -o BACK.csv"):
    ["qmtool build -q LIST.routes -o QM170.OVL"],
}

# The examples that a document's prose starts afresh, in another folder than the examples before.
ELSEWHERE = {
    # "... beside LIST, so that generating, building into the same directory and checking pass
    # in a row": a new list with its text files, where none were before.
    ("docs/route-list.md", "qmtool generate --seed 1 -o full.routes"),
    # The header kept in a file of its own, and the worked example: an import, with the text
    # files it writes beside the list, where none were before.
    ("docs/route-list.md", "cat header.routes"),
    ("docs/route-list.md", "cat LIST.csv"),
}

# The words that start a command a user types; any other line of a block is text or output.
COMMAND_WORDS = ("qmtool", "qm170", "build/release/src/qm170", "build/test/src/qm170", "curl",
                 "export", "cat", "cp", "mv", "systemctl", "apt-get", "dpkg-buildpackage", "./run-sample.sh",
                 "./run-tests.sh", "build/fuzz/fuzz/session_fuzzer")

# qmtool's commands: a line that starts "qmtool WORD" with another word is text, such as a line
# of the server's log ("qmtool serve: listening on ...") or of a description.
QMTOOL_COMMANDS = {"build", "dump", "check", "generate", "import", "export", "lookup",
                   "managed-by", "find", "annotate", "cards", "serve", "diff", "--help",
                   "--version"}

# The placeholder files that examples name without showing them: texts, fixtures of
# tests/examples, and the last issue's data file (the sample).
PLACEHOLDERS = {
    "LIST.csv": "9M2TZ;N4DXM;2026-12\n9M2TZ;W5QRM;2026-02\nC6AXX;N4DXM;2026-11\n"
                "5R8ZZ;DL2BRV;2026-10\n",
    "header.routes": "header 1 = DX Club QSL List\nheader 3 = Monthly issue\n",
    "contest.adi": "contest.adi",
    "LOG.adi": "contest.adi",
    "OLD.OVL": "QM170.OVL",
}


def items_of_markdown(text):
    """The code blocks of a Markdown text, fenced or indented by four blanks, each with the
    line of prose before it."""
    items, block, fenced, prose, indent, was_blank = [], None, False, "", 0, True
    for line in text.splitlines():
        stripped = line.strip()
        after_blank, was_blank = was_blank, not stripped
        if stripped.startswith("```"):
            if fenced:
                items.append((prose, block))
                block, prose = None, ""
            else:
                block = []
                indent = len(line) - len(line.lstrip())
            fenced = not fenced
        elif fenced:
            block.append(line[indent:] if not line[:indent].strip() else line.lstrip())
        elif line.startswith("    ") and stripped and (block is not None or after_blank):
            block = [] if block is None else block
            block.append(line[4:])
        elif block is not None and not stripped:
            block.append("")
        else:
            if block is not None:
                items.append((prose, block))
                block, prose = None, ""
            if stripped:
                prose = stripped
    if block is not None:
        items.append((prose, block))
    return items


def items_of_manual(text):
    """The examples of a manual page: its EXAMPLES section's fenced and tab-indented lines."""
    section = re.search(r"^# EXAMPLES\n(.*?)(?=^# )", text, re.S | re.M)
    if not section:
        return []
    items, block, fenced = [], [], False
    for line in section.group(1).splitlines():
        if line.strip().startswith("```"):
            if fenced:
                items.append(("", block))
                block = []
            fenced = not fenced
        elif fenced:
            block.append(line.strip())
        elif line.startswith("\t"):
            items.append(("", [line.strip()]))
    return items


def command_of(line):
    """The command a line of a block types, or None when it is text, output or a synopsis."""
    if line.startswith("$ "):
        line = line[2:]
    # Two blanks end the command: a comment or a table's description follows.
    line = re.split(r"\s{2,}", line.strip())[0]
    words = line.split()
    first = 0
    while first < len(words) and re.match(r"^[A-Z_]+=\S*$", words[first]):
        first += 1
    if first == len(words) or words[first] not in COMMAND_WORDS:
        return None
    if words[first] == "qmtool" and (len(words) == first + 1
                                     or words[first + 1] not in QMTOOL_COMMANDS):
        return None
    # A synopsis, with its optional parts in brackets, is no example.
    if " [" in line:
        return None
    return line


def steps_of(block):
    """Each command of a block with the output the block shows for it (None: none shown)."""
    steps = []
    for line in block:
        command = command_of(line)
        if command is not None:
            steps.append([command, [] if line.startswith("$ ") else None])
        elif steps and steps[-1][1] is not None:
            steps[-1][1].append(line)
    for step in steps:
        while step[1] and not step[1][-1].strip():
            step[1].pop()
    return steps


def mapped(command, state):
    """The command with the installed paths replaced by this build's and the tree's, and the
    folder the package's service watches by `state`."""
    replacements = [
        ("/usr/share/doc/qm170/examples/sample.routes", f"{SOURCE}/data/sample.routes"),
        ("/usr/share/qm170/sample/", f"{BUILD}/data/"),
        ("/usr/share/qm170/sample", f"{BUILD}/data"),
        ("/var/lib/qm170", state),
        ("/srv/qsl/", f"{BUILD}/data/"),
        # A fixed port might be taken: the example's server takes a free one.
        ("--listen 127.0.0.1:8170", "--listen 127.0.0.1:0"),
    ]
    for installed, here in replacements:
        command = command.replace(installed, here)
    # The build the text names, relative to the top of the tree, is this one.
    return re.sub(r"(?<![\w/])build/(release|test)/", BUILD + "/", command)


class Session:
    """One document's examples, run in a directory of its own."""

    def __init__(self, document, directory):
        self.document = document
        self.top = directory
        self.environment = dict(os.environ)
        self.environment.pop("QSLMAP", None)
        self.environment.update(CONTEXT.get(document, {}))
        self.environment["PATH"] = (f"{BUILD}/tools/qmtool:{BUILD}/src:"
                                    + self.environment["PATH"])
        self.server = None
        self.ports = {}
        self.failures = []
        self.start(directory)

    def start(self, directory):
        """The top of a tree with the placeholder files, in `directory`."""
        self.directory = directory
        self.placeholders = set(PLACEHOLDERS)
        # The service's folder, holding the last issue published: the sample.
        self.state = f"{directory}/var-lib-qm170"
        os.mkdir(self.state)
        shutil.copy(f"{BUILD}/data/QM170.OVL", self.state)
        shutil.copytree(f"{SOURCE}/data", f"{directory}/data",
                        ignore=shutil.ignore_patterns("CMakeLists.txt"))
        for name, text in PLACEHOLDERS.items():
            if text.endswith(".adi"):
                shutil.copy(f"{FIXTURES}/{text}", f"{directory}/{name}")
            elif text == "QM170.OVL":
                shutil.copy(f"{BUILD}/data/QM170.OVL", f"{directory}/{name}")
            else:
                self.write(name, text)

    def write(self, name, text):
        with open(os.path.join(self.directory, name), "w", encoding="utf-8") as file:
            file.write(text)

    def shell(self, command, stdin=b""):
        # Standard output and error in one pipe, in the order a terminal shows them.
        return subprocess.run(["bash", "-c", command], cwd=self.directory, env=self.environment,
                              input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=120, check=False)

    def run(self, place, command, shown):
        if (self.document, command) in ELSEWHERE:
            self.start(tempfile.mkdtemp(dir=self.top))
        for step in SETUP.get((self.document, command), []):
            result = self.shell(mapped(step.format(fixtures=FIXTURES), self.state))
            if result.returncode != 0:
                self.failures.append(f"{place}: before {command}: {step}: "
                                     + result.stdout.decode())
        command = mapped(command, self.state)
        words = shlex.split(command)
        if words[0] == "export":
            name, _, value = words[1].partition("=")
            self.environment[name] = value
            return
        if words[:2] == ["qmtool", "serve"]:
            self.serve(place, command, shown)
            return
        for shown_port, port in self.ports.items():
            command = command.replace(shown_port, port)
        made = os.path.exists(f"{self.directory}/{words[1]}") if len(words) > 1 else False
        if words[0] == "cat" and shown and (words[1] in self.placeholders or not made):
            # The text shows the file a later command reads: make it so.
            self.write(words[1], "\n".join(shown) + "\n")
            self.placeholders.discard(words[1])
            return
        # An interactive qm170 is given the line that ends it, as its reader would type it.
        typed = b"Q\n" if "/q" in words else b"\n"
        result = self.shell(command, typed)
        # diff's 1 says the issues differ, the readers' 1 that a call is not listed: answers.
        answers = ("diff", "lookup", "managed-by", "find")
        allowed = (0, 1) if words[0] == "qmtool" and words[1] in answers else (0,)
        # The service's folder is named in the output as the text names it.
        output = result.stdout.decode("utf-8", "replace").replace(self.state, "/var/lib/qm170")
        # An example whose text shows an error may end as that error does.
        if result.returncode not in allowed and not shown:
            self.failures.append(f"{place}: {command}: exit status {result.returncode}:\n"
                                 + output)
        if shown:
            got = [line.rstrip() for line in output.replace("\r\n", "\n").splitlines()]
            while got and not got[-1]:
                got.pop()
            if got != [line.rstrip() for line in shown]:
                self.failures.append(f"{place}: {command}: the text shows\n" + "\n".join(shown)
                                     + "\nbut it printed\n" + "\n".join(got))

    def serve(self, place, command, shown):
        self.server = subprocess.Popen(["bash", "-c", "exec " + command], cwd=self.directory,
                                       env=self.environment, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       text=True)
        port = None
        for _ in range(20):
            line = self.server.stdout.readline()
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)", line)
            if found or not line:
                port = found and found.group(1)
                break
        if not port:
            self.failures.append(f"{place}: {command}: never said where it listens")
            return
        # Later examples name the port the text shows, or PORT.
        self.ports["PORT"] = port
        for line in shown or []:
            for shown_port in re.findall(r"127\.0\.0\.1:(\d+)", line):
                self.ports[shown_port] = port

    def finish(self):
        if self.server:
            self.server.terminate()
            self.server.communicate(timeout=30)


def main():
    documents = ["README.md"] + sorted(f"docs/{name}" for name in os.listdir(f"{SOURCE}/docs")
                                       if name.endswith(".md"))
    manuals = sorted(f"man/{name}" for name in os.listdir(f"{SOURCE}/man")
                     if name.endswith(".scd"))
    failures, ran, not_run = [], 0, 0
    for document in documents + manuals:
        with open(f"{SOURCE}/{document}", encoding="utf-8") as file:
            text = file.read()
        items = items_of_manual(text) if document.endswith(".scd") else items_of_markdown(text)
        with tempfile.TemporaryDirectory() as directory:
            session = Session(document, tempfile.mkdtemp(dir=directory))
            try:
                for number, (prose, block) in enumerate(items, 1):
                    place = f"{document}, block {number}"
                    shown_file = re.fullmatch(r"`([\w.-]+)`:", prose)
                    if shown_file:
                        session.write(shown_file.group(1), "\n".join(block).strip("\n") + "\n")
                        session.placeholders.discard(shown_file.group(1))
                    for command, shown in steps_of(block):
                        if command in NOT_RUN:
                            print(f"not run: {place}: {command}: {NOT_RUN[command]}")
                            not_run += 1
                            continue
                        print(f"run: {place}: {command}")
                        session.run(place, command, shown)
                        ran += 1
            finally:
                session.finish()
            failures += session.failures
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    print(f"{ran} examples run, {not_run} not run, {len(failures)} failed")
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
