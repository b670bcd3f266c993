// OpenSSL's random bytes (browser build): the browser's own generator
// (crypto.getRandomValues, through getentropy).
#pragma once

int RAND_bytes(unsigned char* out, int count);
