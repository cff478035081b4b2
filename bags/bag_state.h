#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What a bag remembers, and the bytes of its state file.
//
// The file is text: the line "vql bag", the line "format 1", "round R", "given N", then N
// entries, each as "LENGTH:" and its bytes and a line end (so an entry may hold any byte),
// and last "crc32 XXXXXXXX", the CRC-32 (as zlib computes it) of every byte before that line,
// in eight lower-case hex digits, and a line end. Nothing may follow.

// The format this version writes and reads; a file of a later one is refused.
constexpr std::uint64_t bagFormat = 1;

// A bag between runs: its round, counted from 1, and the entries given in it, in the order
// they were given, each once.
struct BagState {
    std::uint64_t round = 1;
    std::vector<std::string> given;

    bool operator==(const BagState&) const = default;
};

// Why a state file was refused.
enum class BagRefusal {
    Foreign,  // not a bag's file at all
    Later,    // a bag of a later format
    Damaged,  // a bag's file that is cut short, changed or malformed
};

// Thrown for a state file that cannot be read as a bag; what() says why, in words that
// follow the file's name ("is not a bag of vql's", "is damaged: ...").
class BagStateError : public std::runtime_error {
  public:
    BagStateError(BagRefusal refusal, const std::string& why)
        : std::runtime_error(why), refusal(refusal) {}
    BagRefusal refusal;
};

// The CRC-32 of bytes (the polynomial 0xEDB88320, reflected, as zlib's crc32).
std::uint32_t crc32(std::string_view bytes);

// The file's bytes for state.
std::string encodeBagState(const BagState& state);

// The state a file's bytes hold; throws BagStateError when they are no bag of this format,
// whole and unchanged.
BagState decodeBagState(std::string_view bytes);
