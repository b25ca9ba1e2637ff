"""The daemon under faults of its surroundings and hostile load.

Each test makes one fault happen for real (a second daemon, a store lock
held by another process, the store replaced or removed, unwritable store
files, a crash, over-long or hostile messages, credentials sent along) and
checks that the daemon answers as it should and keeps serving. The only
clocks are hang guards of harness.START_LIMIT_S.
"""

import base64
import fcntl
import os
import re
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import time
import unittest

import harness

sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "bench", "throughput"))
import fcgi_client  # noqa: E402  (the project's FastCGI client)

VALUE_PATH = "/Devices/UPS1/BeeperEnabled"
FS_IOC_GETFLAGS, FS_IOC_SETFLAGS, FS_IMMUTABLE_FL = 0x80086601, 0x40086602, 0x10


def get_value_body(path):
    return ("<nsc1:getValue><nsc1:path>%s</nsc1:path></nsc1:getValue>" % path)


def set_value_body(path, value):
    return ("<nsc1:setValue><nsc1:path>%s</nsc1:path><nsc1:value>%s"
            "</nsc1:value></nsc1:setValue>" % (path, value))


def result_of(reply):
    match = re.search(r"<nsc1:(?:get|set)ValueResult>([^<]*)<", reply.text)
    return match.group(1) if match else None


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def set_immutable(path, on):
    """False where the file system has no immutable flag."""
    try:
        with open(path, "rb") as f:
            flags = struct.unpack("i", fcntl.ioctl(f, FS_IOC_GETFLAGS,
                                                    b"\0" * 4))[0]
            flags = flags | FS_IMMUTABLE_FL if on else flags & ~FS_IMMUTABLE_FL
            fcntl.ioctl(f, FS_IOC_SETFLAGS, struct.pack("i", flags))
        return True
    except OSError:
        return False


class Reliability(unittest.TestCase):
    def value(self, stack, path=VALUE_PATH, **kwargs):
        return result_of(stack.soap(get_value_body(path), **kwargs))

    def fcgi(self, stack, body, **params):
        base = {"REQUEST_METHOD": "POST", "CONTENT_TYPE":
                "application/soap+xml; charset=utf-8",
                "CONTENT_LENGTH": str(len(body)), "REMOTE_USER": "admin",
                "REMOTE_ADDR": "127.0.0.1"}
        base.update(params)
        return fcgi_client.request(stack.socket, base, body,
                                   timeout=harness.START_LIMIT_S)

    def test_a_second_daemon_refuses_to_start(self):
        with harness.Stack(daemon_args=("-D", "2"), background=True) as stack:
            second = subprocess.run(
                harness.program("WSGATED_BIN") + ["-D", "2"], env=stack.env(),
                capture_output=True, text=True, timeout=harness.START_LIMIT_S)
            self.assertEqual(1, second.returncode)
            self.assertEqual("wsgated: already running as pid %d on %s\n"
                             % (stack.daemon_pid, stack.socket), second.stderr)
            self.assertEqual("Enabled", self.value(stack))
            self.assertEqual([stack.daemon_pid], [
                int(line.split("\t")[1].split()[1]) for line in
                stack.cdsctl("watchdogs").stdout.splitlines()
                if line.startswith("wsgated\t")])

    def test_a_connection_without_a_request_leaves_the_daemon_awake(self):
        with harness.Stack(daemon_args=("-D", "2"), background=True) as stack:
            def last_ping():
                return [line for line in
                        stack.cdsctl("watchdogs").stdout.splitlines()
                        if line.startswith("wsgated\t")]
            with socket.socket(socket.AF_UNIX) as empty:
                empty.connect(stack.socket)
            before = last_ping()
            harness.wait_until(lambda: last_ping() != before,
                               "a ping after the empty connection")
            self.assertEqual("Enabled", self.value(stack))

    def test_over_long_lists_leave_no_memory_behind(self):
        paths = "".join("<nsc1:string>/Devices/Meter1/SomeRatherLongPoint%d"
                        "</nsc1:string>" % i for i in range(100001))
        body = harness.envelope("<nsc1:getValues><nsc1:paths>%s</nsc1:paths>"
                                "</nsc1:getValues>" % paths)
        with harness.Stack() as stack:
            def over_long_request():
                reply = self.fcgi(stack, body)
                self.assertTrue(reply.startswith(b"Status: 4") or
                                reply.startswith(b"Status: 5"), reply[:200])
            for _ in range(5):  # the allocator's pools settle first
                over_long_request()
            before = resident_kib(stack.daemon_pid)
            for _ in range(100):
                over_long_request()
            grown = resident_kib(stack.daemon_pid) - before
            # AddressSanitizer keeps freed memory in quarantine, so there
            # the resident size says nothing; its leak check at exit does.
            if not os.environ.get("WSGATED_SANITIZED"):
                self.assertLess(grown, 4 * 1024, "resident memory grew %d KiB"
                                % grown)
            self.assertEqual("Enabled", self.value(stack))
            # Built with LeakSanitizer, a leak makes the exit status 23.
            self.assertEqual(0, stack.stop_daemon())

    def test_a_store_lock_held_while_idle_leaves_the_daemon_serving(self):
        with harness.Stack(daemon_args=("-D", "2"), background=True) as stack:
            self.assertEqual("Enabled", self.value(stack))
            db = sqlite3.connect(stack.store, timeout=0, isolation_level=None)
            db.execute("BEGIN EXCLUSIVE")
            time.sleep(12)  # two housekeeping pings meet the lock
            db.execute("COMMIT")
            db.close()
            self.assertEqual("Enabled", self.value(stack))
            self.assertEqual("false", result_of(stack.soap(
                set_value_body(VALUE_PATH, "false"), user="operator")))

    def test_a_replaced_store_is_used_and_a_removed_one_refuses_writes(self):
        with harness.Stack() as stack:
            self.assertEqual("false", result_of(stack.soap(
                set_value_body(VALUE_PATH, "false"), user="operator")))
            stack.create_store()  # cdsctl create --replace: the seed again
            self.assertEqual("Enabled", self.value(stack))
            self.assertEqual("false", result_of(stack.soap(
                set_value_body(VALUE_PATH, "false"), user="operator")))
            self.assertEqual("false", stack.cdsctl(
                "get", VALUE_PATH + "/Value").stdout.strip())
            os.unlink(stack.store)
            # The write's first step, reading the leaf, finds no store.
            self.assertEqual("? 9 Node Not Found : CDS access failed",
                             result_of(stack.soap(
                                 set_value_body(VALUE_PATH, "true"),
                                 user="operator")))
            self.assertIn("is gone", stack.daemon_log())

    def test_unwritable_store_files_fail_clearly_at_start(self):
        stack = harness.Stack()
        try:
            stack.create_store()
            keeper = sqlite3.connect(stack.store)  # keeps -wal and -shm
            keeper.execute("SELECT count(*) FROM node").fetchall()
            if not set_immutable(stack.store + "-shm", True):
                self.skipTest("no immutable files on this file system")
            try:
                started = subprocess.run(
                    harness.program("WSGATED_BIN") + ["-d"], env=stack.env(),
                    capture_output=True, timeout=harness.START_LIMIT_S)
            finally:
                set_immutable(stack.store + "-shm", False)
                keeper.close()
            self.assertEqual(1, started.returncode)
            self.assertIn("-shm cannot be written", stack.daemon_log())
        finally:
            stack.close()

    def test_a_crash_leaves_its_back_trace_in_the_log(self):
        with harness.Stack(daemon_args=("-d", "-D", "2")) as stack:
            os.kill(stack.daemon_pid, signal.SIGSEGV)
            self.assertEqual(signal.SIGSEGV,
                             stack.daemon_proc.wait(harness.START_LIMIT_S))
            stack.daemon_pid = None
            log = stack.daemon_log()
            self.assertIn("###### BACK TRACE START (SIGSEGV) ######", log)
            self.assertIn("###### BACK TRACE END (SIGSEGV) ######", log)
            self.assertRegex(log, r"wsgated\(\+0x[0-9a-f]+\)\[0x")

    def test_credentials_never_reach_the_log(self):
        # The first request without Accept-Language dumps its variables.
        with harness.Stack(daemon_args=("-d", "-D", "6")) as stack:
            self.fcgi(stack, harness.envelope(get_value_body(VALUE_PATH)),
                      HTTP_AUTHORIZATION="Basic c2VjcmV0OnBhc3N3b3Jk",
                      HTTP_COOKIE="session=s3cr3t")
            log = stack.daemon_log()
            self.assertIn("Received envp[] = HTTP_AUTHORIZATION=(redacted)",
                          log)
            self.assertIn("Received envp[] = HTTP_COOKIE=(redacted)", log)
            self.assertNotIn("c2VjcmV0", log)
            self.assertNotIn("s3cr3t", log)
        with harness.Stack(daemon_args=("-d", "-D", "6")) as stack:
            self.assertEqual("Enabled", self.value(stack, user="viewer"))
            token = base64.b64encode(b"viewer:viewer-demo").decode()
            log = stack.daemon_log()
            self.assertIn("Received envp[] = REMOTE_USER=viewer", log)
            self.assertNotIn(token, log)
            self.assertEqual(0o640, os.stat(stack.log).st_mode & 0o777)

    def test_hostile_messages_are_answered_at_once(self):
        attributes = " ".join('a%d="x"' % i for i in range(100000))
        hostile = {
            "100,000 attributes on one element": harness.envelope(
                '<nsc1:getValue %s><nsc1:path>/x</nsc1:path>'
                '</nsc1:getValue>' % attributes),
            "a thousand namespace declarations": harness.envelope(
                "".join('<x%d xmlns:p%d="urn:%d">' % (i, i, i)
                        for i in range(1000))),
        }
        with harness.Stack() as stack:
            for what, body in hostile.items():
                reply = stack.request(body=body, headers={
                    "Content-Type": "application/soap+xml"})
                self.assertEqual(400, reply.status, what)
                self.assertIn("more than", reply.text, what)
                self.assertEqual("Enabled", self.value(stack), what)

    def test_a_refused_write_names_the_deployment_realm(self):
        with harness.Stack() as stack:
            reply = stack.soap(set_value_body(VALUE_PATH, "false"),
                               user="viewer")
            self.assertEqual(401, reply.status)
            self.assertEqual('Basic realm="wsgated"',
                             reply.headers.get("WWW-Authenticate"))


if __name__ == "__main__":
    unittest.main()
