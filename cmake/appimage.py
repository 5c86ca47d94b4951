"""Makes the AppImage from the installed folder: the AppDir, then the runtime with its image.

appimage.py CMAKE BUILD RUNTIME DESKTOP ICON OUTPUT SUMS

The AppDir, beside OUTPUT, is what `cmake --install` makes of BUILD. To it come AppRun, the desktop file and the icon, every
shared library that the program, the runtime library and the plug-in need beyond the base system
(found from their dynamic sections, each given a search path of $ORIGIN) and the licence texts of
those libraries and of what the runtime links. Then the AppDir becomes a squashfs image behind the
runtime, whose identification bytes get the AppImage type 2 mark, and SUMS the checksum list.
"""

import hashlib
import os
import re
import shutil
import subprocess
import struct
import sys

# What a player's system brings: the C library, the C++ library of Debian 12 or older, the Vulkan
# loader and driver, X11, Wayland, ALSA, PulseAudio and D-Bus client libraries. Everything else
# that is needed comes inside.
BASE_SYSTEM = re.compile(
    r"^(ld-linux-x86-64|libc|libm|libmvec|libpthread|libdl|librt|libresolv|libutil|libanl"
    r"|libstdc\+\+|libgcc_s"
    r"|libvulkan"
    r"|libX11|libX11-xcb|libxcb(-[a-z0-9]+)*|libXau|libXdmcp|libXext|libXfixes|libXrender"
    r"|libXcursor|libXi|libXrandr|libXss|libXinerama|libXxf86vm|libXdamage|libxshmfence"
    r"|libxkbcommon(-x11)?"
    r"|libwayland-(client|server|cursor|egl)"
    r"|libasound|libpulse|libpulse-simple|libpulsecommon-[0-9.]+"
    r"|libdbus-1)\.so(\.[0-9]+)*$")

# What the installed folder's own start needs, whose dependencies are searched.
ROOTS = ["varnok", "libqorruntime.so", "libqorgpu-vnnative.so", "libSDL3.so.0"]
# The libraries that the runtime links inside itself.
RUNTIME_LIBRARIES = ["libsquashfuse.a", "libfuse3.a", "libzstd.a", "liblz4.a", "liblzma.a",
                     "liblzo2.a", "libz.a"]
NAME = "varnok-ostrel"
SEARCH_FOLDERS = ["/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib"]
MARK_AT = 8
MARK = b"AI\x02"


def run(*arguments):
    return subprocess.run(arguments, check=True, capture_output=True, text=True).stdout


def needed(path):
    """The sonames in the file's dynamic section."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", run("readelf", "-dW", path))


def find_library(soname):
    for folder in SEARCH_FOLDERS:
        candidate = os.path.join(folder, soname)
        if os.path.exists(candidate):
            return os.path.realpath(candidate)
    sys.exit(f"appimage: {soname} is needed and not found")


def bundle_libraries(appdir):
    """Copies what the roots need beyond the base system; the system paths they came from."""
    pending, origins = list(ROOTS), []
    while pending:
        for soname in needed(os.path.join(appdir, pending.pop())):
            target = os.path.join(appdir, soname)
            if BASE_SYSTEM.match(soname) or os.path.exists(target):
                continue
            origin = find_library(soname)
            shutil.copyfile(origin, target)
            os.chmod(target, 0o755)
            run("patchelf", "--set-rpath", "$ORIGIN", target)
            origins.append(origin)
            pending.append(soname)
    return origins


def owning_packages(paths):
    """Debian's packages that hold the files, which dpkg may know under /lib or /usr/lib."""
    names = {os.path.basename(path) for path in paths}
    listing = subprocess.run(["dpkg-query", "-S", *("*/" + name for name in names)],
                             capture_output=True, text=True).stdout
    packages, found = set(), set()
    for line in listing.splitlines():
        package, path = line.split(": ", 1)
        if os.path.basename(path) in names:
            packages.update(name.split(":")[0] for name in package.split(", "))
            found.add(os.path.basename(path))
    if found != names:
        sys.exit(f"appimage: no package holds {', '.join(sorted(names - found))}")
    return sorted(packages)


def copyright_of(package):
    folder = os.path.join("/usr/share/doc", package)
    for candidate in [folder, re.sub(r"-dev$", "", folder)]:
        if os.path.isfile(os.path.join(candidate, "copyright")):
            return os.path.join(candidate, "copyright")
    # A -dev package's documentation may be that of the library package of its source.
    source = run("dpkg-query", "-W", "-f", "${source:Package}", package)
    for entry in sorted(os.listdir("/usr/share/doc")):
        if entry.startswith(source) and os.path.isfile(f"/usr/share/doc/{entry}/copyright"):
            return f"/usr/share/doc/{entry}/copyright"
    sys.exit(f"appimage: the package {package} has no licence text")


def add_licences(appdir, origins):
    """One text for each of Debian's source packages, under its name."""
    runtime = [find_library(name) for name in RUNTIME_LIBRARIES]
    for package in owning_packages(origins + runtime):
        source = run("dpkg-query", "-W", "-f", "${source:Package}", package)
        shutil.copyfile(copyright_of(package), os.path.join(appdir, "licences", source + ".txt"))


def add_entry_files(appdir, desktop, icon):
    for link, target in [("AppRun", "varnok"), (".DirIcon", NAME + ".png")]:
        path = os.path.join(appdir, link)
        if os.path.lexists(path):
            os.remove(path)
        os.symlink(target, path)
    shutil.copyfile(desktop, os.path.join(appdir, NAME + ".desktop"))
    shutil.copyfile(icon, os.path.join(appdir, NAME + ".png"))


def section_offset(elf, name):
    """Where the ELF section `name` of the 64-bit little-endian program `elf` lies in its file."""
    table, = struct.unpack_from("<Q", elf, 0x28)
    entry_size, count, names_index = struct.unpack_from("<HHH", elf, 0x3A)
    names_at, = struct.unpack_from("<Q", elf, table + names_index * entry_size + 0x18)
    for index in range(count):
        entry = table + index * entry_size
        name_at, = struct.unpack_from("<I", elf, entry)
        end = elf.index(b"\0", names_at + name_at)
        if elf[names_at + name_at:end].decode() == name:
            return struct.unpack_from("<Q", elf, entry + 0x18)[0]
    sys.exit(f"the runtime has no section {name}")


def image_digests(payload):
    """What the runtime's section .image_sha256 carries: the SHA-256 digests, in hexadecimal
    digits, of the image's metadata (its super block and its bytes from the inode table on) and
    of the whole image."""
    with open(payload, "rb") as image:
        whole = image.read()
    used, = struct.unpack_from("<Q", whole, 40)
    inode_table, = struct.unpack_from("<Q", whole, 64)
    metadata = hashlib.sha256(whole[:96] + whole[inode_table:used]).hexdigest()
    return (metadata + hashlib.sha256(whole[:used]).hexdigest()).encode()


def make_image(appdir, runtime, output, sums):
    payload = output + ".squashfs"
    # The files' blocks as they are, and only the folders and inodes compressed: a start reads
    # most of the program and its libraries through the runtime, for which copying a block costs
    # far less than unpacking it, and a new mount's cache holds nothing yet. Without times, so
    # that one AppDir always gives the same file.
    run("mksquashfs", appdir, payload, "-noappend", "-root-owned", "-no-xattrs", "-comp", "lz4",
        "-Xhc", "-noD", "-noF", "-b", "128K", "-processors", "4", "-mkfs-time", "0", "-all-time",
        "0", "-quiet", "-no-progress")
    partial = output + ".part"
    with open(partial, "wb") as image:
        with open(runtime, "rb") as part:
            elf = bytearray(part.read())
        elf[MARK_AT:MARK_AT + len(MARK)] = MARK
        digests = image_digests(payload)
        at = section_offset(elf, ".image_sha256")
        elf[at:at + len(digests)] = digests
        image.write(elf)
        with open(payload, "rb") as part:
            shutil.copyfileobj(part, image)
    os.remove(payload)
    os.chmod(partial, 0o755)
    os.replace(partial, output)
    with open(output, "rb") as image:
        digest = hashlib.file_digest(image, "sha256").hexdigest()
    with open(sums, "w") as listing:
        listing.write(f"{digest}  {os.path.basename(output)}\n")


def install(cmake, build, appdir):
    # Afresh, so that only this version's files lie beside it.
    shutil.rmtree(os.path.dirname(appdir), ignore_errors=True)
    installed = subprocess.run([cmake, "--install", build, "--prefix", appdir],
                               capture_output=True, text=True)
    if installed.returncode != 0:
        sys.exit(installed.stdout + installed.stderr)


def main(cmake, build, runtime, desktop, icon, output, sums):
    appdir = os.path.join(os.path.dirname(output), "AppDir")
    install(cmake, build, appdir)
    origins = bundle_libraries(appdir)
    add_licences(appdir, origins)
    add_entry_files(appdir, desktop, icon)
    make_image(appdir, runtime, output, sums)


if __name__ == "__main__":
    main(*sys.argv[1:])
