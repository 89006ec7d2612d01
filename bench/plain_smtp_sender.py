#!/usr/bin/python3
"""The plain reference of the card e-mail batch benchmark: sends one saved
message <count> times with smtplib, one connection each (STARTTLS, login,
the message, QUIT), and prints each send's time in milliseconds.

Usage: plain_smtp_sender.py host port user password cafile message count
"""
import email
import email.utils
import smtplib
import ssl
import sys
import time


def main():
    host, port, user, password, cafile, path, count = sys.argv[1:8]
    with open(path, "rb") as f:
        raw = f.read()
    headers = email.message_from_bytes(raw)
    sender = email.utils.parseaddr(headers["From"])[1]
    recipient = email.utils.parseaddr(headers["To"])[1]
    context = ssl.create_default_context(cafile=cafile)
    times = []
    for _ in range(int(count)):
        start = time.perf_counter()
        with smtplib.SMTP(host, int(port)) as s:
            s.starttls(context=context)
            s.login(user, password)
            s.sendmail(sender, [recipient], raw)
        times.append((time.perf_counter() - start) * 1000)
    print(" ".join("%.2f" % t for t in times))


if __name__ == "__main__":
    main()
