#!/usr/bin/env python3
"""A simulated boiler PLC for examples/boiler_modbus.orvp: a Modbus TCP slave (unit 1) on
127.0.0.1 only, whose holding registers change every half second.

    hr0  water temperature, 0.1 °C
    hr1  pressure, 0.01 bar
    hr2  burner on (0/1)
    hr3  burner cycles

Usage: python3 examples/boiler_slave.py [--port 5020] [--seconds N]
"""
import argparse
import asyncio
import math

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncTcpServer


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


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=5020)
    parser.add_argument("--seconds", type=float, default=None, help="stop after this long (default: run until Ctrl+C)")
    args = parser.parse_args()
    slave = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [0] * 16), zero_mode=True)
    context = ModbusServerContext(slaves={1: slave}, single=False)
    server = asyncio.ensure_future(StartAsyncTcpServer(context, address=("127.0.0.1", args.port)))
    print(f"boiler slave on 127.0.0.1:{args.port}", flush=True)
    await simulate(context, args.seconds)
    server.cancel()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
