#!/usr/bin/env python3
"""Writes the device-free demo's page copied over and over onto one page, for bench_runtimescale.

    python3 bench/make_scale_page.py [--count 2000] [--no-cards] [--only TYPE] [--out scale.orvp]

Every copy keeps the demo's widgets, their places within the copy, their properties and their
bindings to the demo's points; copies are laid out on a grid, each shrunk as little as the
largest canvas a project may have (9999 x 9999) allows. The first copy keeps the demo's ids (the
logic refers to its master card), the others get a suffix. The logic (points, alarms, the 500 ms
rule) is the demo's, once. With --no-cards the connection cards are left out (and the
binding of the point they poll).
"""
import argparse
import copy
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, '..', 'examples', 'local_demo.orvp')
MAX_CANVAS = 9999
CARD_TYPES = {'TcpConfigCard', 'SerialConfigCard', 'UdpConfigCard', 'MqttConfigCard', 'S7ConfigCard',
              'CanConfigCard'}


def layout(copies, width, height):
    """The grid (columns, rows) and the factor that shrinks each copy least to fit the canvas."""
    best = (1, copies, 0.0)
    for columns in range(1, copies + 1):
        rows = math.ceil(copies / columns)
        factor = min(1.0, MAX_CANVAS / (columns * width), MAX_CANVAS / (rows * height))
        if factor > best[2]:
            best = (columns, rows, factor)
    return best


def scale_page(demo, count, cards, only=None):
    widgets = [w for w in demo['widgets'] if (cards or w['type'] not in CARD_TYPES) and only in (None, w['type'])]
    if not widgets:
        raise SystemExit('no widget of that type in the demo')
    copies = math.ceil(count / len(widgets))
    width, height = demo['canvas']['width'], demo['canvas']['height']
    columns, rows, factor = layout(copies, width, height)
    page = copy.deepcopy(demo)
    page['appName'] = 'Vantelo demo at scale'
    page['widgets'] = []
    for n in range(copies):
        dx, dy = (n % columns) * width, (n // columns) * height
        for widget in widgets:
            if len(page['widgets']) == count:
                break
            w = copy.deepcopy(widget)
            if n:
                w['id'] = '%s_%d' % (w['id'], n)
            g = w['geometry']
            x, y = math.floor((g['x'] + dx) * factor), math.floor((g['y'] + dy) * factor)
            w['geometry'] = dict(g, x=x, y=y, w=max(1, math.floor(g['w'] * factor)),
                                 h=max(1, math.floor(g['h'] * factor)))
            page['widgets'].append(w)
    if not any(w['type'] in CARD_TYPES for w in page['widgets']):
        # Points polled from a card that is gone become parameters.
        ids = {w['id'] for w in page['widgets']}
        for point in page.get('logic', {}).get('points', []):
            if point.get('binding', {}).get('sourceCardId') not in (None, *ids):
                del point['binding']
                point.setdefault('initialValue', 0)
    page['canvas'] = dict(demo['canvas'], width=min(MAX_CANVAS, math.ceil(columns * width * factor)),
                          height=min(MAX_CANVAS, math.ceil(rows * height * factor)))
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--count', type=int, default=2000, help='widgets on the page (default 2000)')
    parser.add_argument('--no-cards', action='store_true', help='leave the connection cards out')
    parser.add_argument('--only', help='copy only the widgets of this type')
    parser.add_argument('--out', help='file to write (default: standard output)')
    args = parser.parse_args()
    if args.count < 1:
        parser.error('--count must be at least 1')
    with open(DEMO, encoding='utf-8') as f:
        demo = json.load(f)
    text = json.dumps(scale_page(demo, args.count, not args.no_cards, args.only), ensure_ascii=False, indent=1)
    if args.out:
        with open(args.out, 'w', encoding='utf-8') as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == '__main__':
    main()
