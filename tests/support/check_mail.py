#!/usr/bin/python3
"""Prints the structure of a saved message, one fact per line, for the mail tests."""
import email
import email.policy
import sys

raw = open(sys.argv[1], "rb").read()
body_start = raw.find(b"\r\n\r\n")
lines = raw.split(b"\n")
print("crlf=%d" % all(l.endswith(b"\r") for l in lines[:-1]))
msg = email.message_from_bytes(raw, policy=email.policy.default)
print("subject=%s" % msg["Subject"])
print("from=%s" % msg["From"])
print("to=%s" % msg["To"])
print("date=%d" % (msg["Date"] is not None))
print("message-id=%d" % (msg["Message-ID"] is not None))
for part in msg.walk():
    ctype = part.get_content_type()
    if part.is_multipart():
        print("part=%s" % ctype)
        continue
    name = part.get_filename()
    if name:
        print("attachment=%s %s %d" % (name, ctype, len(part.get_payload(decode=True))))
    else:
        text = part.get_content()
        print("%s=%s" % (ctype, text.replace("\r\n", "\\n").replace("\n", "\\n")))
