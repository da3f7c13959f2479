"""An SFTP server for the tests that needs no system account (python3-asyncssh): one user and
password, SFTP only, confined to a folder.

Misbehaviour that no ordinary server shows, each turned on by an option:
  --auth METHODS         offer only these login methods (comma separated: password,
                         keyboard-interactive, publickey; no public key is ever accepted)
  --record FILE          append the name of each method by which a secret arrived (never the secret)
  --trickle-after N      send every SFTP reply after the first N one byte at a time
  --trickle-ms MS        the pause before each of those bytes
  --stderr-per-reply N   send N bytes on the channel's standard error before each SFTP reply

Prints the port on its first line of output, then serves until it is killed.
"""
import argparse
import asyncio
import sys
import warnings

warnings.simplefilter("ignore")
import asyncssh  # noqa: E402
import asyncssh.sftp  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--host-key", required=True)
    ap.add_argument("--auth")
    ap.add_argument("--record")
    ap.add_argument("--trickle-after", type=int)
    ap.add_argument("--trickle-ms", type=int, default=100)
    ap.add_argument("--stderr-per-reply", type=int, default=0)
    args = ap.parse_args()
    methods = set(args.auth.split(",")) if args.auth else None

    def record(method):
        if args.record:
            with open(args.record, "a") as f:
                f.write(method + "\n")

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return methods is None or "password" in methods

        def validate_password(self, username, password):
            record("password")
            return username == args.user and password == args.password

        if methods is not None:
            def kbdint_auth_supported(self):
                return "keyboard-interactive" in methods

            def get_kbdint_challenge(self, username, lang, submethods):
                return "", "", "", [("Password: ", False)]

            def validate_kbdint_response(self, username, responses):
                record("keyboard-interactive")
                return username == args.user and list(responses) == [args.password]

            def public_key_auth_supported(self):
                return "publickey" in methods

            def validate_public_key(self, username, key):
                return False

    class Sftp(asyncssh.SFTPServer):
        def __init__(self, chan):
            super().__init__(chan, chroot=args.root.encode())

    if args.trickle_after is not None or args.stderr_per_reply:
        plain_send = asyncssh.sftp.SFTPServerHandler.send_packet

        def send_packet(self, pkttype, pktid, *parts):
            if args.stderr_per_reply:
                self._writer.channel.write_stderr(b"e" * args.stderr_per_reply)
            self.test_replies = getattr(self, "test_replies", 0) + 1
            if args.trickle_after is None or self.test_replies <= args.trickle_after:
                return plain_send(self, pkttype, pktid, *parts)
            payload = bytes([pkttype]) + b"".join(parts)
            if not hasattr(self, "test_queue"):
                self.test_queue = asyncio.Queue()
                asyncio.get_event_loop().create_task(trickle(self._writer, self.test_queue))
            self.test_queue.put_nowait(len(payload).to_bytes(4, "big") + payload)

        async def trickle(writer, queue):
            while True:
                data = await queue.get()
                for i in range(len(data)):
                    await asyncio.sleep(args.trickle_ms / 1000)
                    writer.write(data[i:i + 1])

        asyncssh.sftp.SFTPServerHandler.send_packet = send_packet

    async def start():
        server = await asyncssh.listen("127.0.0.1", 0, server_factory=Server,
                                       server_host_keys=[args.host_key], sftp_factory=Sftp,
                                       allow_scp=False)
        print(server.sockets[0].getsockname()[1], flush=True)
        await server.wait_closed()

    asyncio.run(start())


if __name__ == "__main__":
    sys.exit(main())
