/*
 * Reads a positive whole number of milliseconds from an environment variable, with a fallback for
 * anything else.
 */
#include "bidiserver/period_setting.h"

#include <cstdlib>

uint32_t PeriodFromEnvironment(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || value == 0 || value > UINT32_MAX) return fallback;
  return static_cast<uint32_t>(value);
}
