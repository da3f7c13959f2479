"""A pyftpdlib server for the tests: one user, plain or explicit TLS, on a port the system picks.

Prints the port on its first line of output, then serves until it is killed.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--address", default="127.0.0.1")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--log")
    # A data connection showing another certificate than the control connection: a client must
    # check the data connections too.
    ap.add_argument("--data-cert")
    ap.add_argument("--data-key")
    # The user name and password are raw bytes (not UTF-8), matched byte for byte: the server
    # reads every command line as latin-1, as a server that predates UTF-8 compares bytes.
    ap.add_argument("--byte-login", action="store_true")
    args = ap.parse_args()
    if args.byte_login:
        args.user = os.fsencode(args.user).decode("latin-1")
        args.password = os.fsencode(args.password).decode("latin-1")

    logging.basicConfig(filename=args.log or "/dev/null", level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    if args.cert:
        class Handler(TLS_FTPHandler):
            pass
        Handler.certfile = args.cert
        Handler.keyfile = args.key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        if args.data_cert:
            from OpenSSL import SSL
            from pyftpdlib.handlers import TLS_DTPHandler
            data_context = SSL.Context(SSL.SSLv23_METHOD)
            data_context.use_certificate_chain_file(args.data_cert)
            data_context.use_privatekey_file(args.data_key)

            class DataHandler(TLS_DTPHandler):
                def secure_connection(self, ssl_context):
                    super().secure_connection(data_context)
            Handler.dtp_handler = DataHandler
    else:
        class Handler(FTPHandler):
            pass
    Handler.authorizer = authorizer
    if args.byte_login:
        Handler.decode = lambda self, data: data.decode("latin-1")
    server = FTPServer((args.address, 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
