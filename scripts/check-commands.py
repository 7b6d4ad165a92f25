#!/usr/bin/env python3
"""Checks that every program the tests and the Makefile targets call is installed
by scripts/install-deps.sh.

It collects the external commands of the Makefile's recipes, of scripts/*, of the
shell scripts under tests/, of the COMMAND lines of the CMake files and of the
process launches in the C++ sources of tests/ and tools/ (QProcess start/execute,
exec*/spawn argument lists, system/popen strings). A command fails the check when
it is not installed, or when the Debian package that ships it (dpkg -S) is neither
listed in scripts/install-deps.sh, nor pulled in by a listed package, nor part of
every Debian system (Essential or Priority required).

usage: check-commands.py [--list] [--install-script FILE] [ROOT]
  --list   print each collected command with the files that call it, check nothing
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

KEYWORDS = {
    "if", "then", "else", "elif", "fi", "do", "done", "while", "until", "!", "{", "}", "time", "esac",
}
# Keywords after which the rest of the simple command names no command.
NON_COMMAND_STARTS = {"for", "case", "select", "in", "[[", "]]", "function", "local", "declare",
                      "export", "readonly", "typeset", "unset", "return", "exit", "shift", "trap"}
BUILTINS = {
    ".", ":", "[", "alias", "bg", "bind", "break", "builtin", "caller", "cd", "command", "compgen",
    "complete", "compopt", "continue", "declare", "dirs", "disown", "echo", "enable", "eval", "exec",
    "exit", "export", "false", "fc", "fg", "getopts", "hash", "help", "history", "jobs", "kill", "let",
    "local", "logout", "mapfile", "popd", "printf", "pushd", "pwd", "read", "readarray", "readonly",
    "return", "set", "shift", "shopt", "source", "suspend", "test", "times", "trap", "true", "type",
    "typeset", "ulimit", "umask", "unalias", "unset", "wait",
}
# Commands that run another command: option words and their own leading
# operands are skipped, the next word is a command too.
WRAPPERS = {
    "exec": 0, "command": 0, "builtin": 0, "sudo": 0, "env": 0, "nohup": 0, "setsid": 0, "xargs": 0,
    "time": 0, "nice": 0, "ionice": 0, "stdbuf": 0, "unshare": 0, "timeout": 1, "flock": 1, "xvfb-run": 0,
}
# Options of wrappers that take a value as the next word.
WRAPPER_VALUE_OPTIONS = {"-n", "-u", "-c", "-C", "-s", "-k", "-w", "-E", "-d", "-I", "-L", "-P"}

# Where a command that is not installed comes from, for the message (dpkg
# knows installed files only). Commands named like their package need no line.
PACKAGE_OF = {
    "xwd": "x11-apps", "xeyes": "x11-apps", "convert": "imagemagick", "import": "imagemagick",
    "identify": "imagemagick", "compare": "imagemagick", "Xvfb": "xvfb", "xvfb-run": "xvfb",
    "xprop": "x11-utils", "xwininfo": "x11-utils", "xdpyinfo": "x11-utils", "xev": "x11-utils",
    "xrandr": "x11-xserver-utils", "xset": "x11-xserver-utils", "xrdb": "x11-xserver-utils",
    "pactl": "pulseaudio-utils", "parec": "pulseaudio-utils", "paplay": "pulseaudio-utils",
    "ctest": "cmake", "cpack": "cmake", "ninja": "ninja-build", "tesseract": "tesseract-ocr",
    "clang++": "clang", "llvm-profdata": "llvm", "soxi": "sox", "python3": "python3",
    "dpkg-query": "dpkg", "flock": "util-linux", "setsid": "util-linux", "unshare": "util-linux",
    "ionice": "util-linux", "awk": "mawk", "stdbuf": "coreutils", "timeout": "coreutils",
    "nproc": "coreutils", "xargs": "findutils", "find": "findutils", "pgrep": "procps",
    "pkill": "procps", "ps": "procps", "ss": "iproute2", "curl": "curl", "ccache": "ccache",
    "git": "git", "strace": "strace", "gdb": "gdb", "valgrind": "valgrind", "lame": "lame",
    "nginx": "nginx-light", "dbus-run-session": "dbus-bin", "dbus-daemon": "dbus-daemon", "at-spi-bus-launcher": "at-spi2-core",
}


def match_close(text, i, open_ch="(", close_ch=")"):
    """Index of the bracket closing the one at text[i], skipping quoted text."""
    depth = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c == "'":
            j = text.find("'", i + 1)
            i = n if j < 0 else j + 1
            continue
        if c == '"':
            i = skip_double(text, i)
            continue
        if c == open_ch:
            depth += 1
        elif c == close_ch:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return n - 1


def skip_double(text, i, inner=None):
    """Index after the double-quoted string at text[i]; command substitutions
    inside it are handed to `inner`."""
    i += 1
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c == '"':
            return i + 1
        if text.startswith("$((", i):
            i = match_close(text, i + 1) + 1
            continue
        if text.startswith("$(", i):
            j = match_close(text, i + 1)
            if inner:
                inner(text[i + 2 : j])
            i = j + 1
            continue
        if c == "`":
            j = text.find("`", i + 1)
            j = n if j < 0 else j
            if inner:
                inner(text[i + 1 : j])
            i = j + 1
            continue
        i += 1
    return n


class ShellScanner:
    """Finds the words in command position of a shell text, approximately but
    on the safe side: a word that is not a plain name (quoted, holding an
    expansion) is never taken for a command."""

    def __init__(self, functions, runners, found):
        self.functions = functions  # names of shell functions
        self.runners = runners      # functions that run their arguments ("$@")
        self.found = found          # callback(command)

    def scan(self, text):
        words = []  # (text, literal)
        cur = []
        literal = True
        in_word = False
        skip_next = False  # the next word is a redirection target
        depth = 0
        heredocs = []
        i, n = 0, len(text)

        def finish_word():
            nonlocal cur, literal, in_word, skip_next
            if in_word:
                if skip_next:
                    skip_next = False
                else:
                    words.append(("".join(cur), literal))
            cur, literal, in_word = [], True, False

        def end_command():
            finish_word()
            if words:
                self.command(list(words))
            words.clear()

        while i < n:
            c = text[i]
            if c == "\\":
                if text.startswith("\\\n", i):
                    i += 2
                    continue
                cur.append(text[i : i + 2])
                in_word = True
                i += 2
                continue
            if c == "'":
                j = text.find("'", i + 1)
                j = n - 1 if j < 0 else j
                cur.append(text[i : j + 1])
                literal, in_word = False, True
                i = j + 1
                continue
            if c == '"':
                j = skip_double(text, i, self.scan)
                cur.append(text[i:j])
                literal, in_word = False, True
                i = j
                continue
            if text.startswith("$((", i):
                j = match_close(text, i + 1)
                self.scan_substitutions(text[i + 3 : j - 1])
                i = j + 1
                literal, in_word = False, True
                continue
            if text.startswith("$(", i) or (c in "<>" and text.startswith("(", i + 1)):
                j = match_close(text, i + 1)
                self.scan(text[i + 2 : j])
                literal, in_word = False, True
                i = j + 1
                continue
            if text.startswith("${", i):
                j = match_close(text, i + 1, "{", "}")
                cur.append(text[i : j + 1])
                literal, in_word = False, True
                i = j + 1
                continue
            if c == "`":
                j = text.find("`", i + 1)
                j = n - 1 if j < 0 else j
                self.scan(text[i + 1 : j])
                literal, in_word = False, True
                i = j + 1
                continue
            if c == "$":
                cur.append(c)
                literal, in_word = False, True
                i += 1
                continue
            if c == "#" and not in_word:
                j = text.find("\n", i)
                i = n if j < 0 else j
                continue
            if c in " \t":
                finish_word()
                i += 1
                continue
            if c == "\n":
                end_command()
                i += 1
                for delim, strip in heredocs:
                    while i < n:
                        j = text.find("\n", i)
                        line = text[i : (n if j < 0 else j)]
                        i = n if j < 0 else j + 1
                        if (line.lstrip("\t") if strip else line) == delim:
                            break
                heredocs = []
                continue
            if c in ";&|":
                end_command()
                i += 1
                while i < n and text[i] in ";&|":
                    i += 1
                continue
            if c == "(":
                if in_word and "".join(cur).endswith("="):  # NAME=( ... ): an array
                    i = match_close(text, i) + 1
                    literal = False
                    continue
                if text.startswith("()", i):  # name() { ... }: a definition
                    finish_word()
                    words.clear()
                    i += 2
                    continue
                if text.startswith("((", i) and not in_word:  # arithmetic
                    end_command()
                    i = match_close(text, i) + 1
                    continue
                end_command()
                depth += 1
                i += 1
                continue
            if c == ")":
                finish_word()
                if depth == 0:
                    words.clear()  # a case pattern
                else:
                    depth -= 1
                    end_command()
                i += 1
                continue
            if c in "<>":
                finish_word()
                if text.startswith("<<<", i):
                    i += 3
                    skip_next = True
                    continue
                if text.startswith("<<", i):
                    m = re.match(r"<<(-?)\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\2", text[i:])
                    if m:
                        heredocs.append((m.group(3), m.group(1) == "-"))
                        i += m.end()
                        continue
                m = re.match(r"[<>]+&?-?[0-9]*-?", text[i:])
                i += m.end()
                # "2>&1" names no file; "> file" does.
                if not re.search(r"&[0-9-]+$", m.group(0)):
                    skip_next = True
                continue
            if c.isdigit() and not in_word and re.match(r"[0-9]+[<>]", text[i:]):
                i += 1
                while text[i].isdigit():
                    i += 1
                continue
            cur.append(c)
            in_word = True
            i += 1
        end_command()

    def scan_substitutions(self, text):
        """Commands of the $( ) and ` ` substitutions in a text that is not
        itself a command (an arithmetic expression)."""
        i = 0
        while i < len(text):
            if text.startswith("$((", i):
                j = match_close(text, i + 1)
                self.scan_substitutions(text[i + 3 : j - 1])
                i = j + 1
            elif text.startswith("$(", i):
                j = match_close(text, i + 1)
                self.scan(text[i + 2 : j])
                i = j + 1
            elif text[i] == "`":
                j = text.find("`", i + 1)
                j = len(text) if j < 0 else j
                self.scan(text[i + 1 : j])
                i = j + 1
            else:
                i += 1

    def command(self, words):
        while words:
            word, literal = words[0]
            if literal and re.match(r"^[A-Za-z_][A-Za-z0-9_]*\+?=", word):
                words = words[1:]  # an assignment before the command
                continue
            if not literal and re.match(r"^[A-Za-z_][A-Za-z0-9_]*\+?=", word):
                words = words[1:]
                continue
            if literal and word in KEYWORDS:
                words = words[1:]
                continue
            break
        if not words:
            return
        word, literal = words[0]
        if re.match(r"^\$(\{[A-Z_]+\}|[A-Z_]+)$", word) and len(words) > 1:
            # "$SUDO apt-get ...": a variable that names a wrapper, if anything
            self.command(words[1:])
            return
        if not literal or word in NON_COMMAND_STARTS or word in BUILTINS - {"exec", "command"}:
            return
        if not re.match(r"^(/[A-Za-z0-9_./+-]+|[A-Za-z0-9_][A-Za-z0-9_.+:-]*)$", word):
            return
        if word.startswith("/") and not re.match(r"^/(usr/)?(s?bin|local/bin)/", word):
            return  # a file of the project or of the test, not a program of the system
        if re.match(r"^[0-9.]+$", word):
            return
        args = words[1:]
        if word in self.functions:
            # A function that runs its arguments: the command follows any
            # leading numbers (a time limit, a count).
            while word in self.runners and args and args[0][1] and re.match(r"^[0-9.]+$", args[0][0]):
                args = args[1:]
            if word in self.runners and args and args[0][1]:
                self.command(args)
            return
        if word not in ("exec", "command", "builtin"):
            self.found(word)
        if word in WRAPPERS:
            rest = list(args)
            operands = WRAPPERS[word]
            while rest:
                w, lit = rest[0]
                if lit and w.startswith("-"):
                    rest = rest[1:]
                    if w in WRAPPER_VALUE_OPTIONS and rest:
                        rest = rest[1:]
                    continue
                if word == "env" and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
                    rest = rest[1:]
                    continue
                if operands > 0:
                    operands -= 1
                    rest = rest[1:]
                    continue
                break
            if rest:
                self.command(rest)
        elif word in ("bash", "sh", "dash"):
            for k, (w, lit) in enumerate(args[:-1]):
                if w == "-c":
                    self.scan(unquote(args[k + 1][0]))
                    break


def unquote(word):
    if len(word) >= 2 and word[0] == word[-1] and word[0] in "'\"":
        return word[1:-1]
    return word


def shell_functions(text):
    """Names of the functions a shell text defines, and those of them that run
    their arguments as a command ("$@" in command position)."""
    functions, runners = set(), set()
    defs = list(re.finditer(r"(?m)^\s*(?:function\s+)?([A-Za-z_][A-Za-z0-9_-]*)\s*\(\s*\)\s*\{?", text))
    for k, m in enumerate(defs):
        functions.add(m.group(1))
        end = defs[k + 1].start() if k + 1 < len(defs) else len(text)
        body = text[m.end() : end]
        close = re.search(r"(?m)^\}", body)
        if "\n" not in body.split("}")[0]:
            body = body.split("\n")[0]
        elif close:
            body = body[: close.start()]
        if re.search(r'(^|[;&|{]|\bdo|\bthen)\s*"\$@"', body, re.M):
            runners.add(m.group(1))
    return functions, runners


def is_shell_file(path):
    if path.suffix in (".sh", ".bash"):
        return True
    try:
        with open(path, "rb") as f:
            first = f.readline(200)
    except OSError:
        return False
    return first.startswith(b"#!") and re.search(rb"\b(ba|da)?sh\b", first) is not None


def makefile_recipes(text):
    """The shell texts of a Makefile: recipe lines and $(shell ...) calls, with
    make's own variables turned into expansions."""
    text = text.replace("\\\n", " ")
    shells, recipes = [], []
    for m in re.finditer(r"\$\(shell\s+([^)]*)\)", text):
        shells.append(m.group(1))
    for line in text.split("\n"):
        if line.startswith("\t"):
            recipes.append(line[1:].lstrip("@-+"))
    out = []
    for s in shells + recipes:
        s = re.sub(r"\$\(shell\s+[^)]*\)", "$MAKE_VALUE", s)
        s = re.sub(r"\$[({][A-Za-z_@<^*?%][^)}]*[)}]|\$[@<^*?%]", "$MAKE_VALUE", s)
        out.append(s.replace("$$", "$"))
    return out


def cmake_commands(text):
    """First words of COMMAND clauses that name a program by a plain name."""
    out = []
    for m in re.finditer(r"\bCOMMAND\s+(\S+)", text):
        word = m.group(1).strip('"')
        if "$" not in word and re.match(r"^[A-Za-z0-9_][A-Za-z0-9_.+-]*$", word):
            out.append(word)
    return out


def cmake_targets(text):
    return set(re.findall(r"\badd_(?:executable|custom_target|library)\s*\(\s*([A-Za-z0-9_.+-]+)", text))


LAUNCH_PATTERNS = [
    # QProcess: start / startDetached / execute / setProgram with a literal program
    r"\b(?:start|startDetached|execute|setProgram)\s*\(\s*(?:QStringLiteral\s*\(|QString\s*\(|QLatin1String\s*\()?\s*\"([^\"]+)\"",
    # exec*/spawn helpers given a literal program or an argument list that starts with one
    r"\b(?:execl|execlp|execle|execv|execvp|execvpe|posix_spawn|posix_spawnp|spawn)\s*\(\s*(?:[^\"(){};]*?,\s*)?\{?\s*\"([^\"]+)\"",
]
SHELL_STRING_PATTERN = r"\b(?:system|popen)\s*\(\s*\"((?:[^\"\\]|\\.)*)\""


def cpp_launches(text):
    """Programs that C++ code starts by name, and shell texts it hands to a shell."""
    programs, shells = [], []
    for pattern in LAUNCH_PATTERNS:
        for m in re.finditer(pattern, text):
            programs.append(m.group(1))
    for m in re.finditer(SHELL_STRING_PATTERN, text):
        shells.append(m.group(1).encode().decode("unicode_escape"))
    # An argument list handed to a shell: {"sh", "-c", "..."}
    for m in re.finditer(r"\"(?:ba|da)?sh\"\s*,\s*\"-c\"\s*,\s*\"((?:[^\"\\]|\\.)*)\"", text):
        shells.append(m.group(1).encode().decode("unicode_escape"))
    programs = [p for p in programs
                if re.match(r"^[A-Za-z_][A-Za-z0-9_.+-]*$", p) and not re.match(r"^[0-9.:]+$", p)]
    # A program of the system named by its path ("/usr/sbin/nginx").
    programs += re.findall(r"(?:constexpr[^=\n]*=\s*|\b(?:start|startDetached|execute|setProgram|execl|execv|spawn)"
                           r"\w*\s*\(\s*(?:QStringLiteral\s*\(\s*)?)\"(/(?:usr/)?s?bin/[A-Za-z0-9_.+-]+)\"", text)
    return programs, shells


def collect(root):
    """command -> sorted list of the files (relative to root) that call it"""
    root = Path(root)
    calls = {}

    def note(cmd, origin):
        calls.setdefault(cmd, set()).add(origin)

    shell_files = []
    for folder in ("scripts", "tests", "tools", "bench", "fuzz"):
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if "fixtures" in path.relative_to(root).parts:
                continue
            if path.is_file() and (folder == "scripts" or path.suffix in (".sh", ".bash")) and is_shell_file(path):
                shell_files.append(path)
    texts = {p: p.read_text(errors="replace") for p in shell_files}
    # Functions of sourced helpers are known to every script.
    functions, runners = set(), set()
    for text in texts.values():
        f, r = shell_functions(text)
        functions |= f
        runners |= r

    targets = set()
    cmake_files = [p for p in root.rglob("CMakeLists.txt")
                   if not p.relative_to(root).parts[0].startswith("build") and "fixtures" not in p.relative_to(root).parts]
    cmake_files += list((root / "cmake").glob("*.cmake")) if (root / "cmake").is_dir() else []
    for p in cmake_files:
        targets |= cmake_targets(p.read_text(errors="replace"))

    def scanner(origin):
        def found(cmd):
            if cmd not in targets:
                note(cmd, origin)
        return ShellScanner(functions, runners, found)

    for path, text in texts.items():
        scanner(str(path.relative_to(root))).scan(text)

    makefile = root / "Makefile"
    if makefile.is_file():
        s = scanner("Makefile")
        for recipe in makefile_recipes(makefile.read_text(errors="replace")):
            s.scan(recipe)

    for p in cmake_files:
        for cmd in cmake_commands(p.read_text(errors="replace")):
            if cmd not in targets:
                note(cmd, str(p.relative_to(root)))

    for folder in ("tests", "tools"):
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".cpp", ".h", ".cc", ".hpp") or "fixtures" in path.relative_to(root).parts:
                continue
            origin = str(path.relative_to(root))
            programs, shells = cpp_launches(path.read_text(errors="replace"))
            for prog in programs:
                if prog not in targets:
                    note(prog, origin)
            s = scanner(origin)
            for text in shells:
                s.scan(text)
    return {cmd: sorted(origins) for cmd, origins in sorted(calls.items())}


def listed_packages(install_script):
    text = Path(install_script).read_text()
    m = re.search(r"PACKAGES=\((.*?)\n\)", text, re.S)
    if not m:
        sys.exit(f"check-commands: no PACKAGES=( ... ) list in {install_script}")
    body = re.sub(r"#[^\n]*", "", m.group(1))
    return set(body.split())


def installed_packages():
    """name -> (essential or required, dependency alternatives, provided names)"""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t"
         "${Pre-Depends}, ${Depends}\t${Provides}\n"],
        capture_output=True, text=True, check=True).stdout
    packages = {}
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) < 6 or not fields[0].startswith("ii"):
            continue
        _, name, essential, priority, depends, provides = fields[:6]
        alternatives = []
        for dep in depends.split(","):
            names = [re.sub(r"[\s(].*$", "", a.strip()).split(":")[0] for a in dep.split("|")]
            names = [x for x in names if x]
            if names:
                alternatives.append(names)
        provided = [re.sub(r"[\s(].*$", "", p.strip()).split(":")[0] for p in provides.split(",") if p.strip()]
        packages[name] = (essential == "yes" or priority == "required", alternatives, provided)
    return packages


def closure(roots, packages):
    providers = {}
    for name, (_, _, provided) in packages.items():
        for p in provided:
            providers.setdefault(p, set()).add(name)
    seen = set()
    todo = [r for r in roots]
    while todo:
        name = todo.pop()
        for real in {name} | providers.get(name, set()):
            if real in seen or real not in packages:
                continue
            seen.add(real)
            for alts in packages[real][1]:
                todo.extend(alts)
    return seen


SYSTEM_BIN_DIRS = ("/usr/bin", "/bin", "/usr/sbin", "/sbin")


def locate(command):
    """The installed file of a command: the packaged one in the system's own
    folders first (a local wrapper of the same name elsewhere on PATH says
    nothing of what a fresh machine has), else whatever PATH finds."""
    if command.startswith("/"):
        return command if os.path.isfile(command) and os.access(command, os.X_OK) else None
    for d in SYSTEM_BIN_DIRS:
        path = os.path.join(d, command)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return shutil.which(command)


def owners_of(paths):
    """path -> Debian packages that ship it, asking dpkg once for all paths,
    under both prefixes of a merged /usr and through alternatives' links."""
    candidates = {}
    for path in paths:
        names = {path, os.path.realpath(path)}
        for c in list(names):
            names.add(c[4:] if c.startswith("/usr/") else "/usr" + c)
        candidates[path] = names
    every = sorted(set().union(*candidates.values())) if candidates else []
    known = {}
    if every:
        out = subprocess.run(["dpkg", "-S"] + every, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("diversion by") or ": " not in line:
                continue
            pkgs, _, file = line.rpartition(": ")
            known[file] = [p.strip().split(":")[0] for p in pkgs.split(",")]
    return {path: next((known[c] for c in sorted(names) if c in known), []) for path, names in candidates.items()}


def main(argv):
    args = argv[1:]
    list_only = "--list" in args
    args = [a for a in args if a != "--list"]
    install_script = None
    if "--install-script" in args:
        k = args.index("--install-script")
        install_script = args[k + 1]
        del args[k : k + 2]
    root = Path(args[0] if args else Path(__file__).resolve().parent.parent)
    install_script = Path(install_script or root / "scripts" / "install-deps.sh")
    calls = collect(root)
    if list_only:
        for cmd, origins in calls.items():
            print(f"{cmd}\t{' '.join(origins)}")
        return 0

    listed = listed_packages(install_script)
    packages = installed_packages()
    base = {name for name, (core, _, _) in packages.items() if core}
    covered = closure(listed | base, packages)
    problems = []
    paths = {cmd: locate(cmd) for cmd in calls}
    owners = owners_of([p for p in paths.values() if p])
    for cmd, origins in calls.items():
        where = ", ".join(origins)
        path = paths[cmd]
        if path is None:
            pkg = PACKAGE_OF.get(os.path.basename(cmd))
            hint = f"Debian package {pkg}" if pkg else "its Debian package (apt-file search bin/" + cmd + ")"
            problems.append(f"{cmd}: not installed (called by {where}); add {hint} to {install_script.name}")
        elif not owners[path]:
            problems.append(f"{cmd}: {path} belongs to no Debian package (called by {where}); "
                            f"install it through {install_script.name}")
        elif not any(o in covered for o in owners[path]):
            problems.append(f"{cmd}: comes from the Debian package {', '.join(owners[path])}, which "
                            f"{install_script.name} does not install (called by {where})")
    for p in problems:
        print("check-commands: " + p, file=sys.stderr)
    if problems:
        return 1
    print(f"check-commands: every command that the tests, scripts and Makefile call is installed "
          f"by {install_script.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
