#!/usr/bin/env python3
"""Reads a dependency graph written by `cmake --graphviz` and exits 1, naming the targets,
when some of them depend on each other in a cycle (or a target on itself); 0 otherwise.

    python3 scripts/find-cycles.py build-graph/targets.dot
"""
import re
import sys

NODE = re.compile(r'^\s*"([^"]+)"\s*\[\s*label\s*=\s*"([^"]*)"')
EDGE = re.compile(r'^\s*"([^"]+)"\s*->\s*"([^"]+)"')


def read_graph(path):
    names, edges = {}, {}
    with open(path, encoding="utf-8") as dot:
        for line in dot:
            edge = EDGE.match(line)
            if edge:
                edges.setdefault(edge.group(1), set()).add(edge.group(2))
                continue
            node = NODE.match(line)
            if node:
                names[node.group(1)] = node.group(2)
    for source, targets in edges.items():
        names.setdefault(source, source)
        for target in targets:
            names.setdefault(target, target)
    return names, edges


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, without recursion: the components of more than one node."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges.get(succ, ())))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(component)
    return components


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    names, edges = read_graph(sys.argv[1])
    if not names:
        print(f"find-cycles: no targets in {sys.argv[1]}", file=sys.stderr)
        return 2
    cycles = [sorted(names[n] for n in c) for c in strongly_connected(sorted(names), edges)]
    cycles += [[names[n]] for n, targets in edges.items() if n in targets]
    if cycles:
        for cycle in cycles:
            print("find-cycles: FAIL: these targets depend on each other in a cycle: "
                  + ", ".join(cycle), file=sys.stderr)
        return 1
    edge_count = sum(len(t) for t in edges.values())
    print(f"find-cycles: no cycle among {len(names)} targets ({edge_count} dependencies)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
