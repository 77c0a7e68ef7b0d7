#!/usr/bin/python3
"""Loopback servers for Tidewell's download tests: HTTP (two origins), HTTPS (one with a certificate of the test
certificate authority, one with a certificate nobody vouches for), FTP over one served folder, a server that
accepts connections and never says a word, and one that greets as an FTP server whose greeting never ends.

usage: test_servers.py SERVED_DIR STATE_DIR
Writes STATE_DIR/ports (shell assignments of the addresses, written last) once every server listens, and the
test certificate authority as STATE_DIR/ca.der. Every HTTP request is recorded as one line of
STATE_DIR/requests.log: the origin's name (HTTP, HTTP_OTHER, HTTPS), the path and the Authorization header as it
came ("-" when there was none), separated by blanks. Every server binds a free port on a loopback address. The
process stops by itself when its parent goes or after MAX_LIFETIME seconds, so it never outlives a test run.

A query ("?anything") after a path is ignored by the server but recorded, so that a test can find its own
requests.

HTTP paths:
  /files/NAME          the file NAME of the served folder (404 with a plain-text body when missing)
  /status/CODE         answers CODE with a plain-text body that is no HTML page
  /html                200 with an HTML error page
  /empty               200 with an empty body
  /auth/NAME           401 (Basic) unless the user "user" gives the password "secret"; then /files/NAME
  /slow                200 whose body does not come: the connection closes after /release or 20 seconds
  /truncated           200 that promises 100000 bytes, sends 1000 and closes the connection
  /release             ends the answer of /slow that is waiting
  /redirect-same/NAME  302 to /files/NAME on the same origin
  /redirect-other/NAME 302 to /files/NAME on the second HTTP origin (another loopback address)
  /redirect-plain/NAME 302 to /files/NAME on the first HTTP origin (from HTTPS: a fall to plain HTTP)
  /redirect-secure/NAME 302 to /files/NAME on the HTTPS origin whose certificate the test authority signed
  /to/ORIGIN/PATH      302 to /PATH (with the query) on ORIGIN: plain (the first HTTP origin), other (the second),
                       secure (HTTPS)
  /loop/N              302 to /loop/N+1, for ever
  /redirect-empty      302 with an empty Location, which names the same address again
  /silent              reads the request and never answers; the connection ends when the client gives up
  /trickle-header      a status line, then a header that never ends, one byte every TRICKLE seconds
  /trickle-body        200 that promises 100000 bytes and sends one every TRICKLE seconds
  /chunked/KIND        a chunked answer with the 1000 bytes of the installer-like body: complete, cut (the
                       connection closes in the second chunk), long-size (a chunk announced longer than sent,
                       then the last chunk), short-size (a chunk announced shorter than sent), garbage (a chunk
                       size that is no number)
  /partial             206 with the first 100 bytes of a 1000-byte body
  /http09              no status line and no header: the body alone, ended by closing the connection
  /overlong            200 that announces 1000 bytes and sends 3000
FTP files whose names begin with "Cut" are sent cut after their first 1000 bytes, while SIZE gives their whole
size; those whose names begin with "Abort" have no SIZE and their transfer fails after 1000 bytes (the data
connection closes, then the server answers 426); those whose names begin with "Stall" send nothing for STALL
seconds and then end (the server's thread of that connection waits meanwhile, as a server that hangs does);
those whose names begin with "HalfStall" send the first half of the file and then nothing more for HOLD seconds,
with the data connection open (the connection's thread waits meanwhile); those whose names begin with "SlowSize"
answer SIZE with a reply of many lines that never ends: a "213-" line every TRICKLE seconds, for HOLD seconds;
those whose names begin with "SlowReply" are sent whole, and then the reply to the transfer never ends: a "226-"
line every TRICKLE seconds, for HOLD seconds. The slow-greeting server (FTP_SLOW_GREETING) greets each
connection with a "220-" line every TRICKLE seconds, for HOLD seconds, and never gets to the end of it.

FTP files whose names begin with one of these words break the control connection where a server or a network does;
a test copies the installer under such a name with a word of its own after the prefix, and each name breaks one
connection only (the first that asks for it), so that a new connection finds a working server:
  ResetAtSize, CloseAtSize  SIZE resets the connection, or closes it without a reply
  LongSizeReply             SIZE is answered with a reply line of 1 MB that never ends in a reply code
  BinarySizeReply           SIZE is answered with a line of binary bytes
  ResetAtPasv, SilentPasv   the PASV after this file's SIZE resets the connection, or is never answered (the
                            connection stays open)
  CloseAtRetr               RETR closes the connection without a reply
These do so every time:
  NoReplyCut                no SIZE (550); the first 1000 bytes, then the data and the control connection close
                            without a reply to the transfer
  NoReplyWhole              SIZE as usual; the whole file, then both connections close without a reply
  IdleClose                 sent whole with its 226; then the server says 421 and closes the control connection, as
                            one that closes idle connections does while the client is busy elsewhere
"""
import base64
import http.server
import io
import os
import shutil
import socketserver
import ssl
import struct
import subprocess
import socket
import sys
import threading
import time

MAX_LIFETIME = 900
TRICKLE = 0.25
STALL = 5
# How long a stalled or trickling FTP answer goes on: far beyond any download bound the tests set.
HOLD = 60
# What a cut or malformed answer carries: a body that passes the content checks, so that only its framing fails.
BODY = b"MZ\0" + b"x" * 997

served, state = sys.argv[1], sys.argv[2]
plain_origin = None
other_origin = None
secure_origin = None
released = threading.Event()
requests_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self, name):
        path = os.path.join(served, os.path.basename(name))
        if not os.path.isfile(path):
            return self.answer(404, b"Not found\n", [("Content-Type", "text/plain")])
        with open(path, "rb") as f:
            self.answer(200, f.read(), [("Content-Type", "application/octet-stream")])

    def raw(self, data):
        """Writes `data` as it is and closes the connection after it."""
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def trickle(self, head, byte):
        """Writes `head`, then `byte` every TRICKLE seconds until the client goes or a minute has passed."""
        self.close_connection = True
        try:
            self.wfile.write(head)
            self.wfile.flush()
            for _ in range(int(60 / TRICKLE)):
                time.sleep(TRICKLE)
                self.wfile.write(byte)
                self.wfile.flush()
        except OSError:
            pass

    def chunked(self, kind):
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        first, second = BODY[:600], BODY[600:]
        if kind == "complete":
            body = b"258\r\n" + first + b"\r\n190\r\n" + second + b"\r\n0\r\n\r\n"
        elif kind == "cut":
            body = b"258\r\n" + first + b"\r\n190\r\n" + second[:100]
        elif kind == "long-size":
            body = b"258\r\n" + first + b"\r\n400\r\n" + second + b"\r\n0\r\n\r\n"
        elif kind == "short-size":
            body = b"100\r\n" + first + b"\r\n190\r\n" + second + b"\r\n0\r\n\r\n"
        else:
            body = b"zz\r\n" + BODY + b"\r\n0\r\n\r\n"
        self.raw(head + body)

    def record(self):
        line = "%s %s %s\n" % (self.server.name, self.path, self.headers.get("Authorization", "-").replace(" ", "_"))
        with requests_lock, open(os.path.join(state, "requests.log"), "a") as f:
            f.write(line)

    def do_GET(self):
        self.record()
        parts = self.path.split("?", 1)[0].split("/", 2) + ["", ""]
        kind, rest = parts[1], parts[2]
        if kind == "files":
            self.serve_file(rest)
        elif kind == "status":
            self.answer(int(rest), b"Status page\n", [("Content-Type", "text/plain")])
        elif kind == "html":
            self.answer(200, b"<HTML><head><title>Error</title></head><body>File not found</body></html>\n",
                        [("Content-Type", "text/html")])
        elif kind == "empty":
            self.answer(200)
        elif kind == "auth":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") == expected:
                self.serve_file(rest)
            else:
                self.answer(401, b"Authentication required\n",
                            [("WWW-Authenticate", 'Basic realm="tidewell"'), ("Content-Type", "text/plain")])
        elif kind == "slow":
            released.clear()
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.flush()
            released.wait(20)
            self.close_connection = True
        elif kind == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"MZ\0" + b"x" * 997)
            self.wfile.flush()
            self.close_connection = True
        elif kind == "release":
            released.set()
            self.answer(200, b"Released\n", [("Content-Type", "text/plain")])
        elif kind == "redirect-same":
            self.answer(302, b"", [("Location", "/files/" + rest)])
        elif kind == "redirect-other":
            self.answer(302, b"", [("Location", "http://%s/files/%s" % (other_origin, rest))])
        elif kind == "redirect-plain":
            self.answer(302, b"", [("Location", "http://%s/files/%s" % (plain_origin, rest))])
        elif kind == "redirect-secure":
            self.answer(302, b"", [("Location", "https://%s/files/%s" % (secure_origin, rest))])
        elif kind == "to":
            name, path = (self.path[len("/to/"):].split("/", 1) + [""])[:2]  # the query goes along
            origin = {"plain": "http://" + plain_origin, "other": "http://" + other_origin,
                      "secure": "https://" + secure_origin}[name]
            self.answer(302, b"", [("Location", "%s/%s" % (origin, path))])
        elif kind == "loop":
            self.answer(302, b"", [("Location", "/loop/%d" % (int(rest) + 1))])
        elif kind == "redirect-empty":
            self.answer(302, b"", [("Location", "")])
        elif kind == "silent":
            self.close_connection = True
            self.connection.settimeout(60)
            try:
                while self.connection.recv(4096):
                    pass
            except OSError:
                pass
        elif kind == "trickle-header":
            self.trickle(b"HTTP/1.1 200 OK\r\nX-Slow: ", b"a")
        elif kind == "trickle-body":
            self.trickle(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nMZ\0", b"x")
        elif kind == "chunked":
            self.chunked(rest)
        elif kind == "partial":
            self.raw(b"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100\r\n"
                     b"Connection: close\r\n\r\n" + BODY[:100])
        elif kind == "http09":
            self.raw(BODY)
        elif kind == "overlong":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + BODY * 3)
        else:
            self.answer(404, b"Not found\n", [("Content-Type", "text/plain")])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(server, name):
    server.name = name
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return "%s:%d" % server.server_address[:2]


def start_raw(serve):
    """Accepts connections and hands each to `serve` on a thread of its own, which closes it afterwards."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def run(connection):
        try:
            serve(connection)
        except OSError:
            pass
        connection.close()

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=run, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return "%s:%d" % listener.getsockname()[:2]


def start_silent():
    """Accepts connections and never writes a byte; each ends when its client closes it, or after a minute."""
    def hold(connection):
        connection.settimeout(60)
        while connection.recv(4096):
            pass
    return start_raw(hold)


def start_slow_greeting():
    """An FTP server's greeting that never ends: a "220-" line every TRICKLE seconds, for HOLD seconds."""
    def greet(connection):
        for _ in range(int(HOLD / TRICKLE)):
            connection.sendall(b"220-Welcome, still warming up\r\n")
            time.sleep(TRICKLE)
    return start_raw(greet)


def make_certificates():
    """A certificate authority and a server certificate for 127.0.0.1 signed by it; and a self-signed server
    certificate for 127.0.0.1 that no authority vouches for. The server certificates name the address in their
    common name only: WinInet under Wine matches an address there, but not in an alternative-name entry."""
    def run(*args):
        subprocess.run(["openssl", *args], cwd=state, check=True, capture_output=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Tidewell Test CA",
        "-keyout", "ca.key", "-out", "ca.pem", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr")
    with open(os.path.join(state, "server.ext"), "w") as f:
        f.write("extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
        "-out", "server.pem", "-extfile", "server.ext")
    run("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
        "-keyout", "untrusted.key", "-out", "untrusted.pem")


def start_secure(certificate, key, name):
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, certificate), os.path.join(state, key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return start(server, name)


def main():
    global plain_origin, other_origin, secure_origin
    parent = os.getppid()
    addresses = {}
    open(os.path.join(state, "requests.log"), "w").close()
    plain_origin = start(Server(("127.0.0.1", 0), Handler), "HTTP")
    addresses["HTTP"] = plain_origin
    other_origin = start(Server(("127.0.0.2", 0), Handler), "HTTP_OTHER")
    addresses["HTTP_OTHER"] = other_origin
    addresses["SILENT"] = start_silent()
    addresses["FTP_SLOW_GREETING"] = start_slow_greeting()

    make_certificates()
    secure_origin = start_secure("server.pem", "server.key", "HTTPS")
    addresses["HTTPS"] = secure_origin
    addresses["HTTPS_UNTRUSTED"] = start_secure("untrusted.pem", "untrusted.key", "HTTPS_UNTRUSTED")

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.ioloop import AsyncChat
    from pyftpdlib.servers import ThreadedFTPServer
    import logging

    class Stalled(io.BytesIO):
        """A file whose bytes never come: its first read waits until the client has given up."""
        def read(self, *args):
            time.sleep(STALL)
            return b""

    class HalfStalled(io.BytesIO):
        """The first half of a file; then the read waits (and with it the connection's thread) as a server that
        hangs mid-transfer does."""
        def read(self, *args):
            data = super().read(*args)
            if not data:
                time.sleep(HOLD)
            return data

    class Aborted(io.BytesIO):
        """A file that fails to read after its first bytes, as a disk or a source that breaks mid-transfer."""
        def read(self, *args):
            data = super().read(*args)
            if not data:
                raise OSError(5, "the source broke off")
            return data

    class CuttingFS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            name = os.path.basename(filename)
            if name.startswith("NoReplyCut"):
                with f:
                    cut = io.BytesIO(f.read(1000))
                cut.name = filename
                return cut
            if not name.startswith(("Cut", "Stall", "Abort", "HalfStall")):
                return f
            with f:
                if name.startswith("HalfStall"):
                    whole = f.read()
                    cut = HalfStalled(whole[:len(whole) // 2])
                else:
                    first = f.read(1000)
                    cut = io.BytesIO(first) if name.startswith("Cut") else Aborted(first) \
                        if name.startswith("Abort") else Stalled()
            cut.name = filename
            return cut

    tripped = set()
    tripped_lock = threading.Lock()

    def trips(name, prefixes):
        """Whether `name` begins with one of `prefixes` and has not broken a connection yet."""
        if not name.startswith(prefixes):
            return False
        with tripped_lock:
            if name in tripped:
                return False
            tripped.add(name)
            return True

    class FtpHandler(FTPHandler):
        slow_reply = False
        trap = None  # what the next PASV does, armed by SIZE
        drop_reply = False  # the reply to this transfer is never sent: the connection closes in its place
        idle_close = False  # after this transfer's reply the server closes the connection as idle

        def kill(self, reset):
            if reset:
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()

        def ftp_PASV(self, line):
            trap, self.trap = self.trap, None
            if trap == "ResetAtPasv":
                return self.kill(True)
            if trap == "SilentPasv":
                return
            return super().ftp_PASV(line)

        def trickle(self, code):
            """Starts a reply of `code` that never ends: a continuation line every TRICKLE seconds, for HOLD
            seconds or until the connection closes."""
            def line(left):
                if left > 0 and not self._closed:
                    self.push("%s-Still working on it\r\n" % code)
                    self.call_later(TRICKLE, line, left - 1)
            line(int(HOLD / TRICKLE))

        def ftp_SIZE(self, path):
            name = os.path.basename(path)
            if trips(name, ("ResetAtSize", "CloseAtSize")):
                return self.kill(name.startswith("Reset"))
            if trips(name, ("LongSizeReply",)):
                return self.push("9" * (1024 * 1024) + "\r\n")
            if trips(name, ("BinarySizeReply",)):
                # Bytes as they are: zero bytes and others that are no text, no reply code first.
                return AsyncChat.push(self, bytes(range(256)) * 4 + b"\r\n")
            if trips(name, ("ResetAtPasv", "SilentPasv")):
                self.trap = "ResetAtPasv" if name.startswith("Reset") else "SilentPasv"
            if name.startswith("NoReplyCut"):
                self.respond("550 No size for this file.")
                return
            if name.startswith("Abort"):
                self.respond("502 SIZE not implemented.")
                return
            if name.startswith("SlowSize"):
                self.trickle("213")
                return
            return super().ftp_SIZE(path)

        def ftp_RETR(self, file):
            name = os.path.basename(file)
            if trips(name, ("CloseAtRetr",)):
                return self.kill(False)
            self.slow_reply = name.startswith("SlowReply")
            self.drop_reply = name.startswith("NoReply")
            self.idle_close = name.startswith("IdleClose")
            return super().ftp_RETR(file)

        def respond(self, resp, logfun=logging.debug):
            if self.slow_reply and resp.startswith("226"):
                self.slow_reply = False
                self.trickle("226")
                return
            if self.drop_reply and resp.startswith("226"):
                self.drop_reply = False
                return self.kill(False)
            super().respond(resp, logfun)
            if self.idle_close and resp.startswith("226"):
                self.idle_close = False
                super().respond("421 Control connection timed out.", logfun)
                self.close_when_done()

    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(served)
    FtpHandler.authorizer = authorizer
    FtpHandler.abstracted_fs = CuttingFS
    ftp = ThreadedFTPServer(("127.0.0.1", 0), FtpHandler)
    threading.Thread(target=ftp.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    addresses["FTP"] = "%s:%d" % ftp.address[:2]

    ports = os.path.join(state, "ports")
    with open(ports + ".tmp", "w") as f:
        for name, address in addresses.items():
            f.write("export TIDEWELL_TEST_%s=%s\n" % (name, address))
    os.replace(ports + ".tmp", ports)

    started = time.time()
    while os.getppid() == parent and time.time() - started < MAX_LIFETIME:
        time.sleep(0.5)
    os._exit(0)


main()
