#!/usr/bin/python3
"""A chat service for tests that speaks HTTP/2 over TLS, built on python3-h2.

Usage: h2_chat_peer.py CERT KEY UNIT_BYTES TOTAL MAX_SECONDS [PROTOCOLS]

Listens on 127.0.0.1 on a free port, prints one line "READY <port>" and reads
UNIT_BYTES bytes from stdin (the unit). It takes one connection and offers the
protocols PROTOCOLS names in the TLS handshake: "h2" (the default: HTTP/2 only) or
"h2,http/1.1" (HTTP/2 when the client asks for it, else HTTP/1.1, as the front ends
of public services do). Once the handshake is done it prints "SERVED <protocol>". It
answers the first request with status 200, text/event-stream and a body of the unit
over and over, as fast as the client takes it (over HTTP/2: as its flow-control
windows let it): TOTAL bytes of it and the end of the stream, or with TOTAL 0 until
the client goes. It prints "HELD <bytes>" once when the client has taken nothing for a
second (a closed window, a full socket) after that many body bytes, and goes on
sending when it takes more. It prints "SENT <bytes>" (the body bytes sent) once the stream has
ended or the client has gone, or "PROTOCOL <name>" and exits with 2 when the client
took neither offered protocol. It stops when the client goes, and by itself after
MAX_SECONDS in any case.
"""
import select
import socket
import ssl
import sys
import time

import h2.config
import h2.connection
import h2.events
import h2.exceptions


class Held:
    """Tells once that the client has taken nothing for a second."""

    def __init__(self):
        self.since = time.monotonic()
        self.told = False

    def moved(self):
        self.since = time.monotonic()

    def check(self, sent):
        if not self.told and time.monotonic() - self.since >= 1.0:
            print("HELD", sent, flush=True)
            self.told = True


def serve_http2(tls, block, unit, total, deadline):
    connection = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False, header_encoding=None))
    connection.initiate_connection()
    tls.sendall(connection.data_to_send())

    stream = None
    sent = 0
    ended = False
    gone = False
    held = Held()
    while not gone and time.monotonic() < deadline:
        window = 0
        if stream is not None and not ended:
            window = min(connection.local_flow_control_window(stream), connection.max_outbound_frame_size)
            if total:
                window = min(window, total - sent)
        if window > 0:
            start = sent % len(unit)
            connection.send_data(stream, block[start:start + window])
            sent += window
            if total and sent >= total:
                connection.end_stream(stream)
                ended = True
            tls.sendall(connection.data_to_send())
            if ended:
                print("SENT", sent, flush=True)
            held.moved()
            wait = 0
        else:
            if stream is not None and not ended:
                held.check(sent)
            wait = max(0.0, min(0.1, deadline - time.monotonic()))
        # Window updates and the client's going are read whenever they come.
        readable, _, _ = select.select([tls], [], [], wait)
        if not readable and not tls.pending():
            continue
        try:
            data = tls.recv(65536)
        except (OSError, ssl.SSLError):
            break
        if not data:
            break
        try:
            events = connection.receive_data(data)
        except h2.exceptions.ProtocolError:
            break
        for event in events:
            if isinstance(event, h2.events.RequestReceived) and stream is None:
                stream = event.stream_id
                connection.send_headers(stream, [(b":status", b"200"), (b"content-type", b"text/event-stream")])
            elif isinstance(event, (h2.events.StreamReset, h2.events.ConnectionTerminated)):
                gone = True
        outgoing = connection.data_to_send()
        if outgoing:
            tls.sendall(outgoing)
    if not ended:
        print("SENT", sent, flush=True)


def serve_http1(tls, block, unit, total, deadline):
    request = b""
    while b"\r\n\r\n" not in request:
        more = tls.recv(65536)
        if not more:
            print("SENT", 0, flush=True)
            return
        request += more
    head, body = request.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        more = tls.recv(65536)
        if not more:
            break
        body += more
    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n")
    sent = 0
    held = Held()
    try:
        while (total == 0 or sent < total) and time.monotonic() < deadline:
            start = sent % len(unit)
            part = block[start:start + 65536]
            if total:
                part = part[:total - sent]
            _, writable, _ = select.select([], [tls], [], 0.1)
            if not writable:
                held.check(sent)
                continue
            tls.settimeout(max(0.1, deadline - time.monotonic()))
            tls.sendall(part)
            held.moved()
            sent += len(part)
        if total and sent >= total:
            tls.shutdown(socket.SHUT_WR)
    except (OSError, ssl.SSLError):
        pass
    print("SENT", sent, flush=True)


def main():
    cert, key = sys.argv[1], sys.argv[2]
    unit_size, total, max_seconds = int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    protocols = (sys.argv[6] if len(sys.argv) > 6 else "h2").split(",")
    deadline = time.monotonic() + max_seconds

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(protocols)
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("READY", server.getsockname()[1], flush=True)
    unit = sys.stdin.buffer.read(unit_size)
    server.settimeout(max_seconds)
    raw, _ = server.accept()
    raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        tls = context.wrap_socket(raw, server_side=True)
    except (OSError, ssl.SSLError) as error:
        print("PROTOCOL none", error, flush=True)
        sys.exit(2)
    # A client that names no protocol speaks HTTP/1.1.
    chosen = tls.selected_alpn_protocol() or "http/1.1"
    if chosen not in protocols:
        print("PROTOCOL", chosen, flush=True)
        sys.exit(2)
    print("SERVED", chosen, flush=True)

    # The body is the unit repeated; any piece of it is a slice of this block.
    block = unit * (65536 // len(unit) + 2)
    if chosen == "h2":
        serve_http2(tls, block, unit, total, deadline)
    else:
        serve_http1(tls, block, unit, total, deadline)


if __name__ == "__main__":
    main()
