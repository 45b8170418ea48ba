// The program's entry point: the start-up procedure does the rest.
int main(int, char**) { return 0; }
