// Modes of the test OEM plug-in, set through its extra entry point TestOemPluginSetMode.
#pragma once

inline constexpr char kTestPluginSetMode[] = "TestOemPluginSetMode";
using TestPluginSetModeFn = void (*)(int);

enum TestPluginMode {
  kTestPluginNormal = 0,
  kTestPluginFailing = 1,       // every call fails
  kTestPluginEmpty = 2,         // no entries
  kTestPluginHuge = 3,          // claims 2^32 - 1 entries of 2^32 - 1 characters
  kTestPluginUnterminated = 4,  // leaves a value unterminated and overstates the count
};
