#!/usr/bin/env python3
# Seals text seeds of the store target under the fuzz key, as path 0 of StoreFuzz.cpp expects: one byte 0, then
# a 12-byte nonce, the AES-128-GCM cipher text and its 16-byte tag.
import os
import re
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

here = os.path.dirname(os.path.abspath(__file__))
source = open(os.path.join(here, "StoreFuzz.cpp"), encoding="utf-8").read()
key = re.search(r'std::string\("([^"]{16})"\)', source).group(1).encode("ascii")
seeds = os.path.join(here, "seeds", "store")

for name in sys.argv[1:] or ["store-41", "store-25-nested", "export-30"]:
    text = open(os.path.join(seeds, name), "rb").read()[1:]
    nonce = os.urandom(12)
    sealed = nonce + AESGCM(key).encrypt(nonce, text, None)
    with open(os.path.join(seeds, "sealed-" + name), "wb") as out:
        out.write(b"\x00" + sealed)
