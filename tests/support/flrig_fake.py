#!/usr/bin/env python3
"""A stand-in for the rig-control program's XML-RPC server, for tests.

    flrig_fake.py VARIANT [VFO_HZ]

Listens on 127.0.0.1 at a free port, prints that port on the first line of
its output, then serves until it is killed. Each request it receives is
printed as "request METHOD". Variants of the VFO reply:

  int        <int>VFO</int>            (the default server's marshalling)
  double     <double>VFO.0</double>
  string     <string>VFO</string>
  untyped    <value>VFO</value> in an HTTP/1.1 reply that keeps the
             connection open, as the real program does
  novalue    a body without a <value> element
  reversed   "</value>" before "<value>"
  http500    status 500 whose body still holds a value
  fault      an XML-RPC fault for every method
  silent     accepts the request and never answers
  flood      a reply without a length whose body never ends; once the
             client has gone, "sent BYTES" tells how much was written
  huge       a reply that declares 10 GB and holds the connection
  slow       as int, each answer 0.5 s late (within the client's deadline)

Mode is " data-u " and power " 100 " (blanks included); the untyped and
http500 variants answer "USB" and <i4>100</i4> as the real program does.
"""
import sys
import time
from xmlrpc.server import SimpleXMLRPCServer, SimpleXMLRPCRequestHandler
from xmlrpc.client import Fault
import re

VARIANT = sys.argv[1] if len(sys.argv) > 1 else "int"
VFO = sys.argv[2] if len(sys.argv) > 2 else "14074000"


def body_of(value_xml):
    return ("<?xml version=\"1.0\"?><methodResponse><params><param>"
            + value_xml + "</param></params></methodResponse>").encode()


# Values as the real program writes them: the VFO untyped, power as <i4>.
TYPED = {"rig.get_vfo": VFO, "rig.get_mode": "USB", "rig.get_power": "<i4>100</i4>"}

RAW = {
    "untyped": lambda m: body_of("<value>" + TYPED.get(m, "") + "</value>"),
    "novalue": lambda m: b"<?xml version=\"1.0\"?><methodResponse><params><param>"
                         b"14074000</param></params></methodResponse>",
    "reversed": lambda m: b"<methodResponse></value>14074000<value></methodResponse>",
    "http500": lambda m: body_of("<value>" + TYPED.get(m, "") + "</value>"),
}


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ("/", "/RPC2")

    def do_POST(self):
        if VARIANT not in RAW and VARIANT not in ("silent", "flood", "huge"):
            return super().do_POST()
        length = int(self.headers.get("Content-Length", "0"))
        request = self.rfile.read(length).decode()
        found = re.search(r"<methodName>(.*?)</methodName>", request)
        method = found.group(1) if found else ""
        print("request " + method, flush=True)
        if VARIANT == "silent":
            time.sleep(3600)
            return
        if VARIANT in ("flood", "huge"):
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            if VARIANT == "huge":
                self.send_header("Content-length", str(10 ** 10))
            self.end_headers()
            piece = b"<value>1</value>" * 4096
            sent = 0
            try:
                while True:
                    self.wfile.write(piece)
                    sent += len(piece)
                    if VARIANT == "huge":
                        self.wfile.flush()
                        time.sleep(3600)
            except OSError:
                print("sent %d" % sent, flush=True)
                return
        body = RAW[VARIANT](method)
        self.send_response(500 if VARIANT == "http500" else 200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()


if VARIANT == "untyped":
    Handler.protocol_version = "HTTP/1.1"


def answer(method, value):
    def call():
        print("request " + method, flush=True)
        if VARIANT == "slow":
            time.sleep(0.5)
        if VARIANT == "fault":
            raise Fault(2, "unknown method " + method)
        return value
    return call


VFO_VALUES = {"int": int(float(VFO)), "slow": int(float(VFO)), "double": float(VFO), "string": VFO}

server = SimpleXMLRPCServer(("127.0.0.1", 0), requestHandler=Handler, logRequests=False,
                            allow_none=True)
server.register_function(answer("rig.get_vfo", VFO_VALUES.get(VARIANT, VFO)), "rig.get_vfo")
server.register_function(answer("rig.get_mode", " data-u "), "rig.get_mode")
server.register_function(answer("rig.get_power", " 100 "), "rig.get_power")
print(server.server_address[1], flush=True)
server.serve_forever()
