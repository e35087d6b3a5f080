// Periods that tests may shorten through the environment, read once by their users.
#pragma once

#include <cstdint>

// The whole positive number of milliseconds in the environment variable `name`, or
// `fallback` when it is unset, empty or not such a number.
uint32_t PeriodFromEnvironment(const char* name, uint32_t fallback);
