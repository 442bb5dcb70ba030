// The program that owns the test programs' precompiled GoogleTest/GoogleMock header (see
// _vek_test_pch in cmake/Vek.cmake); it is built and never run.
int main() { return 0; }
