#!/usr/bin/env python3
"""Writes the title's linker script: the layout, and a section for each fixed address.

usage: place_fixed.py OBJDUMP LAYOUT OUTPUT OBJECT...
"""

import re
import subprocess
import sys
from pathlib import Path

# How far before the address in its name each kind of section starts.
LEAD = {"fixed": 0, "returns_to": 4}


def main(objdump, layout, output, *objects):
    listing = subprocess.run([objdump, "-h", *objects], check=True, capture_output=True, text=True)
    places = {}
    for kind, address in re.findall(r" \.(fixed|returns_to)\.(0x[0-9A-Fa-f]+) ", listing.stdout):
        start = int(address, 16) - LEAD[kind]
        if start in places:
            sys.exit(f"place_fixed.py: error: two things are placed at {start:#X}")
        places[start] = f".{kind}.{address}"
    sections = "".join(
        f"  {name} {start:#x} : {{ KEEP(*({name})) }}\n" for start, name in sorted(places.items())
    )
    Path(output).write_text(Path(layout).read_text().replace("  /* FIXED SECTIONS */\n", sections))


if __name__ == "__main__":
    main(*sys.argv[1:])
