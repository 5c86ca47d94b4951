"""Writes a C++ source that holds a file as a constant, and its depfile. See Embed.cmake."""
import argparse
import re
import struct
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(rb'^[ \t]*#include "([^"]+)".*$', re.MULTILINE)


def expand(path, root, seen):
    """The file's text with each include replaced by its text, the first time that it is met."""
    if path in seen:
        return b""
    seen.append(path)

    def included(match):
        beside = path.parent / match[1].decode()
        return expand((beside if beside.exists() else root / match[1].decode()).resolve(), root, seen)

    return INCLUDE.sub(included, path.read_bytes())


def text_constant(name, data):
    rows = ("".join(f"\\{byte:03o}" for byte in data[i : i + 64]) for i in range(0, len(data), 64))
    literal = "\n".join(f'"{row}"' for row in rows) or '""'
    return f"extern constexpr std::string_view {name}{{{literal}, {len(data)}}};"


def spirv_constant(name, glsl, compiler, output):
    module, expanded = output.with_suffix(".spv"), output.with_suffix(".glsl")
    expanded.write_bytes(glsl)
    if subprocess.run([*compiler, "-o", module], input=glsl).returncode:
        sys.exit(f"the line numbers above are those of {expanded}")
    words = ",\n".join(hex(word) for (word,) in struct.iter_unpack("<I", module.read_bytes()))
    return (
        f"static constexpr uint32_t kWords[] = {{{words}}};\n"
        f"extern constexpr std::span<const uint32_t> {name}{{kWords}};"
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source", type=Path)
    parser.add_argument("output", type=Path)
    parser.add_argument("namespace")
    parser.add_argument("name")
    parser.add_argument("--root", type=Path, required=True)
    parser.add_argument("--compile", nargs=argparse.REMAINDER)
    args = parser.parse_args()

    inputs = []
    is_glsl = args.compile or args.source.suffix == ".glsl"
    data = expand(args.source.resolve(), args.root, inputs) if is_glsl else args.source.read_bytes()
    args.output.parent.mkdir(parents=True, exist_ok=True)
    if args.compile:
        constant = spirv_constant(args.name, data, args.compile, args.output)
    else:
        constant = text_constant(args.name, data)
    args.output.write_text(
        "#include <cstdint>\n#include <span>\n#include <string_view>\n"
        f"namespace {args.namespace} {{\n{constant}\n}}\n"
    )
    depends = " ".join(str(path).replace(" ", "\\ ") for path in inputs or [args.source])
    target = str(args.output).replace(" ", "\\ ")
    Path(f"{args.output}.d").write_text(f"{target}: {depends}\n")


main()
