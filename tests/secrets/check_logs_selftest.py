#!/usr/bin/python3
"""The log check finds a planted test password and passes a clean log."""
import pathlib
import subprocess
import sys
import tempfile

here = pathlib.Path(__file__).resolve().parent
with tempfile.TemporaryDirectory() as tmp:
    root = pathlib.Path(tmp)
    (root / "tests").mkdir()
    (root / "tests" / "SomeTest.cpp").write_text('const std::string kPassword = "planted-Pa55";\n'
                                                 'a.password = "pw";\n')
    clean = root / "clean.log"
    clean.write_text("PASS ****\n530 Login incorrect.\npw\n")
    leaky = root / "leaky.log"
    leaky.write_text("> PASS planted-Pa55\n")

    def run(log):
        return subprocess.run([sys.executable, str(here / "check_logs.py"), "--source", str(root), str(log)],
                              capture_output=True, text=True)

    ok = run(clean)
    bad = run(leaky)
    failures = []
    if ok.returncode != 0:
        failures.append(f"clean log reported: {ok.stdout}{ok.stderr}")
    if bad.returncode != 1 or "SomeTest.cpp:1" not in bad.stdout:
        failures.append(f"planted password not found: {bad.returncode} {bad.stdout}{bad.stderr}")
    if "planted-Pa55" in bad.stdout:
        failures.append("the report repeats the password")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)
