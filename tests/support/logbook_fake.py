#!/usr/bin/env python3
"""A local stand-in for the three online logbook services, for tests.

Serves HTTPS on 127.0.0.1 on a free port and prints that port on its first
line. What it answers comes from a JSON file re-read at every request, so a
test can change it between requests:

  silent       true: accept the request and never answer
  silent_actions  ["INSERT", ...]: the same for those API actions only
  hold_until   {"INSERT": "/path"}: answer those API actions only once the
               file exists (the test creates it to let the reply go)
  exit_after_status  true: answer STATUS, then stop (the next request finds
               no server)
  status       {"http": 200, "body": "RESULT=OK&CALLSIGN=..."}   ACTION=STATUS
  insert       [{"http": 200, "body": "RESULT=OK"}, ...]  one per INSERT, the
               last repeated
  fetch        {"records": [{"APP_QRZLOG_LOGID": "1", "CALL": "K1ABC", ...}],
                "empty": "FAIL" or "OK", "repeat": false}
               pages honour MAX, AFTERLOGID (records with an id at least that)
               and BETWEEN (QSO_DATE in the range); "repeat" ignores AFTERLOGID;
               a "reason" refuses every page with it
  clublog      {"http": 200, "body": "..."}                      /putlogs.php
  lotw         {"login": "...", "password": "...", "report": "<ADIF text>"}
  huge         "endless": every reply's body never ends (no length, the same
               64 KB again and again until the client leaves); "declared": every
               reply declares 10 GB, sends its body and holds the connection

Every request is appended to the log file as one JSON line: method, path,
headers, and the decoded form ("form"), multipart parts ("parts") or query
("query").
"""
import argparse
import email.parser
import email.policy
import html
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ARGS = None
LOCK = threading.Lock()
INSERTS_SEEN = [0]


def config():
    with open(ARGS.config, encoding="utf-8") as f:
        return json.load(f)


def log(entry):
    with LOCK, open(ARGS.log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def adif_record(fields):
    out = ""
    for name, value in fields.items():
        out += "<%s:%d>%s" % (name, len(value), value)
    return out + "<EOR>\n"


def fetch_reply(cfg, option):
    spec = cfg.get("fetch", {})
    if spec.get("reason"):
        return "RESULT=FAIL&REASON=%s" % spec["reason"]
    opts = {}
    for piece in option.split(","):
        if ":" in piece:
            key, value = piece.split(":", 1)
            opts[key.upper()] = value
    limit = int(opts.get("MAX", "250"))
    after = 0 if spec.get("repeat") else int(opts.get("AFTERLOGID", "0"))
    first, last = None, None
    if "BETWEEN" in opts:
        first, last = opts["BETWEEN"].split("+", 1)
        first, last = first.replace("-", ""), last.replace("-", "")
    chosen = []
    for rec in spec.get("records", []):
        logid = int(rec.get("APP_QRZLOG_LOGID", "0") or 0)
        if logid and logid < after:
            continue
        date = rec.get("QSO_DATE", "")
        if first is not None and not (first <= date <= last):
            continue
        chosen.append(rec)
    chosen = chosen[:limit]
    if not chosen:
        return "RESULT=%s&COUNT=0" % spec.get("empty", "FAIL")
    text = "".join(adif_record(r) for r in chosen)
    return "RESULT=OK&COUNT=%d&ADIF=%s" % (len(chosen), html.escape(text, quote=True))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body leave in separate writes: with Nagle's algorithm the
    # body waits for the client's delayed acknowledgement, some 40 ms a reply.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain; charset=utf-8"):
        data = body.encode("utf-8")
        huge = config().get("huge")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if huge == "endless":
            self.send_header("Connection", "close")
            self.end_headers()
            piece = b"x" * 65536
            try:
                while True:
                    self.wfile.write(piece)
            except OSError:
                return
        self.send_header("Content-Length", str(10 ** 10 if huge == "declared" else len(data)))
        self.end_headers()
        self.wfile.write(data)
        if huge == "declared":
            self.wfile.flush()
            time.sleep(3600)

    def hold_if_silent(self, cfg):
        if cfg.get("silent"):
            time.sleep(3600)
            return True
        return False

    def do_POST(self):
        cfg = config()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        entry = {"method": "POST", "path": self.path, "headers": dict(self.headers.items())}
        if self.path == "/api":
            form = {k: v[0] for k, v in urllib.parse.parse_qs(body.decode("utf-8"), keep_blank_values=True).items()}
            entry["form"] = form
            log(entry)
            if self.hold_if_silent(cfg):
                return
            action = form.get("ACTION", "")
            if action in cfg.get("silent_actions", []):
                time.sleep(3600)
                return
            release = cfg.get("hold_until", {}).get(action)
            while release and not os.path.exists(release):
                time.sleep(0.005)
            if action == "STATUS":
                s = cfg.get("status", {"http": 200, "body": "RESULT=OK&CALLSIGN=N0CALL"})
                self.reply(s["http"], s["body"])
                if cfg.get("exit_after_status"):
                    self.wfile.flush()
                    os._exit(0)
                return
            if action == "INSERT":
                answers = cfg.get("insert", [{"http": 200, "body": "RESULT=OK&LOGID=1"}])
                with LOCK:
                    i = INSERTS_SEEN[0]
                    INSERTS_SEEN[0] += 1
                a = answers[min(i, len(answers) - 1)]
                return self.reply(a["http"], a["body"])
            if action == "FETCH":
                return self.reply(200, fetch_reply(cfg, form.get("OPTION", "")))
            return self.reply(200, "RESULT=FAIL&REASON=unknown action")
        if self.path == "/putlogs.php":
            raw = b"Content-Type: " + self.headers.get("Content-Type", "").encode() + b"\r\n\r\n" + body
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(raw)
            parts = []
            for part in message.iter_parts():
                payload = part.get_payload(decode=True) or b""
                parts.append({"name": part.get_param("name", header="content-disposition"),
                              "filename": part.get_filename(),
                              "type": part.get_content_type(),
                              "value": payload.decode("utf-8", "replace")})
            entry["parts"] = parts
            entry["bytes"] = len(body)
            log(entry)
            if self.hold_if_silent(cfg):
                return
            c = cfg.get("clublog", {"http": 200, "body": "OK"})
            return self.reply(c["http"], c["body"])
        log(entry)
        self.reply(404, "not found")

    def do_GET(self):
        cfg = config()
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        log({"method": "GET", "path": url.path, "query": query, "headers": dict(self.headers.items())})
        if self.hold_if_silent(cfg):
            return
        if url.path != "/lotwuser/lotwreport.adi":
            return self.reply(404, "not found")
        l = cfg.get("lotw", {})
        if query.get("login") == l.get("login") and query.get("password") == l.get("password"):
            return self.reply(200, l.get("report", ""), "application/x-arrl-adif")
        self.reply(200, "<html><body><form>Login</form></body></html>", "text/html")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--log", required=True)
    ARGS = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(ARGS.cert, ARGS.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
