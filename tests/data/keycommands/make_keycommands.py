#!/usr/bin/env python3
"""Writes the legacy key command files the key command tests read (little-endian, no header)."""
import struct
import sys
from pathlib import Path


def text(value: str) -> bytes:
    if not value:
        return struct.pack("<i", 0)
    raw = value.encode("utf-8") + b"\0"
    return struct.pack("<i", len(raw)) + raw


def record(category: str, name: str, character: int, virtual_key: int, modifiers: int) -> bytes:
    return text(category) + text(name) + struct.pack("<bBB", character, virtual_key, modifiers)


def main(folder: Path) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    good = [
        record("Edit", "Undo", ord("y"), 0, 4),      # Ctrl+Y takes the place of Ctrl+Z
        record("Edit", "Delete", 0, 0, 0),           # no key at all
        record("Plug", "Later", ord("k"), 0, 4),     # for a command registered later
    ]
    (folder / "good.bin").write_bytes(struct.pack("<i", len(good)) + b"".join(good))
    first = record("Edit", "Copy", ord("d"), 0, 4)
    hostile = struct.pack("<i", 60000) + b"Edit\0"
    (folder / "long_text.bin").write_bytes(struct.pack("<i", 2) + first + hostile)


if __name__ == "__main__":
    main(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent)
