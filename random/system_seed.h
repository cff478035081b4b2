#pragma once

#include <cstdint>

// A seed from the system's own random source, so that runs started in the same instant
// still differ.
std::uint32_t systemSeed();
