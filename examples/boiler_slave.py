#!/usr/bin/python3
"""A simulated boiler PLC for examples/boiler_modbus.orvp: a Modbus TCP slave (unit 1) on
127.0.0.1 only, whose holding registers change every half second.

    hr0  water temperature, 0.1 °C
    hr1  pressure, 0.01 bar
    hr2  burner on (0/1)
    hr3  burner cycles

Usage: /usr/bin/python3 examples/boiler_slave.py [--port 5020] [--seconds N]
(the system's Python, which has python3-pymodbus from scripts/setup.sh)

It says it listens only once it does; a port another program holds ends it with the
reason and exit code 1. Started again right away it takes its port back, though the last
run's connections still wait out their close on it.
"""
import argparse
import asyncio
import math
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer


async def simulate(context, seconds):
    block = context[1]
    burner, cycles, temp, t = 1, 0, 600.0, 0.0
    while seconds is None or t < seconds:
        # The burner heats to 98 °C (so the overheat alarm shows), then cools to 70 °C.
        temp += 25.0 if burner else -18.0
        if burner and temp >= 980:
            burner = 0
        elif not burner and temp <= 700:
            burner, cycles = 1, cycles + 1
        pressure = 150 + temp * 0.6 + 40 * math.sin(t)
        block.setValues(3, 0, [int(temp), int(pressure), burner, cycles])
        await asyncio.sleep(0.5)
        t += 0.5


async def listen(context, port):
    """The running server once it listens; OSError when the port cannot be had."""
    # Address reuse: the connections of a run just ended keep the port in TIME_WAIT for a
    # minute, which would otherwise refuse the next run. A listener elsewhere still refuses.
    server = ModbusTcpServer(context, address=("127.0.0.1", port), allow_reuse_address=True)
    serving = asyncio.ensure_future(server.serve_forever())
    await asyncio.wait({serving, server.serving}, return_when=asyncio.FIRST_COMPLETED)
    if serving.done():
        serving.result()  # the bind error
        raise OSError(f"the server stopped at once on port {port}")
    return server, serving


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=5020)
    parser.add_argument("--seconds", type=float, default=None, help="stop after this long (default: run until Ctrl+C)")
    args = parser.parse_args()
    slave = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [0] * 16), zero_mode=True)
    context = ModbusServerContext(slaves={1: slave}, single=False)
    try:
        server, serving = await listen(context, args.port)
    except OSError as error:
        print(f"boiler slave: cannot listen on 127.0.0.1:{args.port}: {error}", file=sys.stderr, flush=True)
        return 1
    print(f"boiler slave on 127.0.0.1:{args.port}", flush=True)
    await simulate(context, args.seconds)
    await server.shutdown()
    serving.cancel()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(asyncio.run(main()))
    except KeyboardInterrupt:
        pass
