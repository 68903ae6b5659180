// A small run-time library for the loader's tests.
extern "C" __attribute__((visibility("default"))) int Soma(int a, int b) { return a + b; }
