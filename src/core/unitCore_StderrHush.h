#pragma once
// Keeps the process's standard error quiet for a while: a library that prints its own messages
// there (libxlsxwriter on a failed write) would otherwise add lines beside the one line a command
// prints on failure. The caller reports the failure itself, from the library's result.
class TStderrHush {
public:
    TStderrHush();   // standard error goes to the null device from here...
    ~TStderrHush();  // ...and back here
    TStderrHush(const TStderrHush&) = delete;
    TStderrHush& operator=(const TStderrHush&) = delete;

private:
    int m_saved = -1;
};
