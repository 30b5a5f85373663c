// Leak reports the test programs ignore: fontconfig loses a few blocks while it parses its
// configuration files, once per process, which no caller can free. (Without frame pointers in
// fontconfig the reports stop at its own frames, so the module is all a suppression can match.)
// Weak, so that a library's own definition of the same hook (the capture code has one) wins.
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
