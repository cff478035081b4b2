/*
 * Fills a key from the Linux kernel's random source, asking again until every byte is there or a
 * real error ends it.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "random/system_seed.h"

ChaCha20Key systemKey() {
    ChaCha20Key key{};
    auto* bytes = reinterpret_cast<unsigned char*>(key.data());
    std::size_t left = sizeof key;
    while (left > 0) {
        // Up to 256 bytes come whole; the loop is for signals.
        const ssize_t got = getrandom(bytes, left, 0);
        if (got < 0) {
            if (errno == EINTR) {
                // Nothing was written, so the same request is repeated with bytes and left
                // unchanged.
                continue;
            }
            throw std::runtime_error(std::string("cannot get random bytes: ") +
                                     std::strerror(errno));
        }
        bytes += got;
        left -= static_cast<std::size_t>(got);
    }
    return key;
}
