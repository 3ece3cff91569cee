// A static C++ hello: one line through std::cout, built with -O2 -static. A one-shot run of
// qm170 is measured against it; floor.cc, which only calls write, is the lower floor.
#include <iostream>

int main() { std::cout << "K10000 is via W1AW.\n"; }
