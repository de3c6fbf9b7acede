#!/usr/bin/env python3
"""An engine host half of the relay tunnel, written apart from the C++ one.

It waits at the stand-in relay as a host, runs the host side of the handshake
with the client paired to it, and answers every request stream with a reply
that names what it received, until the client goes away. Its crypto comes from
python3-cryptography, so a mistake shared by the C++ client and the C++
stand-in host cannot pass the test that runs it.

usage: host_half.py RELAY_URL ACCOUNT TOKEN STATIC_PRIVATE_HEX SALT_LABEL KEY_LABEL HOST_PROOF
"""

import asyncio
import base64
import hashlib
import json
import struct
import sys

import websockets
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def raw_public(key):
    return key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def nonce(counter):
    return b"\0\0\0\0" + struct.pack(">Q", counter)


def host_id(public):
    return base64.urlsafe_b64encode(hashlib.sha256(public).digest()[:16]).rstrip(b"=").decode()


async def serve(url, account, token, static, salt_label, key_label, proof):
    static_public = raw_public(static)
    async with websockets.connect(url + "/v1/host", max_size=None) as ws:
        await ws.send(json.dumps({"t": "host", "account": account, "host": host_id(static_public),
                                  "token": token}))
        while True:
            told = json.loads(await ws.recv())
            if told.get("t") == "client":
                break
            if told.get("t") != "ready":
                raise SystemExit("relay said " + repr(told))

        hello = await ws.recv()
        if not isinstance(hello, bytes) or len(hello) != 33 or hello[0] != 0x01:
            raise SystemExit("not a client hello")
        client_ephemeral = hello[1:]
        ephemeral = X25519PrivateKey.generate()
        ephemeral_public = raw_public(ephemeral)
        peer = X25519PublicKey.from_public_bytes(client_ephemeral)
        dh1 = static.exchange(peer)
        dh2 = ephemeral.exchange(peer)
        salt = hashlib.sha256(salt_label + static_public + client_ephemeral + ephemeral_public).digest()
        keys = HKDF(algorithm=hashes.SHA256(), length=64, salt=salt, info=key_label).derive(dh1 + dh2)
        receive, send = AESGCM(keys[:32]), AESGCM(keys[32:])
        await ws.send(b"\x02" + ephemeral_public + send.encrypt(nonce(0), proof, None))
        send_n, recv_n = 1, 0

        streams = {}
        try:
            async for message in ws:
                if isinstance(message, str) or not message or message[0] != 0x03:
                    raise SystemExit("not a data frame")
                inner = receive.decrypt(nonce(recv_n), message[1:], None)
                recv_n += 1
                kind, stream = inner[0], struct.unpack(">I", inner[1:5])[0]
                payload = inner[5:]
                if kind == 0x10:
                    streams[stream] = {"head": json.loads(payload), "body": b""}
                elif kind == 0x11:
                    streams[stream]["body"] += payload
                elif kind == 0x12:
                    got = streams.pop(stream)
                    text = "python saw {} {} {} bytes".format(
                        got["head"]["method"], got["head"]["path"], len(got["body"])).encode()
                    head = {"status": 200, "headers": [["Content-Type", "text/plain"],
                                                       ["X-Stream", str(stream)]]}
                    for kind_out, data in ((0x20, json.dumps(head).encode()), (0x21, text), (0x22, b"")):
                        frame = bytes([kind_out]) + struct.pack(">I", stream) + data
                        await ws.send(b"\x03" + send.encrypt(nonce(send_n), frame, None))
                        send_n += 1
        except websockets.ConnectionClosed:
            pass


def main():
    url, account, token, static_hex, salt_label, key_label, proof = sys.argv[1:8]
    static = X25519PrivateKey.from_private_bytes(bytes.fromhex(static_hex))
    asyncio.run(serve(url, account, token, static, salt_label.encode(), key_label.encode(),
                      proof.encode()))


if __name__ == "__main__":
    main()
