#!/usr/bin/env python3
"""End-to-end scenarios: the built drx at a real terminal (tmux).

    drx_e2e.py --build BUILD_DIR --source SOURCE_DIR [--keep] [SCENARIO ...]
    drx_e2e.py --list

Each scenario starts drx in a tmux pane in a temporary folder of its own,
types real key sequences, checks what the pane shows (text and colours),
then the exit code, the terminal settings after the end, and the files on
disk. Without tmux the run is skipped (exit code 77).
"""

import argparse
import os
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402
from tmux_drx import Config, ScenarioFailure  # noqa: E402

SKIP = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="the build folder (drx, fontool, DRX.HLP)")
    parser.add_argument("--source", help="the source folder (data/)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    parser.add_argument("--list", action="store_true", help="list the scenarios")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    if args.list:
        for name in scenarios.ALL:
            print(name)
        return 0
    if not args.build or not args.source:
        parser.error("--build and --source are needed")
    if shutil.which("tmux") is None:
        print("tmux is not installed: end-to-end scenarios skipped")
        return SKIP

    cfg = Config(args.build, args.source, keep=args.keep)
    names = args.names or list(scenarios.ALL)
    failed = []
    skipped = 0
    for name in names:
        if name not in scenarios.ALL:
            print(f"no scenario {name!r}")
            return 2
        start = time.monotonic()
        try:
            outcome = scenarios.ALL[name](cfg)
        except ScenarioFailure as e:
            failed.append(name)
            print(f"FAIL {name}: {e}")
            traceback.print_tb(e.__traceback__, limit=-3)
            continue
        except Exception:
            failed.append(name)
            print(f"ERROR {name}")
            traceback.print_exc()
            continue
        seconds = time.monotonic() - start
        if outcome == scenarios.SKIPPED:
            skipped += 1
            print(f"skip {name}")
        else:
            print(f"ok   {name} ({seconds:.1f} s)")
    if failed:
        return 1
    if skipped == len(names):
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
