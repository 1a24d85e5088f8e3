#!/usr/bin/python3
"""The test farm's FTP server: pyftpdlib on 127.0.0.1, unprivileged.

ftp_server.py <folder> <users file> <port file> [<certificate> <key>]

Each line of the users file is "name password home" (tab-separated); every
user may read and write below its home. With a certificate the server speaks
explicit FTPS (AUTH TLS) and requires it for logins and data. The listening
port goes into the port file once the socket is bound (the file appears
whole, by rename), so that the caller never races another process for it.
Passive data ports are ephemeral too. While "<folder>/cut_uploads" holds a
number, received files are cut to that many bytes. Ends on SIGTERM.
"""
import ctypes
import os
import signal
import sys

from OpenSSL import SSL
from OpenSSL._util import ffi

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


def without_session_tickets(context):
    # pyOpenSSL has no call for it; the context is the libssl.so.3 one that
    # its bindings loaded.
    libssl = ctypes.CDLL("libssl.so.3")
    libssl.SSL_CTX_set_num_tickets.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    libssl.SSL_CTX_set_num_tickets.restype = ctypes.c_int
    pointer = int(ffi.cast("uintptr_t", context._context))
    if libssl.SSL_CTX_set_num_tickets(pointer, 0) != 1:
        raise RuntimeError("cannot turn TLS session tickets off")


def tls_context(certificate, key):
    # curl resumes the control connection's TLS session on each data
    # connection: without a session id context OpenSSL refuses that
    # resumption and the data connection is reset.
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    # TLS 1.3 as a farm's server speaks it, but without session tickets:
    # curl never reads the tickets sent after the handshake of an upload's
    # data connection, so its close becomes a reset that drops what the
    # server had not read yet (on a loaded machine, all of curl's tries).
    # Cut uploads are made on purpose instead ("cut_uploads" below).
    context.set_min_proto_version(SSL.TLS1_2_VERSION)
    without_session_tickets(context)
    context.use_certificate_chain_file(certificate)
    context.use_privatekey_file(key)
    context.set_session_id(b"vantrel-testfarm-ftp")
    return context


def cut_received(folder):
    # While the file "cut_uploads" of the folder holds a number, every
    # received file keeps only that many bytes, as a server that lost the
    # end of a data connection would.
    def on_file_received(handler, path):
        try:
            with open(os.path.join(folder, "cut_uploads"), encoding="utf-8") as cut:
                keep = int(cut.read().strip() or "0")
        except (OSError, ValueError):
            return
        with open(path, "r+b") as received:
            received.truncate(keep)
    return on_file_received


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
    handler.on_file_received = cut_received(os.path.abspath(folder))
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
