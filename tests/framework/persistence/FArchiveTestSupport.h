// Helpers for the archive tests: a resource-file reader and writer in Python
// (written from the file layout alone, so it checks the C++ side from
// outside), disk fixtures, reading through a file system and small path helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FPath.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

using testing_support::readFile;
using testing_support::writeFile;

// The whole content of `path` read through `fs`, or "<null>" when it does not open.
inline std::string readAll(FFileSystem& fs, const char* path) {
  FPath p(path, FPath::kFile);
  FStream* s = fs.openStream(p, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (!s) return "<null>";
  std::string out;
  char buffer[4096];
  int64_t n;
  while ((n = s->read(buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  fs.closeStream(s);
  return out;
}

// One level of `folder` as `fs` lists it, folders marked with a trailing "/"; "<none>" when it
// cannot be listed.
inline std::vector<std::string> listing(FFileSystem& fs, const char* folder) {
  std::vector<std::string> out;
  FPath path(folder, FPath::kFolder);
  CmRef<FFileIterator> it(fs.newIterator(&path, 1));
  if (!it) return {"<none>"};
  it->restart();
  while (FPath* entry = it->next()) out.push_back(std::string(entry->fullText().text()) + (entry->isFolder() ? "/" : ""));
  return out;
}


// parse FILE: one line per entry in directory order, "D path" or
// "F path size hex" (content after decompression), then "V version".
// build OUT VERSION: reads records from stdin, one per line
// "type<TAB>name<TAB>hexdata<TAB>compress", and writes the resource file.
inline const char* kScript = R"PY(
import struct, sys, zlib
HEADER = b"Quillmark Resource File\r\n"
MAGIC = {b"QRFF": 1, b"QRF2": 2, b"QRF3": 3}

def parse(path):
    data = open(path, "rb").read()
    assert data[:25] == HEADER, "header"
    version = MAGIC[data[-4:]]
    tail = 16 if version == 1 else 48
    dir_size, count, trailer = struct.unpack("<iii", data[-16:-4])
    assert trailer == tail, "trailer size"
    if version > 1:
        engine = data[-48:-16]
        assert engine == b"\0" * 32 or all(c in b"0123456789ABCDEF" for c in engine), "engine id"
    start = len(data) - trailer - dir_size
    d = data[start:start + dir_size]
    at = 0
    wide = version == 3
    fmt, width = ("<q", 8) if wide else ("<i", 4)
    stack = []
    out = []
    for _ in range(count):
        kind = struct.unpack("<i", d[at:at + 4])[0]; at += 4
        off = struct.unpack(fmt, d[at:at + width])[0]; at += width
        stored = struct.unpack(fmt, d[at:at + width])[0]; at += width
        size = stored
        if kind & 4:
            size = struct.unpack(fmt, d[at:at + width])[0]; at += width
        end = d.index(b"\0", at)
        name = d[at:end].decode("utf-8"); at = end + 1
        if kind & 1:
            if name == "..":
                stack.pop()
                continue
            stack.append(name)
            out.append("D /" + "/".join(stack))
            continue
        body = data[off:off + stored]
        if kind & 4:
            body = zlib.decompress(body)
        assert len(body) == size, "size of " + name
        out.append("F /%s %d %s" % ("/".join(stack + [name]), size, body.hex()))
    assert at == dir_size, "directory length"
    out.append("V %d" % version)
    print("\n".join(out))

def build(path, version):
    records = [l.rstrip("\n").split("\t") for l in sys.stdin if l.strip()]
    wide = version == 3
    fmt = "<q" if wide else "<i"
    blob = bytearray(HEADER)
    directory = bytearray()
    for kind, name, hexdata, compress in records:
        kind = int(kind)
        body = bytes.fromhex(hexdata)
        size = len(body)
        if kind & 2 and compress == "1":
            body = zlib.compress(body)
            kind |= 4
        off = len(blob) if kind & 2 else 0
        blob += body if kind & 2 else b""
        directory += struct.pack("<i", kind) + struct.pack(fmt, off) + struct.pack(fmt, len(body) if kind & 2 else 0)
        if kind & 4:
            directory += struct.pack(fmt, size)
        directory += name.encode("utf-8") + b"\0"
    blob += directory
    if version > 1:
        blob += b"443752F15680439CAC5CB48A13A8D6DE" if any(r[3] == "1" for r in records) else b"\0" * 32
    blob += struct.pack("<iii", len(directory), len(records), 16 if version == 1 else 48)
    blob += {1: b"QRFF", 2: b"QRF2", 3: b"QRF3"}[version]
    open(path, "wb").write(blob)

if sys.argv[1] == "parse":
    for i, name in enumerate(sys.argv[2:]):
        if i:
            print("===")
        parse(name)
else:
    build(sys.argv[2], int(sys.argv[3]))
)PY";

inline std::string scriptPath() {
  static const std::string path = [] {
    std::string p = testing_support::makeTempFolder("qrfpy") + "/qrf.py";
    writeFile(p, kScript);
    return p;
  }();
  return path;
}

inline std::string run(const std::string& command, bool& ok) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ok = false;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  ok = pclose(pipe) == 0;
  return output;
}

// The Python reader's view of each resource file, in one run (starting
// Python is the slow part).
inline std::vector<std::string> parseWithPython(const std::vector<std::string>& files) {
  std::string command = std::string(testing_support::python3()) + " " + scriptPath() + " parse";
  for (const std::string& file : files) command += " '" + file + "'";
  bool ok = false;
  std::string out = run(command, ok);
  EXPECT_TRUE(ok) << "Python could not read the files: " << out;
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t cut = out.find("===\n", at);
    parts.push_back(out.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
    if (cut == std::string::npos) break;
    at = cut + 4;
  }
  parts.resize(files.size());
  return parts;
}

struct Record {
  int kind;  // 1 folder, 2 file
  std::string name;
  std::string data;
  bool compress = false;
};

inline std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A resource file written by the Python writer from records in directory order.
inline void buildWithPython(const std::string& file, int version, const std::vector<Record>& records) {
  std::string list = testing_support::makeTempFolder("qrfin") + "/records";
  std::string text;
  for (const Record& r : records)
    text += std::to_string(r.kind) + "\t" + r.name + "\t" + hex(r.data) + "\t" + (r.compress ? "1" : "0") + "\n";
  writeFile(list, text);
  bool ok = false;
  std::string out = run(std::string(testing_support::python3()) + " " + scriptPath() + " build '" + file + "' " + std::to_string(version) + " < '" + list + "'", ok);
  ASSERT_TRUE(ok) << out;
}

// Every file and folder below `root`, as sorted relative texts.
inline std::vector<std::string> listTree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root))
    out.push_back(std::filesystem::relative(item.path(), root).string() + (item.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace archive_test
