# TCP peer of the network messenger tests: receives and decodes, or sends canned, messages.
"""A TCP peer for the network messenger tests, speaking its message form: a receiver name (32-bit
big-endian length counting a NUL, the bytes, the NUL), the format word 0, then the message: its id
in the same form, a 32-bit attribute count, and per attribute its name, 16-bit flags and value
(1 integer: 64 bits; 4 float: 64-bit double; 8 text and 2 object: a tagged object, here a string
object "CmString" whose data is one counted text).

  tcp_peer.py serve         listens on 127.0.0.1 at a free port, prints "PORT <n>", then for each
                            connection prints "MESSAGE <receiver> <id> <name=value;...>" (or
                            "BROKEN <hex>") until its standard input closes.
  tcp_peer.py send PORT CASE...
                            connects once per case to 127.0.0.1:PORT, sends that canned message
                            and closes; prints "SENT <case>" after each.
"""
import socket
import struct
import sys
import threading


def text(value):
    data = value.encode("utf-8") + b"\0"
    return struct.pack(">i", len(data)) + data


class Writer:
    """Numbers classes and objects as the object archive does, from 1 in order of appearance."""

    def __init__(self):
        self.items = 0
        self.classes = {}

    def obj(self, class_name, data):
        if class_name in self.classes:
            out = struct.pack(">I", 0x80000000 | self.classes[class_name])
        else:
            self.items += 1
            self.classes[class_name] = self.items
            out = struct.pack(">i", -1) + text(class_name) + struct.pack(">h", 0)
        self.items += 1
        return out + data


def message(receiver, ident, attributes, form=0):
    w = Writer()
    body = text(ident) + struct.pack(">i", len(attributes))
    for name, kind, value in attributes:
        body += text(name)
        if kind == "int":
            body += struct.pack(">H", 0x0001) + struct.pack(">q", value)
        elif kind == "float":
            body += struct.pack(">H", 0x0004) + struct.pack(">d", value)
        elif kind == "text":
            body += struct.pack(">H", 0x0008) + w.obj("CmString", text(value))
        elif kind == "string":
            body += struct.pack(">H", 0x0022) + w.obj("CmString", text(value))
        elif kind == "pointer":
            body += struct.pack(">H", 0x0200) + struct.pack(">q", value)
        elif kind == "object":
            class_name, data = value
            body += struct.pack(">H", 0x0022) + w.obj(class_name, data)
    return text(receiver) + struct.pack(">i", form) + body


PLAIN = [("count", "int", 7), ("ratio", "float", 0.25), ("note", "text", "hi there"), ("who", "string", "peer")]

CASES = {
    "plain": lambda: message("TestReceiver", "hello", PLAIN),
    "second": lambda: message("TestReceiver", "second", [("count", "int", 8)]),
    "ticketed": lambda: message("TestReceiver", "ticketed", [("oTcK", "int", 42)]),
    "foreign-class": lambda: message("TestReceiver", "foreign",
                                     [("list", "object", ("CmLinkedList", struct.pack(">i", 0)))]),
    "oversize": lambda: message("TestReceiver", "big", [("blob", "text", "x" * 70000)]),
    "many": lambda: message("TestReceiver", "many", [("a%d" % i, "int", i) for i in range(65)]),
    "long-name": lambda: message("R" * 300, "named", PLAIN),
    "format1": lambda: message("TestReceiver", "format", PLAIN, form=1),
    "unregistered": lambda: message("LocalOnly", "local", PLAIN),
    "pointer": lambda: message("TestReceiver", "pointer", [("p", "pointer", 1)]),
}


def read_text(data, at):
    (length,) = struct.unpack_from(">i", data, at)
    value = data[at + 4:at + 4 + length - 1].decode("utf-8")
    return value, at + 4 + length


def parse(data):
    receiver, at = read_text(data, 0)
    (form,) = struct.unpack_from(">i", data, at)
    at += 4
    ident, at = read_text(data, at)
    (count,) = struct.unpack_from(">i", data, at)
    at += 4
    classes = {}
    items = 0
    values = []
    for _ in range(count):
        name, at = read_text(data, at)
        (flags,) = struct.unpack_from(">H", data, at)
        at += 2
        kind = flags & 0x30F
        if kind == 0x001:
            (value,) = struct.unpack_from(">q", data, at)
            at += 8
        elif kind == 0x004:
            (value,) = struct.unpack_from(">d", data, at)
            at += 8
        else:
            (tag,) = struct.unpack_from(">i", data, at)
            at += 4
            if tag == -1:
                class_name, at = read_text(data, at)
                at += 2
                items += 1
                classes[items] = class_name
            else:
                class_name = classes[tag & 0x7FFFFFFF]
            items += 1
            value, at = read_text(data, at)
            value = class_name + ":" + value
        values.append("%s=%s" % (name, value))
    return "MESSAGE %s %s %d %s" % (receiver, ident, form, ";".join(values))


def serve():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    sys.stdout.write("PORT %d\n" % listener.getsockname()[1])
    sys.stdout.flush()

    def loop():
        while True:
            connection, _ = listener.accept()
            with connection:
                connection.settimeout(10)
                data = b""
                try:
                    while True:
                        chunk = connection.recv(65536)
                        if not chunk:
                            break
                        data += chunk
                except OSError:
                    pass
            try:
                line = parse(data)
            except (struct.error, KeyError, UnicodeDecodeError):
                line = "BROKEN " + data.hex()
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    threading.Thread(target=loop, daemon=True).start()
    sys.stdin.read()


def send(port, cases):
    for case in cases:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
            # A receiver that refuses a message closes at once, which may cut the sending short.
            try:
                connection.sendall(CASES[case]())
                connection.shutdown(socket.SHUT_WR)
                while connection.recv(4096):
                    pass
            except OSError:
                pass
        sys.stdout.write("SENT %s\n" % case)
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve()
    else:
        send(int(sys.argv[2]), sys.argv[3:])
