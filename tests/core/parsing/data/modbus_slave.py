#!/usr/bin/python3
"""A Modbus slave for tests, built on pymodbus.

Usage: modbus_slave.py MODE [DEVICE] [--noise KIND] [--changing MS] [--max-seconds N]

MODE is rtu or ascii (DEVICE: the serial device, e.g. one end of a socat pty
pair) or tcp (listens on 127.0.0.1 on a free port).

Once serving, the script prints one line "READY <port>" (port 0 for serial)
to stdout. It stops when its standard input closes, so a test that dies takes
its slave with it, and after --max-seconds in any case.

Data held by slaves 1 and 17 (addresses from 0):
  holding registers  hr[a] = 1000 + a     for slave 1, 2000 + a for slave 17
  input registers    ir[a] = 3000 + a
  coils              co[a] = 1 when a % 3 == 0
  discrete inputs    di[a] = 1 when a % 2 == 1
Other slaves do not answer.

--noise puts defects on the wire, around the slave's own replies:
  garbage  two noise bytes 00 FF before every reply
  split    every reply written in two parts, 30 ms apart
  corrupt  every second reply damaged (1st, 3rd ... are intact): an RTU or TCP
           reply gets its third byte flipped, an ASCII reply one HEX digit
           changed, so that its LRC fails
  longline ":" and 600 "0" without a line end, then 30 ms later the reply

--changing MS adds 1 to every holding register of both slaves each MS milliseconds
(wrapping at 65536), so that a poller sees new values.
"""
import argparse
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.server.async_io import (ModbusConnectedRequestHandler,
                                      ModbusSerialServer,
                                      ModbusSingleRequestHandler,
                                      ModbusTcpServer)

SIZE = 1000


def slave_context(register_base):
    return ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, [register_base + a for a in range(SIZE)]),
        ir=ModbusSequentialDataBlock(0, [3000 + a for a in range(SIZE)]),
        co=ModbusSequentialDataBlock(0, [a % 3 == 0 for a in range(SIZE)]),
        di=ModbusSequentialDataBlock(0, [a % 2 == 1 for a in range(SIZE)]),
        zero_mode=True)


class Noise:
    def __init__(self, kind):
        self.kind = kind
        self.replies = 0

    def send(self, write, data):
        self.replies += 1
        if self.kind == "garbage":
            write(b"\x00\xff" + data)
        elif self.kind == "split":
            half = len(data) // 2
            write(data[:half])
            asyncio.get_running_loop().call_later(0.03, write, data[half:])
        elif self.kind == "longline":
            write(b":" + b"0" * 600)
            asyncio.get_running_loop().call_later(0.03, write, data)
        elif self.kind == "corrupt" and self.replies % 2 == 0:
            data = bytearray(data)
            if data[:1] == b":":
                data[4] = ord("1") if data[4] == ord("0") else ord("0")
            else:
                data[2] ^= 0x5A
            write(bytes(data))
        else:
            write(data)


def handler_class(base, noise):
    class Handler(base):
        def _send_(self, data, *addr):
            if self.transport is not None:
                noise.send(self.transport.write, data)
    return Handler


async def wait_for_stdin_eof():
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.read(1024):
        pass


async def change_registers(contexts, period_ms):
    while True:
        await asyncio.sleep(period_ms / 1000.0)
        for slave in contexts:
            values = slave.getValues(3, 0, SIZE)
            slave.setValues(3, 0, [(v + 1) % 65536 for v in values])


async def serve(args):
    slaves = {1: slave_context(1000), 17: slave_context(2000)}
    context = ModbusServerContext(slaves=slaves, single=False)
    changing = None
    if args.changing > 0:
        changing = asyncio.create_task(change_registers(list(slaves.values()), args.changing))
    noise = Noise(args.noise)
    if args.mode == "tcp":
        server = ModbusTcpServer(
            context, framer=ModbusSocketFramer, address=("127.0.0.1", 0),
            handler=handler_class(ModbusConnectedRequestHandler, noise),
            ignore_missing_slaves=True)
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        port = server.server.sockets[0].getsockname()[1]
    else:
        framer = ModbusRtuFramer if args.mode == "rtu" else ModbusAsciiFramer
        server = ModbusSerialServer(
            context, framer=framer, port=args.device, baudrate=115200,
            handler=handler_class(ModbusSingleRequestHandler, noise),
            ignore_missing_slaves=True)
        await server.start()
        if server.transport is None:
            raise SystemExit(f"cannot open {args.device}")
        task = None
        port = 0
    print(f"READY {port}", flush=True)
    try:
        await asyncio.wait_for(wait_for_stdin_eof(), args.max_seconds)
    except asyncio.TimeoutError:
        pass
    if task is not None:
        task.cancel()
    if changing is not None:
        changing.cancel()
    await server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["rtu", "ascii", "tcp"])
    parser.add_argument("device", nargs="?", default="")
    parser.add_argument("--noise", choices=["none", "garbage", "split", "corrupt", "longline"],
                        default="none")
    parser.add_argument("--changing", type=float, default=0)
    parser.add_argument("--max-seconds", type=float, default=60)
    args = parser.parse_args()
    if args.mode != "tcp" and not args.device:
        parser.error("serial modes need a device")
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
