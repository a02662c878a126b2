#!/usr/bin/python3
"""SJA1000 bit timing as Linux's CAN bit-timing search (can-calc-bit-timing) picks it.

Usage: sja1000_bit_timing.py CLOCK_HZ BITRATE SAMPLE_POINT_PERMILLE

Prints one line in can-calc-bit-timing's quiet format:
  bitrate tq_ns prop_seg phase_seg1 phase_seg2 sjw brp real_bitrate error% nominal_sp% real_sp% sp_error% 0xBTR0 0xBTR1
or "***bitrate not possible***". Integer arithmetic throughout, as the C original does it.
"""
import sys

TSEG1_MIN, TSEG1_MAX = 1, 16
TSEG2_MIN, TSEG2_MAX = 1, 8
BRP_MIN, BRP_MAX, BRP_INC = 1, 64, 1
SYNC_SEG = 1
MAX_ERROR_PERMILLE = 50  # 5 %


def update_sample_point(nominal, tseg):
    """Best (tseg1, tseg2) for tseg = tseg1 + tseg2 at or below the nominal sample point."""
    best = None  # (error, sample_point, tseg1, tseg2)
    error = None
    for i in (0, 1):
        tseg2 = tseg + SYNC_SEG - (nominal * (tseg + SYNC_SEG)) // 1000 - i
        tseg2 = min(max(tseg2, TSEG2_MIN), TSEG2_MAX)
        tseg1 = tseg - tseg2
        if tseg1 > TSEG1_MAX:
            tseg1 = TSEG1_MAX
            tseg2 = tseg - tseg1
        sample = 1000 * (tseg + SYNC_SEG - tseg2) // (tseg + SYNC_SEG)
        error = abs(nominal - sample)
        if sample <= nominal and (best is None or error < best[0]):
            best = (error, sample, tseg1, tseg2)
    if best is None:
        return None
    return best


def calculate(clock, bitrate, nominal):
    best_rate_error = None
    best_sp_error = None
    best_tseg = best_brp = 0
    tseg = (TSEG1_MAX + TSEG2_MAX) * 2 + 1
    while tseg >= (TSEG1_MIN + TSEG2_MIN) * 2:
        tsegall = SYNC_SEG + tseg // 2
        brp = clock // (tsegall * bitrate) + tseg % 2
        brp = (brp // BRP_INC) * BRP_INC
        if BRP_MIN <= brp <= BRP_MAX:
            rate = clock // (brp * tsegall)
            rate_error = abs(bitrate - rate)
            if best_rate_error is None or rate_error <= best_rate_error:
                if best_rate_error is None or rate_error < best_rate_error:
                    best_sp_error = None
                found = update_sample_point(nominal, tseg // 2)
                sp_error = found[0] if found else None
                if sp_error is not None and (best_sp_error is None or sp_error <= best_sp_error):
                    best_sp_error = sp_error
                    best_rate_error = rate_error
                    best_tseg = tseg // 2
                    best_brp = brp
                    if rate_error == 0 and sp_error == 0:
                        break
        tseg -= 1
    if best_brp == 0:
        return None
    if best_rate_error and best_rate_error * 1000 // bitrate > MAX_ERROR_PERMILLE:
        return None
    _, sample, tseg1, tseg2 = update_sample_point(nominal, best_tseg)
    prop = tseg1 // 2
    phase1 = tseg1 - prop
    sjw = 1
    real = clock // (best_brp * (SYNC_SEG + tseg1 + tseg2))
    tq_ns = best_brp * 1000 * 1000 * 1000 // clock
    btr0 = ((sjw - 1) << 6) | (best_brp - 1)
    btr1 = ((tseg2 - 1) << 4) | (tseg1 - 1)
    rate_error_pct = abs(bitrate - real) * 100.0 / bitrate
    sp_error_pct = abs(nominal - sample) * 100.0 / nominal
    return "%7d %6d %3d %4d %4d %3d %3d %7d %4.1f%% %4.1f%% %4.1f%% %4.1f%% 0x%02x 0x%02x" % (
        bitrate, tq_ns, prop, phase1, tseg2, sjw, best_brp, real, rate_error_pct,
        nominal / 10.0, sample / 10.0, sp_error_pct, btr0, btr1)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    clock, bitrate, nominal = (int(a) for a in argv)
    line = calculate(clock, bitrate, nominal)
    print(line if line else "%7d ***bitrate not possible***" % bitrate)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
