#pragma once

// Client-side TCP connections of this network namespace to 127.0.0.1:port that are open or opening,
// read from /proc/net/tcp. Shows whether a downloader really let go of its transfer.
int openConnectionsTo(int port);

// True once no connection to the port was open for a whole second (the event loop runs meanwhile);
// false when one was still open after a minute and a half.
bool noConnectionStaysOpen(int port);
