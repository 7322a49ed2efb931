"""A helpdesk server behind a firewall that silently drops packets: no connection is ever accepted or
refused. A listener that never accepts, with its one-place accept queue filled, makes the kernel drop
every further SYN unanswered. Prints the port, then waits until killed."""
import socket
import time

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(0)
filler = socket.create_connection(listener.getsockname())
print(listener.getsockname()[1], flush=True)
while True:
    time.sleep(3600)
