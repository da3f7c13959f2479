#!/usr/bin/python3
"""No code of the program can turn TLS certificate checks off.

Verification is switched on in one place and no setting reaches it. This scan fails when product
code (not tests) names a way to weaken it: a verify mode of none, a verify callback that could
accept anything, or a check flag that skips the host name. The one callback allowed is the
pinned-certificate check, which accepts exactly the certificate one account pinned (its tests
refuse every other).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
PRODUCT = ["platform", "crypto", "accounts", "net", "app"]
FORBIDDEN = [
    (re.compile(r"SSL_VERIFY_NONE"), "a verify mode of none"),
    (re.compile(r"set_verify\s*\([^;]*,[^;]*,\s*(?!nullptr|NULL|PinnedCertificateOnly\b)[A-Za-z_]"), "a verify callback"),
    (re.compile(r"SSL_(CTX_)?set_cert_verify_callback"), "a certificate verify callback"),
    (re.compile(r"X509_CHECK_FLAG_NEVER_CHECK_SUBJECT|X509_V_FLAG_NO_CHECK_TIME|X509_V_FLAG_IGNORE_CRITICAL"),
     "a check flag that skips part of the check"),
    (re.compile(r"QSslSocket::VerifyNone|QSslConfiguration.*setPeerVerifyMode"), "Qt verification switched off"),
]


def main():
    found = []
    verify_on = False
    for top in PRODUCT:
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in {".cpp", ".h"} or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            verify_on |= "SSL_VERIFY_PEER" in text
            for number, line in enumerate(text.splitlines(), 1):
                for pattern, what in FORBIDDEN:
                    if pattern.search(line):
                        found.append(f"{path.relative_to(ROOT)}:{number}: {what}: {line.strip()}")
    for f in found:
        print(f)
    if not verify_on:
        print("no code switches certificate verification on (SSL_VERIFY_PEER)")
    return 1 if found or not verify_on else 0


if __name__ == "__main__":
    sys.exit(main())
