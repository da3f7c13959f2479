#!/usr/bin/python3
"""Checks the Debian packages that `cmake --build --preset default --target package` builds.

Runs lintian (any error fails), validates the desktop entry and the AppStream metadata they hold,
unpacks them into a scratch folder and runs the unpacked velmora there, as a user with a fresh
home would: --version, account set (the file must land in ~/.config/velmora/Server/) and an
upload to a pyftpdlib server on loopback.

    check_packages.py --build DIR --source DIR --version X.Y.Z

The command-line package must not depend on any Qt library: velmora links none.
"""
import argparse
import gzip
import os
import pathlib
import re
import shutil
import stat
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def run(argv, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 300)
    return subprocess.run(argv, **kwargs)


def deb_field(deb, field):
    return run(["dpkg-deb", "-f", str(deb), field]).stdout.strip()


def lintian(debs):
    result = run(["lintian", "--no-cfg", "--display-level", ">=warning"] + [str(d) for d in debs], timeout=900)
    output = (result.stdout + result.stderr).strip()
    if output:
        print(output)
    errors = [line for line in output.splitlines() if line.startswith("E:")]
    check(not errors and "E:" not in result.stderr, "lintian finds no error in the packages")


def start_ftp_server(source, root, user, password):
    server = subprocess.Popen(
        ["/usr/bin/python3", str(source / "tests/support/pyftpd_server.py"), "--root", str(root),
         "--user", user, "--password", password, "--address", "127.0.0.1"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = server.stdout.readline().strip()
    if not port.isdigit():
        server.kill()
        raise RuntimeError("pyftpdlib did not start")
    return server, int(port)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--version", required=True)
    args = ap.parse_args()
    build = pathlib.Path(args.build)
    source = pathlib.Path(args.source)
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()

    cli = build / f"velmora_{args.version}_{arch}.deb"
    door = build / f"velmora-door_{args.version}_{arch}.deb"
    for deb in (cli, door):
        if not deb.is_file():
            print(f"{deb} is missing: build it with `cmake --build --preset default --target package`")
            return 1

    # Package metadata.
    check(deb_field(cli, "Package") == "velmora", "the command-line package is called velmora")
    check(deb_field(door, "Package") == "velmora-door", "the door package is called velmora-door")
    for deb in (cli, door):
        check(deb_field(deb, "Maintainer") != "", f"{deb.name} names its maintainer")
        check(len(deb_field(deb, "Description").splitlines()) > 1, f"{deb.name} has a long description")
    cli_depends = deb_field(cli, "Depends")
    door_depends = deb_field(door, "Depends")
    print("velmora Depends:", cli_depends)
    print("velmora-door Depends:", door_depends)
    check("libc6" in cli_depends and "libssl3" in cli_depends,
          "the command line's dependencies are computed from its binary")
    check(f"velmora (= {args.version})" in door_depends, "the door depends on the command line of its version")
    check("qt" not in cli_depends.lower(), "the command-line package names no Qt library")
    check("libqt6widgets6" in door_depends, "the door depends on the Qt libraries it links")
    check("libqt6multimedia6" in door_depends, "the door depends on Qt Multimedia, which its sound module links")

    lintian([cli, door])

    with tempfile.TemporaryDirectory(prefix="velmora-packages-") as scratch:
        scratch = pathlib.Path(scratch)
        root = scratch / "root"
        for deb in (cli, door):
            check(run(["dpkg-deb", "-x", str(deb), str(root)]).returncode == 0, f"{deb.name} unpacks")
        usr = root / "usr"
        expected = ["bin/velmora", "share/man/man1/velmora.1.gz", "share/man/ja/man1/velmora.1.gz",
                    "share/doc/velmora/copyright",
                    "share/doc/velmora-door/copyright", "share/velmora/normal.bmp", "share/velmora/open.bmp",
                    "share/applications/velmora.desktop", "share/metainfo/io.velmora.Velmora.metainfo.xml",
                    "share/icons/hicolor/48x48/apps/velmora.png", "share/icons/hicolor/256x256/apps/velmora.png",
                    "share/icons/hicolor/scalable/apps/velmora.svg", "bin/velmora-door",
                    "share/man/man1/velmora-door.1.gz",
                    # the door looks for its sound module here, relative to itself
                    "lib/velmora/modules/velmora-sound.so"]
        for path in expected:
            check((usr / path).is_file(), f"the packages hold /usr/{path}")

        desktop = usr / "share/applications/velmora.desktop"
        result = run(["desktop-file-validate", str(desktop)])
        print((result.stdout + result.stderr).strip())
        check(result.returncode == 0 and "error" not in result.stdout.lower(), "desktop-file-validate accepts velmora.desktop")
        metainfo = usr / "share/metainfo/io.velmora.Velmora.metainfo.xml"
        result = run(["appstreamcli", "validate", "--no-net", str(metainfo)])
        print((result.stdout + result.stderr).strip())
        check(result.returncode == 0, "appstreamcli validate accepts the metadata")

        # The unpacked program as a user with a fresh home would run it.
        home = scratch / "home"
        home.mkdir()
        env = {k: v for k, v in os.environ.items() if k not in ("VELMORA_HOME", "XDG_CONFIG_HOME", "DISPLAY")}
        env["HOME"] = str(home)
        velmora = str(usr / "bin/velmora")
        result = run([velmora, "--version"], env=env, cwd=scratch)
        check(result.returncode == 0 and result.stdout.strip() == f"velmora {args.version}",
              f"velmora --version prints velmora {args.version} (got {result.stdout.strip()!r}, {result.stderr.strip()!r})")

        # The manual pages, English and Japanese, name every command and option the program's own
        # help texts name, and every protocol in their first lines.
        for man in ("share/man/man1/velmora.1.gz", "share/man/ja/man1/velmora.1.gz"):
            page = gzip.decompress((usr / man).read_bytes()).decode().replace("\\-", "-")
            for words in (["--help"], ["account", "--help"], ["upload", "--help"], ["history", "--help"]):
                result = run([velmora] + words, env=env, cwd=scratch)
                named = set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", result.stdout))
                named |= {" ".join(m) for m in re.findall(r"^\s+(account) (list|show|set|remove|check)",
                                                          result.stdout, re.M)}
                named.add("upload")
                named.add("history")
                named.discard("--opt")  # the help's placeholder for any option
                missing = sorted(word for word in named if word not in page)
                check(result.returncode == 0 and not missing,
                      f"{man} names what velmora {' '.join(words)} names (missing: {missing})")
            check(".B velmora\n.RB [ -- ]\n.RI [ FILE ...]" in page.replace("\\", ""),
                  f"{man} shows velmora [--] [FILE...]")
            check(page.startswith(".TH VELMORA 1 ") and f'"Velmora {args.version}"' in page.split("\n")[0],
                  f"{man} carries the version in its title line")
            name = page.split("\n.SH ")[1]  # NAME, the whatis line
            check(all(p in name for p in ("FTP", "FTPS", "SFTP")), f"{man} names FTP, FTPS and SFTP in its NAME")

        # As a user finds them: man's own search, by language.
        man_env = dict(env, MANPATH=str(usr / "share/man"), MANPAGER="cat", MANWIDTH="80")
        for language, heading in (("ja", "名前"), ("C", "NAME")):
            result = run(["man", "-L", language, "velmora"], env=man_env, cwd=scratch)
            check(result.returncode == 0 and result.stdout.lstrip().split("\n")[2:3] == [heading],
                  f"man -L {language} velmora shows the page headed {heading} (got {result.stdout[:200]!r})")

        ftp_root = scratch / "ftp"
        (ftp_root / "pub").mkdir(parents=True)
        user = "pkguser"
        password = "pkg-Secret-71"
        server, port = start_ftp_server(source, ftp_root, user, password)
        try:
            result = run([velmora, "account", "set", "site", "--host", f"127.0.0.1:{port}", "--user", user,
                          "--password-stdin", "--dir", "/pub", "--url", "http://example.test/pub/", "--passive"],
                         env=env, cwd=scratch, input=password + "\n")
            check(result.returncode == 0, f"velmora account set succeeds {result.stderr.strip()!r}")
            config = home / ".config/velmora"
            account = config / "Server/site.ini"
            check(account.is_file(), "the account lands in $HOME/.config/velmora/Server/site.ini")
            check(config.is_dir() and stat.S_IMODE(config.stat().st_mode) == 0o700,
                  "the configuration folder is owner-only")
            check(not (usr / "bin/Server").exists(), "nothing is written beside the executable")

            upload = scratch / "hello.txt"
            upload.write_bytes(b"published by the unpacked package\n")
            result = run([velmora, "upload", "hello.txt"], env=env, cwd=scratch, timeout=60)
            check(result.returncode == 0 and result.stdout == "http://example.test/pub/hello.txt\n",
                  f"velmora upload prints the address (got {result.stdout!r}, {result.stderr.strip()!r})")
            stored = ftp_root / "pub/hello.txt"
            check(stored.is_file() and stored.read_bytes() == upload.read_bytes(), "the file is on the server")
        finally:
            server.kill()
            server.wait()

    if failures:
        print(f"{len(failures)} check(s) failed:")
        for what in failures:
            print("  " + what)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
