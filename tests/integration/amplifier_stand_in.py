#!/usr/bin/python3
"""A minimal amplifier for the BlueZ mock, used when the simulated amplifier
is not built: answers every write with one indication holding a fixed init
acknowledgement frame."""

import sys

ACKNOWLEDGEMENT = 'ef0008' + '00' * 8 + '00'

for line in sys.stdin:
    words = line.split()
    if len(words) == 2 and words[0] == 'write':
        print('indicate ' + ACKNOWLEDGEMENT, flush=True)
