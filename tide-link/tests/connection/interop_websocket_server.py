"""An independent WebSocket server (Python websockets) for the client's interop test.

Prints its port, then serves on 127.0.0.1 until standard input closes. On connect it sends the
extensions it negotiated; it echoes every message, except "ping me", which it answers by pinging
the client and, once the pong is back, sending "pong received". The optional argument is the
largest message it accepts (16 MiB by default); it closes with 1009 on a larger one.
"""
import asyncio
import sys

import websockets


async def handler(websocket, path=None):
    extensions = websocket.response_headers.get("Sec-WebSocket-Extensions", "")
    await websocket.send("extensions: " + extensions)
    try:
        async for message in websocket:
            if message == "ping me":
                pong = await websocket.ping(b"interop")
                await pong
                await websocket.send("pong received")
            else:
                await websocket.send(message)
    except websockets.ConnectionClosed:
        pass  # the client drops its connection without a closing handshake


async def main():
    max_size = int(sys.argv[1]) if len(sys.argv) > 1 else 16 * 1024 * 1024
    async with websockets.serve(handler, "127.0.0.1", 0, max_size=max_size) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main())
