// The leak checker of this toolchain crashes at exit while scanning the dynamic TLS of Qt's
// image plugins ("Tracer caught signal 11", a bogus DTLS range), failing tests that passed.
// Not tracking __tls_get_addr avoids that scan; leaks are still checked. ASAN_OPTIONS given in
// the environment still override this default.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
