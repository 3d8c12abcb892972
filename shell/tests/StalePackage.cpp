// A package as an older build made it: the shell must report it, never enter it.
extern "C" __attribute__((visibility("default"))) int LoadModule(void*, bool* flag) {
    if (flag) *flag = false;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int LxPackageAbi() {
    return 1;
}
