#!/usr/bin/env python3
"""What every request costs: each code of `webcgi --catalogue`, run as the web server runs it
against coresim in recorder mode, each in a fresh sandbox and signed in as admin.

    bench/codes.sh [--aged] [--codes /6100,/6108] [--out FILE] [BUILD] [RUNS]

The request of a code comes from its module's case file (tests/request/cases/MODULE.cases): the
first of its cases that expects an answer other than an error and that succeeds here (no error
answer, no refusal, no file download). A code without such a case gets the request its row
describes (its required members at valid values). A code whose row answers with a file
(download or stream) is left out.

Per code, with the trivial C CGI program started the same way in the same rounds:
  wall, CPU   medians of RUNS runs, as ratios to the trivial CGI's medians of the same rounds
  instr       instructions of one run (callgrind, every thread)
  syscalls    system calls of one run (strace -f), with its fsync/fdatasync calls and its writes
              to files on the flash (the sandbox's files outside the RAM disks /dev/shm and /tmp)
  RSS         peak resident memory (GNU time), the largest of three runs
The table is sorted by CPU time, dearest first; the medians per module and the goals follow.

--aged first ages a sandbox (1,000 sign-ins, each sending an operation log record, and 10,000
settings writes: the chosen requests of the codes that store without adding, in turn), then
measures every code again on copies of it and compares instructions and system calls with the
fresh sandbox's; it also prints the database and journal sizes before and after.

Exits 1 when a code that only reads (an on_get_ or on_check_ handler) syncs or writes a file on
the flash; that is a fault, not a figure. Missed goals are reported, not failed.
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
LOGIN_BODY = b'{"userName":"admin","md5":"21232f297a57a5a743894a0e4a801fc3"}'
ROUNDS = 10
AGING_SIGN_INS = 1000
AGING_WRITES = 10000
RAM_DISKS = ("/dev/shm/", "/tmp/")
DATABASES = ("/mnt/nand/app/vkdb.db", "/mnt/nand/app/anpr.db", "/mnt/nand2/oem.db")
FAILURE_PREFIXES = (b"Status: 4", b"Status: 5")
ERROR_BODIES = (b"Content-type: text/plain\r\n\r\nCGI ERROR", b'Content-type: application/json\r\n\r\n{status:"CGI ERROR"}')
# Goals on this machine (CPU time as a ratio to the trivial CGI).
READ_CPU_GOAL = 2.5
RSS_GOAL_KIB = 4096
CODE_GOALS = {"/6100": 1.8, "/6010": 2.2}


def fail(message):
    print("codes bench: " + message, file=sys.stderr)
    sys.exit(2)


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


class Request:
    """One request as the web server hands it to a CGI program."""

    def __init__(self, code, method="GET", content_type="", query="", body=b"", host=b"192.168.1.100",
                 remote_addr="192.168.1.20", env=None, source="row"):
        self.code, self.method, self.content_type, self.query = code, method, content_type, query
        self.body, self.host, self.remote_addr, self.env, self.source = body, host, remote_addr, env or {}, source
        self.seeds, self.before = [], []  # the case's state before the request

    def environment(self, root, cookie):
        env = {"NVR_ROOT": root, "PATH": "/usr/bin:/bin", "GATEWAY_INTERFACE": "CGI/1.1",
               "SERVER_PROTOCOL": "HTTP/1.1", "SERVER_SOFTWARE": "lighttpd", "SCRIPT_NAME": "/cgi-bin/webcgi",
               "REQUEST_METHOD": self.method, "PATH_INFO": self.code, "QUERY_STRING": self.query,
               "REMOTE_ADDR": self.remote_addr,
               "HTTP_HOST": self.host.decode("latin-1")}
        if self.content_type:
            env["CONTENT_TYPE"] = self.content_type
        if self.body or self.method == "POST":
            env["CONTENT_LENGTH"] = str(len(self.body))
        if cookie:
            env["HTTP_COOKIE"] = cookie
        env.update(self.env)
        return env


def row_request(row):
    """The request a row describes: its required members at valid values."""
    if row["intake"] == "json":
        members = []
        for m in row["members"]:
            if not m["required"]:
                continue
            low, high = m.get("min", -2**31), m.get("max", 2**31 - 1)
            value = {"int": str(min(max(1, low), high)), "double": str(min(max(1, low), high)) + ".5",
                     "text": '"a"', "array": "[1]"}.get(m["type"], "{}")
            members.append('"%s": %s' % (m["key"], value))
        return Request(row["code"], "POST", "application/json", body=("{" + ", ".join(members) + "}").encode())
    return Request(row["code"], query="1" if row["intake"] == "number" else "")


def request_of(r, source=""):
    return Request(r["code"], r["method"], r["contentType"], r["query"], bytes.fromhex(r["bodyHex"]),
                   bytes.fromhex(r["hostHex"]), r["remoteAddr"], r["env"], source)


def case_requests(build, code_modules):
    """The case files' requests per code, in file order, without those expecting an error; each
    with the seeds of its case and the case's requests before it."""
    by_code = {}
    for module in sorted(set(code_modules)):
        path = os.path.join(TOP, "tests", "request", "cases", module + ".cases")
        if not os.path.exists(path):
            continue
        out = run([os.path.join(build, "bin", "request_cases"), "--requests", path])
        if out.returncode != 0:
            fail("request_cases --requests %s: %s" % (path, out.stderr.decode(errors="replace")))
        for line in out.stdout.decode().splitlines():
            r = json.loads(line)
            # A case of its own session or of the guard's refusals is no request of ours.
            if r["expect"] == "error" or r["cookie"] or any(b["cookie"] for b in r["before"]):
                continue
            request = request_of(r, r["case"])
            request.seeds = r["seeds"]
            request.before = [request_of(b) for b in r["before"]]
            by_code.setdefault(r["code"], []).append(request)
    return by_code


def apply_seeds(root, seeds):
    """The case's seeds, as the case driver applies them."""
    import sqlite3

    def connect(path):
        full = os.path.join(root, path.lstrip("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        db = sqlite3.connect(full)
        db.executescript("CREATE TABLE IF NOT EXISTS params(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                         "CREATE TABLE IF NOT EXISTS records(kind TEXT NOT NULL, tbl TEXT NOT NULL, id INTEGER NOT NULL,"
                         " data BLOB NOT NULL, PRIMARY KEY(kind, tbl, id));")
        return db

    for seed in seeds:
        what = seed["what"]
        if what in ("record", "record-in", "param", "sql"):
            db = connect(seed["path"] if what == "record-in" else DATABASES[0])
            if what in ("record", "record-in"):
                db.execute("INSERT OR REPLACE INTO records(kind, tbl, id, data) VALUES(?, ?, ?, ?)",
                           (seed["kind"], seed["table"], seed["id"], bytes.fromhex(seed["hex"])))
            elif what == "param":
                db.execute("INSERT OR REPLACE INTO params(key, value) VALUES(?, ?)", (seed["key"], seed["value"]))
            else:
                db.executescript(seed["text"])
            db.commit()
            db.close()
        elif what == "file":
            full = os.path.join(root, seed["path"].lstrip("/"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(bytes.fromhex(seed["hex"]))
        elif what == "remove":
            full = os.path.join(root, seed["path"].lstrip("/"))
            if os.path.isdir(full) and not os.path.islink(full):
                shutil.rmtree(full)
            elif os.path.lexists(full):
                os.unlink(full)


def failed(answer):
    return (not answer or answer.startswith(FAILURE_PREFIXES) or answer in ERROR_BODIES)


def download(answer):
    head = answer.split(b"\r\n\r\n", 1)[0].lower()
    return b"content-disposition" in head or b"application/octet-stream" in head


class Box:
    """A sandbox copied from a template, with its coresim in recorder mode and an admin session."""

    def __init__(self, bench, template, request=None):
        self.bench = bench
        self.root = tempfile.mkdtemp(prefix="codes-", dir=bench.work)
        shutil.rmtree(self.root)
        shutil.copytree(template, self.root, symlinks=True)
        self.coresim = None
        self.cookie = ""
        # coresim seeds its model from the database at start: the case's seeds go first.
        if request is not None:
            apply_seeds(self.root, request.seeds)
        self.start_coresim()
        self.sign_in()
        for earlier in request.before if request is not None else ():
            self.answer(earlier)

    def start_coresim(self):
        sock = os.path.join(self.root, "var/run/vksocket")
        self.coresim = subprocess.Popen([self.bench.bin("coresim"), "--root", self.root],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(1000):
            if os.path.exists(sock):
                return
            if self.coresim.poll() is not None:
                break
            time.sleep(0.005)
        fail("coresim did not start in " + self.root)

    def close(self):
        if self.coresim is not None:
            self.coresim.send_signal(signal.SIGTERM)
            try:
                self.coresim.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.coresim.kill()
                self.coresim.wait()
            self.coresim = None
        shutil.rmtree(self.root, ignore_errors=True)

    def sign_in(self):
        out = self.answer(Request("/1000", "POST", "application/json", body=LOGIN_BODY), cookie="")
        for line in out.split(b"\r\n"):
            if line.startswith(b"Set-Cookie: sessionId="):
                self.cookie = "sessionId=" + line.split(b"=", 1)[1].split(b";", 1)[0].decode()
                return True
        self.cookie = ""
        return False

    def answer(self, request, cookie=None, wrapper=()):
        """One run: its standard output."""
        env = request.environment(self.root, self.cookie if cookie is None else cookie)
        p = subprocess.run(list(wrapper) + [self.bench.bin("webcgi")], input=request.body, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        return p.stdout

    def times(self, program, request, runs, cookie):
        """Wall and CPU microseconds of `runs` runs of `program` (the trivial CGI or webcgi)."""
        body = os.path.join(self.root, "tmp", ".bench-body")
        with open(body, "wb") as f:
            f.write(request.body)
        env = request.environment(self.root, cookie)
        out = run([self.bench.runner, str(runs), body, program], env=env)
        os.unlink(body)
        if out.returncode != 0:
            fail("%s %s failed: %s" % (program, request.code, out.stderr.decode(errors="replace")))
        return [tuple(int(v) for v in line.split()) for line in out.stdout.decode().splitlines()]


class Bench:
    def __init__(self, build, runs, work):
        self.build, self.runs, self.work = build, runs, work
        self.runner = os.path.join(work, "run")
        self.trivial = os.path.join(work, "trivial")
        self.bare = os.path.join(work, "bare_static")

    def bin(self, name):
        return os.path.join(self.build, "bin", name)

    def compile_baselines(self):
        cc = ["cc", "-O2"]
        jsonc = run(["pkg-config", "--cflags", "json-c"]).stdout.decode().split()
        for argv in ([*cc, "-o", self.trivial, os.path.join(HERE, "webcgi_trivial.c")],
                     [*cc, "-o", self.runner, os.path.join(HERE, "webcgi_bench_run.c")],
                     [*cc, *jsonc, "-o", self.bare, os.path.join(HERE, "bare_sqlite_json.c"),
                      "-Wl,-Bstatic", "-lsqlite3", "-ljson-c", "-Wl,-Bdynamic", "-lm", "-ldl", "-lpthread"]):
            out = run(argv)
            if out.returncode != 0:
                fail(" ".join(argv) + ": " + out.stderr.decode(errors="replace"))

    # ---- one code ------------------------------------------------------------------------------

    def prepared(self, template, request):
        """A box in the state the request's case gives it, after one run of the request: the box
        and the answer when the request succeeds and leaves the admin able to sign in again."""
        box = Box(self, template, request)
        answer = box.answer(request)
        if failed(answer) or download(answer):
            return box, answer, False
        # A code that ends its session (a sign-off, a change of the signed-in account) gets a
        # fresh one before each run; a request after which admin cannot sign in is no use.
        box.ends_session = request.code != "/1000" and box.answer(request).startswith(b"Status: 401")
        return box, answer, not box.ends_session or box.sign_in()

    def measure(self, row, candidates, template):
        code = row["code"]
        box = None
        # The first case request that succeeds here, else the row's own request.
        for request in candidates[:6] + [row_request(row)]:
            if box is not None:
                box.close()
            box, first, usable = self.prepared(template, request)
            if usable:
                break
        try:
            result = {"code": code, "module": row["module"], "handler": row["handler"], "source": request.source,
                      "ok": usable, "download": download(first), "ends_session": getattr(box, "ends_session", False),
                      "reads": row["handler"].startswith(("on_get_", "on_check_")), "request": request}
            if result["download"]:
                return result
            self.timings(box, request, result)
            self.one_run_figures(box, request, result)
            return result
        finally:
            box.close()

    def cookie_for_run(self, box, result):
        if result.get("ends_session"):
            box.sign_in()
        return box.cookie

    def timings(self, box, request, result):
        trivial = Request("/0")
        per_round = max(1, (self.runs + ROUNDS - 1) // ROUNDS)
        base, mine = [], []
        for _ in range(ROUNDS):
            base += box.times(self.trivial, trivial, per_round, "")
            if result.get("ends_session"):
                for _ in range(per_round):
                    mine += box.times(self.bin("webcgi"), request, 1, self.cookie_for_run(box, result))
            else:
                mine += box.times(self.bin("webcgi"), request, per_round, box.cookie)
        result["base_wall"] = statistics.median(w for w, _ in base)
        result["base_cpu"] = statistics.median(c for _, c in base)
        result["wall"] = statistics.median(w for w, _ in mine) / result["base_wall"]
        result["cpu"] = statistics.median(c for _, c in mine) / max(1, result["base_cpu"])

    def one_run_figures(self, box, request, result):
        trace = os.path.join(box.root, "..", os.path.basename(box.root) + ".trace")
        # Instructions, every thread.
        box.answer(request, self.cookie_for_run(box, result),
                   ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--log-file=" + trace])
        result["instructions"] = 0
        with open(trace, errors="replace") as f:
            for line in f:
                if "Collected :" in line:
                    result["instructions"] = int(line.split(":")[-1])
        # System calls, syncs and writes, with the file each call names.
        box.answer(request, self.cookie_for_run(box, result), ["strace", "-f", "-qq", "-y", "-o", trace])
        calls = syncs = flash_writes = 0
        written = set()
        with open(trace, errors="replace") as f:
            for line in f:
                parts = line.split(None, 1)
                if len(parts) < 2 or "(" not in parts[1] or parts[1].startswith(("+++", "---", "<...")):
                    continue
                calls += 1
                name = parts[1].split("(", 1)[0]
                if name in ("fsync", "fdatasync", "sync", "syncfs", "sync_file_range"):
                    syncs += 1
                if name in ("write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate"):
                    path = parts[1].split("<", 1)[1].split(">", 1)[0] if "<" in parts[1] else ""
                    if path.startswith(box.root + "/"):
                        inside = path[len(box.root):]
                        if not inside.startswith(RAM_DISKS):
                            flash_writes += 1
                            written.add(inside)
        os.unlink(trace)
        result.update(syscalls=calls, syncs=syncs, flash_writes=flash_writes, written=sorted(written))
        # Peak resident memory.
        peak = 0
        for _ in range(3):
            box.answer(request, self.cookie_for_run(box, result), ["/usr/bin/time", "-f", "%M", "-o", trace])
            with open(trace) as f:
                peak = max(peak, int(f.read().split()[-1]))
        os.unlink(trace)
        result["rss"] = peak

    def baseline_bare(self, template):
        """The bare static SQLite + json-c program as a ratio to the trivial CGI (CPU)."""
        box = Box(self, template)
        try:
            trivial, base, bare = Request("/0"), [], []
            for _ in range(ROUNDS):
                base += box.times(self.trivial, trivial, max(1, self.runs // ROUNDS), "")
                bare += box.times(self.bare, trivial, max(1, self.runs // ROUNDS), "")
            return (statistics.median(c for _, c in bare) / max(1, statistics.median(c for _, c in base)),
                    statistics.median(c for _, c in base), statistics.median(w for w, _ in base))
        finally:
            box.close()

    # ---- aging ---------------------------------------------------------------------------------

    def age(self, template, results):
        """A copy of the template after AGING_SIGN_INS sign-ins and AGING_WRITES settings writes."""
        aged = os.path.join(self.work, "aged")
        shutil.copytree(template, aged, symlinks=True)
        box = Box(self, aged)
        box.close = lambda: None  # the box is the aged tree itself: keep it
        try:
            for _ in range(AGING_SIGN_INS):
                box.sign_in()
            writers = [r for r in results if r.get("ok") and not r["reads"] and not r.get("ends_session")
                       and r["code"] != "/1000" and self.stores_without_adding(box, r["request"])]
            if not writers:
                fail("no code stores settings: nothing to age the sandbox with")
            done = 0
            while done < AGING_WRITES:
                for r in writers:
                    if done >= AGING_WRITES:
                        break
                    box.times(self.bin("webcgi"), r["request"], 1, box.cookie)
                    done += 1
                box.sign_in()
            return aged, [r["code"] for r in writers]
        finally:
            if box.coresim is not None:
                box.coresim.send_signal(signal.SIGTERM)
                box.coresim.wait()

    def stores_without_adding(self, box, request):
        """The request changes the main database without adding records or parameters."""
        before = self.database_rows(box.root)
        box.answer(request)
        after = self.database_rows(box.root)
        return after[0] == before[0] and after[1] != before[1]

    @staticmethod
    def database_rows(root):
        import sqlite3
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, DATABASES[0].lstrip("/")), uri=True)
        try:
            count = db.execute("SELECT (SELECT count(*) FROM records) + (SELECT count(*) FROM params)").fetchone()[0]
            digest = db.execute("SELECT total(length(data)) + (SELECT total(length(value)) FROM params) FROM records").fetchone()[0]
            state = hash(tuple(db.execute("SELECT kind, tbl, id, data FROM records ORDER BY 1, 2, 3").fetchall()) +
                         tuple(db.execute("SELECT key, value FROM params ORDER BY 1").fetchall()))
            return count, (digest, state)
        finally:
            db.close()


def file_sizes(root):
    sizes = {}
    for db in DATABASES:
        for path in (db, db + "-journal"):
            full = os.path.join(root, path.lstrip("/"))
            if os.path.exists(full):
                sizes[path] = os.path.getsize(full)
    return sizes


# ---- report ----------------------------------------------------------------------------------------


def table(results, bare, out):
    measured = [r for r in results if not r.get("download")]
    measured.sort(key=lambda r: (-r["cpu"], -r["instructions"]))
    out("%-7s %-8s %6s %6s %8s %8s %6s %6s %8s  %s" % ("code", "module", "wall", "CPU", "instr M", "syscalls",
                                                      "syncs", "writes", "RSS KiB", "request"))
    for r in measured:
        flags = []
        if r["reads"]:
            flags.append("reads")
        if r.get("ends_session"):
            flags.append("new session each run")
        if not r["ok"]:
            flags.append("no request succeeded")
        out("%-7s %-8s %5.2fx %5.2fx %8.2f %8d %6d %6d %8d  %s%s" % (
            r["code"], r["module"], r["wall"], r["cpu"], r["instructions"] / 1e6, r["syscalls"], r["syncs"],
            r["flash_writes"], r["rss"], r["source"], " (" + ", ".join(flags) + ")" if flags else ""))
    skipped = [r["code"] for r in results if r.get("download")]
    if skipped:
        out("left out, file answers: " + " ".join(skipped))
    out("")
    out("median per module:")
    out("%-10s %5s %6s %6s %8s %8s %8s" % ("module", "codes", "wall", "CPU", "instr M", "syscalls", "RSS KiB"))
    for module in sorted({r["module"] for r in measured}):
        rs = [r for r in measured if r["module"] == module]
        out("%-10s %5d %5.2fx %5.2fx %8.2f %8d %8d" % (
            module, len(rs), statistics.median(r["wall"] for r in rs), statistics.median(r["cpu"] for r in rs),
            statistics.median(r["instructions"] for r in rs) / 1e6, statistics.median(r["syscalls"] for r in rs),
            statistics.median(r["rss"] for r in rs)))
    out("")
    out("goals (CPU time as a ratio to the trivial CGI; bare static SQLite + json-c program: %.2fx):" % bare)
    reads = [r for r in measured if r["reads"]]
    slow = ["%s %.2fx" % (r["code"], r["cpu"]) for r in reads if r["cpu"] > READ_CPU_GOAL]
    syncing = [r["code"] for r in reads if r["syncs"] or r["flash_writes"]]
    out("  read-only codes within %.1fx and without syncs: %s" % (
        READ_CPU_GOAL, "yes" if not slow and not syncing else "no: " + ", ".join(slow + [c + " syncs or writes" for c in syncing])))
    big = ["%s %d KiB" % (r["code"], r["rss"]) for r in measured if r["rss"] >= RSS_GOAL_KIB]
    out("  every peak RSS under %d KiB: %s" % (RSS_GOAL_KIB, "yes" if not big else "no: " + ", ".join(big)))
    by_code = {r["code"]: r for r in measured}
    if "/6108" in by_code:
        r = by_code["/6108"]
        out("  /6108 at or below the bare static program: %s (%.2fx against %.2fx)" % (
            "yes" if r["cpu"] <= bare else "no", r["cpu"], bare))
    for code, goal in CODE_GOALS.items():
        if code in by_code:
            r = by_code[code]
            out("  %s within %.1fx: %s (%.2fx)" % (code, goal, "yes" if r["cpu"] <= goal else "no", r["cpu"]))


def compare(fresh, aged, out):
    out("aged against fresh (instructions and system calls; a change beyond 10%% is marked):")
    by_code = {r["code"]: r for r in fresh if not r.get("download")}
    worse = []
    for r in aged:
        f = by_code.get(r["code"])
        if f is None or r.get("download"):
            continue
        di = r["instructions"] / max(1, f["instructions"]) - 1
        ds = r["syscalls"] / max(1, f["syscalls"]) - 1
        mark = " <" if abs(di) > 0.10 or abs(ds) > 0.10 else ""
        if mark:
            worse.append(r["code"])
        out("  %-7s instr %+6.1f%%  syscalls %+6.1f%% (%d -> %d)%s" % (r["code"], di * 100, ds * 100, f["syscalls"], r["syscalls"], mark))
    out("  every code within 10%%: %s" % ("yes" if not worse else "no: " + " ".join(worse)))


def main():
    args = sys.argv[1:]
    aged_too, only, out_file = False, None, None
    positional = []
    while args:
        a = args.pop(0)
        if a == "--aged":
            aged_too = True
        elif a == "--codes":
            only = set(args.pop(0).split(","))
        elif a == "--out":
            out_file = args.pop(0)
        else:
            positional.append(a)
    build = os.path.abspath(positional[0] if positional else os.path.join(TOP, "build"))
    runs = int(positional[1]) if len(positional) > 1 else 100
    for tool in ("webcgi", "coresim", "nvr-sandbox", "request_cases"):
        if not os.access(os.path.join(build, "bin", tool), os.X_OK):
            fail("missing %s/bin/%s: build first (ninja -C %s)" % (build, tool, build))
    for tool in ("valgrind", "strace", "cc", "/usr/bin/time"):
        if shutil.which(tool) is None:
            fail("missing %s (scripts/deps.sh installs it)" % tool)

    lines = []

    def out(text):
        print(text, flush=True)
        lines.append(text)

    work = tempfile.mkdtemp(prefix="codes-bench-")
    try:
        bench = Bench(build, runs, work)
        bench.compile_baselines()
        template = os.path.join(work, "template")
        if run([bench.bin("nvr-sandbox"), "--no-flash", template]).returncode != 0:
            fail("nvr-sandbox failed")
        catalogue = json.loads(run([bench.bin("webcgi"), "--catalogue"], env={"PATH": "/usr/bin:/bin"}).stdout)
        rows = [r for r in catalogue if only is None or r["code"] in only]
        candidates = case_requests(build, [r["module"] for r in rows])
        started = time.time()
        bare, base_cpu, base_wall = bench.baseline_bare(template)
        load = open("/proc/loadavg").read().split()[0]
        out("codes bench: %d codes, %d runs each in %d rounds interleaved with the trivial CGI (%.2f ms wall, "
            "%.2f ms CPU), %d CPUs, load %s" % (len(rows), runs, ROUNDS, base_wall / 1000, base_cpu / 1000,
                                                 os.cpu_count(), load))

        def measure_all(template_root):
            results = []
            for row in rows:
                if row["answer"] not in ("text", "json", "redirect"):
                    results.append({"code": row["code"], "module": row["module"], "download": True})
                    continue
                results.append(bench.measure(row, candidates.get(row["code"], []), template_root))
                print("  %s done" % row["code"], file=sys.stderr, flush=True)
            return results

        fresh = measure_all(template)
        table(fresh, bare, out)
        faults = [r for r in fresh if not r.get("download") and r["reads"] and (r["syncs"] or r["flash_writes"])]
        if aged_too:
            before = file_sizes(template)
            aged, writers = bench.age(template, fresh)
            after = file_sizes(aged)
            out("")
            out("aged: %d sign-ins, %d settings writes by %s" % (AGING_SIGN_INS, AGING_WRITES, " ".join(writers)))
            for path in sorted(set(before) | set(after)):
                out("  %-28s %9d -> %9d bytes" % (path, before.get(path, 0), after.get(path, 0)))
            aged_results = measure_all(aged)
            out("")
            table(aged_results, bare, out)
            out("")
            compare(fresh, aged_results, out)
            faults += [r for r in aged_results if not r.get("download") and r["reads"] and (r["syncs"] or r["flash_writes"])]
        out("")
        out("%.0f s" % (time.time() - started))
        for r in faults:
            out("FAULT: %s only reads but made %d syncs and %d writes to %s" % (
                r["code"], r["syncs"], r["flash_writes"], " ".join(r["written"]) or "no file"))
        if out_file:
            with open(out_file, "w") as f:
                f.write("\n".join(lines) + "\n")
        return 1 if faults else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
