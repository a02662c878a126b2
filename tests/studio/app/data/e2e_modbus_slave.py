#!/usr/bin/python3
"""A Modbus TCP slave on 127.0.0.1 for the end-to-end test, built on pymodbus.

Slave 1 holds 100 holding registers, all 0 but register 10 (addresses from 0), which holds
1234. Once serving it prints "READY <port>"; then one line per access of the register
table: "get <function> <address> <count>" and "set <function> <address> <values...>". It
stops when its standard input closes, and by itself after --max-seconds.
"""
import argparse
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.server.async_io import ModbusTcpServer


class LoggedContext(ModbusSlaveContext):
    def getValues(self, fc_as_hex, address, count=1):
        print(f"get {fc_as_hex} {address} {count}", flush=True)
        return super().getValues(fc_as_hex, address, count)

    def setValues(self, fc_as_hex, address, values):
        print(f"set {fc_as_hex} {address} " + " ".join(str(v) for v in values), flush=True)
        super().setValues(fc_as_hex, address, values)


async def wait_for_stdin_eof():
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.read(1024):
        pass


async def serve(args):
    registers = [0] * 100
    registers[10] = 1234
    slave = LoggedContext(hr=ModbusSequentialDataBlock(0, registers), zero_mode=True)
    context = ModbusServerContext(slaves={1: slave}, single=False)
    server = ModbusTcpServer(context, framer=ModbusSocketFramer, address=("127.0.0.1", 0),
                             ignore_missing_slaves=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"READY {port}", flush=True)
    try:
        await asyncio.wait_for(wait_for_stdin_eof(), args.max_seconds)
    except asyncio.TimeoutError:
        pass
    task.cancel()
    await server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-seconds", type=float, default=120)
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
