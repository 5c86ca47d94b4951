"""Writers of the game's archive and document formats that share nothing with the readers."""
import gzip
import io
import struct


def member(data, name=""):
    out = io.BytesIO()
    with gzip.GzipFile(name, "wb", fileobj=out) as stream:
        stream.write(data)
    return out.getvalue()


def archive(entries, compress=True):
    """`entries` holds pairs of a name and its bytes."""
    names = records = data = b""
    for name, content in entries:
        records += struct.pack(">6I", 0, len(names), 0, len(data), len(content), 0)
        names += name.encode() + b"\0"
        data += content
    table = member(struct.pack(">II", 0, len(names)) + names + struct.pack(">I", len(entries)) + records, "toc")
    return b"PlBK" + struct.pack(">I", len(table)) + table + (member(data) if compress else data)


def document(instances):
    """`instances` holds pairs of a type and a dictionary of integer fields."""
    strings = []

    def index(text):
        if text not in strings:
            strings.append(text)
        return bytes([strings.index(text) + 1])

    stream = index("partition") + b"\x80"
    for kind, fields in instances:
        stream += index("instance") + b"\x81" + index("type") + index(kind)
        for name, value in fields.items():
            stream += index("field") + b"\x71" + index("name") + index(name) + b"\1\4" + struct.pack(">i", value)
        stream += b"\0"
    offsets = texts = b""
    for text in strings:
        offsets += struct.pack(">I", len(texts))
        texts += text.encode() + b"\0"
    head = struct.pack(">8sI8xI4x", b"{binary}", 28 + len(offsets) + len(texts), len(strings) + 1)
    return head + offsets + texts + stream + b"\0"
