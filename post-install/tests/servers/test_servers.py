#!/usr/bin/python3
"""Loopback servers for Tidewell's download tests: HTTP (two origins), HTTPS (one with a certificate of the test
certificate authority, one with a certificate nobody vouches for) and FTP over one served folder.

usage: test_servers.py SERVED_DIR STATE_DIR
Writes STATE_DIR/ports (shell assignments of the addresses, written last) once every server listens, and the
test certificate authority as STATE_DIR/ca.der. Every server binds a free port on a loopback address. The
process stops by itself when its parent goes or after MAX_LIFETIME seconds, so it never outlives a test run.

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
"""
import base64
import http.server
import os
import shutil
import socketserver
import ssl
import subprocess
import sys
import threading
import time

MAX_LIFETIME = 900

served, state = sys.argv[1], sys.argv[2]
plain_origin = None
other_origin = None
secure_origin = None
released = threading.Event()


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

    def do_GET(self):
        parts = self.path.split("/", 2) + ["", ""]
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
        else:
            self.answer(404, b"Not found\n", [("Content-Type", "text/plain")])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return "%s:%d" % server.server_address[:2]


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


def start_secure(certificate, key):
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, certificate), os.path.join(state, key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return start(server)


def main():
    global plain_origin, other_origin, secure_origin
    parent = os.getppid()
    addresses = {}
    plain_origin = start(Server(("127.0.0.1", 0), Handler))
    addresses["HTTP"] = plain_origin
    other_origin = start(Server(("127.0.0.2", 0), Handler))
    addresses["HTTP_OTHER"] = other_origin

    make_certificates()
    secure_origin = start_secure("server.pem", "server.key")
    addresses["HTTPS"] = secure_origin
    addresses["HTTPS_UNTRUSTED"] = start_secure("untrusted.pem", "untrusted.key")

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer
    import logging
    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(served)
    FTPHandler.authorizer = authorizer
    ftp = ThreadedFTPServer(("127.0.0.1", 0), FTPHandler)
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
