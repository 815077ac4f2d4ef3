#!/usr/bin/env python3
"""Fault-injecting HTTP proxy for soak runs (standard library only).

Sits between quorza3d and the stand-in and cycles through phases of faults, one per PHASE
seconds: the flight-data service delays, answers 503, sends invalid JSON or a torn body, or is
answered by a second stand-in whose clock is skewed and which drops aircraft; the tile service
stalls (holds requests without an answer). Every request is logged as one line
"seconds phase_number phase kind status" so recovery after each fault can be checked.
"""
import argparse
import http.client
import http.server
import socketserver
import sys
import threading
import time
import urllib.parse

PHASES = ["clean", "delay", "clean", "status-503", "clean", "invalid-json", "clean", "skew-drop",
          "clean", "truncate", "clean", "tile-stall"]


class Proxy(http.server.BaseHTTPRequestHandler):
    server_version = "qz-fault-proxy"

    def log_message(self, *args):
        pass

    def record(self, kind, status):
        srv = self.server
        index = self.index
        with srv.log_lock:
            srv.log.write(f"{time.time() - srv.start:.1f} {index} {PHASES[index % len(PHASES)]} {kind} {status}\n")
            srv.log.flush()

    def do_GET(self):
        srv = self.server
        self.index = srv.phase_index()
        phase = PHASES[self.index % len(PHASES)]
        kind = "flight" if self.path.startswith("/api") else "tile"
        if kind == "tile" and phase == "tile-stall":
            # Holds the request until the phase is over, then hangs up without an answer.
            while srv.phase() == "tile-stall":
                time.sleep(1)
            self.record(kind, "stalled")
            self.close_connection = True
            return
        upstream = srv.faulty if (kind == "flight" and phase == "skew-drop") else srv.clean
        if kind == "flight" and phase == "delay":
            time.sleep(srv.delay)
        if kind == "flight" and phase == "status-503":
            self.reply(503, {"Content-Type": "text/plain"}, b"service unavailable\n")
            self.record(kind, 503)
            return
        try:
            conn = http.client.HTTPConnection(upstream.hostname, upstream.port, timeout=60)
            conn.request("GET", self.path)
            answer = conn.getresponse()
            body = answer.read()
            headers = {k: v for k, v in answer.getheaders()
                       if k.lower() not in ("connection", "transfer-encoding", "content-length")}
            status = answer.status
            conn.close()
        except OSError as error:
            self.reply(502, {"Content-Type": "text/plain"}, f"upstream: {error}\n".encode())
            self.record(kind, 502)
            return
        if kind == "flight" and phase == "invalid-json" and status == 200:
            body = b'{"success":true,"payload":{"planes":{"1":{"' + body[:40] + b"\x00\xff}"
        if kind == "flight" and phase == "truncate" and status == 200:
            # Announces the whole body, sends half and hangs up.
            self.send_response(status)
            for k, v in headers.items():
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.close_connection = True
            self.record(kind, "torn")
            return
        self.reply(status, headers, body)
        self.record(kind, status)

    def reply(self, status, headers, body):
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def phase_index(self):
        return int((time.time() - self.start) // self.phase_seconds)

    def phase(self):
        return PHASES[self.phase_index() % len(PHASES)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--clean", required=True, help="URL of the well-behaved stand-in")
    parser.add_argument("--faulty", required=True, help="URL of the stand-in with skew and drops")
    parser.add_argument("--phase", type=float, default=60, help="seconds per phase")
    parser.add_argument("--delay", type=float, default=8, help="seconds of the delay fault")
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Proxy)
    server.clean = urllib.parse.urlparse(args.clean)
    server.faulty = urllib.parse.urlparse(args.faulty)
    server.phase_seconds = args.phase
    server.delay = args.delay
    server.start = time.time()
    server.log = open(args.log, "a")
    server.log_lock = threading.Lock()
    print(f"listening on http://127.0.0.1:{server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
