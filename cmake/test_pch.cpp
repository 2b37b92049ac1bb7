// The program that carries the test programs' shared precompiled header; it does nothing.
int main() { return 0; }
