#!/usr/bin/env python3
"""Starts the desktop program (probe build) RUNS times and prints how long each took from the
process start to the first rendered page, where that time went (the program's own start-up steps,
as the probe reports them, then the document and the page), and the process tree's PSS right after
the render. Run under Xvfb with a private session bus, as the desktop suite runs it:

    xvfb-run -a dbus-run-session -- python3 bench/window_start.py BUILD_DIR [RUNS]

Prints "figure start_s=MEDIAN MIN MAX LOAD" and "figure pss_mb=MEDIAN MIN MAX" at the end, and
before them each step's median time from the process start ("step NAME=SECONDS").

Each run also starts dw_bench_bare_view right after the program: a window with a view and a
one-line page on the same toolkit and engine, started the same way. Its figures
("figure bare_start_s=...", "figure bare_pss_mb=...") are the floor the engine sets on the machine.
"""
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'tests', 'desktop'))

from harness.program import Program  # noqa: E402
from run_desktop_suite import process_tree, pss_kib  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    probe = os.path.join(build, 'tests', 'desktop', 'dustwick-desktop-probe')
    bare_view = os.path.join(build, 'bench', 'dw_bench_bare_view')
    work = tempfile.mkdtemp(prefix='dw-window-bench-')
    starts, before_page, pss, loads = [], [], [], []
    steps = {}  # name -> seconds from the process start, one per run
    bare_starts, bare_documents, bare_pss = [], [], []
    try:
        for i in range(runs + 1):  # the first start only warms the page cache
            program = Program(probe, work)
            try:
                document = program.wait_for(lambda r: r.get('kind') == 'document', 'the document', timeout=30)
                rendered = program.wait_for(lambda r: r.get('kind') == 'rendered', 'the first render', timeout=30)
                total = rendered['_seen'] - program.started
                tree = sum(pss_kib(p) for p in process_tree(program.pid)) / 1024
            finally:
                program.proc.terminate()
                program.proc.wait(10)
            if i == 0:
                continue
            timeline = [('main', program.find(lambda r: r.get('kind') == 'started')[0]['t'] - program.started)]
            timeline += [(r['step'], r['t'] - program.started) for r in program.find(lambda r: r.get('kind') == 'step')]
            timeline += [('document started', document['_seen'] - program.started), ('first render', total)]
            for name, at in timeline:
                steps.setdefault(name, []).append(at)
            starts.append(total)
            before_page.append(document['_seen'] - program.started)
            pss.append(tree)
            loads.append(os.getloadavg()[0])
            print(f'run {i}: first render {total:.2f} s (document started at {before_page[-1]:.2f} s, '
                  f'page {(rendered["at"] - document["at"]) / 1000:.2f} s from its first script to the render), '
                  f'PSS {tree:.0f} MB, load {loads[-1]:.1f}', flush=True)
            print('  ' + ', '.join(f'{name} {at:.2f}' for name, at in timeline), flush=True)
            if os.path.exists(bare_view):
                document_at, rendered_at, tree = time_bare_view(bare_view, work)
                bare_documents.append(document_at)
                bare_starts.append(rendered_at)
                bare_pss.append(tree)
                print(f'  bare view: document started {document_at:.2f} s, first render {rendered_at:.2f} s, '
                      f'PSS {tree:.0f} MB', flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for name, times in steps.items():
        print(f'step {name}={statistics.median(times):.3f}')
    print(f'figure start_s={statistics.median(starts):.3f} {min(starts):.3f} {max(starts):.3f} '
          f'{statistics.median(loads):.1f}')
    print(f'figure pss_mb={statistics.median(pss):.0f} {min(pss):.0f} {max(pss):.0f}')
    print(f'figure document_s={statistics.median(before_page):.3f}')
    if bare_starts:
        print(f'figure bare_start_s={statistics.median(bare_starts):.3f} {min(bare_starts):.3f} '
              f'{max(bare_starts):.3f}')
        print(f'figure bare_document_s={statistics.median(bare_documents):.3f}')
        print(f'figure bare_pss_mb={statistics.median(bare_pss):.0f} {min(bare_pss):.0f} {max(bare_pss):.0f}')


def time_bare_view(binary, work):
    """Seconds from its start to its document and to its first render, and its tree's PSS in MB."""
    program = Program(binary, work)
    try:
        document = program.wait_for(lambda r: r.get('kind') == 'document', 'the bare view\'s document', timeout=30)
        rendered = program.wait_for(lambda r: r.get('kind') == 'rendered', 'the bare view\'s render', timeout=30)
        tree = sum(pss_kib(p) for p in process_tree(program.pid)) / 1024
    finally:
        program.proc.terminate()
        program.proc.wait(10)
    return document['_seen'] - program.started, rendered['_seen'] - program.started, tree


if __name__ == '__main__':
    main()
