#!/usr/bin/python3
"""Frames Modbus requests with pymodbus, one request per input line.

Input lines: MODE SLAVE FC ADDRESS VALUE [REGISTER ...] (decimal), MODE one of
rtu, ascii, tcp:<transaction id>. Output: the frame as upper-case hex, one line
per request.
"""
import sys

from pymodbus.bit_read_message import ReadCoilsRequest, ReadDiscreteInputsRequest
from pymodbus.bit_write_message import WriteSingleCoilRequest
from pymodbus.factory import ClientDecoder
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.register_read_message import (ReadHoldingRegistersRequest,
                                            ReadInputRegistersRequest)
from pymodbus.register_write_message import (WriteMultipleRegistersRequest,
                                             WriteSingleRegisterRequest)

READS = {1: ReadCoilsRequest, 2: ReadDiscreteInputsRequest,
         3: ReadHoldingRegistersRequest, 4: ReadInputRegistersRequest}


def request(slave, fc, address, value, registers, transaction):
    kw = {"unit": slave, "transaction": transaction}
    if fc in READS:
        return READS[fc](address, value, **kw)
    if fc == 5:
        if value not in (0x0000, 0xFF00):
            raise ValueError("pymodbus only frames the two coil values")
        return WriteSingleCoilRequest(address, value == 0xFF00, **kw)
    if fc == 6:
        return WriteSingleRegisterRequest(address, value, **kw)
    if fc == 16:
        return WriteMultipleRegistersRequest(address, registers, **kw)
    raise ValueError(f"function {fc} not covered")


def main():
    decoder = ClientDecoder()
    framers = {"rtu": ModbusRtuFramer(decoder), "ascii": ModbusAsciiFramer(decoder),
               "tcp": ModbusSocketFramer(decoder)}
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        mode, _, tid = parts[0].partition(":")
        slave, fc, address, value = (int(x) for x in parts[1:5])
        registers = [int(x) for x in parts[5:]]
        msg = request(slave, fc, address, value, registers, int(tid or 0))
        sys.stdout.write(framers[mode].buildPacket(msg).hex().upper() + "\n")


if __name__ == "__main__":
    main()
