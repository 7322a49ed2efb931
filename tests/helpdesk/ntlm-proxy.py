#!/usr/bin/env python3
"""ntlm-proxy.py -- COMMAND...: runs COMMAND beside two HTTP proxies on loopback that demand NTLM, and a TLS
server standing in for the helpdesk, then exits with COMMAND's status. TELVORA_NTLM_PROXY tells COMMAND
their ports: "ACCEPTING REFUSING TLS_SERVER".

The accepting proxy passes a request on once its NTLM handshake is complete and the authenticate message
really answers its challenge (NTLMv2 for the user below); the refusing one answers every authenticate
message with another 407. Each records the requests it saw, one line each:
    CONNECTION METHOD TARGET AUTHORIZATION
where AUTHORIZATION is "-", "Basic", "NTLM1" (negotiate), "NTLM3 DOMAIN\\user valid|invalid" or what else
came. "GET /seen" (origin form) to a proxy answers its lines so far and forgets them.
"""
import base64
import hashlib
import hmac
import os
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading

USER, DOMAIN, PASSWORD = "jan", "TELVORA", "tajne"


def md4(data):
    """RFC 1320; OpenSSL 3 may leave it out of hashlib."""
    def rotl(x, n):
        x &= 0xFFFFFFFF
        return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF

    message = bytearray(data) + b"\x80"
    message += b"\x00" * ((56 - len(message) % 64) % 64)
    message += struct.pack("<Q", (len(data) * 8) & 0xFFFFFFFFFFFFFFFF)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for block in range(0, len(message), 64):
        x = struct.unpack("<16I", message[block:block + 64])
        aa, bb, cc, dd = a, b, c, d
        f = lambda x_, y, z: (x_ & y) | (~x_ & z)
        g = lambda x_, y, z: (x_ & y) | (x_ & z) | (y & z)
        h = lambda x_, y, z: x_ ^ y ^ z
        rounds = (
            (f, range(16), (3, 7, 11, 19), 0),
            (g, [(i % 4) * 4 + i // 4 for i in range(16)], (3, 5, 9, 13), 0x5A827999),
            (h, (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15), (3, 9, 11, 15), 0x6ED9EBA1),
        )
        for function, order, shifts, constant in rounds:
            for i, k in enumerate(order):
                # The step updates the first register; the registers then turn by one.
                a, b, c, d = d, rotl(a + function(b, c, d) + x[k] + constant, shifts[i % 4]), b, c
        a, b, c, d = [(v + w) & 0xFFFFFFFF for v, w in ((a, aa), (b, bb), (c, cc), (d, dd))]
    return struct.pack("<4I", a, b, c, d)


def challenge_message(server_challenge, negotiated):
    def utf16(text):
        return text.encode("utf-16-le")

    def av(kind, value):
        return struct.pack("<HH", kind, len(value)) + value

    target = utf16(DOMAIN)
    info = (av(2, utf16(DOMAIN)) + av(1, utf16("PROXY")) + av(4, utf16("telvora.test")) +
            av(3, utf16("proxy.telvora.test")) + av(0, b""))
    # Unicode, target requested, NTLM, always sign, domain target, extended session security, target info,
    # version, 128-bit, 56-bit
    flags = 0x00000001 | 0x00000004 | 0x00000200 | 0x00008000 | 0x00010000 | 0x00080000 | 0x00800000 | \
        0x02000000 | 0x20000000 | 0x80000000
    # signing, sealing and key exchange as the client asked, as a server grants them
    flags |= negotiated & (0x00000010 | 0x00000020 | 0x40000000)
    header = 56
    return (b"NTLMSSP\x00" + struct.pack("<I", 2) + struct.pack("<HHI", len(target), len(target), header) +
            struct.pack("<I", flags) + server_challenge + b"\x00" * 8 +
            struct.pack("<HHI", len(info), len(info), header + len(target)) +
            bytes([10, 0]) + struct.pack("<H", 19041) + b"\x00\x00\x00\x0f" + target + info)


def field(message, at):
    length, _, offset = struct.unpack("<HHI", message[at:at + 8])
    return message[offset:offset + length]


def judge_authenticate(message, server_challenge):
    """(domain\\user, whether the NTLMv2 response answers the challenge for PASSWORD)"""
    flags = struct.unpack("<I", message[60:64])[0]
    decode = (lambda b: b.decode("utf-16-le")) if flags & 1 else (lambda b: b.decode("latin-1"))
    nt_response = field(message, 20)
    domain, user = decode(field(message, 28)), decode(field(message, 36))
    valid = False
    if len(nt_response) > 24:
        nt_hash = md4(PASSWORD.encode("utf-16-le"))
        key = hmac.new(nt_hash, (user.upper() + domain).encode("utf-16-le"), hashlib.md5).digest()
        proof = hmac.new(key, server_challenge + nt_response[16:], hashlib.md5).digest()
        valid = hmac.compare_digest(proof, nt_response[:16])
    return "%s\\%s" % (domain, user), valid


class Proxy:
    def __init__(self, accepting):
        self.accepting = accepting
        self.lines = []
        self.lock = threading.Lock()
        self.connections = 0
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            client, _ = self.listener.accept()
            with self.lock:
                self.connections += 1
                number = self.connections
            threading.Thread(target=self.handle, args=(client, number), daemon=True).start()

    def record(self, line):
        with self.lock:
            self.lines.append(line)

    def handle(self, client, number):
        reader = client.makefile("rb")
        server_challenge = None
        try:
            while True:
                request_line = reader.readline()
                if not request_line:
                    return
                method, target, version = request_line.decode("latin-1").split()
                headers = []
                while True:
                    line = reader.readline()
                    if line in (b"\r\n", b"\n", b""):
                        break
                    name, _, value = line.decode("latin-1").partition(":")
                    headers.append((name.strip(), value.strip()))
                lookup = {name.lower(): value for name, value in headers}
                body = reader.read(int(lookup.get("content-length", "0")))
                if target.startswith("/"):
                    with self.lock:
                        text, self.lines = "\n".join(self.lines), []
                    send(client, "200 OK", [], text.encode())
                    return
                keep = lookup.get("connection", "").lower() != "close"
                authorization = lookup.get("proxy-authorization", "")
                scheme, _, token = authorization.partition(" ")
                if scheme != "NTLM":
                    self.record("%d %s %s %s" % (number, method, target, scheme or "-"))
                    send(client, "407 Proxy Authentication Required", [("Proxy-Authenticate", "NTLM")], b"",
                         keep)
                    if not keep:
                        return
                    continue
                message = base64.b64decode(token)
                kind = struct.unpack("<I", message[8:12])[0]
                if kind == 1:
                    self.record("%d %s %s NTLM1" % (number, method, target))
                    server_challenge = os.urandom(8)
                    asked = struct.unpack("<I", message[12:16])[0]
                    challenge = base64.b64encode(challenge_message(server_challenge, asked)).decode()
                    send(client, "407 Proxy Authentication Required",
                         [("Proxy-Authenticate", "NTLM " + challenge)], b"", True)
                    continue
                who, valid = judge_authenticate(message, server_challenge) if kind == 3 and server_challenge \
                    else ("?", False)
                self.record("%d %s %s NTLM%d %s %s" % (number, method, target, kind, who,
                                                      "valid" if valid else "invalid"))
                if not (self.accepting and valid):
                    send(client, "407 Proxy Authentication Required", [("Proxy-Authenticate", "NTLM")], b"",
                         False)
                    return
                return pass_on(client, reader, method, target, headers, body)
        except (OSError, ValueError):
            pass
        finally:
            client.close()


def send(client, status, headers, body, keep=False):
    head = "HTTP/1.1 %s\r\n" % status
    for name, value in headers + [("Content-Length", str(len(body)))]:
        head += "%s: %s\r\n" % (name, value)
    if not keep:
        head += "Connection: close\r\n"
    client.sendall(head.encode() + b"\r\n" + body)


def relay(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def pass_on(client, reader, method, target, headers, body):
    if method == "CONNECT":
        host, _, port = target.rpartition(":")
        upstream = socket.create_connection((host.strip("[]"), int(port)))
        client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        buffered = reader.peek() if hasattr(reader, "peek") else b""
        if buffered:
            upstream.sendall(reader.read(len(buffered)))
        threading.Thread(target=relay, args=(client, upstream), daemon=True).start()
        relay(upstream, client)
        return
    rest = target.split("://", 1)[1]
    authority, _, path = rest.partition("/")
    host, _, port = authority.rpartition(":")
    upstream = socket.create_connection((host, int(port or 80)))
    head = "%s /%s HTTP/1.1\r\n" % (method, path)
    for name, value in headers:
        if not name.lower().startswith("proxy-") and name.lower() != "connection":
            head += "%s: %s\r\n" % (name, value)
    upstream.sendall(head.encode() + b"Connection: close\r\n\r\n" + body)
    relay(upstream, client)
    upstream.close()


def tls_server(folder):
    key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                    "/CN=127.0.0.1", "-keyout", key, "-out", certificate], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    listener = socket.create_server(("127.0.0.1", 0))

    def answer(connection):
        try:
            with context.wrap_socket(connection, server_side=True) as tls:
                data = b""
                while b"\r\n\r\n" not in data:
                    chunk = tls.recv(4096)
                    if not chunk:
                        return
                    data += chunk
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nA17")
                tls.unwrap()
        except (OSError, ssl.SSLError):
            pass

    def serve():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=answer, args=(connection,), daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    return listener.getsockname()[1]


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "--":
        sys.exit(__doc__)
    accepting, refusing = Proxy(True), Proxy(False)
    with tempfile.TemporaryDirectory() as folder:
        tls_port = tls_server(folder)
        environment = dict(os.environ, TELVORA_NTLM_PROXY="%d %d %d" % (accepting.port, refusing.port, tls_port))
        sys.exit(subprocess.run(sys.argv[2:], env=environment).returncode)


if __name__ == "__main__":
    main()
