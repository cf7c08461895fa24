// Program entry; replaced by the shell's start-up as it is built.
int main() { return 0; }
