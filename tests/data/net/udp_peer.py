# UDP peer of the network messenger tests: captures or sends announcement datagrams.
"""A UDP peer for the network messenger tests, speaking the announcement datagrams.

  udp_peer.py listen        binds 127.0.0.1 at a free port (shared with other listeners of that
                            port), prints "PORT <n>", then prints every datagram it receives as
                            "DATAGRAM <hex>" until its standard input closes.
  udp_peer.py send PORT     reads lines "<kind> <fields...>" from standard input and sends each as
                            one datagram to 127.0.0.1:PORT, then prints "SENT <n>".
                            kind "hello" or "bye" puts the magic in front of the fields and a NUL
                            byte after them; kind "raw" sends the fields' text as it stands.
"""
import socket
import sys
import threading

HELLO = b"pock...pock...QUILLMARK "
BYE = b"bye bye"


def listen():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sys.stdout.write("PORT %d\n" % sock.getsockname()[1])
    sys.stdout.flush()

    def receive():
        while True:
            data, _ = sock.recvfrom(65536)
            sys.stdout.write("DATAGRAM " + data.hex() + "\n")
            sys.stdout.flush()

    threading.Thread(target=receive, daemon=True).start()
    sys.stdin.read()


def send(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sent = 0
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        kind, _, fields = line.partition(" ")
        if kind == "hello":
            data = HELLO + fields.encode() + b"\0"
        elif kind == "bye":
            data = BYE + fields.encode() + b"\0"
        else:
            data = fields.encode()
        sock.sendto(data, ("127.0.0.1", port))
        sent += 1
    sys.stdout.write("SENT %d\n" % sent)
    sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1] == "listen":
        listen()
    else:
        send(int(sys.argv[2]))
