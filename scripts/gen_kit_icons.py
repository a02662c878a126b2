#!/usr/bin/env python3
"""Draws the kit's icon set and small images into kit/resources/images/.

Every icon is a 16 x 16 line drawing in one style: 1.2 px strokes with round caps and joins,
solid shapes only where the icon's name says so. Each is written twice, black for the light
theme and white for the dark theme. Run again after changing a drawing; the output is committed.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kit", "resources", "images")
STROKE = 1.2


# --- drawing primitives: each returns SVG elements using the placeholder colour "C" ---------

def line(x1, y1, x2, y2):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"/>'


def poly(*pts, closed=False):
    p = " ".join(f"{x},{y}" for x, y in pts)
    return f'<{"polygon" if closed else "polyline"} points="{p}"/>'


def path(d):
    return f'<path d="{d}"/>'


def fill(d):
    return f'<path d="{d}" fill="C" stroke="none"/>'


def fpoly(*pts):
    p = " ".join(f"{x},{y}" for x, y in pts)
    return f'<polygon points="{p}" fill="C" stroke="none"/>'


def circle(cx, cy, r):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}"/>'


def dot(cx, cy, r=0.9):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="C" stroke="none"/>'


def rect(x, y, w, h, rx=1.5):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}"/>'


def frect(x, y, w, h, rx=1):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="C" stroke="none"/>'


def arc(cx, cy, r, a0, a1):
    """Arc from angle a0 to a1 (degrees, 0 = right, clockwise on screen)."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return path(f"M{x0:.2f} {y0:.2f}A{r} {r} 0 {large} 1 {x1:.2f} {y1:.2f}")


# --- shared shapes ---------------------------------------------------------------------------

def chevron(direction, cx=8, cy=8, s=3.5):
    h = s / 2 + 0.25
    return {
        "up": poly((cx - s, cy + h), (cx, cy - h), (cx + s, cy + h)),
        "down": poly((cx - s, cy - h), (cx, cy + h), (cx + s, cy - h)),
        "left": poly((cx + h, cy - s), (cx - h, cy), (cx + h, cy + s)),
        "right": poly((cx - h, cy - s), (cx + h, cy), (cx - h, cy + s)),
    }[direction]


def arrow(direction):
    return {
        "up": line(8, 14, 8, 2.5) + poly((3.5, 7), (8, 2.5), (12.5, 7)),
        "down": line(8, 2, 8, 13.5) + poly((3.5, 9), (8, 13.5), (12.5, 9)),
        "left": line(14, 8, 2.5, 8) + poly((7, 3.5), (2.5, 8), (7, 12.5)),
        "right": line(2, 8, 13.5, 8) + poly((9, 3.5), (13.5, 8), (9, 12.5)),
    }[direction]


def folder(x=1.5, y=3, w=13, h=10.5):
    return path(f"M{x} {y + h - 1.5}V{y + 1}q0-1 1-1h3.2l1.6 1.8h{w - 6.8}q1 0 1 1v{h - 3.3}q0 1.5-1.5 1.5h-{w - 3}q-1.5 0-1.5-1.5z")


def doc(x=3, y=1.5, w=10, h=13, fold=3.5):
    return path(f"M{x + w - fold} {y}H{x + 1}q-1 0-1 1v{h - 2}q0 1 1 1h{w - 2}q1 0 1-1V{y + fold}z"
                f"M{x + w - fold} {y}v{fold - 1}q0 1 1 1h{fold - 1}")


def speaker(x=1.5):
    return path(f"M{x} 6v4h2.5l3.5 3V3L{x + 2.5} 6z")


def magnifier(cx=6.5, cy=6.5, r=4.5):
    d = r / math.sqrt(2)
    return circle(cx, cy, r) + line(cx + d, cy + d, 14.5, 14.5)


def play(x=4.5, filled=False):
    pts = ((x, 2.5), (x + 9, 8), (x, 13.5))
    return fpoly(*pts) if filled else poly(*pts, closed=True)


def pin():
    return path("M5 2h6M6.2 2v4.3L4 9.5h8L9.8 6.3V2") + line(8, 9.5, 8, 14.5)


def cloud():
    return path("M4.5 12.5a3 3 0 0 1-.4-6 4 4 0 0 1 7.7-.8 3.4 3.4 0 0 1 .2 6.8z")


def floppy():
    return path("M2 3q0-1 1-1h8.5L14 4.5V13q0 1-1 1H3q-1 0-1-1z") + path("M5 2v3.5h5.5V2") + rect(4.5, 9, 7, 5, 0.5)


def gear():
    out = []
    for i in range(8):
        a = math.radians(i * 45)
        out.append(line(8 + 4.6 * math.cos(a), 8 + 4.6 * math.sin(a), 8 + 6.4 * math.cos(a), 8 + 6.4 * math.sin(a)))
    return circle(8, 8, 4.6) + circle(8, 8, 1.9) + "".join(out)


def bell():
    return path("M3.5 11.5V7.5a4.5 4.5 0 0 1 9 0v4l1.2 1.2H2.3z") + path("M6.5 14.2a1.6 1.6 0 0 0 3 0")


def book(x=2):
    return path("M8 4q-2.5-1.8-6-1.5v10q3.5-.3 6 1.5 2.5-1.8 6-1.5v-10q-3.5-.3-6 1.5zV14")


def pencil():
    return path("M10.5 2.5l3 3-8 8H2.5v-3z") + line(9, 4, 12, 7)


def person(cx=8, top=2):
    return circle(cx, top + 3, 2.8) + path(f"M{cx - 5.5} 14.5a5.5 5 0 0 1 11 0")


def clock(cx=8, cy=8, r=6.2):
    return circle(cx, cy, r) + poly((cx, cy - 3.5), (cx, cy), (cx + 2.5, cy + 1.5))


def calendar():
    return rect(2, 3, 12, 11, 1.5) + line(2, 6.5, 14, 6.5) + line(5, 1.5, 5, 4.5) + line(11, 1.5, 11, 4.5)


def zoom_sign(sign):
    out = magnifier() + line(4.5, 6.5, 8.5, 6.5)
    if sign == "+":
        out += line(6.5, 4.5, 6.5, 8.5)
    return out


def speed(angle):
    a = math.radians(angle)
    return arc(8, 10, 6, 180, 360) + line(2, 10, 14, 10) + line(8, 10, 8 + 4 * math.cos(a), 10 + 4 * math.sin(a)) + dot(8, 10, 1.1)


def tri(direction):
    return {
        "up": fpoly((3.5, 10.5), (8, 5), (12.5, 10.5)),
        "down": fpoly((3.5, 5.5), (8, 11), (12.5, 5.5)),
        "left": fpoly((10.5, 3.5), (5, 8), (10.5, 12.5)),
        "right": fpoly((5.5, 3.5), (11, 8), (5.5, 12.5)),
    }[direction]


def send(filled=False):
    d = "M1.8 2.2L14.5 8 1.8 13.8 3.8 8z"
    return fill(d) if filled else path(d) + line(3.8, 8, 8.5, 8)


def house(filled=False):
    d = "M2 7.2L8 2l6 5.2V13.5q0 .5-.5.5H10v-4.5H6V14H2.5q-.5 0-.5-.5z"
    return fill(d) if filled else path(d)


# --- the drawings ----------------------------------------------------------------------------

ICONS = {
    "Up": chevron("up"),
    "Add": line(7.5, 2, 7.5, 13) + line(2, 7.5, 13, 7.5),
    "Bus": rect(3, 1.5, 10, 11.5, 2) + line(3, 8, 13, 8) + line(3, 4.5, 13, 4.5) + dot(5.5, 10.5, 0.8) + dot(10.5, 10.5, 0.8) + line(5, 13, 5, 14.5) + line(11, 13, 11, 14.5),
    "Car": path("M2 11V8.5l1.5-4q.3-1 1.3-1h6.4q1 0 1.3 1l1.5 4V11z") + line(2, 8.5, 14, 8.5) + line(3.5, 11, 3.5, 13) + line(12.5, 11, 12.5, 13) + dot(4.8, 9.8, 0.7) + dot(11.2, 9.8, 0.7),
    "Cut": circle(4.5, 11.5, 2.2) + circle(11.5, 11.5, 2.2) + line(6, 9.8, 11.5, 2) + line(10, 9.8, 4.5, 2),
    "IOT": circle(8, 8, 2) + arc(8, 8, 4.5, 200, 340) + arc(8, 8, 4.5, 20, 160) + arc(8, 8, 6.8, 210, 330) + arc(8, 8, 6.8, 30, 150),
    "Pin": pin(),
    "Tag": path("M2 2.5v5l6.5 6.5q.7.7 1.4 0l4-4q.7-.7 0-1.4L7.5 2H2.5q-.5 0-.5.5z") + dot(5, 5, 1),
    "VPN": path("M8 1.8l5.5 2v4q0 4.2-5.5 6.4Q2.5 12 2.5 7.8v-4z") + rect(5.5, 7.5, 5, 3.5, 0.5) + path("M6.5 7.5V6.2a1.5 1.5 0 0 1 3 0v1.3"),
    "Cafe": path("M2.5 6h9v4q0 3.5-3.5 3.5h-2Q2.5 13.5 2.5 10z") + path("M11.5 7h1a1.8 1.8 0 0 1 0 3.6h-1.2") + line(5, 1.8, 5, 4) + line(8, 1.8, 8, 4),
    "Chat": path("M2 3.5q0-1.5 1.5-1.5h9Q14 2 14 3.5v6q0 1.5-1.5 1.5H7l-3.5 3v-3h0Q2 11 2 9.5z"),
    "Copy": rect(5, 5, 9, 9.5, 1.5) + path("M11 3V2.5Q11 1.5 10 1.5H3Q2 1.5 2 2.5V10q0 1 1 1h.5"),
    "Code": poly((5, 4), (1.5, 8), (5, 12)) + poly((11, 4), (14.5, 8), (11, 12)) + line(9.2, 2.5, 6.8, 13.5),
    "Down": chevron("down"),
    "Edit": pencil(),
    "Flag": line(3, 1.5, 3, 14.5) + path("M3 2.5h10l-2 3.5 2 3.5H3"),
    "Font": poly((2.5, 13.5), (7, 2.5), (11.5, 13.5)) + line(4.2, 9.5, 9.8, 9.5),
    "Game": path("M4.5 4h7a3.5 3.5 0 0 1 3.3 4.5l-.8 3.2q-.6 1.8-2.2 1.1L9.5 11h-3l-2.3 1.8q-1.6.7-2.2-1.1l-.8-3.2A3.5 3.5 0 0 1 4.5 4z") + line(5, 6.2, 5, 8.8) + line(3.7, 7.5, 6.3, 7.5) + dot(10.5, 6.8, 0.7) + dot(11.5, 8.5, 0.7),
    "Help": circle(8, 8, 6.3) + path("M6 6.3a2 2 0 1 1 2.8 1.8Q8 8.5 8 9.5") + dot(8, 11.6, 0.75),
    "Hide": path("M2 8q2.5-4.5 6-4.5T14 8q-2.5 4.5-6 4.5T2 8z") + circle(8, 8, 2) + line(2.5, 2.5, 13.5, 13.5),
    "Home": house(),
    "Info": circle(8, 8, 6.3) + line(8, 7, 8, 11.5) + dot(8, 4.8, 0.75),
    "Leaf": path("M3 13Q2 4 13.5 2.5 14 12 4.5 12.5") + path("M3 13q3-5 7-7.5"),
    "Link": path("M6.8 9.2a2.8 2.8 0 0 0 4 0l2.4-2.4a2.8 2.8 0 0 0-4-4L8 4") + path("M9.2 6.8a2.8 2.8 0 0 0-4 0L2.8 9.2a2.8 2.8 0 0 0 4 4L8 12"),
    "Mail": rect(1.8, 3.2, 12.4, 9.6, 1.5) + poly((2.2, 4), (8, 8.5), (13.8, 4)),
    "Menu": line(2, 3.5, 14, 3.5) + line(2, 7.5, 14, 7.5) + line(2, 11.5, 14, 11.5),
    "Mute": speaker() + line(10, 6, 14, 10) + line(14, 6, 10, 10),
    "More": dot(3, 8, 1.1) + dot(8, 8, 1.1) + dot(13, 8, 1.1),
    "Move": line(8, 1.5, 8, 14.5) + line(1.5, 8, 14.5, 8) + poly((6, 3.5), (8, 1.5), (10, 3.5)) + poly((6, 12.5), (8, 14.5), (10, 12.5)) + poly((3.5, 6), (1.5, 8), (3.5, 10)) + poly((12.5, 6), (14.5, 8), (12.5, 10)),
    "Play": play(),
    "Save": floppy(),
    "Send": send(),
    "Sync": arc(8, 8, 5.5, 200, 340) + arc(8, 8, 5.5, 20, 160) + poly((12.5, 2.5), (13.2, 5.2), (10.5, 5.7)) + poly((3.5, 13.5), (2.8, 10.8), (5.5, 10.3)),
    "Unit": rect(2, 2, 5, 5, 1) + rect(9, 2, 5, 5, 1) + rect(2, 9, 5, 5, 1) + rect(9, 9, 5, 5, 1),
    "View": path("M1.5 8q2.5-4.8 6.5-4.8T14.5 8Q12 12.8 8 12.8T1.5 8z") + circle(8, 8, 2.2),
    "Wifi": arc(8, 13, 10.5, 225, 315) + arc(8, 13, 7, 225, 315) + arc(8, 13, 3.5, 225, 315) + dot(8, 13, 1),
    "Zoom": magnifier(),
    "Album": rect(1.5, 1.5, 13, 13, 2) + circle(8, 8, 3.5) + dot(8, 8, 0.9),
    "Brush": path("M13.5 2.5L7.5 8.5") + path("M7.5 8.5l-1-1-.3.1Q4 8 3.5 10.5T1.5 14q4 .5 5.5-2.2.5-1.2.5-2.3z") + path("M6.5 7.5l2 2"),
    "Broom": line(13.5, 1.5, 9.2, 7.8) + path("M6.5 7l5.2 2.6-2.2 5L2 11.8z") + line(4.8, 12.7, 6.8, 9.2) + line(7.3, 13.7, 9, 10),
    "Close": line(3.5, 3.5, 12.5, 12.5) + line(12.5, 3.5, 3.5, 12.5),
    "Cloud": cloud(),
    "Embed": poly((4.5, 4.5), (1.5, 8), (4.5, 11.5)) + poly((11.5, 4.5), (14.5, 8), (11.5, 11.5)) + dot(5.8, 8, 0.8) + dot(8, 8, 0.8) + dot(10.2, 8, 0.8),
    "Globe": circle(8, 8, 6.3) + path("M8 1.7q-3 3-3 6.3t3 6.3q3-3 3-6.3T8 1.7z") + line(1.7, 8, 14.3, 8),
    "Heart": path("M8 13.8L2.7 8.6a3.3 3.3 0 0 1 4.7-4.7L8 4.5l.6-.6a3.3 3.3 0 0 1 4.7 4.7z"),
    "Label": path("M1.8 4.5q0-1 1-1h7.7l3.8 4.5-3.8 4.5H2.8q-1 0-1-1z"),
    "Media": rect(1.5, 2.5, 13, 11, 1.5) + poly((6.5, 5.5), (10.5, 8), (6.5, 10.5), closed=True),
    "Movie": rect(1.5, 3, 13, 10, 1.5) + line(1.5, 6, 14.5, 6) + line(4.5, 3, 5.5, 6) + line(8.5, 3, 9.5, 6) + line(12.5, 3, 13.2, 5),
    "Music": circle(4.5, 12, 2) + circle(12, 10.5, 2) + path("M6.5 12V3.5l7.5-1.5v8.5") + line(6.5, 6, 14, 4.5),
    "Robot": rect(2.5, 5, 11, 8.5, 2) + line(8, 2.5, 8, 5) + dot(8, 2.2, 0.9) + dot(5.8, 8.5, 0.9) + dot(10.2, 8.5, 0.9) + line(6, 11, 10, 11) + line(1, 8, 1, 10.5) + line(15, 8, 15, 10.5),
    "Pause": line(5.5, 3, 5.5, 13) + line(10.5, 3, 10.5, 13),
    "Paste": path("M5.5 2.5H4q-1.5 0-1.5 1.5v9q0 1.5 1.5 1.5h8q1.5 0 1.5-1.5V4q0-1.5-1.5-1.5h-1.5") + rect(5.5, 1.3, 5, 2.6, 1) + line(5.5, 8, 10.5, 8) + line(5.5, 11, 9, 11),
    "Photo": rect(1.5, 2.5, 13, 11, 1.5) + circle(10.5, 6, 1.3) + poly((1.8, 12), (6, 7.5), (10, 11.5), (11.5, 10), (14.2, 12.5)),
    "Phone": path("M5.5 2L3 2.3Q1.7 3 2 5q1 5 6 8.5 2.8 1.6 4.5.8l.8-2.3-2.8-1.8-1.5 1.2Q6.5 10 5.5 7.2L7 6z"),
    "Print": path("M4 6V1.8h8V6") + path("M4 11.5H2.5q-1 0-1-1V7q0-1 1-1h11q1 0 1 1v3.5q0 1-1 1H12") + rect(4, 9.5, 8, 5, 0.5) + dot(12, 8, 0.6),
    "Share": circle(12, 3.5, 2) + circle(4, 8, 2) + circle(12, 12.5, 2) + line(5.8, 7, 10.2, 4.5) + line(5.8, 9, 10.2, 11.5),
    "Tiles": rect(1.5, 1.5, 5.5, 5.5, 1) + rect(9, 1.5, 5.5, 5.5, 1) + rect(1.5, 9, 5.5, 5.5, 1) + rect(9, 9, 5.5, 5.5, 1),
    "Unpin": pin() + line(2, 2, 14, 14),
    "Video": rect(1.5, 3.5, 9.5, 9, 1.5) + poly((11, 7), (14.5, 4.5), (14.5, 11.5), (11, 9)),
    "Train": rect(3, 1.5, 10, 10.5, 2.5) + line(3, 7, 13, 7) + dot(5.7, 9.5, 0.8) + dot(10.3, 9.5, 0.8) + line(5, 12, 3.5, 14.5) + line(11, 12, 12.5, 14.5) + line(6, 4, 10, 4),
    "AddTo": rect(1.5, 4, 10.5, 10.5, 1.5) + line(6.75, 6.5, 6.75, 12) + line(4, 9.25, 9.5, 9.25) + path("M4.5 1.5h8.5q1.5 0 1.5 1.5v8.5"),
    "Accept": poly((2.5, 8.5), (6, 12), (13.5, 4)),
    "Camera": path("M1.5 5.5q0-1.5 1.5-1.5h2l1.2-1.8h3.6L11 4h2q1.5 0 1.5 1.5V12q0 1.5-1.5 1.5H3Q1.5 13.5 1.5 12z") + circle(8, 8.5, 2.6),
    # A turn back (undo, reset); its mirror image is Redo. The cross is Close and CancelMedium.
    "Cancel": arc(8.5, 9, 5, 180, 405) + poly((1.5, 6.8), (3.5, 9.6), (6.3, 7.6)),
    "Delete": line(2, 4, 14, 4) + path("M6 4V2.5h4V4") + path("M3.5 4l.8 9.5q.1 1 1.1 1h5.2q1 0 1.1-1l.8-9.5") + line(6.5, 6.5, 6.5, 12) + line(9.5, 6.5, 9.5, 12),
    "Folder": folder(),
    "Filter": path("M1.8 2.5h12.4L9.5 8.5V13l-3 1.5V8.5z"),
    "Market": path("M2 6l1.2-4h9.6L14 6q0 1.8-2 1.8T10 6q0 1.8-2 1.8T6 6q0 1.8-2 1.8T2 6z") + path("M3 7.8V14h10V7.8") + rect(6.5, 10, 3, 4, 0.3),
    "Scroll": path("M4 2.5h8.5q1.5 0 1.5 1.5v1H11") + path("M4 2.5Q2.5 2.5 2.5 4v1H5V4Q5 2.5 4 2.5") + path("M5 4v8.5Q5 14 6.5 14h6q1.5 0 1.5-1.5v-1H8v1Q8 14 6.5 14") + line(7, 6.5, 11, 6.5) + line(7, 9, 11, 9),
    "Layout": rect(1.5, 2, 13, 12, 1.5) + line(1.5, 5.5, 14.5, 5.5) + line(6, 5.5, 6, 14),
    "GitHub": path("M8 1.7a6.3 6.3 0 0 0-2 12.3c.3 0 .4-.2.4-.4v-1.4c-1.8.4-2.2-.8-2.2-.8-.3-.7-.7-.9-.7-.9-.6-.4 0-.4 0-.4.6 0 1 .7 1 .7.6 1 1.5.7 1.9.5 0-.4.2-.7.4-.9-1.4-.2-2.9-.7-2.9-3.1 0-.7.3-1.3.7-1.7-.1-.2-.3-.8.1-1.7 0 0 .5-.2 1.7.7a5.9 5.9 0 0 1 3.2 0c1.2-.8 1.7-.7 1.7-.7.3.9.1 1.5.1 1.7.4.4.7 1 .7 1.7 0 2.4-1.5 2.9-2.9 3.1.2.2.4.6.4 1.1v1.7c0 .2.1.4.4.4A6.3 6.3 0 0 0 8 1.7z"),
    "Update": arc(8, 8, 6, -60, 250) + poly((4, 1.8), (5.2, 2.8), (3.7, 4.3)) + poly((8, 5), (8, 8), (10.2, 9.4)),
    "Remove": line(2.5, 7.5, 13.5, 7.5),
    "Return": path("M5.5 2.5L2 6l3.5 3.5") + path("M2 6h8a4 4 0 0 1 0 8H6"),
    "People": circle(6, 5, 2.5) + path("M1.5 13.5a4.5 4.3 0 0 1 9 0") + circle(11.5, 5.5, 2) + path("M11 9.2a3.8 3.8 0 0 1 4 3.8"),
    "QRCode": rect(1.8, 1.8, 5, 5, 0.8) + rect(9.2, 1.8, 5, 5, 0.8) + rect(1.8, 9.2, 5, 5, 0.8) + dot(4.3, 4.3, 0.8) + dot(11.7, 4.3, 0.8) + dot(4.3, 11.7, 0.8) + frect(9.2, 9.2, 2, 2, 0.3) + frect(12.2, 12.2, 2, 2, 0.3) + frect(12.2, 9.2, 2, 2, 0.3) + frect(9.2, 12.2, 2, 2, 0.3),
    "Ringer": bell(),
    "Rotate": arc(8, 8.5, 5.5, -150, 180) + poly((1.5, 5.2), (3.2, 5.8), (4.2, 3.8)),
    "Search": magnifier(),
    "Volume": speaker() + arc(8, 8, 3, -50, 50) + arc(8, 8, 5.8, -55, 55),
    "Frigid": line(8, 1.5, 8, 14.5) + line(2.4, 4.75, 13.6, 11.25) + line(2.4, 11.25, 13.6, 4.75) + poly((6.3, 2.4), (8, 4), (9.7, 2.4)) + poly((6.3, 13.6), (8, 12), (9.7, 13.6)),
    "SaveAs": path("M9 14H3q-1 0-1-1V3q0-1 1-1h8.5L14 4.5V7") + path("M5 2v3.5h5.5V2") + path("M12.8 8.5l1.7 1.7-4.3 4.3H8.5v-1.7z"),
    "ZoomIn": zoom_sign("+"),
    "Connect": path("M6.8 4.5v7H5.5a3.5 3.5 0 0 1 0-7z") + path("M9.2 4.5v7h1.3a3.5 3.5 0 0 0 0-7z") + line(1, 8, 2, 8) + line(14, 8, 15, 8) + line(6.8, 6.3, 9.2, 6.3) + line(6.8, 9.7, 9.2, 9.7),
    "History": arc(8, 8, 6, 160, 500) + poly((1.3, 5.2), (2.3, 7.6), (4.5, 6.5)) + poly((8, 4.5), (8, 8), (10.5, 9.5)),
    "Setting": gear(),
    "Palette": path("M8 1.7a6.3 6.3 0 0 0 0 12.6q1.4 0 1.2-1.3l-.2-1q-.1-1.5 1.5-1.5h2q1.8 0 1.8-2.3A6.3 6.3 0 0 0 8 1.7z") + dot(4.8, 7.2, 0.9) + dot(6.6, 4.6, 0.9) + dot(9.8, 4.6, 0.9) + dot(11.6, 7.2, 0.9),
    "Message": rect(1.8, 2.5, 12.4, 9, 1.5) + poly((5, 11.5), (5, 14.3), (8.3, 11.5)) + line(4.5, 5.5, 11.5, 5.5) + line(4.5, 8.3, 9.5, 8.3),
    "FitPage": path("M2 5.5V3q0-1 1-1h2.5M10.5 2H13q1 0 1 1v2.5M14 10.5V13q0 1-1 1h-2.5M5.5 14H3q-1 0-1-1v-2.5") + rect(5, 5, 6, 6, 1),
    "ZoomOut": zoom_sign("-"),
    "Airplane": path("M8 1.5q1 0 1 1.5v3.5l5.5 3.5v1.5L9 9.8v2.7l1.8 1.3V15L8 14.2 5.2 15v-1.2L7 12.5V9.8L1.5 11.5V10L7 6.5V3q0-1.5 1-1.5z"),
    "Asterisk": line(8, 2, 8, 14) + line(2.8, 5, 13.2, 11) + line(2.8, 11, 13.2, 5),
    "Calories": path("M8 14.5q-4.5 0-4.5-4.5Q3.5 7 6.5 4q0 2.5 1.5 3Q7.5 3.5 9.5 1.5q0 2.5 2 4.5t1 4Q12.5 14.5 8 14.5z") + path("M8 14.5q-2 0-2-2 0-1.5 2-3.3 2 1.8 2 3.3 0 2-2 2z"),
    "Calendar": calendar() + dot(5, 9.5, 0.7) + dot(8, 9.5, 0.7) + dot(11, 9.5, 0.7) + dot(5, 12, 0.7) + dot(8, 12, 0.7),
    "Feedback": path("M2 3.5q0-1.5 1.5-1.5h9Q14 2 14 3.5v6q0 1.5-1.5 1.5H7l-3.5 3v-3Q2 11 2 9.5z") + path("M8 4l.8 1.6 1.7.2-1.2 1.2.3 1.7L8 7.9l-1.6.8.3-1.7-1.2-1.2 1.7-.2z"),
    "BookShelf": rect(1.5, 2, 3, 12, 0.5) + rect(5.5, 2, 3, 12, 0.5) + path("M9.5 3.2l2.8-.8 3 11.3-2.8.8z") + line(1.5, 5, 4.5, 5) + line(5.5, 5, 8.5, 5),
    "Minimize": line(2.5, 7.5, 13.5, 7.5),
    "CheckBox": rect(2, 2, 12, 12, 2) + poly((4.8, 8.2), (7, 10.4), (11.2, 5.8)),
    "Document": doc() + line(5.5, 8, 10.5, 8) + line(5.5, 10.5, 10.5, 10.5),
    "Language": path("M1.5 3.5h7M5 2v1.5M3 3.5q.8 3.5 4.5 5.5M7 3.5Q6 7.5 2 9.5") + path("M8.5 14.5l3-7 3 7M9.5 12.3h4"),
    "Download": line(8, 1.5, 8, 10.5) + poly((4, 6.5), (8, 10.5), (12, 6.5)) + line(2.5, 14, 13.5, 14),
    "Question": path("M5 5a3 3 0 1 1 4.2 2.8Q8 8.5 8 10") + dot(8, 13.2, 0.9),
    "Speakers": rect(1.5, 1.5, 6, 13, 1.5) + rect(8.5, 1.5, 6, 13, 1.5) + circle(4.5, 9.5, 1.8) + circle(11.5, 9.5, 1.8) + dot(4.5, 4.5, 0.7) + dot(11.5, 4.5, 0.7),
    "DateTime": path("M14 7V4.5Q14 3 12.5 3h-9Q2 3 2 4.5v8Q2 14 3.5 14H7") + line(2, 6.5, 14, 6.5) + line(5, 1.5, 5, 4.5) + line(11, 1.5, 11, 4.5) + clock(11.5, 11.5, 3.2),
    "FontSize": poly((1.5, 13.5), (5.5, 3.5), (9.5, 13.5)) + line(3, 10, 8, 10) + poly((10, 13.5), (12.3, 7.5), (14.6, 13.5)) + line(10.8, 11.5, 13.8, 11.5),
    "HomeFill": house(filled=True),
    "PageLeft": chevron("left", 6) + chevron("left", 11),
    "SaveCopy": path("M4.5 4V3.5q0-1 1-1h6.5l2.5 2.5v7q0 1-1 1H13") + path("M1.5 6.5q0-1 1-1h6.5l2.5 2.5v5.5q0 1-1 1h-8q-1 0-1-1z") + rect(4, 10.5, 4.5, 4, 0.3),
    "SendFill": send(filled=True),
    "SkipBack": line(3, 3, 3, 13) + poly((13, 3), (5.5, 8), (13, 13), closed=True),
    "SpeedOff": speed(200) + line(2, 2, 14, 14),
    "Alignment": line(2, 3, 14, 3) + line(2, 6.3, 10, 6.3) + line(2, 9.6, 14, 9.6) + line(2, 12.9, 10, 12.9),
    "Bluetooth": poly((4, 4.8), (11.5, 11), (8, 14.3), (8, 1.7), (11.5, 5), (4, 11.2)),
    "Completed": circle(8, 8, 6.3) + poly((5, 8.2), (7.2, 10.4), (11.2, 6)),
    "Constract": circle(8, 8, 6.3) + fill("M8 1.7a6.3 6.3 0 0 1 0 12.6z"),
    "Headphone": path("M2.5 11V8.5a5.5 5.5 0 0 1 11 0V11") + rect(1.8, 9.5, 3, 4.8, 1.2) + rect(11.2, 9.5, 3, 4.8, 1.2),
    "Megaphone": path("M2 6.2v3.6h2.5L12.5 13.5V2.5L4.5 6.2z") + path("M4.5 9.8l1 4h2l-.8-3.1") + path("M14 6.2a2 2 0 0 1 0 3.6"),
    "Projector": rect(1.5, 5, 13, 7, 1.5) + circle(10.5, 8.5, 2) + line(3.5, 7.5, 6.5, 7.5) + line(3.5, 9.5, 5.5, 9.5) + line(4, 12, 3, 14) + line(12, 12, 13, 14),
    "Education": poly((1, 6), (8, 2.8), (15, 6), (8, 9.2), closed=True) + path("M4 7.6V11q4 3 8 0V7.6") + line(14, 6.5, 14, 11),
    "LeftArrow": arrow("left"),
    "EraseTool": path("M9.5 2.5l4 4-6.5 6.5H4.5L2.3 10.8q-.8-.8 0-1.6z") + line(6.8, 5.2, 10.8, 9.2) + line(7, 13.5, 14, 13.5),
    "PageRight": chevron("right", 5) + chevron("right", 10),
    "PlaySolid": play(filled=True),
    "Highlight": path("M10.5 1.8l3.7 3.7-6.2 6.2-3.7-3.7z") + path("M4.3 8l-1 3.2 1.5 1.5 3.2-1") + line(3, 12.5, 1.8, 13.7) + line(7, 14.2, 14.2, 14.2),
    "FolderAdd": path("M8 13.5H3q-1.5 0-1.5-1.5V4q0-1 1-1h3.2l1.6 1.8h5.7q1 0 1 1V8") + line(12, 9.5, 12, 14.5) + line(9.5, 12, 14.5, 12),
    "PauseBold": frect(3.5, 2.5, 3, 11, 1) + frect(9.5, 2.5, 3, 11, 1),
    "PencilInk": pencil() + path("M9.5 14.2q1.5-1.7 3-.5t2 0"),
    "PieSingle": path("M7 3a5.5 5.5 0 1 0 6 6H7z") + path("M9.3 1.3a5.5 5.5 0 0 1 5.4 5.4H9.3z"),
    "QuickNote": path("M2.5 2.5h11v7l-4 4h-7z") + path("M13.5 9.5h-3q-1 0-1 1v3") + line(5, 5.5, 11, 5.5) + line(5, 8, 9, 8),
    "SpeedHigh": speed(-40),
    "StopWatch": circle(8, 9, 5.5) + line(6.2, 1.5, 9.8, 1.5) + line(8, 1.5, 8, 3.5) + line(8, 9, 8, 6) + line(12.3, 4.2, 13.3, 3.2),
    "ZipFolder": folder() + line(8.5, 6, 8.5, 7) + line(8.5, 8.5, 8.5, 9.5) + rect(7.5, 10.5, 2, 2, 0.4),
    "Basketball": circle(8, 8, 6.3) + line(1.7, 8, 14.3, 8) + line(8, 1.7, 8, 14.3) + path("M3.5 3.6Q6 8 3.5 12.4") + path("M12.5 3.6Q10 8 12.5 12.4"),
    "Brightness": circle(8, 8, 3) + "".join(line(8 + 4.6 * math.cos(math.radians(a)), 8 + 4.6 * math.sin(math.radians(a)), 8 + 6.5 * math.cos(math.radians(a)), 8 + 6.5 * math.sin(math.radians(a))) for a in range(0, 360, 45)),
    "Dictionary": book() + line(3.8, 5.2, 6, 5.8) + line(10, 5.8, 12.2, 5.2),
    "Microphone": rect(5.5, 1.5, 5, 8.5, 2.5) + path("M3 8a5 5 0 0 0 10 0") + line(8, 13, 8, 14.8) + line(5.5, 14.8, 10.5, 14.8),
    "ChevronDown": chevron("down"),
    "FullScreen": poly((2, 6), (2, 2), (6, 2)) + poly((10, 2), (14, 2), (14, 6)) + poly((14, 10), (14, 14), (10, 14)) + poly((6, 14), (2, 14), (2, 10)),
    "MixVolumes": line(4, 2, 4, 14) + line(8, 2, 8, 14) + line(12, 2, 12, 14) + frect(2.5, 9, 3, 2, 0.6) + frect(6.5, 4, 3, 2, 0.6) + frect(10.5, 7, 3, 2, 0.6),
    "RemoveFrom": rect(1.5, 4, 10.5, 10.5, 1.5) + line(4, 9.25, 9.5, 9.25) + path("M4.5 1.5h8.5q1.5 0 1.5 1.5v8.5"),
    "RightArrow": arrow("right"),
    "QuietHours": path("M13.5 10A6 6 0 0 1 6 2.5a6 6 0 1 0 7.5 7.5z"),
    "Fingerprint": path("M4 4.2a5.5 5.5 0 0 1 9.5 3.8v1") + path("M2.5 8.5V8A5.5 5.5 0 0 1 3 5.6") + path("M5 13q.5-2 .5-5a2.5 2.5 0 0 1 5 0v1.5q0 2.5-1 4.5") + path("M8 8v1.5q0 2.5-1 5") + path("M13.3 11.5q-.3 1.3-.8 2.3"),
    "Application": rect(1.5, 2, 13, 12, 1.5) + line(1.5, 5, 14.5, 5) + dot(3.7, 3.5, 0.5) + dot(5.4, 3.5, 0.5),
    "Certificate": rect(1.5, 2, 13, 9, 1.5) + line(4, 5, 12, 5) + line(4, 7.5, 8, 7.5) + circle(11, 10, 2) + poly((9.8, 11.6), (9.5, 14.5), (11, 13.6), (12.5, 14.5), (12.2, 11.6)),
    "Transparent": rect(1.5, 1.5, 13, 13, 1.5) + frect(1.5, 1.5, 4.33, 4.33, 0.3) + frect(10.17, 1.5, 4.33, 4.33, 0.3) + frect(5.83, 5.83, 4.33, 4.33, 0.3) + frect(1.5, 10.17, 4.33, 4.33, 0.3) + frect(10.17, 10.17, 4.33, 4.33, 0.3),
    "ImageExport": path("M8.5 13.5H3Q1.5 13.5 1.5 12V4Q1.5 2.5 3 2.5h9Q13.5 2.5 13.5 4v4") + circle(9.5, 5.8, 1.2) + poly((1.8, 11.5), (5.5, 7.5), (8.5, 10.5)) + line(10, 12.5, 14.5, 12.5) + poly((12.5, 10.5), (14.5, 12.5), (12.5, 14.5)),
    "SpeedMedium": speed(-90),
    "LibraryFill": frect(1.5, 2, 3, 12, 0.5) + frect(5.5, 2, 3, 12, 0.5) + fill("M9.5 3.2l2.8-.8 3 11.3-2.8.8z"),
    "MusicFolder": folder() + circle(7, 10.8, 1.3) + path("M8.3 10.8V6.5l2.7-.8"),
    "PowerButton": arc(8, 8.5, 5.5, -55, 235) + line(8, 1.5, 8, 8),
    "SkipForward": line(13, 3, 13, 13) + poly((3, 3), (10.5, 8), (3, 13), closed=True),
    "CareUpSolid": tri("up"),
    "AcceptMedium": poly((2.5, 8.5), (6, 12), (13.5, 4)).replace("/>", ' stroke-width="1.8"/>'),
    "CancelMedium": (line(3.5, 3.5, 12.5, 12.5) + line(12.5, 3.5, 3.5, 12.5)).replace("/>", ' stroke-width="1.8"/>'),
    "ChevronRight": chevron("right"),
    "ClippingTool": path("M1.5 5V2.5q0-1 1-1H5M11 1.5h2.5q1 0 1 1V5M14.5 11v2.5q0 1-1 1H11M5 14.5H2.5q-1 0-1-1V11") + circle(6, 10, 1.6) + circle(10, 10, 1.6) + line(6.8, 8.6, 10, 4) + line(9.2, 8.6, 6, 4),
    "SearchMirror": circle(9.5, 6.5, 4.5) + line(6.3, 9.7, 1.5, 14.5),
    "ShoppingCart": path("M1 2h2l1.8 8.5h8L14.5 4.5H4") + dot(5.5, 13.3, 1) + dot(11.5, 13.3, 1),
    "FontIncrease": poly((1.5, 14), (5.5, 4), (9.5, 14)) + line(3, 10.5, 8, 10.5) + line(12.5, 2, 12.5, 7) + line(10, 4.5, 15, 4.5),
    "BackToWindow": poly((6, 2), (6, 6), (2, 6)) + line(2, 2, 6, 6) + rect(8, 8, 6.5, 6.5, 1) + path("M9.5 2H13q1 0 1 1v3.5M2 9.5V13q0 1 1 1h3.5"),
    "CommandPrompt": rect(1.5, 2, 13, 12, 1.5) + poly((4, 6), (6.5, 8.3), (4, 10.6)) + line(8, 11, 12, 11),
    "CloudDownload": path("M5 12.5H4.5a3 3 0 0 1-.4-6 4 4 0 0 1 7.7-.8 3.4 3.4 0 0 1 .2 6.8H11") + line(8, 7.5, 8, 14.5) + poly((6, 12.5), (8, 14.5), (10, 12.5)),
    "DictionaryAdd": path("M8 4q-2.5-1.8-6-1.5v10q3.5-.3 6 1.5V4q2.5-1.8 6-1.5V8") + line(12, 9.5, 12, 14.5) + line(9.5, 12, 14.5, 12),
    "CareDownSolid": tri("down"),
    "CareLeftSolid": tri("left"),
    "ClearSelection": path("M2 5V3q0-1 1-1h2M8 2h0M11 2h2q1 0 1 1v2M14 8h0M2 8h0M2 11v2q0 1 1 1h2M8 14h0") + line(9.5, 9.5, 14, 14) + line(14, 9.5, 9.5, 14),
    "DeveloperTools": path("M10.5 1.8a3.5 3.5 0 0 0-3.2 4.7L1.9 11.9a1.5 1.5 0 0 0 2.2 2.2l5.4-5.4a3.5 3.5 0 0 0 4.7-3.2L12 7.7 10.3 7.2 9.8 5.5 12 3.3a3.5 3.5 0 0 0-1.5-1.5z"),
    "BackgroundColor": path("M3 9l5-5.5 5 5.5-5 4.5z") + line(2.5, 9, 13.5, 9) + frect(1.5, 13.3, 13, 1.7, 0.4),
    "CareRightSolid": tri("right"),
    "ChevronDownMed": chevron("down", s=4.5).replace("/>", ' stroke-width="1.5"/>'),
    "ChevronRightMed": chevron("right", s=4.5).replace("/>", ' stroke-width="1.5"/>'),
    "EmojiTabSymbols": circle(8, 8, 6.3) + dot(5.8, 6.5, 0.8) + dot(10.2, 6.5, 0.8) + path("M5.2 9.5a3.2 3.2 0 0 0 5.6 0"),
    "ExpressiveInputEntry": rect(1.5, 3.5, 13, 9, 1.5) + line(4.5, 6, 4.5, 10) + dot(8, 6.5, 0.6) + dot(11, 6.5, 0.6) + path("M7.5 9.2a2 2 0 0 0 4 0"),
}

# Drawings not in the icon enumeration: check marks, info-bar states, spin and tree arrows.
EXTRA = {
    "check_box/Accept": poly((3.5, 8.5), (6.5, 11.5), (12.5, 5)),
    "check_box/PartialAccept": line(4, 8, 12, 8),
    "color_dialog/Clear": line(4, 4, 12, 12) + line(12, 4, 4, 12),
    "spin_box/Up": chevron("up", s=3),
    "spin_box/Down": chevron("down", s=3),
    "tree_view/TreeViewOpen": chevron("down", s=3),
    "tree_view/TreeViewClose": chevron("right", s=3),
}

INFO_BAR = {
    # name: (light fill, dark fill, glyph)
    "Info": ("#00b7c3", "#29f7ff", line(8, 7, 8, 11.2) + dot(8, 4.9, 0.8)),
    "Success": ("#0f7b0f", "#6ccb5f", poly((4.8, 8.2), (7, 10.4), (11.2, 5.8))),
    "Warning": ("#9d5d00", "#fce100", line(8, 4.5, 8, 8.8) + dot(8, 11.2, 0.8)),
    "Error": ("#c42b1c", "#ff99a4", line(5.5, 5.5, 10.5, 10.5) + line(10.5, 5.5, 5.5, 10.5)),
}


def svg(body, colour, stroke=STROKE):
    body = body.replace('fill="C"', f'fill="{colour}"')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
            f'<g fill="none" stroke="{colour}" stroke-width="{stroke}" stroke-linecap="round" stroke-linejoin="round">'
            f"{body}</g></svg>\n")


def write(rel, text):
    full = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


# --- small raster images, written with zlib alone ---------------------------------------------

def png(rel, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    full = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def coverage(x, y, shapes, size):
    """Antialiased coverage of axis-aligned bars (x0, y0, x1, y1), 4 x 4 samples per pixel."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            if any(x0 <= px <= x1 and y0 <= py <= y1 for x0, y0, x1, y1 in shapes):
                hits += 1
    return hits / 16


def glyph_png(rel, shapes, size, rgb):
    png(rel, size, size, lambda x, y: (*rgb, round(255 * coverage(x, y, shapes, size))))


def diagonal_cross(size, thickness):
    def pixel_alpha(x, y):
        hits = 0
        for sy in range(4):
            for sx in range(4):
                px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                m = size * 0.25
                if m <= px <= size - m and m <= py <= size - m:
                    if abs(px - py) <= thickness / 1.414 or abs(px + py - size) <= thickness / 1.414:
                        hits += 1
        return hits / 16
    return pixel_alpha


def main():
    names = [n.strip() for n in open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "kit_icon_names.txt"))
             if n.strip()]
    drawn = sorted(set(names))
    missing = [n for n in drawn if n not in ICONS]
    assert not missing, f"no drawing for {missing}"
    for name in drawn:
        write(f"icons/{name}_black.svg", svg(ICONS[name], "#000000"))
        write(f"icons/{name}_white.svg", svg(ICONS[name], "#ffffff"))
    for rel, body in EXTRA.items():
        write(f"{rel}_black.svg", svg(body, "#000000", 1.5))
        write(f"{rel}_white.svg", svg(body, "#ffffff", 1.5))
    for name, (light, dark, glyph) in INFO_BAR.items():
        for variant, colour, mark in (("light", light, "#ffffff"), ("dark", dark, "#000000")):
            body = f'<circle cx="8" cy="8" r="7" fill="{colour}" stroke="none"/>' + glyph.replace('fill="C"', f'fill="{mark}"')
            write(f"info_bar/{name}_{variant}.svg",
                  '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
                  f'<g fill="none" stroke="{mark}" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">'
                  f"{body}</g></svg>\n")

    # Folder-list dialog buttons: a plus and a cross, 32 x 32.
    plus = [(7, 14.75, 25, 17.25), (14.75, 7, 17.25, 25)]
    for variant, rgb in (("black", (0, 0, 0)), ("white", (255, 255, 255))):
        glyph_png(f"folder_list_dialog/Add_{variant}.png", plus, 32, rgb)
        cross = diagonal_cross(32, 2.5)
        png(f"folder_list_dialog/Close_{variant}.png", 32, 32, lambda x, y, c=cross, rgb=rgb: (*rgb, round(255 * c(x, y))))

    # Acrylic noise: a fixed pseudo-random grey grain at low alpha, the same on every run.
    state = [0x2545F491]

    def grain(x, y):
        s = state[0]
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        state[0] = s
        v = s & 0xFF
        return (v, v, v, 10)
    png("acrylic/noise.png", 64, 64, grain)

    # Hue/saturation panel of the colour dialog: hue across, saturation falling downwards.
    import colorsys

    def hue_panel(x, y):
        r, g, b = colorsys.hsv_to_rgb(x / 255, 1 - y / 255, 1.0)
        return (round(r * 255), round(g * 255), round(b * 255), 255)
    png("color_dialog/HuePanel.png", 256, 256, hue_panel)


if __name__ == "__main__":
    main()
