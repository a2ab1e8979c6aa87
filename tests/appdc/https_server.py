#!/usr/bin/env python3
"""HTTPS server for the update check's TLS tests, on 127.0.0.1 with a fresh self-signed certificate.

    python3 https_server.py --dir DIR --san SUBJECT_ALT_NAME

Writes DIR/cert.pem (the certificate, also usable as its own CA) and DIR/key.pem, prints "PORT <n>" once
listening, and answers every GET with a small JSON body.
"""

import argparse
import os
import ssl
import subprocess
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BODY = b'{"code":0,"message":"tls"}'


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        self.wfile.write(BODY)

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--san", required=True, help='e.g. "IP:127.0.0.1" or "DNS:updates.example"')
    args = parser.parse_args()
    cert = os.path.join(args.dir, "cert.pem")
    key = os.path.join(args.dir, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=vumo-test",
                    "-addext", "subjectAltName=" + args.san, "-addext", "basicConstraints=critical,CA:TRUE"],
                   check=True, capture_output=True)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # Handshakes happen in the handler threads, so a client that rejects us cannot stall accept().
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()
