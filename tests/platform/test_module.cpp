// A tiny shared library for the module loading tests.
extern "C" __attribute__((visibility("default"))) int BidiTestAnswer() { return 42; }
