#!/usr/bin/python3
"""Fails when a password that the tests use appears in a test log.

The passwords are the ones listed in passwords.txt and every string literal that the test sources
assign or pass as a password (kPassword = "...", a.password = "...", SetPassword("...")). Literals
shorter than six characters are left out: they would match ordinary words.

    check_logs.py [--source DIR] LOG...
"""
import argparse
import pathlib
import re
import sys

MIN_LENGTH = 6
LITERAL = re.compile(r'[Pp]assword\w*\s*(?:=|\()\s*"([^"\\\n]*)"')
SUFFIXES = {".cpp", ".h", ".py", ".sh"}


def collect(source):
    here = pathlib.Path(__file__).resolve().parent
    found = {}
    for line in (here / "passwords.txt").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            found.setdefault(line, "passwords.txt")
    for path in sorted((source / "tests").rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file() or here in path.parents:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            for literal in LITERAL.findall(line):
                found.setdefault(literal, f"{path.relative_to(source)}:{number}")
    return {p: where for p, where in found.items() if len(p) >= MIN_LENGTH}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=str(pathlib.Path(__file__).resolve().parents[2]))
    parser.add_argument("logs", nargs="+")
    args = parser.parse_args()
    passwords = collect(pathlib.Path(args.source))
    if not passwords:
        print("check_logs: the tests use no password yet; nothing to look for")
        return 0
    leaks = 0
    checked = 0
    for log in args.logs:
        path = pathlib.Path(log)
        if not path.is_file():
            continue
        checked += 1
        data = path.read_bytes()
        for password, where in passwords.items():
            count = data.count(password.encode("utf-8"))
            if count:
                leaks += 1
                # Name the password by where it is defined, so this output does not repeat it.
                print(f"{log}: the test password of {where} appears {count} time(s)")
    if checked == 0:
        print("check_logs: none of the logs exists", file=sys.stderr)
        return 2
    print(f"check_logs: {len(passwords)} test passwords, {checked} logs, {leaks} leak(s)")
    return 1 if leaks else 0


if __name__ == "__main__":
    sys.exit(main())
