# HTTP/1.0 test server with canned answers by path; reports each request it receives.
"""A small HTTP/1.0 server for the client tests: canned answers by path, each request's bytes
reported on stdout. Listens on 127.0.0.1 at a free port, prints "PORT <n>", then serves one
connection at a time until its standard input closes.

Each request is printed as "REQUEST <hex of the bytes up to the blank line>".
"""
import base64
import socket
import sys
import threading

USER = "user:secret"
PROXY_USER = "puser:psecret"


def answer(status, headers=(), body=b"", line_end=b"\r\n"):
    out = b"HTTP/1.0 " + status.encode() + line_end
    for header in headers:
        out += header.encode() + line_end
    return out + line_end + body


def header_value(lines, name):
    for line in lines[1:]:
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return None


def respond(request, own_port):
    lines = request.decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    target = parts[1] if len(parts) > 1 else "/"
    proxied = target.startswith("http://")
    path = "/" + target.split("/", 3)[3] if proxied else target
    authorization = header_value(lines, "Authorization")
    authorized = authorization == "Basic " + base64.b64encode(USER.encode()).decode()

    if proxied:
        proxy_ok = header_value(lines, "Proxy-Authorization") == \
            "Basic " + base64.b64encode(PROXY_USER.encode()).decode()
        if "proxy-auth" in path and not proxy_ok:
            return answer("407 Proxy Authentication Required", ["Proxy-Authenticate: Basic realm=\"proxy\""])
        return answer("200 OK", ["Content-Length: 7"], b"proxied")
    if path == "/ok":
        return answer("200 OK", ["Content-Length: 5"], b"hello")
    if path == "/nolength":
        return answer("200 OK", ["Content-Type: text/plain"], b"no length here")
    if path == "/length":
        return answer("200 OK", ["Content-Length: 1234"], b"x" * 1234)
    if path == "/lf":
        return answer("200 OK", ["Content-Length: 3"], b"abc", line_end=b"\n")
    if path == "/lf-missing":
        return answer("404 Not Found", ["Content-Length: 0"], line_end=b"\n")
    if path == "/missing":
        return answer("404 Not Found", ["Content-Length: 0"])
    if path.startswith("/moved/"):
        port, rest = path[len("/moved/"):].split("/", 1)
        return answer("301 Moved Permanently", ["Location: http://127.0.0.1:%s/%s" % (port, rest)])
    if path == "/found-https":
        return answer("302 Found", ["Location: https://127.0.0.1/secure"])
    if path == "/loop":
        return answer("302 Found", ["Location: http://127.0.0.1:%d/loop" % own_port])
    if path == "/relative":
        return answer("307 Temporary Redirect", ["Location: /ok"])
    if path == "/longline":
        return answer("200 OK", ["X-Long: " + "a" * 9000], b"")
    if path == "/bigblock":
        return answer("200 OK", ["X-Line-%d: %s" % (i, "b" * 1000) for i in range(100)], b"")
    if path == "/auth":
        if authorized:
            return answer("200 OK", ["Content-Length: 7"], b"welcome")
        return answer("401 Unauthorized", ["WWW-Authenticate: Basic realm=\"test\""])
    if path == "/auth-digest":
        return answer("401 Unauthorized", ["WWW-Authenticate: Digest realm=\"test\""])
    if path.startswith("/auth-moved/"):
        if authorized:
            return answer("301 Moved Permanently",
                          ["Location: http://127.0.0.1:%s/ok" % path[len("/auth-moved/"):]])
        return answer("401 Unauthorized", ["WWW-Authenticate: Basic realm=\"test\""])
    return answer("404 Not Found", ["Content-Length: 0"])


def read_request(connection):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < (1 << 20):
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
    return data.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n" if b"\r\n\r\n" in data else data


def serve(listener, own_port):
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        with connection:
            connection.settimeout(10)
            try:
                request = read_request(connection)
                sys.stdout.write("REQUEST " + request.hex() + "\n")
                sys.stdout.flush()
                if b" /silent " in request.split(b"\r\n", 1)[0]:
                    # Answers nothing and holds the connection until the client lets go.
                    while connection.recv(4096):
                        pass
                    continue
                connection.sendall(respond(request, own_port))
            except OSError:
                pass


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    threading.Thread(target=serve, args=(listener, port), daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
