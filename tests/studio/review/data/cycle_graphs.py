#!/usr/bin/env python3
"""Random reference graphs of calculated points and their strongly connected components.

  cycle_graphs.py generate OUT.json   writes the stored graphs (seeded, run once)
  cycle_graphs.py components IN.json  prints, per graph, networkx's components and the
                                      members of cycles, as JSON

A graph has calculated points ("nodes", each with the names its expression references),
device points ("others") and references to names that no point has; only edges between
calculated points belong to the graph.
"""
import json
import random
import sys


def generate(path):
    rng = random.Random(20240611)
    graphs = []
    for g in range(200):
        n = rng.randint(1, 40)
        nodes = [f"P{g}_{i}" if i % 7 else f"温度{g}_{i}" for i in range(n)]
        others = [f"D{g}_{i}" for i in range(rng.randint(0, 4))]
        missing = [f"Gone{g}_{i}" for i in range(rng.randint(0, 2))]
        density = rng.choice([0.02, 0.05, 0.1, 0.2])
        edges = {}
        for v in nodes:
            targets = [w for w in nodes if rng.random() < density and (w != v or rng.random() < 0.3)]
            targets += [w for w in others + missing if rng.random() < 0.2]
            rng.shuffle(targets)
            edges[v] = targets
        graphs.append({"nodes": nodes, "others": others, "edges": edges})
    with open(path, "w", encoding="utf-8") as out:
        json.dump(graphs, out, ensure_ascii=False, separators=(",", ":"))
        out.write("\n")


def components(path):
    import networkx as nx

    with open(path, encoding="utf-8") as src:
        graphs = json.load(src)
    result = []
    for graph in graphs:
        d = nx.DiGraph()
        d.add_nodes_from(graph["nodes"])
        nodes = set(graph["nodes"])
        for v, targets in graph["edges"].items():
            d.add_edges_from((v, w) for w in targets if w in nodes)
        comps = [sorted(c) for c in nx.strongly_connected_components(d)]
        cyclic = set()
        for c in comps:
            if len(c) > 1:
                cyclic.update(c)
        cyclic.update(nx.nodes_with_selfloops(d))
        result.append({"components": sorted(comps), "cyclic": sorted(cyclic)})
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "generate":
        generate(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "components":
        components(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
