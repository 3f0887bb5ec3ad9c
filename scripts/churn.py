#!/usr/bin/env python3
"""A whole-program churn run: the built shell in tmux (80 x 25) on drive D:, a folder that
another program (a thread of this script, from a fixed seed) changes all the time, and keys
that act on what the screen shows.

The other program makes long names that share an alias stem (longname1.mod .. longname9.mod,
which come back after they went), case twins of them, "album track NN.mod" that it replaces
by "album track NN b.mod" and back, folders under ever new long names (longdirectoryN, with
a TRACK.MOD) that go whole, renames and removals. Every file it makes has a size no other
file of the run had, so the size the panel shows next to a name tells which file the screen
showed, whatever its host name is by then.

The keys: bar moves, Enter on folders, mask changes (which read the folder again), P with a
player that logs the host path it was handed (and that file's size and inode), D and y, M to
E:\\ and y, Space tags, Alt-D and y, Alt-M to E:\\. For every act the log has what the screen
showed (the name under the bar, or the tagged names, each with its size, read from the pane
while the other program waits) and what the act did: the file played, the files that went
from the folder without the other program's doing, the files that came to E:. An act is
wrong when the file it acted on was provably not one the screen showed: neither the file of
that size nor a file of a host name the shown file had (a host name that comes back as it
was may take its name back).

    scripts/churn.py [--seconds 600] [--seed 1] [--build build] [--log build/churn.log]

Ends with the count of acts and of wrong acts; the exit status is 1 when any act was wrong.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PANEL_ROWS = range(6, 20)  # rows 7..20 of the screen, 0-based
SLOT = re.compile(r"^(.)(\S+)\s+(\S+)?")
ESCAPE = re.compile(r"\x1b\[[0-9;]*m")


class Churner:
    """The other program. Every change it makes is made under the lock; the checks read the
    screen and the folder under it, so what they note holds for that moment."""

    def __init__(self, folder, seed, note):
        self.folder = folder
        self.note = note  # writes a line to the run's log
        self.rng = random.Random(seed)
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.next_size = 1000
        self.files = {}  # relative path -> size, of the files it believes there
        self.names = {}  # size -> every relative path that file has had
        self.folders = []  # the relative paths of its folders
        self.folder_count = 0
        self.vanished = []  # (path, size) of files that went without its doing
        self.changes = 0

    def path(self, relative):
        return os.path.join(self.folder, relative)

    def make_file(self, relative):
        size = self.next_size
        self.next_size += 1
        with open(self.path(relative), "wb") as f:
            f.write(b"x" * size)
        self.files[relative] = size
        self.names[size] = (relative,)
        self.note("other: made %s %d" % (relative, size))

    def gone(self, relative):
        self.vanished.append((relative, self.files.pop(relative)))
        self.note("gone without the other program: %s" % relative)

    def remove_file(self, relative):
        try:
            os.unlink(self.path(relative))
            self.note("other: removed %s %d" % (relative, self.files.pop(relative)))
        except FileNotFoundError:
            self.gone(relative)

    def rename_file(self, source, target):
        try:
            os.rename(self.path(source), self.path(target))
        except FileNotFoundError:
            self.gone(source)
            return
        size = self.files.pop(source)
        self.files[target] = size
        self.names[size] += (target,)
        self.note("other: renamed %s to %s %d" % (source, target, size))

    def make_folder(self):
        self.folder_count += 1
        relative = "longdirectory%d" % self.folder_count
        os.mkdir(self.path(relative))
        self.folders.append(relative)
        self.make_file(relative + "/TRACK.MOD")
        self.make_file(relative + "/longname%d.mod" % self.rng.randint(1, 9))

    def remove_folder(self, relative):
        for path in [p for p in self.files if p.startswith(relative + "/")]:
            self.remove_file(path)
        shutil.rmtree(self.path(relative), ignore_errors=True)
        self.folders.remove(relative)

    def reconcile(self):
        """Files it believes there that have gone: the shell's doing (call under the lock)."""
        for relative in list(self.files):
            if not os.path.lexists(self.path(relative)):
                self.gone(relative)

    def top_files(self):
        return [p for p in self.files if "/" not in p]

    def free(self, name):
        return not os.path.lexists(self.path(name))

    def change(self):
        rng = self.rng
        top = self.top_files()
        choice = rng.random()
        digit = rng.randint(1, 9)
        long_name = "longname%d.mod" % digit
        if len(top) < 8 or (choice < 0.25 and len(top) < 28):
            if self.free(long_name):
                self.make_file(long_name)
        elif choice < 0.35:
            twin = rng.choice(["LONGNAME%d.MOD", "LongName%d.mod", "longname%d.MOD"]) % digit
            if self.free(twin) and len(top) < 28:
                self.make_file(twin)
        elif choice < 0.5:
            track = "album track %02d.mod" % rng.randint(1, 8)
            other = track[:-4] + " b.mod"
            for gone, made in ((track, other), (other, track)):
                if gone in self.files:
                    self.remove_file(gone)
                    if self.free(made):
                        self.make_file(made)
                    break
            else:
                if self.free(track) and len(top) < 28:
                    self.make_file(track)
        elif choice < 0.65:
            self.remove_file(rng.choice(top))
        elif choice < 0.75:
            source = rng.choice(top)
            target = "longname%d.mod" % digit
            if self.free(target):
                self.rename_file(source, target)
        elif choice < 0.85:
            source = rng.choice(top)
            self.remove_file(source)
            if self.free(source):
                self.make_file(source)  # the same host name, another file
        else:
            if len(self.folders) >= 3 or (self.folders and rng.random() < 0.5):
                self.remove_folder(rng.choice(self.folders))
            self.make_folder()
        self.changes += 1

    def run(self):
        while not self.stop.is_set():
            with self.lock:
                self.change()
            time.sleep(self.rng.uniform(0.01, 0.06))


class Shell:
    """The shell in its tmux session, and the reading of its screen."""

    def __init__(self, socket):
        self.socket = socket

    def tmux(self, *args):
        return subprocess.run(
            ["tmux", "-L", self.socket, *args], capture_output=True, text=True, check=False
        ).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "churn", *keys)

    def text(self, text):
        self.tmux("send-keys", "-t", "churn", "-l", text)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "churn").split("\n")

    def settled(self, rows):
        """The main screen with no dialog or notice over the panel."""
        if len(rows) < 22 or "Quorvel v1.3" not in rows[1]:
            return False
        return all(
            re.fullmatch(r"║║.{24}║║.{24}║║.{24}║║", rows[r]) for r in PANEL_ROWS
        ) and rows[20].startswith("║╚")

    def wait_settled(self, timeout=3.0):
        end = time.time() + timeout
        while time.time() < end:
            if self.settled(self.screen()):
                return True
            time.sleep(0.03)
        return False

    def settle(self):
        """Waits for the main screen; Esc closes what is left open (a notice, a question)."""
        for _ in range(5):
            if self.wait_settled():
                return True
            self.keys("Escape")
        return False

    def wait_text(self, text, timeout=2.0):
        end = time.time() + timeout
        while time.time() < end:
            if any(text in row for row in self.screen()):
                return True
            time.sleep(0.02)
        return False

    def panel(self):
        """The slots in page order: (name, size text, tagged, under the bar), the path line."""
        plain = self.tmux("capture-pane", "-p", "-t", "churn").split("\n")
        coloured = self.tmux("capture-pane", "-p", "-e", "-t", "churn").split("\n")
        bar = None
        for r in PANEL_ROWS:
            line = coloured[r] if r < len(coloured) else ""
            at = line.find("\x1b[46m")
            if at >= 0:
                bar = (r, ESCAPE.sub("", line[:at]).count("║") // 2 - 1)
        slots = []
        for column in range(3):
            for r in PANEL_ROWS:
                parts = plain[r].split("║") if r < len(plain) else []
                if len(parts) < 8:
                    continue
                m = SLOT.match(parts[2 + 2 * column])
                if m:
                    slots.append((m.group(2), m.group(3) or "", m.group(1) == "►", bar == (r, column)))
        return slots, plain[3].strip("║ ") if len(plain) > 3 else ""


class Run:
    def __init__(self, args):
        self.args = args
        base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
        self.work = tempfile.mkdtemp(prefix="qchurn.", dir=base)
        self.d = os.path.join(self.work, "d")
        self.e = os.path.join(self.work, "e")
        self.player_log = os.path.join(self.work, "played")
        self.socket = "quorvel-churn-%d" % os.getpid()
        self.shell = Shell(self.socket)
        self.started = time.time()
        self.churner = Churner(self.d, args.seed, self.note)
        self.rng = random.Random(args.seed + 1)
        self.log = open(args.log, "w", buffering=1)
        self.acts = {}
        self.wrong = 0
        self.acted_on_files = 0  # acts that played, removed or moved a file
        self.stray = 0
        self.played_lines = 0

    def note(self, line):
        self.log.write("%.3f %s\n" % (time.time() - self.started, line))

    def set_up(self):
        bin_dir = os.path.join(self.work, "bin")
        for folder in (bin_dir, self.d, self.e, os.path.join(self.work, "config")):
            os.makedirs(folder)
        shutil.copy(os.path.join(self.args.build, "quorvel"), bin_dir)
        record = os.path.join(bin_dir, "record")
        with open(record, "w") as f:
            f.write(
                "#!/bin/sh\nfor f; do s=$(stat -c %%s:%%i -- \"$f\" 2>/dev/null || echo gone)\n"
                "printf '%%s %%s\\n' \"$s\" \"$f\" >>%s; done\n" % self.player_log
            )
        os.chmod(record, 0o755)
        with open(os.path.join(bin_dir, "QUORVEL.CFG"), "w") as f:
            f.write(record + "\r\n")
        open(self.player_log, "w").close()
        for _ in range(12):
            self.churner.change()
        env = "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_CONFIG_HOME=%s " % (
            os.path.join(self.work, "config"))
        command = env + "QUORVEL_DRIVE_D=%s QUORVEL_DRIVE_E=%s %s 'D:\\'" % (
            self.d, self.e, os.path.join(bin_dir, "quorvel"))
        self.shell.tmux("-f", "/dev/null", "new-session", "-d", "-s", "churn", "-x", "80",
                        "-y", "25", command)
        if not self.shell.wait_text("Quorvel v1.3", 10):
            sys.exit("the shell did not start")

    def clean_up(self):
        self.shell.tmux("kill-server")
        shutil.rmtree(self.work, ignore_errors=True)
        self.log.close()

    # ---- what the screen showed, and what an act did ----

    def shown(self, slot):
        """(size, its paths) of the file a slot showed, None for a folder or a size of no file.
        The page may have been drawn before the file was renamed: any of its host names may
        be the one it had then."""
        name, size, _, _ = slot
        if not size.isdigit() or int(size) not in self.churner.names:
            return None
        return int(size), self.churner.names[int(size)]

    def read_screen(self):
        """The panel and the files its slots showed, noted while the other program waits."""
        with self.churner.lock:
            slots, path_line = self.shell.panel()
            return slots, path_line, [self.shown(s) for s in slots]

    def vanished_since(self, mark):
        with self.churner.lock:
            self.churner.reconcile()
            return self.churner.vanished[mark:]

    def came_to_e(self):
        """(size, name) of the files the shell moved to E:, which is then emptied."""
        came = []
        for name in os.listdir(self.e):
            path = os.path.join(self.e, name)
            came.append((os.lstat(path).st_size, name))
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                os.unlink(path)
        return came

    def played_since(self):
        with open(self.player_log) as f:
            lines = f.read().splitlines()
        new, self.played_lines = lines[self.played_lines:], len(lines)
        played = []
        for line in new:
            identity, path = line.split(" ", 1)
            if identity != "gone" and path.startswith(self.d + "/"):
                played.append((int(identity.split(":")[0]), os.path.relpath(path, self.d)))
        return played

    @staticmethod
    def is_one_of(acted, shown):
        """acted (size, path) is one of the files shown: the same file, or a file of a host
        name the shown one had (a host name that came back takes its name back)."""
        size, path = acted
        return any(s is not None and (size == s[0] or path in s[1]) for s in shown)

    def judge(self, kind, said, shown, acted):
        self.acts[kind] = self.acts.get(kind, 0) + 1
        self.acted_on_files += len(acted) > 0
        wrong = [a for a in acted if not self.is_one_of(a, shown)]
        self.wrong += len(wrong) > 0
        self.note("%s %s shown=%s acted=%s%s" % (kind, said, shown, acted,
                                                 " WRONG" if wrong else ""))

    # ---- the acts ----

    def play(self, bar, shown):
        self.played_since()
        self.shell.keys("p")
        end = time.time() + 3
        played = []
        while time.time() < end and not played:
            time.sleep(0.03)
            played = self.played_since()
        self.shell.settle()
        played += self.played_since()
        self.judge("P", bar[0], [shown], played)

    def confirm(self, key, question, extra=None):
        self.shell.keys(key)
        if not self.shell.wait_text(question):
            self.shell.settle()
            return False
        self.shell.keys("y")
        if extra:
            if not self.shell.wait_text("destination directory"):
                self.shell.settle()
                return True
            self.shell.text(extra)
            self.shell.keys("Enter")
        self.shell.settle()
        return True

    def file_act(self, kind, key, question, names, shown, destination=None):
        mark = len(self.churner.vanished)
        self.confirm(key, question, destination)
        acted = [(size, path) for path, size in self.vanished_since(mark)]
        if destination:
            acted += self.came_to_e()
        self.judge(kind, names, shown, acted)

    def one_act(self):
        slots, path_line, shown = self.read_screen()
        bar = [i for i, s in enumerate(slots) if s[3]]
        at = bar[0] if bar else None
        on_file = at is not None and shown[at] is not None
        tagged = [i for i, s in enumerate(slots) if s[2]]
        pick = self.rng.random()
        mark = len(self.churner.vanished)
        if on_file and pick < 0.12:
            self.play(slots[at], shown[at])
        elif on_file and pick < 0.22:
            self.file_act("D", "d", "DELETING", slots[at][0], [shown[at]])
        elif on_file and pick < 0.28:
            self.file_act("M", "m", "MOVING", slots[at][0], [shown[at]], "E:\\")
        elif tagged and pick < 0.32:
            self.file_act("Alt-D", "M-d", "Continue?", [slots[i][0] for i in tagged],
                          [shown[i] for i in tagged])
        elif tagged and pick < 0.35:
            self.file_act("Alt-M", "M-m", "Continue?", [slots[i][0] for i in tagged],
                          [shown[i] for i in tagged], "E:\\")
        else:
            self.move(slots, at, path_line)
            stray = self.vanished_since(mark)
            if stray:
                self.stray += 1
                self.note("STRAY %s" % stray)

    def move(self, slots, at, path_line):
        pick = self.rng.random()
        if at is not None and slots[at][1] in ("↓", "↑") and pick < 0.3:
            self.shell.keys("Enter")
        elif path_line != "D:\\*.*" and pick < 0.1:
            self.shell.keys("Home", "Enter")  # the parent is the first entry
        elif pick < 0.25:
            self.shell.keys("f")
            if self.shell.wait_text("Enter new filespec mask", 1):
                self.shell.text("*.MOD" if self.rng.random() < 0.5 else "*.*")
                self.shell.keys("Enter")
        elif pick < 0.4:
            self.shell.keys("Space")
        else:
            self.shell.keys(self.rng.choice(["Down", "Down", "Up", "Home", "End", "Right", "Left"]))
        self.shell.settle()

    def run(self):
        self.set_up()
        self.started = time.time()
        thread = threading.Thread(target=self.churner.run, daemon=True)
        thread.start()
        try:
            while time.time() - self.started < self.args.seconds:
                self.one_act()
                time.sleep(self.rng.uniform(0, 0.05))
        finally:
            self.churner.stop.set()
            thread.join()
            self.clean_up()
        total = sum(self.acts.values())
        print("churn run: %d s, seed %d, %d changes by the other program"
              % (self.args.seconds, self.args.seed, self.churner.changes))
        print("acts: %d (%s)" % (total, ", ".join("%s %d" % kv for kv in sorted(self.acts.items()))))
        print("acts that acted on a file: %d" % self.acted_on_files)
        print("acts on a file the screen did not show: %d" % self.wrong)
        print("files gone on keys that act on none: %d" % self.stray)
        print("log: %s" % self.args.log)
        return 1 if self.wrong or self.stray else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", default="build")
    parser.add_argument("--log", default="build/churn.log")
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        sys.exit("churn.py needs tmux")
    return Run(args).run()


if __name__ == "__main__":
    sys.exit(main())
