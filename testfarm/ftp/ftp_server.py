#!/usr/bin/python3
"""The test farm's FTP server: pyftpdlib on 127.0.0.1, unprivileged.

ftp_server.py <folder> <users file> <port file> [<certificate> <key>]

Each line of the users file is "name password home" (tab-separated); every
user may read and write below its home. With a certificate the server speaks
explicit FTPS (AUTH TLS) and requires it for logins and data. The listening
port goes into the port file once the socket is bound (the file appears
whole, by rename), so that the caller never races another process for it.
Passive data ports are ephemeral too. Ends on SIGTERM.
"""
import os
import signal
import sys

from OpenSSL import SSL

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class EarlyHelloDTPHandler(TLS_DTPHandler):
    # curl sends its TLS hello as soon as the data connection is up, before
    # the transfer command; pyftpdlib takes a readable data channel that
    # expects nothing for a closed one. Wait for the command instead.
    def readable(self):
        if not self.receive and not self._initialized:
            return False
        return super().readable()


def tls_context(certificate, key):
    # curl resumes the control connection's TLS session on each data
    # connection: without a session id context OpenSSL refuses that
    # resumption and the data connection is reset.
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.set_min_proto_version(SSL.TLS1_2_VERSION)
    # Under TLS 1.3 the server sends its session tickets after the
    # handshake; curl never reads them on an upload's data connection, so
    # its close becomes a reset that drops whatever the server had not read
    # yet, and the shortened file still counts as complete. TLS 1.2 ends
    # its handshake before the data flows.
    context.set_max_proto_version(SSL.TLS1_2_VERSION)
    context.use_certificate_chain_file(certificate)
    context.use_privatekey_file(key)
    context.set_session_id(b"vantrel-testfarm-ftp")
    return context


def stop(*_):
    # serve_forever(handle_exit=True) closes every connection on this.
    raise KeyboardInterrupt


def main():
    folder, users_file, port_file = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    with open(users_file, encoding="utf-8") as users:
        for line in users:
            name, password, home = line.rstrip("\n").split("\t")
            authorizer.add_user(name, password, home, perm="elradfmwMT")
    if len(sys.argv) > 5:
        handler = TLS_FTPHandler
        handler.certfile = sys.argv[4]
        handler.keyfile = sys.argv[5]
        handler.tls_control_required = True
        handler.tls_data_required = True
        handler.ssl_context = tls_context(sys.argv[4], sys.argv[5])
        handler.dtp_handler = EarlyHelloDTPHandler
    else:
        handler = FTPHandler
    handler.authorizer = authorizer
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    temporary = port_file + ".new"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("%d\n" % port)
    os.rename(temporary, port_file)
    signal.signal(signal.SIGTERM, stop)
    os.chdir(folder)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
