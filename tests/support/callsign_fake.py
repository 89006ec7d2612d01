#!/usr/bin/python3
"""A loopback stand-in for the callsign service's XML interface.

Serves HTTPS on 127.0.0.1 (a free port unless --port is given), prints
"PORT <n>" once it listens and runs until stdin closes. A request with a
username gets a session key; a request with a callsign gets a station record
for that call with the address <call>@example.net, except the calls named by
--notfound ("Not found: <call>") and --noemail (a record without an address).
"""
import argparse
import html
import os
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

NS = 'xmlns="http://xmldata.qrz.com"'


def wrap(inner):
    return ('<?xml version="1.0" encoding="utf-8" ?>\n<QRZDatabase version="1.34" %s>\n%s\n</QRZDatabase>\n'
            % (NS, inner)).encode("utf-8")


def session(key="k1", error=None):
    body = "<Error>%s</Error>" % html.escape(error) if error else "<Key>%s</Key><Count>1</Count>" % key
    return "<Session>%s<GMTime>Mon Dec 14 10:00:00 2026</GMTime></Session>" % body


def station(call, email):
    fields = [("call", call), ("fname", "JOHN Q"), ("name", "PUBLIC"), ("addr2", "SPRINGFIELD"),
              ("state", "IL"), ("country", "United States"), ("grid", "EN49"), ("qslmgr", "Direct"),
              ("email", email), ("name_fmt", "JOHN Q PUBLIC")]
    inner = "".join("<%s>%s</%s>" % (k, html.escape(v), k) for k, v in fields)
    return "<Callsign>%s</Callsign>%s" % (inner, session())


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        query = urllib.parse.urlsplit(self.path).query
        params = {}
        for part in query.replace(";", "&").split("&"):
            name, _, value = part.partition("=")
            params[name.lower()] = urllib.parse.unquote(value)
        cfg = self.server.cfg
        if "username" in params:
            body = wrap(session())
        else:
            call = params.get("callsign", "").upper()
            if call in cfg.notfound:
                body = wrap(session(error="Not found: %s" % call))
            else:
                email = "" if call in cfg.noemail else call.lower().replace("/", "-") + "@example.net"
                body = wrap(station(call, email))
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--notfound", default="", help="comma-separated calls the service does not know")
    ap.add_argument("--noemail", default="", help="comma-separated calls without an address")
    a = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    server.daemon_threads = True
    server.cfg = argparse.Namespace(notfound=set(filter(None, a.notfound.upper().split(","))),
                                    noemail=set(filter(None, a.noemail.upper().split(","))))
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()
    os._exit(0)


if __name__ == "__main__":
    main()
