// A stand-in for Swmfd.dll, the auxiliary library that CONVECF.DLL needs beside it: the driver
// only checks that it is there.
extern "C" int Swmfd_Versao() { return 1; }
