"""An SFTP server for the tests that needs no system account (python3-asyncssh): one user and
password, SFTP only, confined to a folder.

Prints the port on its first line of output, then serves until it is killed.
"""
import argparse
import asyncio
import sys
import warnings

warnings.simplefilter("ignore")
import asyncssh  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--host-key", required=True)
    args = ap.parse_args()

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return True

        def validate_password(self, username, password):
            return username == args.user and password == args.password

    class Sftp(asyncssh.SFTPServer):
        def __init__(self, chan):
            super().__init__(chan, chroot=args.root.encode())

    async def start():
        server = await asyncssh.listen("127.0.0.1", 0, server_factory=Server,
                                       server_host_keys=[args.host_key], sftp_factory=Sftp,
                                       allow_scp=False)
        print(server.sockets[0].getsockname()[1], flush=True)
        await server.wait_closed()

    asyncio.run(start())


if __name__ == "__main__":
    sys.exit(main())
