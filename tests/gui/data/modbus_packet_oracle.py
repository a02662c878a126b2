#!/usr/bin/python3
"""Frames Modbus requests and responses with pymodbus, one packet per input line.

Input lines: MODE KIND SLAVE NUMBER... (decimal), MODE one of rtu, ascii, tcp:<transaction id>;
KIND one of
  hr-req ADDRESS COUNT          read holding registers request
  wmr-req ADDRESS VALUE...      write multiple registers request
  hr-resp VALUE...              read holding registers response
  coil-resp BIT...              read coils response
  exc FUNCTION CODE             exception response
Output: the packet as upper-case hex, one line per input line.
"""
import sys

from pymodbus.bit_read_message import ReadCoilsResponse
from pymodbus.factory import ClientDecoder
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import (ReadHoldingRegistersRequest,
                                            ReadHoldingRegistersResponse)
from pymodbus.register_write_message import WriteMultipleRegistersRequest


def message(kind, slave, numbers, transaction):
    kw = {"unit": slave, "transaction": transaction}
    if kind == "hr-req":
        return ReadHoldingRegistersRequest(numbers[0], numbers[1], **kw)
    if kind == "wmr-req":
        return WriteMultipleRegistersRequest(numbers[0], numbers[1:], **kw)
    if kind == "hr-resp":
        return ReadHoldingRegistersResponse(numbers, **kw)
    if kind == "coil-resp":
        return ReadCoilsResponse([bool(b) for b in numbers], **kw)
    if kind == "exc":
        return ExceptionResponse(numbers[0], numbers[1], **kw)
    raise ValueError(f"unknown kind {kind}")


def main():
    decoder = ClientDecoder()
    framers = {"rtu": ModbusRtuFramer(decoder), "ascii": ModbusAsciiFramer(decoder),
               "tcp": ModbusSocketFramer(decoder)}
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        mode, _, tid = parts[0].partition(":")
        kind = parts[1]
        slave = int(parts[2])
        numbers = [int(x) for x in parts[3:]]
        msg = message(kind, slave, numbers, int(tid or 0))
        sys.stdout.write(framers[mode].buildPacket(msg).hex().upper() + "\n")


if __name__ == "__main__":
    main()
