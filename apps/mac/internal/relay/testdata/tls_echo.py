"""A WebSocket echo server over TLS on loopback, for the client's wss:// path.

    tls_echo.py CERT KEY

Prints the port it listens on, echoes every message back as it came (text as
text, binary as binary), answers pings, and exits once one connection that
completed its opening handshake has ended, or after two minutes.
"""

import asyncio
import ssl
import sys

import websockets


async def main(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    served = asyncio.get_running_loop().create_future()

    async def echo(ws, path):
        try:
            async for message in ws:
                await ws.send(message)
        finally:
            if not served.done():
                served.set_result(None)

    async with websockets.serve(echo, "127.0.0.1", 0, ssl=context, max_size=None) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.wait_for(served, 120)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2]))
