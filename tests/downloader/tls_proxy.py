#!/usr/bin/env python3
"""TLS front for the tests' HTTP server: accepts TLS on 127.0.0.1 and relays every connection to a
backend port, so all of the server's fault modes work over HTTPS too.

    python3 tls_proxy.py --backend PORT --cert CERT.pem --key KEY.pem

Prints "PORT <n>" once listening.
"""

import argparse
import asyncio
import ssl


async def relay(reader, writer):
    try:
        while data := await reader.read(1 << 16):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, ssl.SSLError):
        pass
    finally:
        writer.close()


async def serve(backend_port, context):
    async def handle(client_reader, client_writer):
        try:
            backend_reader, backend_writer = await asyncio.open_connection("127.0.0.1", backend_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(relay(client_reader, backend_writer), relay(backend_reader, client_writer))

    # Clients that reject the certificate abort the handshake on purpose: not worth a traceback.
    asyncio.get_running_loop().set_exception_handler(lambda loop, context: None)
    server = await asyncio.start_server(handle, "127.0.0.1", 0, ssl=context)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description="TLS front for the tests' HTTP server.")
    parser.add_argument("--backend", type=int, required=True, help="port of the HTTP server on 127.0.0.1")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    asyncio.run(serve(args.backend, context))


if __name__ == "__main__":
    main()
