#!/usr/bin/python3
"""Another program beside the one under test, reaching its log from outside.

  log_outsider.py lock DATABASE PID
      Asks the kernel (F_GETLK) who holds a lock on the bytes SQLite's unix
      locking takes for a SHARED lock on DATABASE. Every open connection to a
      log in WAL mode holds one. Prints "held" when process PID holds it,
      "free" when no process does, "other N" when process N does (one of the
      holders, as the kernel picks).
  log_outsider.py sql DATABASE STATEMENT
      Opens a connection of its own, runs the statement (a write commits at
      once), prints each row's columns separated by tabs, one row a line, and
      closes the connection again.

Any failure: a line on stderr and exit status 2.
"""
import fcntl
import os
import sqlite3
import struct
import sys

# SQLite's unix locking: the pending byte at 1 GiB, the reserved byte after
# it, then the 510 bytes of the SHARED range.
PENDING_BYTE = 0x40000000
SHARED_FIRST = PENDING_BYTE + 2
SHARED_SIZE = 510


def lock_holder(database):
    fd = os.open(database, os.O_RDONLY)
    try:
        # struct flock: l_type, l_whence, l_start, l_len, l_pid (padded as C pads it)
        layout = "@hhqqi4x"
        asked = struct.pack(layout, fcntl.F_WRLCK, os.SEEK_SET, SHARED_FIRST, SHARED_SIZE, 0)
        kind, _, _, _, pid = struct.unpack(layout, fcntl.fcntl(fd, fcntl.F_GETLK, asked))
    finally:
        os.close(fd)
    return None if kind == fcntl.F_UNLCK else pid


def main(args):
    if len(args) == 3 and args[0] == "lock":
        holder = lock_holder(args[1])
        if holder is None:
            print("free")
        elif holder == int(args[2]):
            print("held")
        else:
            print("other %d" % holder)
        return 0
    if len(args) == 3 and args[0] == "sql":
        if not os.path.isfile(args[1]):
            raise OSError("no such database: " + args[1])
        connection = sqlite3.connect(args[1], timeout=30, isolation_level=None)
        try:
            for row in connection.execute(args[2]).fetchall():
                print("\t".join("" if v is None else str(v) for v in row))
        finally:
            connection.close()
        return 0
    raise ValueError("usage: log_outsider.py lock DATABASE PID | sql DATABASE STATEMENT")


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Exception as error:  # noqa: BLE001 - any failure is the caller's to see
        sys.stderr.write("log_outsider.py: %s\n" % error)
        sys.exit(2)
