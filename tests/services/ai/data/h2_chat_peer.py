#!/usr/bin/python3
"""A chat service for tests that speaks HTTP/2 only, over TLS, built on python3-h2.

Usage: h2_chat_peer.py CERT KEY UNIT_BYTES TOTAL MAX_SECONDS

Listens on 127.0.0.1 on a free port, prints one line "READY <port>" and reads
UNIT_BYTES bytes from stdin (the unit). It takes one connection, offers only "h2" in
the TLS handshake and answers the first request with status 200, text/event-stream
and a body of the unit over and over, as fast as the client's flow-control windows
let it: TOTAL bytes of it and the end of the stream, or with TOTAL 0 until the
client goes. It prints "SENT <bytes>" (the body bytes sent) once the stream has
ended or the client has gone, or "PROTOCOL <name>" and exits with 2 when the client
did not take HTTP/2. It stops when the client goes, and by itself after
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


def main():
    cert, key = sys.argv[1], sys.argv[2]
    unit_size, total, max_seconds = int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    deadline = time.monotonic() + max_seconds

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(["h2"])
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("READY", server.getsockname()[1], flush=True)
    unit = sys.stdin.buffer.read(unit_size)
    server.settimeout(max_seconds)
    raw, _ = server.accept()
    raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    tls = context.wrap_socket(raw, server_side=True)
    if tls.selected_alpn_protocol() != "h2":
        print("PROTOCOL", tls.selected_alpn_protocol(), flush=True)
        sys.exit(2)

    connection = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False, header_encoding=None))
    connection.initiate_connection()
    tls.sendall(connection.data_to_send())

    # The body is the unit repeated; any piece of it is a slice of this block.
    block = unit * (65536 // len(unit) + 2)
    stream = None
    sent = 0
    ended = False
    gone = False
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
            wait = 0
        else:
            wait = max(0.0, min(1.0, deadline - time.monotonic()))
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


if __name__ == "__main__":
    main()
