#!/usr/bin/env python3
"""Hostile clients for the server bench, run beside a normal wrk load.

  hostile.py slow N PORT SECONDS         N clients sending one header byte every
                                         3 s, reconnecting whenever they are cut
  hostile.py idle N PORT SECONDS PATH    N keep-alive clients that send one GET of
                                         PATH and then stay quiet, reconnecting
                                         when closed

Prints "ready" once every connection is open, and at the end one line of what
happened (connections opened, answers, cuts).
"""
import asyncio
import sys


async def slow_client(port, stop, counts):
    request = b"GET / HTTP/1.1\r\nHost: bench\r\nX-Slow: " + b"a" * 10000
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            await asyncio.sleep(0.1)
            continue
        counts["opened"] += 1
        try:
            for byte in request:
                if stop.is_set():
                    break
                writer.write(bytes([byte]))
                await writer.drain()
                try:
                    data = await asyncio.wait_for(reader.read(4096), 3)
                    if not data:
                        counts["cut"] += 1
                        break
                    counts["answered"] += 1
                    break
                except asyncio.TimeoutError:
                    pass
        except OSError:
            counts["cut"] += 1
        writer.close()


async def idle_client(port, path, stop, counts, opened):
    request = ("GET %s HTTP/1.1\r\nHost: bench\r\n\r\n" % path).encode()
    first = True
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(request)
            await writer.drain()
            data = await reader.read(65536)
        except OSError:
            counts["cut"] += 1
            await asyncio.sleep(0.2)
            continue
        counts["opened"] += 1
        if data.startswith(b"HTTP/1.1 200"):
            counts["answered"] += 1
        if first:
            first = False
            opened.release()
        try:
            # Quiet until the server closes or the run ends.
            while not stop.is_set():
                try:
                    got = await asyncio.wait_for(reader.read(1), 1)
                except asyncio.TimeoutError:
                    continue
                if not got:
                    counts["cut"] += 1
                    break
        except OSError:
            counts["cut"] += 1
        writer.close()


async def main():
    mode, n, port, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    stop = asyncio.Event()
    counts = {"opened": 0, "answered": 0, "cut": 0}
    tasks = []
    if mode == "slow":
        tasks = [asyncio.create_task(slow_client(port, stop, counts)) for _ in range(n)]
        await asyncio.sleep(0.5)
    else:
        opened = asyncio.Semaphore(0)
        for _ in range(n):
            tasks.append(asyncio.create_task(idle_client(port, sys.argv[5], stop, counts, opened)))
            await asyncio.sleep(0)
        for _ in range(n):
            await opened.acquire()
    print("ready", flush=True)
    await asyncio.sleep(seconds)
    stop.set()
    await asyncio.gather(*tasks, return_exceptions=True)
    print("%s clients: %d connections opened, %d answered, %d cut" %
          (mode, counts["opened"], counts["answered"], counts["cut"]), flush=True)


asyncio.run(main())
