#!/usr/bin/python3
"""A loopback SMTP server for the mail tests (aiosmtpd).

Saves each accepted message as <dir>/msg-N.eml and each AUTH attempt as a
line of <dir>/auth.txt ("<mechanism> <login> tls=<0|1> ok=<0|1>"), prints
"PORT <n>" once it listens and runs until stdin closes. It can refuse MAIL,
RCPT or the message with a given reply, keep silent after the message's data
(never answering it), hold the answer to the message's data until the file
<dir>/release appears, or take messages and never answer QUIT; each silence
or hold is noted as a line of <dir>/silent.txt when it begins.
"""
import argparse
import asyncio
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Saver:
    def __init__(self, folder, refusals, silent):
        self.folder = folder
        self.refusals = refusals
        self.silent = silent
        self.count = 0

    async def keep_silent(self, stage):
        with open(os.path.join(self.folder, "silent.txt"), "a") as f:
            f.write(stage + "\n")
        await asyncio.Event().wait()

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if "MAIL" in self.refusals:
            return self.refusals["MAIL"]
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "RCPT" in self.refusals:
            return self.refusals["RCPT"]
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        if self.silent == "quit":
            await self.keep_silent("QUIT")
        return "221 Bye"

    async def hold_until_released(self, stage):
        with open(os.path.join(self.folder, "silent.txt"), "a") as f:
            f.write(stage + "\n")
        while not os.path.exists(os.path.join(self.folder, "release")):
            await asyncio.sleep(0.02)

    async def handle_DATA(self, server, session, envelope):
        if self.silent == "data":
            await self.keep_silent("DATA")
        if self.silent == "hold":
            await self.hold_until_released("DATA")
        if "DATA" in self.refusals:
            return self.refusals["DATA"]
        self.count += 1
        path = os.path.join(self.folder, "msg-%d.eml" % self.count)
        with open(path + ".part", "wb") as f:
            f.write(envelope.original_content)
        os.rename(path + ".part", path)
        with open(os.path.join(self.folder, "envelope.txt"), "a") as f:
            f.write("%s -> %s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos)))
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--mode", choices=["plain", "starttls", "ssl"], default="plain")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--auth", help="user:password the server accepts")
    ap.add_argument("--quota", action="store_true", help="refuse the message with a quota reply")
    ap.add_argument("--refuse", action="append", default=[], metavar="STAGE=REPLY",
                    help="answer MAIL, RCPT or DATA (the message) with this reply")
    ap.add_argument("--silent", choices=["data", "quit", "hold"],
                    help="never answer the message's data, or QUIT; or hold the data's answer until released")
    a = ap.parse_args()
    refusals = dict(r.split("=", 1) for r in a.refuse)
    if a.quota:
        refusals["DATA"] = "550 5.4.5 Daily user sending quota exceeded."
    # The tests allow AUTH without TLS on purpose (the "NONE" setting).
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)

    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode() if auth_data and auth_data.login else ""
        password = auth_data.password.decode() if auth_data and auth_data.password else ""
        ok = a.auth is not None and "%s:%s" % (login, password) == a.auth
        tls = session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None
        with open(os.path.join(a.dir, "auth.txt"), "a") as f:
            f.write("%s %s tls=%d ok=%d\n" % (mechanism, login, tls, ok))
        # handled=False: the server answers a refusal itself (535 5.7.8).
        return AuthResult(success=ok, handled=False)

    kwargs = {}
    if a.auth:
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    port = free_port()
    controller = Controller(Saver(a.dir, refusals, a.silent), hostname="127.0.0.1", port=port,
                            ssl_context=context if a.mode == "ssl" else None,
                            server_hostname="127.0.0.1", **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
